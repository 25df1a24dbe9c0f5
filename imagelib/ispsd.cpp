/*
 * Decodes Photoshop pictures from a seekable source into 8-bit indices, RGB, CMYK, 16-bit samples
 * or a DIB. Each call builds one CISPSDReader, whose source position, header, palette, row counts
 * and error code are shared by the helpers. read_sections must run first, because it leaves the
 * source at the start of the pixel data; after that the rows can only be taken in stored order,
 * channel after channel. The plane readers interleave those rows into an output buffer, and the
 * palette and CMYK steps then replace that buffer with a converted one. A resource parser and a
 * PackBits row decoder work on memory alone and do not touch the source.
 */
#include "imagelib/ispsd.h"

#include <algorithm>
#include <cstring>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

std::uint16_t be16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t be32(const unsigned char* p)
{
    // The casts come before the shifts because a first byte of 128 or more, shifted left by 24 as
    // a signed int, would not fit. The bytes 00 00 01 2C give 300.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool read_be32(CISIO* source, std::uint32_t& v)
{
    unsigned char b[4];
    if (!source->read_exact(b, 4))
        return false;
    v = be32(b);
    return true;
}

// Bytes between the source's position and its end.
bool bytes_left(CISIO* source, std::uint64_t& left)
{
    std::int32_t pos = 0, size = 0;
    // Position and size are signed 32-bit values, so the result never exceeds 2147483647. The
    // checks for larger counts in the callers rely on that bound.
    if (!source->tell(pos) || !source->size(size) || pos < 0 || size < pos)
        return false;
    left = static_cast<std::uint64_t>(size - pos);
    return true;
}

// Skips n bytes forward; false when the source does not hold them.
bool skip(CISIO* source, std::uint64_t n)
{
    if (n == 0)
        return true;
    std::uint64_t left = 0;
    // The count is compared with the remaining bytes before seeking, so a bad length field fails
    // here instead of moving past the end. It also guarantees that the cast to a signed 32-bit
    // offset below keeps its value.
    if (!bytes_left(source, left) || n > left)
        return false;
    return source->seek(static_cast<std::int32_t>(n), 1);
}

// Gives files without a colour table a palette in which index i is grey level i, so grey and
// duotone data can go through the same palette expansion as indexed data.
void grey_ramp(std::array<RGBQUAD, 256>& palette)
{
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
}

// Steps 1-5 (and 6 for the reads) of every call: header, colour-mode data,
// image resources, layers, compression. `dims`: the dimension query's
// rules (a short header fails without a code; missing sections are 3).
bool read_sections(CISPSDReader& r, bool dims)
{
    CISIO* src = r.source;
    unsigned char head[26];
    // The signature and version are read apart from the rest so that something that is not a PSD
    // gets 46, while a PSD cut off inside its header is reported differently below.
    if (!src->read_exact(head, 6) || std::memcmp(head, "8BPS", 4) != 0 || be16(head + 4) != 1) {
        r.ctx.code = 46;
        return false;
    }
    if (!src->read_exact(head + 6, 20)) {
        if (!dims)
            r.ctx.code = 3;
        return false;
    }
    PSDHeader& h = r.header;
    h.version = be16(head + 4);
    // Bytes 6 to 11 of the header are reserved, which is why the fields resume at offset 12.
    h.channels = be16(head + 12);
    h.rows = be32(head + 14);
    h.columns = be32(head + 18);
    h.depth = be16(head + 22);
    h.mode = be16(head + 24);
    // Only a read insists on a supported depth and size. The dimension query goes on and reports
    // the numbers of pictures that a read would refuse.
    if (!dims && h.depth != 1 && h.depth != 8 && h.depth != 16) {
        r.ctx.code = 47;
        return false;
    }
    if (!dims && ISPictureTooLarge(r.ctx, h.columns, h.rows))
        return false;

    // Colour-mode data: the palette of indexed (and grey) files.
    grey_ramp(r.palette);
    std::uint32_t length = 0;
    if (!read_be32(src, length)) {
        r.ctx.code = 3;
        return false;
    }
    // Other modes, duotone among them, may carry data here that is not a colour table. It is
    // skipped and the grey ramp stays in place.
    if (length && (h.mode == kPSDIndexed || h.mode == kPSDGrey)) {
        unsigned char table[768] = {};
        // A table shorter than 768 bytes leaves the rest of the zeroed array at 0, and anything
        // beyond 768 bytes is skipped.
        const std::uint32_t take = std::min<std::uint32_t>(length, 768);
        if (!src->read_exact(table, take) || !skip(src, length - take)) {
            if (dims) {
                r.ctx.code = 3;
                return false;
            }
        }
        // The table is stored as 256 reds, then 256 greens, then 256 blues, while RGBQUAD begins
        // with blue. Entry 5 therefore takes blue from table[517], green from table[261] and red
        // from table[5].
        for (std::uint32_t i = 0; i < 256; ++i)
            r.palette[i] = RGBQUAD{table[512 + i], table[256 + i], table[i], 0};
    } else if (length && !skip(src, length) && dims) {
        r.ctx.code = 3;
        return false;
    }

    // Image resources, kept whole.
    if (!read_be32(src, length)) {
        r.ctx.code = 3;
        return false;
    }
    // The signed test sends lengths of 2147483648 and above to the skip branch. No source can hold
    // that many bytes by bytes_left's reckoning, so they end in code 3 without a buffer being
    // requested.
    if (static_cast<std::int32_t>(length) > 0) {
        std::uint64_t left = 0;
        // Checked before the buffer is resized, so a damaged length cannot ask for more memory
        // than the source has bytes.
        if (!bytes_left(src, left) || length > left) {
            r.ctx.code = 3;
            return false;
        }
        if (!r.resources.resize(static_cast<std::int32_t>(length))) {
            r.ctx.code = dims ? 1 : 3;
            return false;
        }
        if (!src->read_exact(r.resources.data(), length)) {
            r.ctx.code = 3;
            return false;
        }
    } else if (length && !skip(src, length)) {
        r.ctx.code = 3;
        return false;
    }

    // Layers and masks are skipped.
    if (!read_be32(src, length) || !skip(src, length)) {
        r.ctx.code = 3;
        return false;
    }
    if (!dims)
        ISTrace("read %d. layersLen %d\n", static_cast<int>(length), static_cast<int>(length));
    // The dimension query stops here and never needs the compression word, so it succeeds on a
    // file that ends after its layer section.
    if (dims)
        return true;
    unsigned char c[2];
    // Only 0 (raw) and 1 (PackBits) are accepted; any other compression ends with code 3. The
    // source now stands on the row counts or on the first raw row.
    if (!src->read_exact(c, 2) || be16(c) > 1) {
        r.ctx.code = 3;
        return false;
    }
    r.compression = be16(c);
    return true;
}

// Length of one row of one channel before compression. Ten columns take (10 + 7) / 8 = 2 bytes at
// depth 1, and 10 x 2 = 20 bytes at depth 16.
std::uint64_t stored_row_bytes(const PSDHeader& h)
{
    if (h.depth == 1)
        return (static_cast<std::uint64_t>(h.columns) + 7) / 8;
    return static_cast<std::uint64_t>(h.columns) * (h.depth / 8);
}

// Reads the PackBits byte counts of every channel's rows.
bool read_counts(CISPSDReader& r)
{
    // Raw files have no count table, and a table that was already loaded must not be read again
    // because the source has moved past it.
    if (r.compression != 1 || !r.counts.empty())
        return true;
    // The table covers every channel in the header, even when the caller wants only the first,
    // since the pixel data starts after all of it. Three channels of 100 rows make 300 counts, or
    // 600 bytes.
    const std::uint64_t n = static_cast<std::uint64_t>(r.header.channels) * r.header.rows;
    std::uint64_t left = 0;
    // Comparing with the remaining bytes first keeps a damaged header from causing a huge
    // allocation, and it bounds n * 2 so that the 32-bit cast below loses nothing.
    if (!bytes_left(r.source, left) || n * 2 > left) {
        r.ctx.code = 3;
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n * 2));
    if (n && !r.source->read_exact(bytes.data(), static_cast<std::uint32_t>(n * 2))) {
        r.ctx.code = 3;
        return false;
    }
    r.counts.resize(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < r.counts.size(); ++i)
        r.counts[i] = be16(&bytes[2 * i]);
    return true;
}

// The next stored row (row `index` of the channel-major order) as its
// samples: raw rows as stored, PackBits rows decoded to the stored row
// length (bytes not produced are 0).
bool next_row(CISPSDReader& r, std::uint64_t index, std::vector<unsigned char>& row,
              std::vector<unsigned char>& packed)
{
    const std::uint64_t row_bytes = stored_row_bytes(r.header);
    // Zeroing the whole row first is what makes a PackBits row that ends early come out padded
    // with 0, since the decoder writes only the samples it produces.
    row.assign(static_cast<std::size_t>(row_bytes), 0);
    if (r.compression == 0) {
        // For raw data `index` plays no part: the row comes from wherever the source stands.
        // Callers must ask for rows in order and without gaps.
        if (row_bytes && !r.source->read_exact(row.data(), static_cast<std::uint32_t>(row_bytes))) {
            r.ctx.code = 3;
            return false;
        }
        return true;
    }
    // The index only selects the byte count; the data again comes from the current position. A
    // count of 0 reads nothing and yields a row of zeros.
    const std::uint16_t n = index < r.counts.size() ? r.counts[static_cast<std::size_t>(index)] : 0;
    packed.resize(n);
    if (n && !r.source->read_exact(packed.data(), n)) {
        r.ctx.code = 3;
        return false;
    }
    if (!PSDDecodePackBitsRow(row.data(), static_cast<std::uint32_t>(row_bytes), 1, 0, packed.data(), n)) {
        r.ctx.code = 3;
        return false;
    }
    return true;
}

bool allocate(CISPSDReader& r, CISOutBufAllocator& out, std::uint64_t size)
{
    if (!out.allocate(size)) {
        r.ctx.code = 1;
        return false;
    }
    return true;
}

// Bitmap plane: one byte 0 (white) or 1 (black) a pixel.
bool read_bitmap_plane(CISPSDReader& r, CISOutBufAllocator& out)
{
    const PSDHeader& h = r.header;
    if (h.depth != 1) {
        r.ctx.code = 47;
        return false;
    }
    // The counts come before the rows in the file, so they must be consumed before the first
    // next_row call.
    if (!read_counts(r) || !allocate(r, out, static_cast<std::uint64_t>(h.columns) * h.rows))
        return false;
    std::vector<unsigned char> row, packed;
    for (std::uint32_t y = 0; y < h.rows; ++y) {
        // Rows 0 to rows - 1 are those of the first channel, so further channels in the file are
        // never reached.
        if (!next_row(r, y, row, packed))
            return false;
        ISUnpackIndices(row.data(), out.data() + static_cast<std::uint64_t>(y) * h.columns, h.columns, 1);
        // A false result from the progress callback stops the read; the rows unpacked so far stay
        // in `out`.
        if (!ISProgress(r.ctx, y, h.rows))
            return false;
    }
    return true;
}

// Channels [0, take) of every pixel into `out` (allocated here): channel
// c at byte c x `sample` of each pixel of `step` bytes. `sample` 1 keeps
// the high byte of 16-bit samples, 2 both bytes as stored. Progress counts
// the rows of the one channel (`single`) or of all channels read.
bool read_planes(CISPSDReader& r, CISOutBufAllocator& out, std::uint32_t take, std::uint32_t step,
                 std::uint32_t sample, bool single)
{
    const PSDHeader& h = r.header;
    // The products are taken in 64 bits so that columns x rows x step is complete before the
    // allocator judges it.
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.columns) * h.rows;
    if (!read_counts(r) || !allocate(r, out, pixels * step))
        return false;
    const std::uint32_t bytes = h.depth / 8;
    const std::uint64_t total = static_cast<std::uint64_t>(take) * h.rows;
    std::vector<unsigned char> row, packed;
    std::uint64_t done = 0;
    // Channels are stored one after another, so `done` runs on across them and equals c x rows +
    // y. With 100 rows, row 5 of channel 1 is stored row 105.
    for (std::uint32_t c = 0; c < take; ++c) {
        for (std::uint32_t y = 0; y < h.rows; ++y, ++done) {
            if (!next_row(r, done, row, packed))
                return false;
            // Points at this channel's slot in the first pixel of row y. With step 3 and sample 1,
            // channel 1 of the pixel at x = 2 in row 0 lands at byte 2 x 3 + 1 = 7.
            unsigned char* d = out.data() + static_cast<std::uint64_t>(y) * h.columns * step + c * sample;
            // Source samples are `bytes` apart but only `sample` bytes of each are copied. At
            // depth 16 with sample 1 this takes bytes 0, 2, 4 and so on, the high halves, because
            // the samples are stored most significant byte first.
            for (std::uint32_t x = 0; x < h.columns; ++x)
                for (std::uint32_t k = 0; k < sample; ++k)
                    d[static_cast<std::uint64_t>(x) * step + k] = row[static_cast<std::size_t>(x) * bytes + k];
            const std::uint64_t report = single ? y : done;
            const std::uint64_t of = single ? h.rows : total;
            if (!ISProgress(r.ctx, static_cast<std::uint32_t>(report), static_cast<std::uint32_t>(of)))
                return false;
        }
    }
    return true;
}

// 8-bit samples of channels [0, take), `step` bytes a pixel (depth 16
// gives the high bytes).
bool read_channels(CISPSDReader& r, CISOutBufAllocator& out, std::uint32_t take, std::uint32_t step,
                   bool single)
{
    const PSDHeader& h = r.header;
    // One-bit rows hold packed pixels rather than whole-byte samples, so they belong to
    // read_bitmap_plane. Asking for more channels than the file has would run past its stored
    // rows.
    if (h.depth == 1 || h.channels < take) {
        r.ctx.code = 47;
        return false;
    }
    // Raw 16-bit data passes, cut down to its high bytes. Compressed data gives 17 for one-channel
    // reads of indexed or duotone files, and 5 for grey files and multi-channel reads.
    if (h.depth == 16 && r.compression == 1) {
        // Compressed 16-bit data goes through the 16-bit reader, which
        // refuses it.
        r.ctx.code = (single && h.mode != kPSDGrey) ? 17 : 5;
        if (r.ctx.code == 17)
            ISTrace("Unknown bit depth in PSD read: compressed, 16-bit, single channel, not grayscale.\n");
        return false;
    }
    return read_planes(r, out, take, step, 1, single);
}

// Every channel as 16-bit samples, interleaved, as stored.
bool read_planes16(CISPSDReader& r, CISOutBufAllocator& out)
{
    const PSDHeader& h = r.header;
    if (h.depth != 16) {
        r.ctx.code = 5;
        return false;
    }
    if (r.compression != 0) {
        r.ctx.code = 46;
        return false;
    }
    // Without channels the pixel step would be 0 and the output empty.
    if (h.channels == 0) {
        r.ctx.code = 47;
        return false;
    }
    // All channels are kept, not just the colour ones: an RGB file with a fourth channel comes out
    // as 8 bytes a pixel. The samples keep the file's byte order.
    return read_planes(r, out, h.channels, 2u * h.channels, 2, false);
}

// Indices or levels through the palette into RGB, in place in `out`.
bool expand_palette(CISPSDReader& r, CISOutBufAllocator& out, const std::array<RGBQUAD, 256>& palette)
{
    const PSDHeader& h = r.header;
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.columns) * h.rows;
    CISOutBufAllocator rgb;
    if (!allocate(r, rgb, pixels * 3))
        return false;
    // The index rows are packed without padding, so their stride is the column count and the RGB
    // stride is three times that.
    if (!ISPaletteToRGB(r.ctx, out.data(), rgb.data(), h.columns, h.rows, h.columns, h.columns * 3, palette.data(),
                        0)) {
        rgb.free();
        return false;
    }
    // The result was built in a second buffer because it is three times larger. The index buffer
    // is released first, then `out` takes ownership of the new one.
    out.free();
    out.take_over(rgb);
    return true;
}

// Pixels of `step` bytes (at least 4: cyan, magenta, yellow, black) to
// RGB, or to the first four bytes when `keep`.
bool convert_cmyk(CISPSDReader& r, CISOutBufAllocator& out, std::uint32_t step, bool keep)
{
    const PSDHeader& h = r.header;
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.columns) * h.rows;
    const std::uint32_t out_step = keep ? 4 : 3;
    // Four channels that are to be kept already have the wanted layout, so the buffer stays as it
    // is. With more channels, the copy below drops everything after the fourth.
    if (keep && step == 4)
        return true;
    CISOutBufAllocator dest;
    if (!allocate(r, dest, pixels * out_step))
        return false;
    const unsigned char* s = out.data();
    unsigned char* d = dest.data();
    for (std::uint64_t i = 0; i < pixels; ++i, s += step, d += out_step) {
        if (keep) {
            std::memcpy(d, s, 4);
        } else {
            // The stored values count 255 as no ink, so multiplying by the black sample darkens
            // the colour. A cyan byte of 200 with black 128 gives 200 x 128 / 255 = 100, and a
            // black byte of 0 gives 0.
            d[0] = static_cast<unsigned char>(s[0] * s[3] / 255);
            d[1] = static_cast<unsigned char>(s[1] * s[3] / 255);
            d[2] = static_cast<unsigned char>(s[2] * s[3] / 255);
        }
    }
    out.free();
    out.take_over(dest);
    return true;
}

// 16-bit CMYK samples (most significant byte first) to three 16-bit
// samples c x k / 65535, written in the same byte order.
bool convert_cmyk16(CISPSDReader& r, CISOutBufAllocator& out)
{
    const PSDHeader& h = r.header;
    const std::uint32_t step = 2u * h.channels;
    if (h.channels < 4) {
        r.ctx.code = 47;
        return false;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.columns) * h.rows;
    CISOutBufAllocator dest;
    if (!allocate(r, dest, pixels * 6))
        return false;
    const unsigned char* s = out.data();
    unsigned char* d = dest.data();
    for (std::uint64_t i = 0; i < pixels; ++i, s += step, d += 6) {
        // Black is the fourth 16-bit sample, so it starts at byte 6. Any channels after it are
        // passed over by `step`.
        const std::uint32_t k = be16(s + 6);
        for (int c = 0; c < 3; ++c) {
            // With black at 65535 a sample keeps its value: 32768 x 65535 / 65535 = 32768, written
            // back as the bytes 80 00.
            const std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::uint64_t>(be16(s + 2 * c)) * k / 65535);
            d[2 * c] = static_cast<unsigned char>(v >> 8);
            d[2 * c + 1] = static_cast<unsigned char>(v);
        }
    }
    out.free();
    out.take_over(dest);
    return true;
}

void set_size(const CISPSDReader& r, std::uint32_t* width, std::uint32_t* height)
{
    *width = r.header.columns;
    *height = r.header.rows;
}

}  // namespace

// ---- Resources ------------------------------------------------------------------------

bool PSDResourceParser::parse(const unsigned char* data, std::uint32_t n)
{
    // Each parse starts afresh, so a parser can be reused, but Record pointers obtained from an
    // earlier parse are then no longer valid.
    records_.clear();
    code = 0;
    if (!data) {
        code = 5;
        return false;
    }
    if (n <= 4) {
        code = 67;
        return false;
    }
    std::uint64_t cursor = 0;
    bool any_good = false;
    int result = 0;
    for (;;) {
        // The next signature.
        while (cursor + 4 < n && std::memcmp(data + cursor, "8BIM", 4) != 0)
            ++cursor;
        // The scan moves one byte at a time, so stray bytes between resources are passed over.
        // Running out of signatures is the normal end once at least one resource has been read.
        if (!(cursor + 4 < n)) {
            result = 1;
            break;
        }
        const std::uint64_t start = cursor;
        cursor += 4;
        // Three more bytes are needed: two for the id and one for the name length.
        if (cursor + 3 > n) {
            result = 2;
            break;
        }
        const auto id = static_cast<std::int16_t>(be16(data + cursor));
        cursor += 2;
        const std::uint32_t name_length = data[cursor];
        std::vector<unsigned char> name;
        // An empty name still takes two bytes, the zero length and its padding.
        if (name_length == 0) {
            cursor += 2;
        } else {
            // The length byte and the characters together are even.
            const std::uint64_t chars = name_length + ((name_length % 2 == 0) ? 1 : 0);
            if (cursor + 1 + chars > n) {
                result = 2;
                break;
            }
            name.assign(data + cursor + 1, data + cursor + 1 + chars);
            cursor += 1 + chars;
        }
        if (cursor + 4 > n) {
            result = 2;
            break;
        }
        // Data is padded to an even length, so 13 becomes 14. The 64-bit type keeps the largest
        // 32-bit length from wrapping to 0 here.
        std::uint64_t size = be32(data + cursor);
        size += size & 1;
        cursor += 4;
        if (cursor + size > n) {
            ISTrace("Found bad IPTC data resource (len exceeds block end). ID=%d\n", id);
            result = 3;
            break;
        }
        // An empty filter keeps every resource. Filtered resources still count as good ones, so
        // parse can succeed with no records stored.
        if (filter.empty() || std::find(filter.begin(), filter.end(), id) != filter.end()) {
            Record rec;
            rec.id = id;
            // The block starts at the signature, so a reader of the data must step over this many
            // bytes. With an empty name it is 4 + 2 + 2 + 4 = 12.
            rec.header_length = static_cast<std::uint32_t>(cursor - start);
            rec.block.assign(data + start, data + cursor + size);
            rec.name = std::move(name);
            records_.push_back(std::move(rec));
        }
        cursor += size;
        any_good = true;
        result = 0;
        if (cursor == n)
            break;
    }
    // After one good resource, trailing bytes without a signature (1) or a resource whose data is
    // too long (3) are tolerated. A header cut short (2) fails the whole parse with 67.
    if (any_good && (result == 0 || result == 1 || result == 3))
        return true;
    code = 67;
    return false;
}

const PSDResourceParser::Record* PSDResourceParser::find(std::int16_t id)
{
    // With duplicate ids the first one in the file wins. The pointer refers to the parser's own
    // storage.
    for (const Record& rec : records_)
        if (rec.id == id)
            return &rec;
    code = 5;
    return nullptr;
}

// ---- PackBits ---------------------------------------------------------------------------

bool PSDDecodePackBitsRow(unsigned char* dest, std::uint32_t samples, std::uint32_t step, std::uint32_t offset,
                          const unsigned char* src, std::uint32_t n)
{
    std::uint32_t k = 0, at = 0;
    // Consecutive samples go `step` bytes apart from `offset`, which allows decoding straight into
    // one channel of interleaved pixels. The row reader in this code uses step 1 and offset 0.
    auto put = [&](unsigned char v) { dest[offset + static_cast<std::uint64_t>(k++) * step] = v; };
    // Input that ends on a run boundary before the row is full is not an error; the remaining
    // samples are simply left untouched.
    while (k < samples && at < n) {
        const auto control = static_cast<std::int8_t>(src[at++]);
        if (control >= 0) {
            // A control byte of 0 to 127 announces one more literal byte than its value, so 2
            // copies the next 3 bytes.
            const std::uint32_t count = static_cast<std::uint32_t>(control) + 1;
            if (at + count > n)
                return false;
            for (std::uint32_t i = 0; i < count; ++i) {
                // Output beyond the row's length is dropped and the row still counts as good, so
                // an overlong run never writes past the last sample.
                if (k == samples) {
                    ISTrace("RLE Row Size Mismatch in PSD decode [2].\n");
                    return true;
                }
                put(src[at + i]);
            }
            at += count;
        } else if (control != -128) {
            if (at >= n)
                return false;
            const std::uint32_t count = 1 - control;
            const unsigned char v = src[at++];
            for (std::uint32_t i = 0; i < count; ++i) {
                if (k == samples) {
                    ISTrace("RLE Row Size Mismatch in PSD decode [1].\n");
                    return true;
                }
                put(v);
            }
        }
    }
    return true;
}

// ---- Reading ------------------------------------------------------------------------------

bool PSDGetDims(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, std::uint32_t* mode,
                IS40_RESOLUTION* resolution)
{
    // Only `resolution` is optional; the other three pointers are required.
    if (!width || !height || !mode) {
        r.ctx.code = 5;
        return false;
    }
    if (!read_sections(r, true))
        return false;
    set_size(r, width, height);
    *mode = r.header.mode;
    if (!resolution)
        return true;
    PSDResourceParser parser;
    parser.filter = {1005};
    // The dimensions are already set, so trouble with the resources does not fail the call. It
    // returns true with the parser's code left in the context.
    if (!parser.parse(r.resources.data(), static_cast<std::uint32_t>(r.resources.count()))) {
        r.ctx.code = parser.code;
        return true;
    }
    const PSDResourceParser::Record* rec = parser.find(1005);
    // A missing or short resolution record also counts as success, and the caller's resolution is
    // then left as it was. Sixteen data bytes are needed for the two values and their units.
    if (!rec || rec->block.size() < rec->header_length + 16)
        return true;
    const unsigned char* d = rec->block.data() + rec->header_length;
    auto whole = [](const unsigned char* p) {
        // The high 16 bits of the 16.16 value, sign-extended, taken unsigned.
        const auto v = static_cast<std::int16_t>(be16(p));
        return static_cast<double>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    };
    resolution->x = whole(d);
    resolution->y = whole(d + 8);
    const std::uint16_t h_unit = be16(d + 4);
    const std::uint16_t v_unit = be16(d + 12);
    if (h_unit == 1) {
        resolution->unit = 1;
        if (v_unit == 2)
            resolution->y = static_cast<double>(static_cast<std::int64_t>(resolution->y * 0.39370079));
    } else if (h_unit == 2) {
        resolution->unit = 2;
        if (v_unit == 2)
            resolution->y = static_cast<double>(static_cast<std::int64_t>(resolution->y * 2.539999983236));
    } else {
        resolution->unit = 0;
    }
    return true;
}

void* PSDReadIndexed(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, RGBQUAD* palette)
{
    if (!palette) {
        r.ctx.code = 5;
        return nullptr;
    }
    // Clearing first gives the caller defined entries even when the file is refused. The array
    // must have room for 256 of them.
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    if (!read_sections(r, false))
        return nullptr;
    // The size is reported before any pixels are read, so it is set even if the pixel data turns
    // out to be damaged.
    set_size(r, width, height);
    const std::uint16_t mode = r.header.mode;
    CISOutBufAllocator out;
    if (mode == kPSDBitmap) {
        // The bitmap plane yields 0 for white and 1 for black, so entry 0 is white and the rest
        // are black, replacing the grey ramp.
        std::fill(r.palette.begin(), r.palette.end(), RGBQUAD{0, 0, 0, 0});
        r.palette[0] = RGBQUAD{255, 255, 255, 255};
        read_bitmap_plane(r, out);
    } else if (mode == kPSDGrey || mode == kPSDIndexed || mode == kPSDDuotone) {
        if (r.compression == 1 && r.header.depth == 1)
            r.ctx.code = 47;
        else
            read_channels(r, out, 1, 1, true);
    } else {
        r.ctx.code = 47;
        return nullptr;
    }
    std::memcpy(palette, r.palette.data(), 256 * sizeof(RGBQUAD));
    // The results of the plane readers are not tested on purpose of the return: rows read before a
    // failure are handed out, with the error code in the context telling the caller that the
    // picture is incomplete.
    return out.hand_out();
}

void* PSDReadRGB(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, std::uint32_t flags)
{
    if (!read_sections(r, false))
        return nullptr;
    set_size(r, width, height);
    const PSDHeader& h = r.header;
    const bool keep = flags & IS40_PSD_KEEP_CMYK;
    CISOutBufAllocator out;
    // The 16-bit path does not always yield RGB. Grey, RGB and kept CMYK come out with all their
    // stored channels; only CMYK without the keep flag is reduced to three samples.
    if (flags & IS40_PSD_16BIT) {
        if (h.mode == kPSDGrey || h.mode == kPSDRGB || (h.mode == kPSDCMYK && keep)) {
            // read_planes16 refuses only a file with no channels at all, so the minimum of three
            // for RGB has to be checked here.
            if (h.mode == kPSDRGB && h.channels < 3)
                r.ctx.code = 47;
            else
                read_planes16(r, out);
        } else if (h.mode == kPSDCMYK) {
            if (read_planes16(r, out))
                convert_cmyk16(r, out);
        } else {
            r.ctx.code = 47;
            return nullptr;
        }
        return out.hand_out();
    }
    switch (h.mode) {
    case kPSDBitmap: {
        std::array<RGBQUAD, 256> bw{};
        bw[0] = RGBQUAD{255, 255, 255, 255};
        if (read_bitmap_plane(r, out))
            expand_palette(r, out, bw);
        break;
    }
    case kPSDGrey:
    case kPSDIndexed:
    case kPSDDuotone:
        if (read_channels(r, out, 1, 1, true))
            expand_palette(r, out, r.palette);
        break;
    case kPSDRGB:
        read_channels(r, out, 3, 3, false);
        break;
    case kPSDCMYK: {
        // Asking for at least four makes read_channels refuse a CMYK file with fewer, with code
        // 47. A file with five has all five interleaved, and convert_cmyk then drops the fifth.
        const std::uint32_t channels = std::max<std::uint32_t>(h.channels, 4);
        if (read_channels(r, out, channels, channels, false))
            convert_cmyk(r, out, channels, keep);
        break;
    }
    default:
        r.ctx.code = 47;
        return nullptr;
    }
    return out.hand_out();
}

void* PSDReadDIB(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, std::uint32_t flags)
{
    std::uint32_t w = 0, h = 0, mode = 0;
    IS40_RESOLUTION resolution;
    // A first pass finds the mode, which decides the DIB's bit depth and which reader to use. The
    // pixels are read in a second pass over the same source.
    if (!PSDGetDims(r, &w, &h, &mode, &resolution))
        return nullptr;
    // The first pass may succeed and still leave a code from the resource parser, which must not
    // be mistaken for a pixel error.
    r.ctx.code = 0;
    r.resources.release();
    // The second pass starts at offset 0, so for DIB output the PSD must begin at the start of the
    // source.
    if (!r.source->seek(0, 0)) {
        r.ctx.code = 3;
        return nullptr;
    }
    const bool keep = (flags & IS40_PSD_KEEP_CMYK) && mode == kPSDCMYK;
    std::uint32_t bits = 24;
    std::array<RGBQUAD, 256> palette{};
    CISInternalAllocator inner;
    void* pixels = nullptr;
    {
        // Lives only for this block, so it covers the inner pixel read and is gone before the DIB
        // buffer is allocated below.
        ISUserAllocPark park;
        if (mode == kPSDBitmap || mode == kPSDGrey || mode == kPSDIndexed || mode == kPSDDuotone) {
            bits = 8;
            pixels = PSDReadIndexed(r, &w, &h, palette.data());
        } else if (mode == kPSDRGB || mode == kPSDCMYK) {
            bits = keep ? 32 : 24;
            pixels = PSDReadRGB(r, &w, &h, keep ? IS40_PSD_KEEP_CMYK : 0);
        } else {
            r.ctx.code = 46;
            return nullptr;
        }
    }
    if (!pixels)
        return nullptr;
    // The inner result is a system block: freed here whatever happens.
    const ISGlobalBlock release(pixels);
    *width = w;
    *height = h;
    // Set aside because the DIB calls report through the same field. It is put back at the end if
    // they leave no code of their own.
    const std::int32_t read_code = r.ctx.code;
    r.ctx.code = 0;
    // Only the 8-bit form carries a colour table, always with the full 256 entries.
    const std::uint64_t size = ISDIBSize(r.ctx, w, h, bits, bits == 8 ? 256 : 0);
    CISOutBufAllocator out;
    if (size == 0 || !out.allocate(size)) {
        r.ctx.code = 1;
        return nullptr;
    }
    const auto* src = static_cast<const unsigned char*>(pixels);
    void* dib = nullptr;
    // The inner pixels have no row padding, so the source strides are exactly w, 3w and 4w.
    if (bits == 8)
        dib = ISIndexToDIB(r.ctx, src, w, h, w, 256, 8, palette.data(), out.data());
    else if (bits == 24)
        dib = ISRGBToDIB24(r.ctx, src, w, h, w * 3, out.data(), 0);
    else
        dib = ISRGBAToDIB32(r.ctx, src, w, h, w * 4, out.data());
    if (!dib) {
        out.free();
        return nullptr;
    }
    // A picture that was read only in part says so.
    if (r.ctx.code == 0)
        r.ctx.code = read_code;
    return out.hand_out();
}

}  // namespace ImgSource

using namespace ImgSource;

BOOL IS40_GetPSDDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* mode,
                     IS40_RESOLUTION* resolution, std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetPSDDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!ISSourceReady(ctx, source))
            return FALSE;
        CISPSDReader r(ctx, source);
        ISInner inner;
        return PSDGetDims(r, width, height, mode, resolution) ? TRUE : FALSE;
    });
}

void* IS40_ReadPSD(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadPSD", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!ISReadArgsReady(ctx, source, width, height))
            return nullptr;
        CISPSDReader r(ctx, source);
        ISInner inner;
        // The DIB flag takes precedence: `bits` and `palette` are then ignored and the depth
        // follows the file's mode.
        if (flags & IS40_PSD_DIB)
            return PSDReadDIB(r, width, height, flags);
        if (bits == 8)
            return PSDReadIndexed(r, width, height, palette);
        // Both depths take the same path and `bits` is not passed on. Whether a pixel has three or
        // four bytes, or 16-bit samples, depends on the flags and the file's mode.
        if (bits == 24 || bits == 32)
            return PSDReadRGB(r, width, height, flags);
        ctx.code = 5;
        return nullptr;
    });
}
