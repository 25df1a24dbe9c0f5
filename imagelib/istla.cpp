/*
 * Reads TLA pictures from a CISIO: a four-byte signature followed by tagged chunks that hold the
 * size, an optional palette, data blocks and zlib-compressed strips of rows. TLAOpen parses the
 * chunks up to the pixels, hands the data blocks to the calling thread's state and, unless only
 * the dimensions are wanted, prepares for decoding. Each TLAReadRow then yields the next row from
 * the top, inflating and unfiltering a new strip whenever the current one is used up. Rows can
 * only be read in order, because the stream relies on the source's position staying where the last
 * chunk ended. The two exported functions wrap this and turn stream codes into library codes.
 */
#include "imagelib/istla.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

// Chunks are expected in the order 100, 101, optionally 104, then 102, 103 and a run of 106, one
// for each strip.
constexpr std::uint16_t kTagVersion = 100;
constexpr std::uint16_t kTagHeader = 101;
constexpr std::uint16_t kTagBlocks = 102;
constexpr std::uint16_t kTagSkipped = 103;
constexpr std::uint16_t kTagPalette = 104;
constexpr std::uint16_t kTagStrip = 106;

// Numbers in the stream are little-endian; building them from bytes works at any alignment. The
// bytes 2C 01 give 300.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p)
{
    // The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 does
    // not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// 5-5-5 packing of the top bits of each channel.
std::uint16_t pack555(unsigned char red, unsigned char green, unsigned char blue)
{
    // Red 255, green 128 and blue 8 become 31, 16 and 1, packed as 0x7E01. Bit 15 stays clear for
    // the caller to set.
    return static_cast<std::uint16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}

}  // namespace

// Several stream codes share 52, which also stands for any code not listed, so the mapping cannot
// be reversed.
std::int32_t TLALibraryCode(std::int32_t stream_code)
{
    switch (stream_code) {
    case 0: return 0;
    case 1: return 5;
    case 2: return 2;
    case 3:
    case 11:
    case 12: return 52;
    case 4: return 3;
    case 5: return 4;
    case 6: return 48;
    case 7: return 49;
    case 8: return 51;
    case 9: return 50;
    case 10: return 17;
    case 13: return 24;
    case 14: return 1;
    default: return 52;
    }
}

TLAStream::~TLAStream()
{
    // inflateEnd may only run on a state that inflateInit has set up, and a stream opened just for
    // its dimensions never gets that far.
    if (z_ready_)
        inflateEnd(&z_);
}

// Reads exactly n bytes, or skips them when buffer is null. The request is checked against what is
// left in the source first, so a length taken from the file cannot carry the position past the
// end.
std::int32_t TLAStream::read(void* buffer, std::uint64_t n)
{
    // Zero bytes succeed without touching the source, which also covers the null data pointer an
    // empty vector may give.
    if (n == 0)
        return kTLAOk;
    std::int32_t pos = 0, size = 0;
    if (!source_->tell(pos) || !source_->size(size) || pos < 0 || size < pos ||
        n > static_cast<std::uint64_t>(size - pos))
        return kTLARead;
    // n is no more than size - pos here, so it fits the signed 32-bit offset.
    if (!buffer)
        return source_->seek(static_cast<std::int32_t>(n), 1) ? kTLAOk : kTLARead;
    return source_->read_exact(buffer, static_cast<std::uint32_t>(n)) ? kTLAOk : kTLARead;
}

std::int32_t TLAStream::read_chunk_header(std::uint16_t& tag, std::uint32_t& length)
{
    if (have_pending_) {
        have_pending_ = false;
        tag = pending_tag_;
        length = pending_length_;
        return kTLAOk;
    }
    // A chunk header is seven bytes: one that is not examined, a two-byte tag and a four-byte
    // length. After the first byte, 65 00 08 00 00 00 means tag 101 with 8 bytes to follow.
    unsigned char b[7];
    if (std::int32_t c = read(b, 7))
        return c;
    tag = le16(b + 1);
    length = le32(b + 3);
    return kTLAOk;
}

// Parses everything before the pixel chunks and leaves the source just after the last data block,
// where start_pixels carries on. The fixed-size chunks must have exactly the expected length, or
// the file is taken as not TLA.
std::int32_t TLAStream::read_header()
{
    unsigned char b[8];
    if (std::int32_t c = read(b, 4))
        return c;
    // The protected variant ("TLA" and 1) is not read.
    if (std::memcmp(b, "TLAU", 4) != 0)
        return kTLANotTLA;
    std::uint16_t tag = 0;
    std::uint32_t length = 0;
    if (std::int32_t c = read_chunk_header(tag, length))
        return c;
    if (tag != kTagVersion || length != 2)
        return kTLANotTLA;
    if (std::int32_t c = read(b, 2))
        return c;
    if (le16(b) != 1)
        return kTLAVersion;

    if (std::int32_t c = read_chunk_header(tag, length))
        return c;
    if (tag != kTagHeader || length != 8)
        return kTLANotTLA;
    if (std::int32_t c = read(b, 8))
        return c;
    width = le16(b);
    height = le16(b + 2);
    bytes_per_pixel = le16(b + 4);
    colours = le16(b + 6);
    // More colours than the palette holds are refused, as is an empty picture.
    if (bytes_per_pixel < 1 || bytes_per_pixel > 4 || colours > 256 || width == 0 || height == 0)
        return kTLANotTLA;

    // The palette chunk is optional, so this header may already be the one for the data blocks;
    // only after a palette is another header read.
    if (std::int32_t c = read_chunk_header(tag, length))
        return c;
    if (tag == kTagPalette) {
        if (bytes_per_pixel == 1) {
            // The chunk may be longer than the colours need, and the surplus is skipped below.
            // With 16 colours at least 64 bytes are required; a length of 100 leaves 36 to skip.
            if (length < 4ull * colours)
                return kTLANotTLA;
            // Room for 256 entries of four bytes; the limit on colours checked above keeps the
            // read inside it.
            unsigned char entries[1024] = {};
            if (std::int32_t c = read(entries, 4ull * colours))
                return c;
            // Entries are stored in RGBQUAD's own order: blue, green, red, reserved.
            for (std::uint32_t i = 0; i < colours; ++i)
                palette[i] = RGBQUAD{entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], entries[4 * i + 3]};
            if (std::int32_t c = read(nullptr, length - 4ull * colours))
                return c;
        } else if (std::int32_t c = read(nullptr, length)) {
            // Pictures with more than one byte per pixel have no use for a palette, so the chunk
            // is passed over whole.
            return c;
        }
        if (std::int32_t c = read_chunk_header(tag, length))
            return c;
    }
    if (tag != kTagBlocks || length != 2)
        return kTLANotTLA;
    if (std::int32_t c = read(b, 2))
        return c;
    const std::uint32_t count = le16(b);
    // Each block has its own seven-byte header, of which only the length is used; the payload is
    // kept as raw bytes.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::int32_t c = read(b, 7))
            return c;
        const std::uint32_t n = le32(b + 3);
        std::int32_t pos = 0, size = 0;
        // The length is compared with the bytes left before the vector is allocated, so a false
        // length does not cause a huge allocation.
        if (!source_->tell(pos) || !source_->size(size) || n > static_cast<std::uint64_t>(size - pos))
            return kTLARead;
        std::vector<unsigned char> payload(n);
        if (std::int32_t c = read(payload.data(), n))
            return c;
        tags.push_back(std::move(payload));
    }
    return kTLAOk;
}

// Must follow read_header, with format already set. Format is the number of output bytes per
// pixel, 1 to 4; 1 means palette indices, which only a one-byte picture can supply. The chunk
// ahead of the strips is skipped unread.
std::int32_t TLAStream::start_pixels()
{
    if (format < 1 || format > 4 || (format == 1 && bytes_per_pixel > 1))
        return kTLABadFormat;
    std::uint16_t tag = 0;
    std::uint32_t length = 0;
    if (std::int32_t c = read_chunk_header(tag, length))
        return c;
    if (tag != kTagSkipped)
        return kTLANotTLA;
    if (std::int32_t c = read(nullptr, length))
        return c;
    if (!z_ready_) {
        if (inflateInit(&z_) != Z_OK)
            return kTLAInflateInit;
        // Set only after inflateInit succeeds, since the destructor goes by it.
        z_ready_ = true;
    }
    return kTLAOk;
}

// Loads one strip: checks its sizes, reads the compressed bytes, inflates them and undoes the
// filters. The row counters change only at the end, so a strip that fails a check leaves none
// marked as available.
std::int32_t TLAStream::next_strip()
{
    std::uint16_t tag = 0;
    std::uint32_t length = 0;
    if (std::int32_t c = read_chunk_header(tag, length))
        return c;
    if (tag != kTagStrip || length != 8)
        return kTLANotTLA;
    unsigned char b[8];
    if (std::int32_t c = read(b, 8))
        return c;
    const std::uint32_t packed = le32(b);
    const std::uint32_t rows = le16(b + 4);
    const std::uint16_t filters = le16(b + 6);
    // A strip of no rows, or of more rows than the picture has left, is
    // refused before anything is allocated for it.
    if (rows == 0 || rows > height - std::min(height, rows_started_))
        return kTLANoRows;
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) * bytes_per_pixel;
    // One byte more than the rows need, so a stream that yields a single extra byte can still
    // reach its end.
    const std::uint64_t strip_bytes = row_bytes * rows + 1;
    if (strip_bytes > kISMaxAlloc || packed > kISMaxAlloc)
        return kTLANoMemory;
    std::int32_t pos = 0, size = 0;
    if (!source_->tell(pos) || !source_->size(size) || packed > static_cast<std::uint64_t>(size - pos))
        return kTLARead;
    // The buffers only grow and are reused from strip to strip, which is why lengths are taken
    // from packed and strip_bytes and not from the vectors.
    try {
        if (compressed_.size() < packed)
            compressed_.resize(packed);
        if (strip_.size() < strip_bytes)
            strip_.resize(static_cast<std::size_t>(strip_bytes));
    } catch (const std::bad_alloc&) {
        return kTLANoMemory;
    }
    if (std::int32_t c = read(compressed_.data(), packed))
        return c;
    // Clears what the previous strip left, so rows the data does not fill come out as zeros and
    // not as old pixels.
    std::fill(strip_.begin(), strip_.end(), 0);
    z_.next_in = compressed_.data();
    z_.avail_in = packed;
    z_.next_out = strip_.data();
    z_.avail_out = static_cast<uInt>(strip_bytes);
    // Z_FINISH expects the whole strip in one call. Unless the stream reaches its end, the filters
    // are not undone and the strip keeps whatever was inflated, with zeros after it; reading still
    // goes on.
    if (inflate(&z_, Z_FINISH) == Z_STREAM_END)
        TLAUnfilterStrip(strip_.data(), rows, static_cast<std::uint32_t>(row_bytes), bytes_per_pixel, filters);
    // Each strip is a zlib stream of its own, so the state is reset, after a failed inflate too,
    // before the next one.
    inflateReset(&z_);
    strip_rows_ = rows;
    rows_left_ = rows;
    rows_started_ += rows;
    return kTLAOk;
}

// Turns one row of stored pixels into the output format: each pixel is first spread into red,
// green, blue and alpha, then written in the layout asked for. dest needs width times format
// bytes.
void TLAStream::convert_row(const unsigned char* src, unsigned char* dest) const
{
    const std::uint32_t b = bytes_per_pixel;
    // Offsets of red and blue within an output pixel: red comes first by default, blue first with
    // swap_rb.
    const int r = swap_rb ? 2 : 0, bl = swap_rb ? 0 : 2;
    for (std::uint32_t x = 0; x < width; ++x, src += b) {
        unsigned char red = 0, green = 0, blue = 0, alpha = 255;
        std::uint16_t v16 = 0;
        switch (b) {
        case 1: {
            const RGBQUAD& c = palette[src[0]];
            red = c.rgbRed;
            green = c.rgbGreen;
            blue = c.rgbBlue;
            alpha = c.rgbReserved;
            break;
        }
        case 2:
            // Five bits a channel, widened by a shift of three, so the brightest value is 248 and
            // not 255. 0x7C1F gives red 248, green 0, blue 248 and, with bit 15 clear, alpha 0.
            v16 = le16(src);
            red = static_cast<unsigned char>(((v16 >> 10) & 31) << 3);
            green = static_cast<unsigned char>(((v16 >> 5) & 31) << 3);
            blue = static_cast<unsigned char>((v16 & 31) << 3);
            alpha = (v16 & 0x8000) ? 255 : 0;
            break;
        default:
            red = src[0];
            green = src[1];
            blue = src[2];
            alpha = b == 4 ? src[3] : 255;
            break;
        }
        switch (format) {
        case 1:
            dest[x] = src[0];
            break;
        case 2: {
            // A two-byte source pixel is passed on as stored. Others are packed to 5-5-5, with bit
            // 15 as a one-bit alpha: 129 sets it, 128 does not.
            std::uint16_t v = 0;
            if (b == 2)
                v = v16;
            else
                v = static_cast<std::uint16_t>(
                    (swap_rb ? pack555(blue, green, red) : pack555(red, green, blue)) |
                    ((b == 3 || alpha > 128) ? 0x8000 : 0));
            dest[2 * x] = static_cast<unsigned char>(v);
            dest[2 * x + 1] = static_cast<unsigned char>(v >> 8);
            break;
        }
        case 3:
            dest[3 * x + r] = red;
            dest[3 * x + 1] = green;
            dest[3 * x + bl] = blue;
            break;
        default:
            dest[4 * x + r] = red;
            dest[4 * x + 1] = green;
            dest[4 * x + bl] = blue;
            dest[4 * x + 3] = alpha;
            break;
        }
    }
}

std::int32_t TLAStream::read_row(unsigned char* dest)
{
    if (format == 1 && bytes_per_pixel > 1)
        return kTLARowFormat;
    // Strips are loaded on demand. Once all rows have been handed out, a further call is refused,
    // as no strip may start more rows than the picture has.
    if (rows_left_ == 0)
        if (std::int32_t c = next_strip())
            return c;
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) * bytes_per_pixel;
    // The row's index in the strip: with 64 rows loaded and 10 left, this is row 54.
    convert_row(strip_.data() + (strip_rows_ - rows_left_) * row_bytes, dest);
    --rows_left_;
    return kTLAOk;
}

// Undoes the row filters in place, in the fixed order Paeth, up, sub. Each pass runs over the
// whole strip and works on the result of the one before, so the passes cannot be merged or
// reordered. Sums wrap at 256.
void TLAUnfilterStrip(unsigned char* strip, std::uint32_t rows, std::uint32_t row_bytes, std::uint32_t bpp,
                      std::uint16_t filters)
{
    auto at = [&](std::uint32_t row) { return strip + static_cast<std::uint64_t>(row) * row_bytes; };
    if (filters & kTLAFilterPaeth) {
        // The first row and the first pixel of each row have no full set of neighbours and are
        // left as they are in this pass.
        for (std::uint32_t y = 1; y < rows; ++y) {
            unsigned char* row = at(y);
            const unsigned char* above = at(y - 1);
            for (std::uint32_t i = bpp; i < row_bytes; ++i) {
                const int a = row[i - bpp], b = above[i], c = above[i - bpp];
                // The distances of left, above and upper left from a + b - c, simplified. For a
                // 10, b 20 and c 12 they are 8, 2 and 6, so b is chosen and a stored 5 becomes 25.
                // Ties prefer a, then b.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int p = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                row[i] = static_cast<unsigned char>(row[i] + p);
            }
        }
    }
    if ((filters & kTLAFilterUp) && rows > 1) {
        // Runs downwards, because each row adds the already restored row above it.
        for (std::uint32_t y = 1; y < rows; ++y) {
            unsigned char* row = at(y);
            const unsigned char* above = at(y - 1);
            for (std::uint32_t i = 0; i < row_bytes; ++i)
                row[i] = static_cast<unsigned char>(row[i] + above[i]);
        }
    }
    if (filters & kTLAFilterSub) {
        for (std::uint32_t y = 0; y < rows; ++y) {
            unsigned char* row = at(y);
            // Adds the same channel of the pixel to the left, already restored. With one byte per
            // pixel, 10, 5, 250 becomes 10, 15, 9.
            for (std::uint32_t i = bpp; i < row_bytes; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        }
    }
}

// Opens a stream and returns it ready for rows, or, with dims_only, with just the header read. On
// failure it returns null and code holds the stream code. Format 0 passes the check here but is
// refused by start_pixels, so it suits dims_only calls alone.
std::unique_ptr<TLAStream> TLAOpen(CISIO* source, const char* /*password*/, std::uint32_t format, RGBQUAD* palette,
                                   bool dims_only, bool swap_rb, std::int32_t& code)
{
    ISThreadState* state = ISGetThreadState();
    // Cleared before anything can fail, so a failed open does not leave the tags of an earlier
    // file in place.
    if (state)
        state->file_data_tags.clear();
    code = kTLAOk;
    if (format >= 5) {
        code = kTLABadFormat;
        return nullptr;
    }
    std::unique_ptr<TLAStream> s(new (std::nothrow) TLAStream(source));
    if (!s) {
        code = kTLANoMemory;
        return nullptr;
    }
    if ((code = s->read_header()) != kTLAOk)
        return nullptr;
    if (state)
        for (auto& tag : s->tags)
            state->file_data_tags.push_back(CFileDataTag{std::move(tag)});
    s->tags.clear();
    // The caller's palette must have room for all 256 entries, whatever number the file defines.
    // It is written before start_pixels, so it is filled even if that call then fails.
    if (format <= 1 && palette)
        std::memcpy(palette, s->palette.data(), 256 * sizeof(RGBQUAD));
    if (!dims_only) {
        s->format = format;
        if ((code = s->start_pixels()) != kTLAOk)
            return nullptr;
        s->swap_rb = swap_rb;
    }
    return s;
}

std::int32_t TLAReadRow(TLAStream& s, unsigned char* dest) { return s.read_row(dest); }

}  // namespace ImgSource

using namespace ImgSource;

BOOL IS40_GetTLADims_(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits,
                      const char* password, std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetTLADims_", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!ISReadArgsReady(ctx, source, width, height, bits))
            return FALSE;
        ISInner inner;
        std::int32_t code = 0;
        // Only the header is parsed, with no inflate state set up. The thread's file data tags are
        // still replaced by those of this picture.
        auto s = TLAOpen(source, password, 0, nullptr, true, false, code);
        ctx.code = TLALibraryCode(code);
        if (!s)
            return FALSE;
        *width = s->width;
        *height = s->height;
        *bits = 8 * s->bytes_per_pixel;
        return TRUE;
    });
}

// Returns either bare rows, top row first, in the caller's format, or with IS40_TLA_DIB a complete
// DIB whose depth follows the file. The DIB path uses neither format nor palette from the caller.
void* IS40_ReadTLA(CISIO* source, std::uint32_t* width, std::uint32_t* height, const char* password,
                   std::uint32_t format, RGBQUAD* palette, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadTLA", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!ISReadArgsReady(ctx, source, width, height))
            return nullptr;
        ISInner inner;
        std::int32_t code = 0;
        CISOutBufAllocator alloc;
        if (!(flags & IS40_TLA_DIB)) {
            auto s = TLAOpen(source, password, format, palette, false, false, code);
            if (!s) {
                ctx.code = TLALibraryCode(code);
                return nullptr;
            }
            *width = s->width;
            *height = s->height;
            std::uint64_t row_bytes = static_cast<std::uint64_t>(s->width) * format;
            if (flags & IS40_TLA_PAD_ROWS)
                row_bytes = (row_bytes + 3) / 4 * 4;
            if (ISPictureTooLarge(ctx, s->width, s->height))
                return nullptr;
            if (!alloc.allocate(row_bytes * s->height)) {
                ctx.code = 1;
                return nullptr;
            }
            for (std::uint32_t y = 0; y < s->height; ++y) {
                if ((code = TLAReadRow(*s, alloc.data() + y * row_bytes)) != kTLAOk) {
                    ctx.code = TLALibraryCode(code);
                    // A bad row or a cancelled read ends the loop but not the call: the buffer is
                    // still handed out with the rows decoded so far, and for a bad row the code
                    // tells of the failure.
                    break;
                }
                if (!ISProgress(ctx, y, s->height))
                    break;
            }
            return alloc.hand_out();
        }

        std::array<RGBQUAD, 256> colours{};
        // Opened as for dimensions, because the output format depends on the file's pixel size,
        // which is known only once the header is read. Passing format 1 gets the palette copied
        // into colours.
        auto s = TLAOpen(source, password, 1, colours.data(), true, false, code);
        if (!s) {
            ctx.code = TLALibraryCode(code);
            return nullptr;
        }
        // Indexed by the file's bytes per pixel, which read_header limits to 1 to 4. Two-byte
        // pixels become 32-bit ones, keeping their alpha bit as 0 or 255.
        static constexpr std::uint32_t kFormatOf[5] = {0, 1, 4, 3, 4};
        s->format = kFormatOf[s->bytes_per_pixel];
        // The dims_only open skipped this step, so it is done here, once format is set.
        if (s->start_pixels() != kTLAOk) {
            ctx.code = 52;
            return nullptr;
        }
        const std::uint32_t fmt = s->format;
        *width = s->width;
        *height = s->height;
        const std::uint64_t stride = ISDIBRowBytes(s->width, 8 * fmt);
        // 256 palette entries of four bytes, present only in the 8-bit DIB, between the header and
        // the pixels.
        const std::uint32_t table = fmt == 1 ? 1024 : 0;
        if (ISPictureTooLarge(ctx, s->width, s->height))
            return nullptr;
        if (!alloc.allocate(kISDIBHeaderSize + table + stride * s->height)) {
            ctx.code = 1;
            return nullptr;
        }
        unsigned char* dib = alloc.data();
        ISWriteDIBHeader(dib, s->width, s->height, 8 * fmt, static_cast<std::uint32_t>(stride * s->height),
                         fmt == 1 ? 256 : 0);
        if (table)
            std::memcpy(dib + kISDIBHeaderSize, colours.data(), table);
        unsigned char* pixels = dib + kISDIBHeaderSize + table;
        for (std::uint32_t y = 0; y < s->height; ++y) {
            // DIB rows run from the bottom up while the stream runs from the top down: in a
            // picture of 10 rows, row 0 goes to position 9.
            unsigned char* row = pixels + (s->height - 1 - y) * stride;
            if ((code = TLAReadRow(*s, row)) != kTLAOk) {
                ctx.code = TLALibraryCode(code);
                break;
            }
            // A DIB stores blue first, so red and blue trade places after decoding. Rows of
            // palette indices have nothing to swap.
            if (fmt >= 3)
                ISSwapRB(row, s->width, static_cast<int>(fmt));
            if (!ISProgress(ctx, y, s->height))
                break;
        }
        return alloc.hand_out();
    });
}
