/*
 * Turns a PCX source into pixel rows or a whole picture buffer. PCXOpen parses the header, rejects
 * layouts it cannot deliver, builds the palette and leaves the source at the first scanline;
 * PCXReadLine then unpacks one run-length scanline into the state's buffer and converts it into
 * the caller's row. IS40_ReadPCX drives that pair over the full height and adds DIB framing, row
 * padding or channel swapping. Rows must be read in order, because each scanline starts where the
 * previous one stopped in the source.
 */
#include "imagelib/ispcx.h"

#include <algorithm>
#include <cstring>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

constexpr std::uint32_t kHeaderSize = 128;
constexpr std::uint32_t kPaletteTail = 769;  // the marker 12 and 256 triples

// Joins the bytes low byte first, so the result does not depend on the host's byte order.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Of the accepted versions, only 5 makes build_palette look for a 256-colour palette at the end.
bool version_accepted(std::uint8_t v) { return v == 0 || v == 2 || v == 3 || v == 5; }

// The 256-colour palette at the end of the file, when it is there.
bool read_tail_palette(CISIO* source, std::array<RGBQUAD, 256>& palette)
{
    // The file must hold at least 128 + 769 = 897 bytes, so the tail can never overlap the header.
    std::int32_t size = 0;
    if (!source->size(size) || size < static_cast<std::int32_t>(kHeaderSize + kPaletteTail))
        return false;
    unsigned char tail[kPaletteTail];
    // The palette is written only after the marker has matched, so on failure the caller's entries
    // stay as they were.
    if (!source->seek(size - static_cast<std::int32_t>(kPaletteTail), 0) || !source->read_exact(tail, kPaletteTail) ||
        tail[0] != 12)
        return false;
    // Triples are stored red, green, blue while RGBQUAD starts with blue, hence the reversed
    // offsets. Entry 255 takes bytes 766 to 768, the last of the tail.
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{tail[1 + 3 * i + 2], tail[1 + 3 * i + 1], tail[1 + 3 * i], 0};
    return true;
}

void build_palette(PCXState& s)
{
    // The grey ramp goes in first as the fallback. That is why the result of read_tail_palette can
    // be ignored: without a valid tail, 8-bit pixels simply show as greys.
    const PCXHeader& h = s.header;
    for (std::uint32_t i = 0; i < 256; ++i)
        s.palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    if (h.version == 5 && s.file_bits == 8)
        read_tail_palette(s.source, s.palette);
    // One-bit files get fixed black and white, whatever the header colours say. Other shallow
    // files take 2^bits header colours, at most 16: four 1-bit planes use all 16, a 2-bit file
    // uses 4.
    if (s.file_bits < 8) {
        std::uint32_t entries = 0;
        if (h.planes == 1 && h.bits_per_plane == 1) {
            s.palette[0] = RGBQUAD{0, 0, 0, 0};
            s.palette[1] = RGBQUAD{255, 255, 255, 0};
            entries = 2;
        } else {
            entries = std::min<std::uint32_t>(1u << s.file_bits, 16);
            for (std::uint32_t i = 0; i < entries; ++i)
                s.palette[i] = h.colours[i];
        }
        // The unused entries repeat entry 0, so the table is defined for every byte value.
        for (std::uint32_t i = entries; i < 256; ++i)
            s.palette[i] = s.palette[0];
    }
}

// One scanline of bytes per line x planes bytes; missing bytes stay 0 and
// a run crossing the end is cut there. Once the data has run out every
// further line is blank, and is cleared only once: a header may ask for
// tens of thousands of megabyte-long lines that the file never holds.
void decode_scanline(PCXState& s)
{
    if (s.source_ended) {
        if (!s.scanline_blank) {
            std::fill(s.scanline.begin(), s.scanline.end(), 0);
            s.scanline_blank = true;
        }
        return;
    }
    const std::size_t total = s.scanline.size();
    std::size_t at = 0;
    // Keeps what was decoded before the data ran out and blanks the rest of the line.
    // scanline_blank stays false because the line may hold real pixels; the next call clears it.
    const auto ended = [&] {
        std::fill(s.scanline.begin() + static_cast<std::ptrdiff_t>(at), s.scanline.end(), 0);
        s.source_ended = true;
    };
    while (at < total) {
        unsigned char b = 0;
        if (!s.source->read_exact(&b, 1))
            return ended();
        std::size_t count = 1;
        // A byte with both top bits set is a run: the low six bits are the count and the next byte
        // is the value. 0xC5 0x07 gives five bytes of 7, and 0xC0 consumes its value byte but
        // writes nothing. Smaller bytes stand for themselves.
        if (b >= 0xC0) {
            count = b & 0x3F;
            if (!s.source->read_exact(&b, 1))
                return ended();
        }
        // The surplus of a run that is too long is dropped, not carried into the next scanline.
        count = std::min(count, total - at);
        std::memset(s.scanline.data() + at, b, count);
        at += count;
    }
}

// Pixel x's value of a file of 1, 4 or 8 bits per pixel.
std::uint32_t pixel_value(const PCXState& s, std::uint32_t x)
{
    // Valid only for layouts that converted_layout accepts: there a packed pixel never straddles
    // two bytes. At 4 bits, x = 3 starts at bit 12, so it is the low half of byte 1 (shift 8 - 4 -
    // 4 = 0).
    const PCXHeader& h = s.header;
    const unsigned char* line = s.scanline.data();
    if (h.planes == 1) {
        const std::uint32_t bpp = h.bits_per_plane;
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
        return (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
    }
    // One bit from each plane: plane i gives bit i.
    std::uint32_t v = 0;
    // The planes lie one after another, bytes_per_line apart. With 10 bytes per line, x = 9 reads
    // bit 6 of bytes 1, 11, 21 and 31.
    for (std::uint32_t p = 0; p < h.planes; ++p)
        v |= ((line[p * h.bytes_per_line + x / 8] >> (7 - x % 8)) & 1u) << p;
    return v;
}

// Names the layouts pixel_value can decode. Three 8-bit planes are missing here because
// PCXReadLine interleaves them itself, before it asks.
bool converted_layout(const PCXHeader& h)
{
    return (h.planes == 1 && (h.bits_per_plane == 1 || h.bits_per_plane == 4 || h.bits_per_plane == 8)) ||
           (h.bits_per_plane == 1 && h.planes == 4);
}

}  // namespace

bool PCXReadHeader(ISCallContext& ctx, CISIO* source, PCXHeader& h)
{
    unsigned char b[kHeaderSize];
    // Rewinds first, so the header is found wherever the source stood. A failed read, a wrong
    // first byte and an unknown version all end in the same code 22.
    if (!source->rewind() || !source->read_exact(b, kHeaderSize) || b[0] != 10 || !version_accepted(b[1])) {
        ctx.code = 22;
        return false;
    }
    h.manufacturer = b[0];
    h.version = b[1];
    h.encoding = b[2];
    h.bits_per_plane = b[3];
    h.xmin = le16(b + 4);
    h.ymin = le16(b + 6);
    h.xmax = le16(b + 8);
    h.ymax = le16(b + 10);
    h.x_resolution = static_cast<std::int16_t>(le16(b + 12));
    h.y_resolution = static_cast<std::int16_t>(le16(b + 14));
    // The 16 triples fill bytes 16 to 63 and are turned from red-first to RGBQUAD order.
    for (std::uint32_t i = 0; i < 16; ++i)
        h.colours[i] = RGBQUAD{b[16 + 3 * i + 2], b[16 + 3 * i + 1], b[16 + 3 * i], 0};
    h.planes = b[65];
    h.bytes_per_line = le16(b + 66);
    h.palette_info = le16(b + 68);
    return true;
}

std::unique_ptr<PCXState> PCXOpen(ISCallContext& ctx, CISIO* source, std::uint32_t& bits, std::uint32_t flags)
{
    auto s = std::make_unique<PCXState>(ctx, source);
    if (!PCXReadHeader(ctx, source, s->header))
        return nullptr;
    const PCXHeader& h = s->header;
    s->width = h.width();
    s->height = h.height();
    s->file_bits = h.bits();
    // The header computes its sizes modulo 65536, so an xmax one below xmin, or a span of exactly
    // 65536, arrives here as 0 and is refused.
    if (s->file_bits == 0 || s->file_bits > 32 || s->width == 0 || s->height == 0) {
        ctx.code = 22;
        return nullptr;
    }
    if (ISPictureTooLarge(ctx, s->width, s->height))
        return nullptr;
    // Four 8-bit planes have no result to go to.
    if (s->file_bits > 24) {
        ctx.code = 28;
        return nullptr;
    }
    // A line shorter than the width needs would be read past its end.
    if (h.bytes_per_line < (static_cast<std::uint64_t>(s->width) * h.bits_per_plane + 7) / 8) {
        ctx.code = 22;
        return nullptr;
    }
    // With this flag the incoming value is ignored and the caller's variable receives the chosen
    // depth: a 4-bit file becomes 8, a 16-bit one 24.
    if (flags & IS40_PCX_DIB)
        bits = s->file_bits == 1 ? 1 : s->file_bits <= 8 ? 8 : 24;
    else if (bits != 1 && bits != 8 && bits != 24) {
        ctx.code = 5;
        return nullptr;
    }
    // Depth can be kept or raised but not reduced, since PCXReadLine does no colour matching. This
    // also ensures that three 8-bit planes always go to a 24-bit result.
    if (bits < s->file_bits) {
        ctx.code = 28;
        return nullptr;
    }
    s->bits = bits;
    build_palette(*s);
    s->scanline.assign(static_cast<std::size_t>(h.bytes_per_line) * h.planes, 0);
    // Reading the tail palette may have left the source at its end, so this must come after
    // build_palette.
    if (!source->seek(static_cast<std::int32_t>(kHeaderSize), 0)) {
        ctx.code = 1;
        return nullptr;
    }
    return s;
}

bool PCXReadLine(PCXState& s, unsigned char* dest, std::uint32_t* row)
{
    if (!dest) {
        s.ctx.code = 5;
        return false;
    }
    if (s.next_row >= s.height) {
        s.ctx.code = 24;
        return false;
    }
    // Decoded before the layout is looked at, so the source advances by one scanline even when the
    // row comes out as zeros.
    decode_scanline(s);
    const PCXHeader& h = s.header;
    // The scanline holds all of plane 0, then plane 1, then plane 2; they are interleaved into
    // three bytes per pixel in that order.
    if (h.planes == 3 && h.bits_per_plane == 8) {
        for (std::uint32_t x = 0; x < s.width; ++x)
            for (std::uint32_t c = 0; c < 3; ++c)
                dest[3 * x + c] = s.scanline[c * h.bytes_per_line + x];
    } else if (s.file_bits == 1 && s.bits == 1) {
        std::memcpy(dest, s.scanline.data(), (s.width + 7) / 8);
    } else if (converted_layout(h)) {
        for (std::uint32_t x = 0; x < s.width; ++x) {
            // The result is 8 or 24 bits here: a 1-bit result needs a 1-bit file, which the branch
            // above has taken.
            const std::uint32_t v = pixel_value(s, x);
            if (s.bits == 8) {
                dest[x] = static_cast<unsigned char>(v);
            } else {
                const RGBQUAD& c = s.palette[v];
                dest[3 * x] = c.rgbRed;
                dest[3 * x + 1] = c.rgbGreen;
                dest[3 * x + 2] = c.rgbBlue;
            }
        }
    } else {
        // Other layouts (2, 3, 5, 6, 7 or 16 bits a pixel) are not converted.
        std::memset(dest, 0, s.bits == 24 ? 3ull * s.width : s.bits == 8 ? s.width : (s.width + 7) / 8);
    }
    // Reports the index of the row just delivered, so it must precede the increment.
    if (row)
        *row = s.next_row;
    ++s.next_row;
    return true;
}

}  // namespace ImgSource

using namespace ImgSource;

// Reads the header alone and reports the file's own depth: four 1-bit planes give 4, although
// IS40_ReadPCX would deliver them as 8 or 24 bits. The resolution is optional.
BOOL IS40_GetPCXDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits,
                     IS40_RESOLUTION* resolution, std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetPCXDims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!ISSourceReady(ctx, source))
            return FALSE;
        if (!width || !height || !bits) {
            ctx.code = 5;
            return FALSE;
        }
        ISInner inner;
        PCXHeader h;
        if (!PCXReadHeader(ctx, source, h))
            return FALSE;
        *width = h.width();
        *height = h.height();
        *bits = h.bits();
        if (resolution) {
            resolution->x = h.x_resolution;
            resolution->y = h.y_resolution;
            resolution->unit = 0;
        }
        return TRUE;
    });
}

void* IS40_ReadPCX(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadPCX", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!ISSourceReady(ctx, source))
            return nullptr;
        const bool dib = flags & IS40_PCX_DIB;
        // DIB rows are already padded, so asking for padding as well is refused. Without a DIB, an
        // indexed result is useless without its colours, so the palette is then required.
        if (!width || !height || (dib && (flags & IS40_PCX_PAD_ROWS)) ||
            (!dib && (bits == 1 || bits == 8) && !palette))
        {
            ctx.code = 5;
            return nullptr;
        }
        ISInner inner;
        auto s = PCXOpen(ctx, source, bits, flags);
        if (!s)
            return nullptr;
        *width = s->width;
        *height = s->height;
        const std::uint32_t w = s->width;
        // Computed after PCXOpen, which may have replaced `bits`. A width of 10 needs 2, 10 or 30
        // bytes at 1, 8 or 24 bits.
        std::uint64_t row_bytes = bits == 1 ? (w + 7) / 8 : bits == 8 ? w : 3ull * w;
        std::uint64_t head = 0;
        if (dib) {
            row_bytes = ISDIBRowBytes(w, bits);
            // The colour table follows the DIB header: 2 or 256 entries of 4 bytes, none at 24
            // bits.
            head = kISDIBHeaderSize + (bits == 1 ? 8 : bits == 8 ? 1024 : 0);
        } else if (flags & IS40_PCX_PAD_ROWS) {
            row_bytes = (row_bytes + 3) / 4 * 4;
        }
        CISOutBufAllocator alloc;
        if (!alloc.allocate(row_bytes * s->height + head)) {
            ctx.code = 1;
            return nullptr;
        }
        unsigned char* buffer = alloc.data();
        RGBQUAD* colours = palette;
        if (dib) {
            const std::uint32_t used = bits == 24 ? 0 : 1u << bits;
            ISWriteDIBHeader(buffer, w, s->height, bits, static_cast<std::uint32_t>(row_bytes * s->height), used);
            colours = used ? reinterpret_cast<RGBQUAD*>(buffer + kISDIBHeaderSize) : nullptr;
        }
        // A caller's palette receives all 256 entries even for a 1-bit result, so it must have
        // room for them.
        if (colours && bits <= 8)
            std::memcpy(colours, s->palette.data(), (dib ? (1u << bits) : 256u) * sizeof(RGBQUAD));
        // PCXReadLine delivers red first; DIB rows and padded rows are handed out blue first.
        const bool swap = bits == 24 && (dib || (flags & IS40_PCX_PAD_ROWS));
        for (std::uint32_t y = 0; y < s->height; ++y) {
            // A DIB is stored bottom-up, so row 0 of the file goes to the last row of the buffer.
            unsigned char* row = buffer + head + (dib ? s->height - 1 - y : y) * row_bytes;
            if (!PCXReadLine(*s, row, nullptr))
                break;
            if (swap)
                ISSwapRB(row, w, 3);
            if (!ISProgress(ctx, y, s->height))
                break;
        }
        return alloc.hand_out();
    });
}
