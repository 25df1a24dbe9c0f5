/*
 * Decodes the first image of a GIF into one byte per pixel, either as top-down rows with a
 * separate palette or as a bottom-up packed DIB. GIFRead walks the header, the extensions and the
 * image descriptor, then read_pixels asks GIFDecode for one pixel at a time. GIFDecode expands LZW
 * codes that GIFGetCode cuts from a bit window, which GIFReadBlock refills one sub-block at a
 * time. All of them share the state in CISGIFReader, and GIFDecode must be called once with setup
 * before it is asked for pixels. Negative results end the decoding, while error codes go to the
 * reader's context.
 */
#include "imagelib/isgif.h"

#include <cstring>
#include <memory>

#include "imagelib/isdib.h"

namespace ImgSource {

namespace {

// Flag bit: the result is a packed DIB with header and colours instead of bare rows.
constexpr std::uint32_t kDIB = 2;
// Flag bit: bare rows are padded to a multiple of 4 bytes. GIFRead refuses it together with kDIB,
// whose rows have their own padding.
constexpr std::uint32_t kPadRows = 8;

// Put together byte by byte, so neither alignment nor the host's byte order matters: 0x40, 0x01
// gives 320.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Skips data sub-blocks up to the empty one; false when a read fails.
bool skip_blocks(CISGIFReader& r)
{
    // A sub-block's length is one byte, so 255 bytes hold the longest.
    std::uint8_t data[255];
    while (GIFReadBlock(r, data) != 0) {
    }
    return r.terminator_seen;
}

// The count is at most 256, as callers compute it as 2 << (0 to 7). The file's RGB triples are
// split into three planes, and the table is left untouched when the read falls short.
bool read_colour_table(CISGIFReader& r, std::array<std::array<std::uint8_t, 256>, 3>& table, std::uint32_t count)
{
    std::uint8_t rgb[3 * 256];
    if (!r.source->read_exact(rgb, 3 * count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            table[c][i] = rgb[3 * i + c];
    return true;
}

// Consumes one extension, through its empty sub-block, so that GIFRead's loop continues at the
// next block. Labels not handled here are skipped whole.
void read_extension(CISGIFReader& r, std::uint8_t label)
{
    std::uint8_t data[255];
    if (label == 0xF9) {
        const std::uint32_t n = GIFReadBlock(r, data);
        // Zero means the terminator has already been consumed or the source has failed. Skipping
        // on from here would eat the blocks that follow.
        if (n == 0)
            return;
        // Zeroed first, so a control block shorter than 4 bytes reads as zeros in its missing
        // part.
        std::uint8_t control[4] = {};
        std::memcpy(control, data, n < 4 ? n : 4);
        // The packed byte holds the disposal in bits 2 to 4, user input in bit 1 and transparency
        // in bit 0: 0x09 means disposal 2, no user input, transparency on.
        r.disposal = (control[0] >> 2) & 7;
        r.user_input = control[0] & 2;
        r.delay = le16(control + 1);
        r.transparency = control[0] & 1;
        r.transparent_index = r.transparency ? control[3] : 0;
    } else if (label == 0xFF) {
        const std::uint32_t n = GIFReadBlock(r, data);
        if (n == 0)
            return;
        if (n >= 11 && std::memcmp(data, "NETSCAPE2.0", 11) == 0) {
            const std::uint32_t m = GIFReadBlock(r, data);
            if (m == 0)
                return;
            // The count follows an identifier byte, hence at least 3 bytes and the offset of 1.
            if (m >= 3)
                r.loop_count = le16(data + 1);
        }
    }
    skip_blocks(r);
}

// Puts the LZW table back to literals alone. With a minimum size of 8, codes are 9 bits wide, 256
// clears, 257 ends, the first new entry is 258 and the width grows at 512.
void reset_table(CISGIFReader& r)
{
    r.code_size = r.min_code_size + 1;
    r.clear_code = 1u << r.min_code_size;
    r.end_code = r.clear_code + 1;
    r.next_free = r.clear_code + 2;
    r.limit = 2 * r.clear_code;
    r.prefix.fill(0);
    r.suffix.fill(0);
    for (std::uint32_t i = 0; i < r.clear_code; ++i)
        r.suffix[i] = static_cast<std::uint8_t>(i);
    r.sp = 0;
}

// The first code of a run after set-up or a clear code: a literal pixel.
std::int32_t first_literal(CISGIFReader& r)
{
    std::int32_t code;
    // Repeated clear codes are passed over; the table is already reset, so the code width stays
    // right.
    do {
        code = GIFGetCode(r, r.code_size);
    } while (code == static_cast<std::int32_t>(r.clear_code));
    if (code < 0)
        return code;
    if (code == static_cast<std::int32_t>(r.end_code)) {
        // The blocks up to the empty one are consumed, which leaves the source just behind the
        // image data.
        if (!r.terminator_seen)
            skip_blocks(r);
        return -2;
    }
    if (code > static_cast<std::int32_t>(r.clear_code))
        return -1;  // nothing in the table yet
    // Both are primed here because the next code builds its table entry from this one.
    r.last_code = r.first_byte = code;
    return code;
}

void fill_palette(const CISGIFReader& r, const std::array<std::array<std::uint8_t, 256>, 3>& table,
                  RGBQUAD* palette)
{
    // RGBQUAD stores blue, green, red, hence the planes in the order 2, 1, 0.
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{table[2][i], table[1][i], table[0][i],
                             static_cast<BYTE>(i == r.transparent_index ? 0 : 255)};
}

// Decodes the image data into rows of `row_bytes`; false when the progress
// callback stopped the read.
bool read_pixels(CISGIFReader& r, unsigned char* pixels, std::uint32_t width, std::uint32_t height,
                 std::uint64_t row_bytes, bool interlaced, bool dib, std::uint32_t colour_count)
{
    std::uint8_t min_size = 0;
    if (!r.source->read_exact(&min_size, 1) || !GIFDecode(r, true, min_size)) {
        r.ctx.code = 3;
        return false;
    }
    // The row is where pixels go, done is how many rows are complete. They differ when interlaced,
    // and progress is reported by the latter.
    std::uint32_t row = 0, column = 0, pass = 0, done = 0;
    while (row < height) {
        const std::int32_t v = GIFDecode(r, false);
        if (v < 0) {
            // The data ended before the picture did: the rows so far, and
            // the code that says so.
            if (r.ctx.code == 0)
                r.ctx.code = 3;
            return true;
        }
        // An index beyond the colour table sets code 12 but is still stored and decoding goes on;
        // the output palette has 256 entries, so any byte has one.
        if (static_cast<std::uint32_t>(v) >= colour_count)
            r.ctx.code = 12;
        // DIB rows run bottom-up: of 10 rows, picture row 0 is stored as row 9.
        const std::uint32_t at = dib ? height - 1 - row : row;
        pixels[at * row_bytes + column] = static_cast<unsigned char>(v);
        if (++column < width)
            continue;
        column = 0;
        ++done;
        if (!ISProgress(r.ctx, done - 1, height))
            return false;
        if (interlaced) {
            const std::int64_t next = GIFNextInterlacedRow(row, height, pass);
            if (next < 0)
                break;
            row = static_cast<std::uint32_t>(next);
        } else {
            ++row;
        }
    }
    GIFDecode(r, false);  // consumes the end of the data
    return true;
}

}  // namespace

// For height 10 the rows come as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, then -1. The caller
// starts with row 0 and pass 0 and keeps pass between calls. After -1 pass is 4, beyond the step
// table, so no further call may follow.
std::int64_t GIFNextInterlacedRow(std::uint32_t row, std::uint32_t height, std::uint32_t& pass)
{
    static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1};
    static constexpr std::uint32_t kStep[4] = {8, 8, 4, 2};
    std::uint64_t next = static_cast<std::uint64_t>(row) + kStep[pass];
    // A loop, because small pictures have empty passes: with height 3, row 0 is followed by row 2,
    // as pass 1 would start at row 4.
    while (next >= height) {
        if (++pass >= 4)
            return -1;
        next = kStart[pass];
    }
    return static_cast<std::int64_t>(next);
}

// Returns the length of the next sub-block, whose data needs room for 255 bytes. Zero stands for
// the empty block and for a failed read alike, and both set terminator_seen, which stops
// GIFGetCode from reading further.
std::uint32_t GIFReadBlock(CISGIFReader& r, std::uint8_t* data)
{
    std::uint8_t length = 0;
    if (!r.source->read_exact(&length, 1)) {
        r.terminator_seen = true;  // nothing more will come
        return 0;
    }
    if (length == 0) {
        r.terminator_seen = true;
        return 0;
    }
    if (!r.source->read_exact(data, length)) {
        r.terminator_seen = true;
        return 0;
    }
    return length;
}

std::int32_t GIFGetCode(CISGIFReader& r, std::uint32_t width)
{
    // Loops because a sub-block may be a single byte, too little for a code.
    while (r.bit_pos + width > r.bit_count) {
        if (r.terminator_seen)
            return -1;
        // Keep the last two bytes: the bits not yet taken (fewer than a
        // code of at most 12 bits) lie within them.
        const std::uint32_t bytes = r.bit_count / 8;
        // With 100 bytes in the window, bit_pos 795 and width 9, the last 2 bytes move to the
        // front and bit_pos becomes 795 - 784 = 11. The 5 unread bits are followed by the new
        // block, so the buffer needs room for 2 + 255 bytes.
        const std::uint32_t keep = bytes >= 2 ? 2 : bytes;
        std::memmove(r.bits.data(), r.bits.data() + (bytes - keep), keep);
        r.bit_pos -= (bytes - keep) * 8;
        const std::uint32_t n = GIFReadBlock(r, r.bits.data() + keep);
        r.bit_count = (keep + n) * 8;
    }
    std::uint32_t code = 0;
    // Codes are packed from the least significant bit up and may straddle bytes, even sub-blocks.
    for (std::uint32_t i = 0; i < width; ++i, ++r.bit_pos)
        code |= ((r.bits[r.bit_pos / 8] >> (r.bit_pos % 8)) & 1u) << i;
    return static_cast<std::int32_t>(code);
}

// With setup set it prepares a new image and returns 1, or 0 for an unusable minimum size.
// Otherwise it returns the next pixel, or a negative value when there is none. A code stands for a
// run of pixels that is found last pixel first, so the run goes onto the stack and is popped one
// pixel per call.
std::int32_t GIFDecode(CISGIFReader& r, bool setup, std::uint32_t min_size)
{
    if (setup) {
        // Codes are at most 12 bits: the minimum leaves room for one more.
        if (min_size < 1 || min_size > 11)
            return 0;
        r.min_code_size = min_size;
        reset_table(r);
        r.bit_pos = r.bit_count = 0;
        r.terminator_seen = false;
        r.first_code = true;
        return 1;
    }
    if (r.first_code) {
        r.first_code = false;
        return first_literal(r);
    }
    if (r.sp > 0)
        return r.stack[--r.sp];
    std::int32_t code = GIFGetCode(r, r.code_size);
    if (code < 0)
        return code;
    if (code == static_cast<std::int32_t>(r.clear_code)) {
        reset_table(r);
        return first_literal(r);
    }
    if (code == static_cast<std::int32_t>(r.end_code)) {
        if (!r.terminator_seen)
            skip_blocks(r);
        return -2;
    }
    // The walk below overwrites the code, but the next table entry needs the one that was read.
    const std::int32_t incode = code;
    if (code > static_cast<std::int32_t>(r.next_free))
        return -1;
    // The code may name the entry about to be made: the previous run plus its own first pixel.
    // With minimum size 2, code 1 followed by code 6 (the first free one) gives 1, then 1, 1. That
    // last pixel is pushed first because it comes out last.
    if (code == static_cast<std::int32_t>(r.next_free)) {
        r.stack[r.sp++] = static_cast<std::uint8_t>(r.first_byte);
        code = r.last_code;
    }
    // Follows the prefixes back to a literal. The two checks stop damaged data from circling on an
    // entry or overrunning the stack.
    while (code >= static_cast<std::int32_t>(r.clear_code)) {
        if (code == r.prefix[code])
            return -1;
        if (r.sp >= CISGIFReader::kStackSize - 1)
            return -2;
        r.stack[r.sp++] = r.suffix[code];
        code = r.prefix[code];
    }
    r.first_byte = r.suffix[code];
    r.stack[r.sp++] = static_cast<std::uint8_t>(r.first_byte);
    // A full table stays as it is until the next clear code.
    if (r.next_free < CISGIFReader::kTableSize) {
        // The new entry is the previous run extended by the first pixel of this one, so it can be
        // made only after the walk has found that pixel.
        r.prefix[r.next_free] = static_cast<std::uint16_t>(r.last_code);
        r.suffix[r.next_free] = static_cast<std::uint8_t>(r.first_byte);
        ++r.next_free;
        // With 9-bit codes, making entry 511 brings next_free to 512, so the next code has 10 bits
        // and the limit is 1024. Growth ends once the limit reaches the table size.
        if (r.next_free >= r.limit && r.limit < CISGIFReader::kTableSize) {
            r.limit *= 2;
            ++r.code_size;
        }
    }
    r.last_code = incode;
    return r.stack[--r.sp];
}

void* GIFRead(CISGIFReader& r, std::uint32_t* width_out, std::uint32_t* height_out, std::int32_t* transparent,
              RGBQUAD* palette, std::uint32_t flags)
{
    ISInner inner;
    std::uint8_t head[13];
    if (!r.source->read_exact(head, 6) ||
        !(std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0) ||
        !r.source->read_exact(head + 6, 7))
    {
        r.ctx.code = 12;
        return nullptr;
    }
    r.screen_width = le16(head + 6);
    r.screen_height = le16(head + 8);
    r.screen_packed = head[10];
    r.background = head[11];
    r.aspect = head[12];
    if (r.screen_width == 0 || r.screen_height == 0) {
        r.ctx.code = 12;
        return nullptr;
    }
    // Worked out even when no global table follows, since it is also the colour count for an image
    // without a local table. Low bits of 0 give 2, 7 give 256.
    r.global_count = 2u << (r.screen_packed & 7);
    if ((r.screen_packed & 0x80) && !read_colour_table(r, r.global, r.global_count)) {
        r.ctx.code = 12;
        return nullptr;
    }
    const bool dib = flags & kDIB;
    if (dib && (flags & kPadRows)) {
        r.ctx.code = 5;
        return nullptr;
    }
    // Runs to the first image descriptor. Bytes other than the two markers are passed over, so a
    // file without an image ends with code 3 when its data runs out.
    for (;;) {
        std::uint8_t b = 0;
        if (!r.source->read_exact(&b, 1)) {
            r.ctx.code = 3;
            return nullptr;
        }
        if (b == ',')
            break;
        if (b == '!') {
            std::uint8_t label = 0;
            if (!r.source->read_exact(&label, 1)) {
                r.ctx.code = 3;
                return nullptr;
            }
            read_extension(r, label);
        }
    }
    std::uint8_t desc[9];
    if (!r.source->read_exact(desc, 9)) {
        r.ctx.code = 3;
        return nullptr;
    }
    // The picture takes the size of this image, not of the logical screen; the offsets in the
    // first four bytes are not used.
    const std::uint32_t width = le16(desc + 4);
    const std::uint32_t height = le16(desc + 6);
    const std::uint8_t packed = desc[8];
    if (width == 0 || height == 0) {
        r.ctx.code = 12;
        return nullptr;
    }
    // Checked before the allocation, so a tiny file cannot ask for a huge buffer.
    if (ISPictureTooLarge(r.ctx, width, height))
        return nullptr;
    std::uint64_t row_bytes = width;
    std::uint64_t head_bytes = 0;
    if (dib) {
        row_bytes = ISDIBRowBytes(width, 8);
        // Room for 256 colours whatever the table's size, so the pixels start at a fixed offset.
        head_bytes = kISDIBHeaderSize + 256 * sizeof(RGBQUAD);
    } else if (flags & kPadRows) {
        row_bytes = (row_bytes + 3) / 4 * 4;
    }
    CISOutBufAllocator alloc;
    if (!alloc.allocate(row_bytes * height + head_bytes)) {
        r.ctx.code = 1;
        return nullptr;
    }
    unsigned char* buffer = alloc.data();
    if (dib)
        ISWriteDIBHeader(buffer, width, height, 8, static_cast<std::uint32_t>(row_bytes * height), 256);
    // A local table lies between the descriptor and the pixel data, so it has to be read now. The
    // allocator does not free its block by itself, hence the explicit free on failure.
    const bool has_local = packed & 0x80;
    std::uint32_t colour_count = r.global_count;
    if (has_local) {
        colour_count = 2u << (packed & 7);
        if (!read_colour_table(r, r.local, colour_count)) {
            r.ctx.code = 12;
            alloc.free();
            return nullptr;
        }
    }
    // The result is not consulted: after damage or a stop by the progress callback the buffer is
    // still handed out, and ctx.code tells the caller that it is incomplete.
    read_pixels(r, buffer + head_bytes, width, height, row_bytes, packed & 0x40, dib, colour_count);
    *width_out = width;
    *height_out = height;
    if (transparent)
        *transparent = r.transparency ? static_cast<std::int32_t>(r.transparent_index) : -1;
    // For a DIB the colours go into the block and the caller's palette is ignored; otherwise the
    // palette must have room for 256 entries.
    RGBQUAD* colours = dib ? reinterpret_cast<RGBQUAD*>(buffer + kISDIBHeaderSize) : palette;
    fill_palette(r, has_local ? r.local : r.global, colours);
    return alloc.hand_out();
}

}  // namespace ImgSource

using namespace ImgSource;

void* IS40_ReadGIF(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::int32_t* transparent,
                   RGBQUAD* palette, std::uint32_t flags)
{
    return ISEntry<void*>("IS40_ReadGIF", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        if (!ISSourceReady(ctx, source))
            return nullptr;
        // The transparent pointer may be null, and the palette too when a DIB is asked for.
        if (!width || !height || (!(flags & kDIB) && !palette)) {
            ctx.code = 5;
            return nullptr;
        }
        // If this allocation throws, ISEntry turns it into code 1 and a null result.
        auto r = std::make_unique<CISGIFReader>(ctx, source);
        return GIFRead(*r, width, height, transparent, palette, flags);
    });
}
