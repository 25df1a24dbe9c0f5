// Blits and rectangle fills: ROP3 raster operations, BitBlt, StretchBlt with
// the stretch modes, PatBlt, FillRect/FrameRect/InvertRect and DIBs.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/gdi/internal.h"
#include "platform/gdi/spans.h"

namespace gdi {
namespace {

// Source pixels of a blit, copied out first so that overlapping blits
// within one surface work.
struct Source {
    Surface pixels;  // the source rectangle, top-down
    // Decides in convert whether a pixel value is a colour or only picks between the destination's
    // text and background colours. It stays false for DIB sources, whose pixels are already
    // decoded to colours.
    bool mono = false;
    COLORREF bk_colour = 0xFFFFFF;  // source DC's background (colour -> mono)
};

// A ROP3 code is an eight-entry truth table indexed by pattern, source and destination bits, with
// source worth 2. The shift lines up entries that differ only in the source bit, and any
// difference means the source matters. 0xCC gives 0x33 ^ 0xCC = 0xFF, masked to 0x33, so true;
// 0xF0 gives 0x3C ^ 0xF0 = 0xCC, masked to 0, so false.
bool uses_source(std::uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
// Same test for the pattern bit, which is worth 4 in the table index, so the low four entries are
// compared with the high four. 0x55 gives 0x05 ^ 0x55 = 0x50, masked to 0: the pattern plays no
// part.
bool uses_pattern(std::uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// Source pixel in the destination's format.
std::uint32_t convert(const Dc& dst, const Source& src, std::uint32_t p)
{
    // A mono source has no colours of its own: nonzero pixels take the destination DC's background
    // colour and zero pixels its text colour.
    if (src.mono && !dst.mono)
        return device_pixel(dst, p ? dst.state.bk_colour : dst.state.text_colour) & 0xFFFFFF;
    // Going to mono, only pixels exactly equal to the source DC's background colour become white;
    // every other colour turns black, however light it is.
    if (!src.mono && dst.mono)
        return p == pixel_from_colorref(plain_colour(src.bk_colour)) ? 0xFFFFFF : 0;
    return p;
}

// Combines one converted source pixel with the surface. It tests the clip mask but not the bounds,
// so callers must already have clamped x and y to the DC's limits.
void blend_into(Dc& dst, int x, int y, std::uint32_t s, std::uint8_t rop, const Brush* brush)
{
    if (dst.masked(x, y))
        return;
    auto& d = dst.draw_surface()->at(x, y);
    if (rop == 0xCC) {
        d = s;
        return;
    }
    // The pattern stays 0 for codes that ignore it, which spares the brush lookup for each pixel.
    std::uint32_t p = 0;
    if (brush && uses_pattern(rop))
        brush_pixel(dst, *brush, x, y, p);
    d = apply_rop3(rop, p, s, d);
}

// Maps the source rectangle (sw x sh pixels of `src`) onto the destination
// rectangle at surface position (dx, dy), dw x dh, mirrored as asked.
void stretch(Dc& dst, long long dx, long long dy, long long dw, long long dh, const Source& src, bool mirror_x,
             bool mirror_y, std::uint8_t rop)
{
    const Brush* brush = &brush_of(dst);
    RECT lim = dst.limits();
    long long sw = src.pixels.width, sh = src.pixels.height;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    int mode = dst.state.stretch_mode;
    // Only the loop bounds are clipped; dx, dy, dw and dh keep their full values, because the
    // source position is computed from the unclipped rectangle. Clipping them too would shift or
    // rescale the picture.
    long long x0 = std::max<long long>(dx, lim.left), x1 = std::min<long long>(dx + dw, lim.right);
    long long y0 = std::max<long long>(dy, lim.top), y1 = std::min<long long>(dy + dh, lim.bottom);
    // Runs once, ahead of the loops, because blend_into reads destination pixels directly. Codes
    // such as 0xCC that ignore the destination skip it.
    if (rop3_reads_destination(rop))
        surface_read(*dst.draw_surface());
    if (dw == sw && dh == sh && !mirror_x && !mirror_y) {
        // One source pixel for each pixel: the rows are copied run by run.
        const bool same_format = src.mono == dst.mono;
        Surface& d = *dst.draw_surface();
        for (long long y = y0; y < y1; ++y) {
            std::uint32_t* row = d.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width);
            // The pointer is biased by -dx so that it can be indexed with destination columns:
            // with dx = 10, from[12] is source column 2. The clamped x0 and x1 keep the index
            // within the source row.
            const std::uint32_t* from = src.pixels.pixels.data() +
                                        static_cast<std::size_t>(y - dy) * static_cast<std::size_t>(sw) -
                                        static_cast<std::ptrdiff_t>(dx);
            visible_runs(dst, y, x0, x1, [&](long long a, long long b) {
                // With equal formats convert returns the pixel unchanged, so a plain copy gives
                // the same result as the loop below. This branch makes no mask test of its own and
                // relies on visible_runs for clipping.
                if (rop == 0xCC && same_format) {
                    std::copy(from + a, from + b, row + a);
                    return;
                }
                for (long long x = a; x < b; ++x)
                    blend_into(dst, static_cast<int>(x), static_cast<int>(y), convert(dst, src, from[x]), rop, brush);
            });
        }
        return;
    }
    // Finds the source pixels [a, b) covered by destination pixel i, at least one even when
    // enlarging. Shrinking 10 to 4, i = 1 gives [2, 5); enlarging 2 to 5, i = 3 gives [1, 2).
    // Mirroring reflects the range, so [2, 5) of 10 becomes [5, 8). Since i < dn, the range stays
    // inside the source.
    auto span = [](long long i, long long dn, long long sn, bool mirror, long long& a, long long& b) {
        a = i * sn / dn;
        b = std::max(a + 1, (i + 1) * sn / dn);
        if (mirror) {
            long long ra = sn - b, rb = sn - a;
            a = ra;
            b = rb;
        }
    };
    for (long long y = y0; y < y1; ++y) {
        long long sy0, sy1;
        span(y - dy, dh, sh, mirror_y, sy0, sy1);
        for (long long x = x0; x < x1; ++x) {
            long long sx0, sx1;
            span(x - dx, dw, sw, mirror_x, sx0, sx1);
            std::uint32_t s;
            bool single = (sx1 - sx0 == 1 && sy1 - sy0 == 1);
            // One pixel stands for the whole span. A mirrored span takes its last pixel, the
            // reflection of the first one used otherwise: [2, 5) picks 2 and its mirror [5, 8) of
            // 10 picks 7, so the result is an exact mirror image.
            if (single || mode == COLORONCOLOR) {
                s = convert(dst, src, src.pixels.at(static_cast<int>(mirror_x ? sx1 - 1 : sx0),
                                                    static_cast<int>(mirror_y ? sy1 - 1 : sy0)));
            } else if (mode == HALFTONE) {
                // Averages each channel over the covered block. Pixels are converted before
                // summing, so a mono source blends the destination's two colours. The spans are
                // never empty, so n is at least 1, and adding n / 2 rounds to nearest: 10 and 13
                // give (23 + 1) / 2 = 12.
                std::uint64_t r = 0, g = 0, b = 0, n = 0;
                for (long long v = sy0; v < sy1; ++v)
                    for (long long u = sx0; u < sx1; ++u) {
                        std::uint32_t p = convert(dst, src, src.pixels.at(static_cast<int>(u), static_cast<int>(v)));
                        r += (p >> 16) & 0xFF;
                        g += (p >> 8) & 0xFF;
                        b += p & 0xFF;
                        ++n;
                    }
                s = static_cast<std::uint32_t>(((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n));
                // An average of black and white is a grey, which is not one of the two mono
                // values, so it goes through device_pixel once more.
                if (dst.mono)
                    s = device_pixel(dst, colorref_from_pixel(s));
            } else {
                // BLACKONWHITE keeps black (AND), WHITEONBLACK keeps white (OR).
                std::uint32_t acc = mode == BLACKONWHITE ? 0xFFFFFF : 0;
                // The accumulator starts at the neutral value of its operator, so the first pixel
                // passes through unchanged. For 0xFF0000 and 0x00FF00, BLACKONWHITE yields 0 and
                // the other mode 0xFFFF00.
                for (long long v = sy0; v < sy1; ++v)
                    for (long long u = sx0; u < sx1; ++u) {
                        std::uint32_t p = src.pixels.at(static_cast<int>(u), static_cast<int>(v));
                        acc = mode == BLACKONWHITE ? (acc & p) : (acc | p);
                    }
                // Conversion comes after combining: the AND or OR works on the source's own pixel
                // values, and a colour source is compared with its background only once, as the
                // combined result.
                s = convert(dst, src, acc);
            }
            blend_into(dst, static_cast<int>(x), static_cast<int>(y), s, rop, brush);
        }
    }
}

// Copies the logical rectangle of a DC's surface (clipped to it) out as a
// blit source; pixels outside the surface read as the rectangle's nearest.
bool take_source(const Dc& src, long long x, long long y, long long w, long long h, Source& out)
{
    // Callers pass sizes taken from int, so the product is at most 2^62 and cannot overflow. The
    // cap of 2^28 pixels bounds the allocation and also makes the casts to int below fit.
    if (!src.draw_surface() || w <= 0 || h <= 0 || w * h > (1LL << 28))
        return false;
    out.mono = src.mono;
    out.bk_colour = src.state.bk_colour;
    out.pixels = Surface(static_cast<int>(w), static_cast<int>(h), 0);
    const Surface& s = *src.draw_surface();
    if (s.width <= 0 || s.height <= 0)
        return false;
    surface_read(s);
    // Columns u in [u0, u1) lie on the surface; those left and right of it
    // repeat the edge columns.
    long long left = x + src.origin.x;
    // On a surface 100 wide, left = -3 and w = 10 give u0 = 3 and u1 = 10, so columns 0 to 2
    // repeat the first column. With left = 95 they are 0 and 5, and columns 5 to 9 repeat column
    // 99. Using u0 as the lower bound keeps u1 from falling below it when the rectangle misses the
    // surface entirely.
    long long u0 = std::clamp<long long>(-left, 0, w), u1 = std::clamp<long long>(s.width - left, u0, w);
    for (long long v = 0; v < h; ++v) {
        // Rows outside the surface repeat its first or last row in the same way, so every row of
        // the output is filled.
        long long sy = std::clamp<long long>(y + v + src.origin.y, 0, s.height - 1);
        const std::uint32_t* from = &s.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(s.width)];
        std::uint32_t* to = &out.pixels.pixels[static_cast<std::size_t>(v) * static_cast<std::size_t>(w)];
        for (long long u = 0; u < u0; ++u)
            to[u] = from[0];
        if (u0 < u1)
            std::copy(from + left + u0, from + left + u1, to + u0);
        for (long long u = u1; u < w; ++u)
            to[u] = from[s.width - 1];
    }
    return true;
}

// ---- DIBs ------------------------------------------------------------------------

int mask_shift(std::uint32_t m)
{
    // Counts the zero bits below the mask's lowest set bit, for example 5 for 0x03E0. Testing m
    // itself ends the loop for an empty mask, which yields 0.
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}

// Extracts one channel and scales it to 0..255 with rounding, so a full field maps to exactly 255.
// With mask 0x7C00 the maximum is 31, and a value of 16 gives (4080 + 15) / 31 = 132. An empty
// mask gives 0.
std::uint32_t mask_channel(std::uint32_t v, std::uint32_t m)
{
    if (!m)
        return 0;
    std::uint32_t x = (v & m) >> mask_shift(m), max = m >> mask_shift(m);
    return max ? (x * 255 + max / 2) / max : 0;
}

}  // namespace

namespace {

// Run-length pixels (RLE8, or RLE4 with `nibbles`) into 8-bit index rows,
// bottom-up, `stride` bytes each. Reads no more than `length` bytes; pixels
// the runs skip or never reach stay index 0; nothing outside the image is
// written.
void decode_rle(const BYTE* data, std::size_t length, bool nibbles, int width, int height, std::size_t stride,
                std::vector<BYTE>& out)
{
    out.assign(stride * static_cast<std::size_t>(height), 0);
    long long x = 0, y = 0;
    std::size_t i = 0;
    // x advances even when the pixel is dropped, so a run that passes the right edge is cut off
    // there instead of wrapping into the next row. Only an end-of-line code returns x to 0.
    auto put = [&](BYTE index) {
        if (x < width && y < height)
            out[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = index;
        ++x;
    };
    // Every code starts with two bytes, so a lone trailing byte ends decoding. Rows already
    // decoded are kept, since truncated data is not reported as an error.
    while (i + 2 <= length && y < height) {
        BYTE count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // An RLE4 run alternates the two nibbles of its value, high one first: count 5 with
            // value 0x1A writes 1, A, 1, A, 1.
            for (int k = 0; k < count; ++k)
                put(nibbles ? static_cast<BYTE>((k % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // delta
            if (i + 2 > length)
                return;
            // Both offsets are unsigned bytes, so a delta moves only forward in x and y. The
            // pixels it jumps over keep index 0.
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {  // absolute run of `value` pixels, padded to a word
            // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, and the padding below moves i on by 4.
            // The length check leaves the pad byte out, so a final run without it is still
            // decoded, and the loop condition then stops.
            std::size_t bytes = nibbles ? (value + 1u) / 2 : value;
            if (bytes > length - i)
                return;
            for (int k = 0; k < value; ++k) {
                BYTE b = data[i + (nibbles ? k / 2 : k)];
                put(nibbles ? static_cast<BYTE>((k % 2 == 0) ? b >> 4 : b & 0x0F) : b);
            }
            i += bytes + (bytes & 1);
        }
    }
}

}  // namespace

// Validates the header and describes the pixels without copying them: dib.bits points into the
// caller's memory, which must outlive the Dib. Run-length data is the exception, as its decoded
// rows are owned by dib.decoded. After a false return dib may be partly filled and must not be
// used.
bool parse_dib(const Dc* dc, const BITMAPINFO* info, const void* bits, UINT usage, Dib& dib, bool allow_rle)
{
    if (!info || !bits)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The height's sign carries the row order and is negated below, so INT32_MIN is refused: its
    // negation does not fit in an int.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1)
        return false;
    dib.width = h.biWidth;
    dib.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    dib.top_down = h.biHeight < 0;
    dib.bpp = h.biBitCount;
    if (dib.bpp != 1 && dib.bpp != 4 && dib.bpp != 8 && dib.bpp != 16 && dib.bpp != 24 && dib.bpp != 32)
        return false;
    // Each run-length format is accepted only at its own depth; any other pairing falls to the
    // branch below and is rejected.
    const bool rle = (h.biCompression == BI_RLE8 && dib.bpp == 8) || (h.biCompression == BI_RLE4 && dib.bpp == 4);
    if (rle) {
        // Run-length DIBs are bottom-up, bounded by biSizeImage and decoded
        // whole into 8-bit indices.
        if (!allow_rle || dib.top_down || h.biSizeImage == 0 ||
            static_cast<long long>(dib.width) * dib.height > (1LL << 28))
            return false;
    } else if (h.biCompression != BI_RGB &&
               !(h.biCompression == BI_BITFIELDS && (dib.bpp == 16 || dib.bpp == 32))) {
        return false;
    }
    // Rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits, and (120 + 31) /
    // 32 = 4 words make a stride of 16 bytes.
    dib.stride = ((static_cast<std::size_t>(dib.width) * dib.bpp + 31) / 32) * 4;
    dib.bits = static_cast<const BYTE*>(bits);
    // The colour table begins after biSize bytes, not after a fixed 40, so longer headers are
    // stepped over.
    const BYTE* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
    if (dib.bpp <= 8) {
        std::size_t n = h.biClrUsed ? h.biClrUsed : (1u << dib.bpp);
        n = std::min<std::size_t>(n, 1u << dib.bpp);
        // The table is given an entry for each index the depth can express, whatever biClrUsed
        // says, so pixel lookups need no range check. A 4-bit DIB with 10 colours used has 16
        // entries, the last six black.
        dib.table.assign(1u << dib.bpp, 0);
        std::vector<PALETTEENTRY> pal;
        // With DIB_PAL_COLORS the table holds 16-bit indices into the DC's selected palette.
        // Without a DC or a palette, pal stays empty, and entries whose index lies beyond it stay
        // black.
        if (usage == DIB_PAL_COLORS && dc)
            if (auto p = find<Palette>(dc->state.palette))
                pal = p->entries;
        for (std::size_t i = 0; i < n; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD index;
                std::memcpy(&index, after + i * 2, 2);
                if (index < pal.size())
                    dib.table[i] = (pal[index].peRed << 16) | (pal[index].peGreen << 8) | pal[index].peBlue;
            } else {
                // Table entries are stored blue, green, red, and are turned round here into the
                // 0xRRGGBB layout of surface pixels.
                const BYTE* q = after + i * 4;
                dib.table[i] = (q[2] << 16) | (q[1] << 8) | q[0];
            }
        }
    } else if (h.biCompression == BI_BITFIELDS) {
        // The red, green and blue masks sit at byte 40 in either case: right after a 40-byte
        // header, or inside a longer one. That is why biSize is not used here.
        const BYTE* m = reinterpret_cast<const BYTE*>(info) + 40;
        for (int i = 0; i < 3; ++i)
            std::memcpy(&dib.masks[i], m + i * 4, 4);
    } else if (dib.bpp == 16) {
        // Uncompressed 16-bit pixels hold five bits for each channel, with the top bit unused.
        dib.masks[0] = 0x7C00;
        dib.masks[1] = 0x03E0;
        dib.masks[2] = 0x001F;
    }
    if (rle) {
        // Once decoded, the DIB is presented as plain 8-bit rows, so the pixel readers need no
        // run-length case. The shared buffer keeps bits valid in copies of the Dib. bpp changes
        // only now because the table above was sized and read with the original depth; an RLE4
        // table grows from 16 to 256 entries to match.
        dib.decoded = std::make_shared<std::vector<BYTE>>();
        dib.stride = ((static_cast<std::size_t>(dib.width) + 3) / 4) * 4;
        decode_rle(dib.bits, h.biSizeImage, h.biCompression == BI_RLE4, dib.width, dib.height, dib.stride,
                   *dib.decoded);
        dib.bits = dib.decoded->data();
        dib.bpp = 8;
        dib.table.resize(256, 0);
    }
    return true;
}

// `row` counts from the top of the picture whichever way the DIB is stored: in a bottom-up DIB of
// height 10, row 0 is stored row 9. Neither coordinate is checked.
std::uint32_t dib_pixel(const Dib& dib, int x, int row)
{
    int stored = dib.top_down ? row : dib.height - 1 - row;
    return dib_row_pixel(dib, dib.bits + dib.stride * static_cast<std::size_t>(stored), x);
}

std::uint32_t dib_row_pixel(const Dib& dib, const BYTE* r, int x)
{
    switch (dib.bpp) {
    // The leftmost pixel is the byte's highest bit: x = 10 reads byte 1, bit 5.
    case 1: return dib.table[(r[x >> 3] >> (7 - (x & 7))) & 1];
    // Even columns lie in the high nibble and odd ones in the low nibble, so x = 3 reads the low
    // half of byte 1.
    case 4: return dib.table[(r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
    case 8: return dib.table[r[x]];
    case 16: {
        std::uint32_t v = r[x * 2] | (r[x * 2 + 1] << 8);
        return (mask_channel(v, dib.masks[0]) << 16) | (mask_channel(v, dib.masks[1]) << 8) |
               mask_channel(v, dib.masks[2]);
    }
    case 24: return (r[x * 3 + 2] << 16) | (r[x * 3 + 1] << 8) | r[x * 3];
    default: {
        std::uint32_t v;
        std::memcpy(&v, r + x * 4, 4);
        // A zero red mask marks the plain 32-bit layout, where only the unused top byte has to be
        // cleared. dib_row_pixels applies the same test for its fast path, so the two must stay in
        // step.
        if (dib.masks[0])
            return (mask_channel(v, dib.masks[0]) << 16) | (mask_channel(v, dib.masks[1]) << 8) |
                   mask_channel(v, dib.masks[2]);
        return v & 0xFFFFFF;
    }
    }
}

void dib_row_pixels(const Dib& dib, const BYTE* r, int count, std::uint32_t* out)
{
    // The layouts pictures come in, a row at a time; the rest pixel by pixel.
    if (dib.bpp == 24) {
        for (int x = 0; x < count; ++x, r += 3)
            out[x] = static_cast<std::uint32_t>(r[2]) << 16 | static_cast<std::uint32_t>(r[1]) << 8 | r[0];
    } else if (dib.bpp == 32 && !dib.masks[0]) {
        // Clearing the top byte matters beyond looks: pixels are compared as whole values, in
        // convert for example, and stray high bits would make equal colours differ.
        std::memcpy(out, r, static_cast<std::size_t>(count) * 4);
        for (int x = 0; x < count; ++x)
            out[x] &= 0xFFFFFF;
    } else if (dib.bpp == 8) {
        for (int x = 0; x < count; ++x)
            out[x] = dib.table[r[x]];
    } else {
        for (int x = 0; x < count; ++x)
            out[x] = dib_row_pixel(dib, r, x);
    }
}

// Works on all bits of the pixel at once. The listed codes are shortcuts that give the same result
// as the general loop for 24-bit inputs.
std::uint32_t apply_rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    switch (rop) {
    case 0xCC: return s & 0xFFFFFF;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x66: return (s ^ d) & 0xFFFFFF;
    case 0x88: return s & d;
    case 0xEE: return (s | d) & 0xFFFFFF;
    case 0xF0: return p & 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    // Bit i of the code is the result for the inputs whose bits spell i, with pattern 4, source 2
    // and destination 1. Each set bit adds the positions where that combination occurs. 0x5A has
    // bits 1, 3, 4 and 6 set, exactly the cases where pattern and destination differ, so it is
    // their XOR.
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (rop & (1 << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & 0xFFFFFF;
}

// Fills a rectangle given relative to the DC's origin. The source operand is taken as 0, so
// callers send only codes that do not use one. The edges must be in order, since the surface loops
// draw nothing for a reversed rectangle.
void fill_rect_rop3(Dc& dc, RECT r, const Brush* brush, std::uint8_t rop)
{
    // Vector output is handled before the surface test and receives the rectangle without the
    // origin added.
    if (dc.sink) {
        vector_fill_rect(dc, r, brush, rop);
        return;
    }
    if (!dc.draw_surface())
        return;
    RECT lim = dc.limits();
    // The sums are made in 64 bits so that an edge near the int range cannot wrap before it is
    // clamped.
    long long l = std::max<long long>(static_cast<long long>(r.left) + dc.origin.x, lim.left);
    long long t = std::max<long long>(static_cast<long long>(r.top) + dc.origin.y, lim.top);
    long long rr = std::min<long long>(static_cast<long long>(r.right) + dc.origin.x, lim.right);
    long long b = std::min<long long>(static_cast<long long>(r.bottom) + dc.origin.y, lim.bottom);
    Surface& s = *dc.draw_surface();
    if (rop3_reads_destination(rop))
        surface_read(s);
    const bool pattern = brush && uses_pattern(rop);
    // The brush runs are prepared once for the whole fill, and not at all when the code ignores
    // the pattern, as DSTINVERT does.
    std::optional<BrushRuns> runs;
    if (pattern)
        runs.emplace(dc, *brush);
    for (long long y = t; y < b; ++y) {
        std::uint32_t* row = s.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width);
        visible_runs(dc, y, l, rr, [&](long long x0, long long x1) {
            if (!pattern) {
                for (long long x = x0; x < x1; ++x)
                    row[x] = apply_rop3(rop, 0, 0, row[x]);
            } else if (rop == 0xF0) {
                runs->rop2(row, y, x0, x1, R2_COPYPEN);
            } else {
                // A null brush or a transparent hatch's gap leaves the pixel.
                runs->each(row, y, x0, x1, [rop](std::uint32_t p, std::uint32_t d) { return apply_rop3(rop, p, 0, d); });
            }
        });
    }
}

// Decodes a whole DIB into a top-down surface.
bool decode_dib(const Dc* dc, const BITMAPINFO* info, const void* bits, UINT usage, Surface& out)
{
    Dib dib;
    if (!parse_dib(dc, info, bits, usage, dib, true))
        return false;
    out = Surface(dib.width, dib.height, 0);
    for (int y = 0; y < dib.height; ++y) {
        // Stored rows are visited so that row 0 of the result is the top of the picture, whichever
        // way the DIB is laid out.
        const int stored = dib.top_down ? y : dib.height - 1 - y;
        dib_row_pixels(dib, dib.bits + dib.stride * static_cast<std::size_t>(stored), dib.width, &out.at(0, y));
    }
    return true;
}

}  // namespace gdi

using namespace gdi;

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (dc->recording_only()) {
        dc->record([=](HDC t) {
            const PlayMap& m = play_map();
            // Both corners are mapped and then subtracted, rather than scaling w and h. Fills that
            // share an edge map the same coordinate and so still meet after rounding.
            LONG mx = m.x(x), my = m.y(y);
            PatBlt(t, mx, my, m.x(static_cast<long long>(x) + w) - mx, m.y(static_cast<long long>(y) + h) - my, rop);
        });
        return TRUE;
    }
    // The truth table is held in bits 16 to 23 of the raster operation: PATCOPY, 0x00F00021, gives
    // 0xF0.
    std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
    if (uses_source(code))
        return FALSE;
    // A negative size extends left or up from the given point: x = 10 with w = -4 covers columns 6
    // to 9.
    RECT r{w < 0 ? x + w : x, h < 0 ? y + h : y, w < 0 ? x : x + w, h < 0 ? y : y + h};
    fill_rect_rop3(*dc, r, &brush_of(*dc), code);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Dc* dc = find_dc(hdc);
    auto b = find<Brush>(brush);
    if (!dc || !rect || !b)
        return 0;
    if (dc->recording_only()) {
        RECT r = *rect;
        // The recording keeps its own copy of the brush, so it can be played after the caller has
        // deleted the original. FillRect takes a handle, so each playback registers the copy under
        // a temporary one.
        auto copy = std::make_shared<Brush>(*b);
        dc->record([r, copy](HDC t) {
            HBRUSH temp = static_cast<HBRUSH>(register_object(copy));
            note_playback_object(temp);
            RECT m = play_map().rect(r);
            FillRect(t, &m, temp);
        });
        return 1;
    }
    fill_rect_rop3(*dc, *rect, b.get(), 0xF0);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return 0;
    const RECT& r = *rect;
    // The top and bottom rows include the corners and the side columns leave them out, so no pixel
    // is painted twice. For a 4 x 3 frame the sides cover just the middle row.
    RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                     {r.left, r.bottom - 1, r.right, r.bottom},
                     {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                     {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    int n = (r.bottom - r.top == 1) ? 1 : 2;  // one-pixel-high frames: one row only
    for (int i = 0; i < n; ++i)
        if (!FillRect(hdc, &sides[i], brush))
            return 0;
    // In a frame one pixel wide the right column is the left one, so it is skipped.
    if (r.right - r.left > 1)
        FillRect(hdc, &sides[3], brush);
    FillRect(hdc, &sides[2], brush);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    // DSTINVERT complements each pixel and uses no brush, so a second call with the same rectangle
    // restores the picture.
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !rect)
        return FALSE;
    if (dc->recording_only()) {
        RECT r = *rect;
        dc->record([r](HDC t) {
            RECT m = play_map().rect(r);
            DrawFocusRect(t, &m);
        });
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    surface_read(*dc->draw_surface());
    // A dotted frame drawn by XOR: every other pixel of the border, once each.
    RECT lim = dc->limits();
    // The dot pattern depends on surface coordinates, after the origin is added, so it runs
    // unbroken round the corners. Repeating the call with the same rectangle and origin flips the
    // same pixels and removes the frame.
    auto flip = [&](long long x, long long y) {
        x += dc->origin.x;
        y += dc->origin.y;
        if (x >= lim.left && x < lim.right && y >= lim.top && y < lim.bottom && ((x + y) & 1) == 0 &&
            !dc->masked(x, y))
            dc->draw_surface()->at(static_cast<int>(x), static_cast<int>(y)) ^= 0xFFFFFF;
    };
    const RECT& r = *rect;
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    for (long long x = r.left; x < r.right; ++x) {
        flip(x, r.top);
        // When the frame is one pixel high, both edges are the same row, and a second flip would
        // undo the first. The side loop below starts and ends one row in for the same reason, and
        // tests the width likewise.
        if (r.bottom - 1 > r.top)
            flip(x, r.bottom - 1);
    }
    for (long long y = r.top + 1; y < r.bottom - 1; ++y) {
        flip(r.left, y);
        if (r.right - 1 > r.left)
            flip(r.right - 1, y);
    }
    return TRUE;
}

namespace {

// Records a blit into a metafile with a copy of its source pixels.
void record_blit(Dc& dst, int x, int y, int w, int h, Source src, int ws, int hs, DWORD rop)
{
    // The pixels are held through a shared pointer, so copies of the recorded closure share one
    // buffer, and playing the record more than once finds it intact.
    auto shared = std::make_shared<Source>(std::move(src));
    dst.record([=](HDC t) {
        HDC mem = CreateCompatibleDC(t);
        // The bitmap keeps the source's mono or colour kind, and its background colour is set on
        // the memory DC below. StretchBlt can then convert for the DC being played to, which may
        // differ in format from the one recorded on.
        HBITMAP bm = CreateBitmap(shared->pixels.width, shared->pixels.height, 1, shared->mono ? 1 : 32, nullptr);
        if (auto b = find<Bitmap>(bm))
            *b->surface = shared->pixels;
        HGDIOBJ old = SelectObject(mem, bm);
        SetBkColor(mem, shared->bk_colour);
        const PlayMap& m = play_map();
        LONG mx = m.x(x), my = m.y(y);
        StretchBlt(t, mx, my, m.x(static_cast<long long>(x) + w) - mx, m.y(static_cast<long long>(y) + h) - my, mem, 0, 0,
                   ws, hs, rop);
        // The bitmap is deselected before deletion, because GDI does not delete a bitmap that is
        // still selected into a DC.
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
    });
}

// A blit onto a vector DC: the source in the destination's colours.
void to_vector(Dc& dst, int x, int y, int w, int h, Source src, int ws, int hs, std::uint8_t rop)
{
    // vector_image is given bare pixels without the source's mono flag or background colour, so
    // the conversion has to happen here first.
    for (auto& p : src.pixels.pixels)
        p = convert(dst, src, p);
    vector_image(dst, x, y, w, h, std::move(src.pixels), (w < 0) != (ws < 0), (h < 0) != (hs < 0), rop);
}

}  // namespace

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop)
{
    Dc* dst = find_dc(hdst);
    if (!dst)
        return FALSE;
    std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
    // A code without a source never looks at hsrc, so a null source DC is fine here. When
    // recording, the call goes through PatBlt, which writes the record.
    if (!uses_source(code)) {
        if (dst->recording_only())
            return PatBlt(hdst, x, y, w, h, rop);
        RECT r{w < 0 ? x + w : x, h < 0 ? y + h : y, w < 0 ? x : x + w, h < 0 ? y : y + h};
        fill_rect_rop3(*dst, r, &brush_of(*dst), code);
        return TRUE;
    }
    Dc* src = find_dc(hsrc);
    if (!src || w == 0 || h == 0 || ws == 0 || hs == 0)
        return FALSE;
    // Negative source sizes are turned into a top-left corner and a positive size: xs = 10 with ws
    // = -4 reads four columns from 6. The direction survives only in the signs, which the mirror
    // flags compare later.
    long long sx = ws < 0 ? static_cast<long long>(xs) + ws : xs, sy = hs < 0 ? static_cast<long long>(ys) + hs : ys;
    Source source;
    if (!take_source(*src, sx, sy, std::llabs(ws), std::llabs(hs), source))
        return FALSE;
    if (dst->recording_only()) {
        record_blit(*dst, x, y, w, h, std::move(source), ws, hs, rop);
        return TRUE;
    }
    if (dst->sink) {
        to_vector(*dst, x, y, w, h, std::move(source), ws, hs, code);
        return TRUE;
    }
    if (!dst->draw_surface())
        return FALSE;
    long long dx = (w < 0 ? static_cast<long long>(x) + w : x) + dst->origin.x;
    long long dy = (h < 0 ? static_cast<long long>(y) + h : y) + dst->origin.y;
    // The image is mirrored along an axis only when the source and destination sizes differ in
    // sign; two negative sizes cancel out.
    stretch(*dst, dx, dy, std::llabs(w), std::llabs(h), source, (w < 0) != (ws < 0), (h < 0) != (hs < 0), code);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop)
{
    // Unlike StretchBlt, negative sizes do not mirror here. An empty or negative blit draws
    // nothing and succeeds if the destination DC exists.
    if (w <= 0 || h <= 0)
        return find_dc(dst) != nullptr;
    return StretchBlt(dst, x, y, w, h, src, xs, ys, w, h, rop);
}

// ---- DIB calls ------------------------------------------------------------------

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return 0;
    Surface whole;
    if (!decode_dib(dc, info, bits, usage, whole))
        return 0;
    // The source rectangle counts rows from the bottom of a bottom-up DIB.
    long long aw = std::llabs(ws), ah = std::llabs(hs);
    long long left = ws < 0 ? static_cast<long long>(xs) + ws : xs;
    long long low = hs < 0 ? static_cast<long long>(ys) + hs : ys;
    long long top = info->bmiHeader.biHeight < 0 ? low : whole.height - low - ah;
    if (aw == 0 || ah == 0 || aw * ah > (1LL << 28))
        return 0;
    Source source;
    // The sizes are compared before the move, and whole must not be used after it.
    if (left == 0 && top == 0 && aw == whole.width && ah == whole.height) {
        // The whole DIB (a picture drawn entire): no second copy of it.
        source.pixels = std::move(whole);
    } else {
        source.pixels = Surface(static_cast<int>(aw), static_cast<int>(ah), 0);
        for (long long v = 0; v < ah; ++v)
            for (long long u = 0; u < aw; ++u) {
                // Positions outside the DIB repeat its nearest edge pixel, as take_source does for
                // surfaces.
                long long px = std::clamp<long long>(left + u, 0, whole.width - 1);
                long long py = std::clamp<long long>(top + v, 0, whole.height - 1);
                source.pixels.at(static_cast<int>(u), static_cast<int>(v)) =
                    whole.at(static_cast<int>(px), static_cast<int>(py));
            }
    }
    if (dc->recording_only()) {
        record_blit(*dc, xd, yd, wd, hd, std::move(source), ws, hs, rop);
        return static_cast<int>(ah);
    }
    if (dc->sink) {
        to_vector(*dc, xd, yd, wd, hd, std::move(source), ws, hs, static_cast<std::uint8_t>(rop >> 16));
        return static_cast<int>(ah);
    }
    if (!dc->draw_surface() || wd == 0 || hd == 0)
        return 0;
    long long dx = (wd < 0 ? static_cast<long long>(xd) + wd : xd) + dc->origin.x;
    long long dy = (hd < 0 ? static_cast<long long>(yd) + hd : yd) + dc->origin.y;
    stretch(*dc, dx, dy, std::llabs(wd), std::llabs(hd), source, (wd < 0) != (ws < 0), (hd < 0) != (hs < 0),
            static_cast<std::uint8_t>(rop >> 16));
    return static_cast<int>(ah);
}

int SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT, UINT lines, const void* bits,
                      const BITMAPINFO* info, UINT usage)
{
    int n = StretchDIBits(hdc, xd, yd, static_cast<int>(w), static_cast<int>(h), xs, ys, static_cast<int>(w),
                          static_cast<int>(h), bits, info, usage, SRCCOPY);
    // StretchDIBits returns the number of source rows, so the result is capped at the number of
    // lines the caller supplied.
    return n ? static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(n))) : 0;
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto bitmap = find<Bitmap>(hbm);
    if (!bitmap || bitmap->stock)
        return 0;
    touch_section(*bitmap);
    Dib dib;
    if (!parse_dib(find_dc(hdc), info, bits, usage, dib, true))
        return 0;
    Surface& s = *bitmap->surface;
    // `bits` holds `lines` scan lines starting at DIB line `start` (from the bottom).
    const int count = std::min(dib.width, s.width);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        long long line = static_cast<long long>(start) + i;  // counted from the bottom (or top when top-down)
        long long row = dib.top_down ? line : dib.height - 1 - line;
        if (row < 0 || row >= s.height || line >= dib.height)
            continue;
        std::uint32_t* out = &s.at(0, static_cast<int>(row));
        // The buffer begins with line `start`, so the offset uses i, while the target row uses the
        // full line number.
        dib_row_pixels(dib, dib.bits + dib.stride * i, count, out);
        if (bitmap->monochrome())
            for (int x = 0; x < count; ++x) {
                const std::uint32_t p = out[x];
                // The weights sum to 1000, so brightness runs from 0 to 255000 and the threshold
                // is its midpoint. Grey 127 gives 127000 and turns black; grey 128 gives 128000
                // and turns white.
                int luma = ((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114;
                out[x] = luma >= 127500 ? 0xFFFFFF : 0;
            }
        ++copied;
    }
    return copied;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0)
        return nullptr;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // With a DC the bitmap takes that DC's format, which may be mono, in which case SetDIBits
    // reduces the pixels to black and white. Without one it is 32-bit.
    HBITMAP bm = hdc ? CreateCompatibleBitmap(hdc, header->biWidth, height)
                     : CreateBitmap(header->biWidth, height, 1, 32, nullptr);
    if (!bm)
        return nullptr;
    // The size comes from header but the pixel layout from info. If they disagree, SetDIBits
    // copies only the part common to both.
    if ((init & CBM_INIT) && bits && info)
        SetDIBits(hdc, bm, 0, static_cast<UINT>(height), bits, info, usage);
    return bm;
}
