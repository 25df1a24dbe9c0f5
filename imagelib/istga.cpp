/*
 * Decodes TGA pictures into RGB, BGR, index or packed DIB buffers. IS40_ReadTGA builds one
 * CISTGAReader, reads the header and hands over to TGAReadRGB or TGAReadIndexed. Both go through
 * the source in stored order (identification field, colour map, pixels), so each part must be
 * consumed even when its content is not wanted. TGAReadPixel feeds them single pixels and keeps
 * the state of the current packet in the reader. TGACheckFooter comes last because it seeks away
 * from the pixel data. Errors travel as ctx.code, and several steps set a code only if none is
 * there yet.
 */
#include "imagelib/istga.h"

#include <cstring>
#include <memory>

#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

// Two 32-bit file offsets followed by the 18 signature bytes, the terminating zero included.
constexpr std::uint32_t kFooterSize = 26;
constexpr std::uint32_t kExtensionSize = 495;
constexpr char kSignature[] = "TRUEVISION-XFILE.";

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p)
{
    // The top byte is widened before the shift, as shifting a value of 128 or more by 24 would not
    // fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool valid_type(std::uint8_t type)
{
    // 1 is colour-mapped, 2 true-colour and 3 grey; 9 to 11 are their run-length forms, which is
    // why the readers can test for packets with >= 9.
    return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
}

// Reads past the identification field. Its length is one byte, so at most 255 bytes go into the
// 256-byte buffer.
bool skip_id(CISTGAReader& r)
{
    unsigned char id[256];
    if (r.header.id_length && !r.source->read_exact(id, r.header.id_length)) {
        r.ctx.code = 3;
        return false;
    }
    return true;
}

// Reads the colour map; entries past 255 are read and dropped.
bool read_map(CISTGAReader& r)
{
    for (std::uint32_t k = 0; k < r.header.map_length; ++k) {
        TGAColour c;
        if (!TGAReadColour(r, r.header.map_entry_bits, c)) {
            // An entry size that TGAReadColour does not know fails without a code, so 32 is set
            // here; a short read has already set 3, which is kept.
            if (r.ctx.code == 0)
                r.ctx.code = 32;
            return false;
        }
        // A map of 10 entries starting at 250 fills slots 250 to 255 and drops the last four.
        // Slots the map does not cover stay zero, alpha included.
        const std::uint32_t at = r.header.map_first + k;
        if (at < 256)
            r.table[at] = c;
    }
    return true;
}

}  // namespace

// Only splits the bytes into fields, without judging them; callers check type, depth and size.
// Bytes 8 to 11, the image origin, are not kept.
bool TGAReadHeader(CISTGAReader& r)
{
    unsigned char b[18];
    if (!r.source->read_exact(b, sizeof b)) {
        r.ctx.code = 3;
        return false;
    }
    TGAHeader& h = r.header;
    h.id_length = b[0];
    h.map_type = b[1];
    h.image_type = b[2];
    h.map_first = le16(b + 3);
    h.map_length = le16(b + 5);
    h.map_entry_bits = b[7];
    h.width = le16(b + 12);
    h.height = le16(b + 14);
    h.depth = b[16];
    h.descriptor = b[17];
    return true;
}

// Reads 1 to 4 bytes, stored blue first, and keeps both the colour and the raw value. Callers tell
// the two kinds of failure apart by the code: an unknown size leaves it as it was.
bool TGAReadColour(CISTGAReader& r, std::uint32_t bits, TGAColour& out)
{
    unsigned char b[4];
    const std::uint32_t n = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    if (n == 0)
        return false;
    if (!r.source->read_exact(b, n)) {
        r.ctx.code = 3;
        return false;
    }
    switch (n) {
    case 1:
        out = TGAColour{b[0], b[0], b[0], 255, b[0]};
        break;
    case 2: {
        // Five bits a channel are scaled by 8, so the brightest level is 248, not 255. The value
        // 0x7C00 gives red 248 with green and blue 0. The top bit has no effect on alpha, which is
        // set to 255.
        const std::uint16_t w = le16(b);
        out.blue = static_cast<std::uint8_t>((w & 31) * 8);
        out.green = static_cast<std::uint8_t>(((w >> 5) & 31) * 8);
        out.red = static_cast<std::uint8_t>(((w >> 10) & 31) * 8);
        out.alpha = 255;
        out.value = w;
        break;
    }
    case 3:
        out = TGAColour{b[2], b[1], b[0], 255, static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16))};
        break;
    default:
        out = TGAColour{b[2], b[1], b[0], b[3], le32(b)};
        break;
    }
    return true;
}

namespace {

// One stored pixel value, looked up in the colour table when mapped.
bool read_stored(CISTGAReader& r, TGAColour& out)
{
    if (!TGAReadColour(r, r.header.depth, out)) {
        if (r.ctx.code == 0)
            r.ctx.code = 32;
        return false;
    }
    if (r.mapped) {
        // The table entry carries the raw value it was read with, so the pixel's own index is put
        // back after the lookup. The mask keeps the index inside the 256 slots.
        const std::uint32_t value = out.value;
        out = r.table[value & 0xFF];
        out.value = value;
    }
    return true;
}

}  // namespace

// Delivers pixels one at a time. The packet state lives in the reader, so a packet may run across
// the end of a row without the row loops noticing.
bool TGAReadPixel(CISTGAReader& r, TGAColour& out)
{
    if (!r.rle)
        return read_stored(r, out);
    if (r.left == 0) {
        unsigned char h = 0;
        if (!r.source->read_exact(&h, 1)) {
            r.ctx.code = 3;
            return false;
        }
        // The top bit marks a repeat packet and the low seven bits hold the count less one: 128
        // means one repeated pixel, 255 means 128 of them, and 127 means 128 pixels stored one by
        // one.
        r.repeat = h >= 128;
        r.left = r.repeat ? h - 127u : h + 1u;
        if (r.repeat && !read_stored(r, r.last)) {
            // Clears the count so that a later call cannot serve pixels from a packet whose value
            // was never read.
            r.left = 0;
            return false;
        }
    }
    --r.left;
    if (r.repeat) {
        out = r.last;
        return true;
    }
    return read_stored(r, out);
}

namespace {

// Where row y (in file order) goes: top-down when the file starts with its
// top row, bottom-up otherwise; a packed DIB turns the choice round.
std::uint32_t target_row(const CISTGAReader& r, std::uint32_t y, bool dib)
{
    const bool top_first = r.header.descriptor & 0x20;
    // For a 10-row file stored bottom row first, file row 0 goes to row 9 of a plain buffer but to
    // row 0 of a DIB, which is itself bottom-up.
    return top_first != dib ? y : r.header.height - 1u - y;
}

}  // namespace

// Produces 3 or 4 bytes a pixel for each accepted type: mapped pixels through the table, grey ones
// with three equal channels. A read error or a stop from ISProgress ends the loops early, yet the
// buffer is still returned with the rows decoded so far.
void* TGAReadRGB(CISTGAReader& r, std::uint32_t* width_out, std::uint32_t* height_out, std::uint32_t bits,
                 std::uint32_t flags)
{
    ISInner inner;
    const TGAHeader& h = r.header;
    const bool dib = flags & IS40_TGA_DIB;
    if (dib) {
        flags = IS40_TGA_DIB;  // every other flag is dropped
        // The caller's bits are replaced: 24- and 32-bit files keep their depth in the DIB, the
        // others become 24.
        bits = h.depth == 24 || h.depth == 32 ? h.depth : 24;
    } else if (bits != 24 && bits != 32) {
        r.ctx.code = 5;
        return nullptr;
    }
    if (h.depth < 8 || h.depth > 32 || !valid_type(h.image_type) || h.width == 0 || h.height == 0) {
        r.ctx.code = 32;
        return nullptr;
    }
    if (!skip_id(r))
        return nullptr;
    if (h.map_type) {
        if (!read_map(r))
            return nullptr;
        // A map may also come with a true-colour or grey file. It is read to reach the pixels, but
        // only types 1 and 9 look their values up in it.
        r.mapped = h.image_type == 1 || h.image_type == 9;
    }
    r.rle = h.image_type >= 9;
    const std::uint32_t p = bits / 8;
    std::uint64_t row_bytes = static_cast<std::uint64_t>(h.width) * p;
    if (dib)
        row_bytes = ISDIBRowBytes(h.width, bits);
    else if (flags & IS40_TGA_BGR_PAD)
        row_bytes = (row_bytes + 3) / 4 * 4;
    const std::uint64_t head = dib ? kISDIBHeaderSize : 0;
    if (ISPictureTooLarge(r.ctx, h.width, h.height))
        return nullptr;
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * h.height + head)) {
        r.ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    if (dib)
        ISWriteDIBHeader(buffer, h.width, h.height, bits, static_cast<std::uint32_t>(row_bytes * h.height), 0);
    // Pixels are written red first, so the layouts that want blue first are swapped a finished row
    // at a time.
    const bool swap = dib || (flags & IS40_TGA_BGR_PAD);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        unsigned char* row = buffer + head + target_row(r, y, dib) * row_bytes;
        bool ok = true;
        for (std::uint32_t x = 0; x < h.width; ++x) {
            TGAColour c;
            if (!TGAReadPixel(r, c)) {
                ok = false;
                break;
            }
            unsigned char* q = row + static_cast<std::size_t>(x) * p;
            q[0] = c.red;
            q[1] = c.green;
            q[2] = c.blue;
            if (p == 4)
                q[3] = c.alpha;
        }
        if (!ok)
            break;  // the pixel reader set the code
        if (swap)
            ISSwapRB(row, h.width, static_cast<int>(p));
        if (!ISProgress(r.ctx, y, h.height))
            break;
    }
    *width_out = h.width;
    *height_out = h.height;
    TGACheckFooter(r);
    return alloc.hand_out();
}

// Returns the stored bytes as indices and fills all 256 entries of palette, so the array must have
// room for them. The colours come from the file's map or, for grey types without one, from a grey
// ramp.
void* TGAReadIndexed(CISTGAReader& r, std::uint32_t* width_out, std::uint32_t* height_out, RGBQUAD* palette,
                     std::uint32_t flags)
{
    ISInner inner;
    const TGAHeader& h = r.header;
    const bool dib = flags & IS40_TGA_DIB;
    if (dib)
        flags = IS40_TGA_DIB;
    const std::uint8_t type = h.image_type;
    if (h.depth > 8 || !(type == 1 || type == 9 || type == 3 || type == 11)) {
        r.ctx.code = 28;
        return nullptr;
    }
    if (h.width == 0 || h.height == 0) {
        r.ctx.code = 32;
        return nullptr;
    }
    if (!skip_id(r))
        return nullptr;
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    if (h.map_type) {
        if (!read_map(r))
            return nullptr;
        for (std::size_t i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{r.table[i].blue, r.table[i].green, r.table[i].red, r.table[i].alpha};
    } else if (type == 1 || type == 9) {
        r.ctx.code = 32;
        return nullptr;
    } else {
        ISFillGreyPalette(palette, 256, 255);
    }
    r.rle = type >= 9;
    std::uint64_t row_bytes = h.width;
    if (dib)
        row_bytes = ISDIBRowBytes(h.width, 8);
    else if (flags & IS40_TGA_BGR_PAD)
        row_bytes = (row_bytes + 3) / 4 * 4;
    // In a DIB the colour table sits between header and pixels, which adds 1024 bytes for 256
    // entries of four bytes.
    const std::uint64_t head = dib ? kISDIBHeaderSize + 256 * sizeof(RGBQUAD) : 0;
    if (ISPictureTooLarge(r.ctx, h.width, h.height))
        return nullptr;
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * h.height + head)) {
        r.ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    if (dib) {
        ISWriteDIBHeader(buffer, h.width, h.height, 8, static_cast<std::uint32_t>(row_bytes * h.height), 256);
        std::memcpy(buffer + kISDIBHeaderSize, palette, 256 * sizeof(RGBQUAD));
    }
    for (std::uint32_t y = 0; y < h.height; ++y) {
        unsigned char* row = buffer + head + target_row(r, y, dib) * row_bytes;
        bool ok = h.depth == 8;
        for (std::uint32_t x = 0; ok && x < h.width; ++x) {
            TGAColour c;
            ok = TGAReadPixel(r, c);
            // The raw value is stored, not a colour; r.mapped is left false in this function, so
            // the table is not consulted for each pixel.
            row[x] = static_cast<unsigned char>(c.value);
        }
        if (!ok) {
            r.ctx.code = 3;
            break;
        }
        if (!ISProgress(r.ctx, y, h.height))
            break;
    }
    *width_out = h.width;
    *height_out = h.height;
    TGACheckFooter(r);
    return alloc.hand_out();
}

// Runs after the pixels are decoded and returns nothing, so the picture is handed out whatever it
// finds. An earlier error code is kept, as 3 is set only when the code is still 0.
void TGACheckFooter(CISTGAReader& r)
{
    std::int32_t size = 0;
    // A file too short to hold a header and a footer has none.
    if (!r.source->size(size) || size < static_cast<std::int32_t>(18 + kFooterSize))
        return;
    unsigned char footer[kFooterSize];
    if (!r.source->seek(-static_cast<std::int32_t>(kFooterSize), 2) || !r.source->read_exact(footer, kFooterSize)) {
        if (r.ctx.code == 0)
            r.ctx.code = 3;
        return;
    }
    // The comparison covers the terminating zero too. A file without the signature simply has no
    // footer, which is not an error.
    if (std::memcmp(footer + 8, kSignature, sizeof kSignature) != 0)
        return;
    ISTrace("Found TGA footer\n");
    const std::uint32_t extension = le32(footer);
    if (extension != 0) {
        unsigned char area[kExtensionSize];
        // The offset is unsigned in the file but seek takes a signed 32-bit position, so larger
        // values are turned away before the cast. The area is read only to see that it is all
        // there; its content is dropped.
        if (extension > 0x7FFFFFFFu || !r.source->seek(static_cast<std::int32_t>(extension), 0) ||
            !r.source->read_exact(area, kExtensionSize))
        {
            if (r.ctx.code == 0)
                r.ctx.code = 3;
        } else {
            ISTrace("Found TGA extension\n");
        }
    }
    if (le32(footer + 4) != 0)
        ISTrace("TGA has developer ext\n");
}

}  // namespace ImgSource

using namespace ImgSource;

// Reads no further than the header. Width and height are set to 0 first, so they hold 0 if the
// header cannot be read or is refused; depth is written only on success.
BOOL IS40_GetTGADims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* depth,
                     std::uint32_t /*reserved*/)
{
    return ISEntry<BOOL>("IS40_GetTGADims", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!width || !height || !depth) {
            ctx.code = 5;
            return FALSE;
        }
        if (!ISSourceReady(ctx, source))
            return FALSE;
        ISInner inner;
        *width = *height = 0;
        CISTGAReader r(ctx, source);
        if (!TGAReadHeader(r))
            return FALSE;
        if (r.header.depth > 32 || !valid_type(r.header.image_type)) {
            ctx.code = 32;
            return FALSE;
        }
        *width = r.header.width;
        *height = r.header.height;
        *depth = r.header.depth;
        return TRUE;
    });
}

// With the DIB flag, bits and palette are ignored and the file's depth picks the reader. Otherwise
// bits picks it: 8 asks for indices and needs a palette array, while 24 or 32 also accepts a
// mapped file and returns its colours.
void* IS40_ReadTGA(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadTGA", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!width || !height) {
            ctx.code = 5;
            return nullptr;
        }
        if (!ISSourceReady(ctx, source))
            return nullptr;
        if (!(flags & IS40_TGA_DIB) && bits != 8 && bits != 24 && bits != 32) {
            ctx.code = 5;
            return nullptr;
        }
        if (!(flags & IS40_TGA_DIB) && bits == 8 && !palette) {
            ctx.code = 5;
            return nullptr;
        }
        auto r = std::make_unique<CISTGAReader>(ctx, source);
        if (!TGAReadHeader(*r))
            return nullptr;
        if (flags & IS40_TGA_DIB) {
            if (r->header.depth > 8)
                return TGAReadRGB(*r, width, height, 24, IS40_TGA_DIB);
            // Needed as working space only: TGAReadIndexed copies these entries into the DIB
            // before it returns.
            RGBQUAD own[256];
            return TGAReadIndexed(*r, width, height, own, IS40_TGA_DIB);
        }
        if (bits == 8)
            return TGAReadIndexed(*r, width, height, palette, flags);
        return TGAReadRGB(*r, width, height, bits, flags);
    });
}
