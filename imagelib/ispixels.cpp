/*
 * Low-level pixel helpers: packing and unpacking of 1- to 8-bit samples, channel swaps, flips,
 * mirrors, quarter turns, rectangle fills, depth and colour conversions, and nearest-palette
 * lookup. Functions that take a call context set code 5 and return false on rejected arguments;
 * those that report progress also stop with false when ISProgress does, leaving the output partly
 * done. Rows are addressed by a stride computed in 64 bits, and packed samples run from the top
 * bit down. CISColorMatch is the one piece with lasting state: a palette and a cache of earlier
 * answers.
 */
#include "imagelib/ispixels.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace ImgSource {

namespace {

inline std::size_t bytes_of(std::uint64_t n) { return static_cast<std::size_t>(n); }

// Bit `x` of an MSB-first row.
inline bool get_bit(const unsigned char* row, std::uint32_t x) { return (row[x >> 3] & (0x80u >> (x & 7))) != 0; }
inline void set_bit(unsigned char* row, std::uint32_t x, bool on)
{
    // Writes the bit in both directions, so the target row need not be cleared beforehand.
    if (on)
        row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80u >> (x & 7)));
    else
        row[x >> 3] = static_cast<unsigned char>(row[x >> 3] & ~(0x80u >> (x & 7)));
}
// Eight bits MSB first at bit offset `x`.
inline void put_bits8(unsigned char* row, std::uint32_t x, unsigned char v)
{
    // At x = 3 the first byte keeps its top 3 bits and takes the upper 5 of `v`; the second takes
    // the lower 3 at its top and keeps its other 5.
    unsigned shift = x & 7;
    unsigned char* p = row + (x >> 3);
    // An aligned write touches a single byte. Going on to p[1] here could reach past the end of
    // the row.
    if (shift == 0) {
        *p = v;
        return;
    }
    p[0] = static_cast<unsigned char>((p[0] & (0xFF00u >> shift)) | (v >> shift));
    p[1] = static_cast<unsigned char>((p[1] & (0xFFu >> shift)) | ((v << (8 - shift)) & 0xFF));
}

// Transposes an 8 x 8 bit block: out[k] holds column k of the rows in[0..7]
// (bit 7 from in[0]).
void transpose8(const unsigned char in[8], unsigned char out[8])
{
    // in[0] becomes the top byte, so bit 63 is row 0, column 0 and every step along a row moves
    // one bit down.
    std::uint64_t x = 0;
    for (int i = 0; i < 8; ++i)
        x |= static_cast<std::uint64_t>(in[i]) << (56 - 8 * i);
    // Transpose by swapping 1-, 2- and 4-bit blocks (a classic bit trick).
    std::uint64_t t;
    // `t` marks the bit pairs that differ, and XORing it into both places swaps them. The last bit
    // of row 0 (bit 56) moves by 7, 14 and 28 places to bit 7, which is the top bit of out[7].
    t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x = x ^ t ^ (t << 28);
    for (int k = 0; k < 8; ++k)
        out[k] = static_cast<unsigned char>(x >> (56 - 8 * k));
}

}  // namespace

// Expands one row to a byte per pixel. There is no call context here, so a null pointer or a depth
// other than 1, 4 or 8 is told only by the false result.
bool ISUnpackIndices(const unsigned char* src, unsigned char* dst, std::uint32_t width, int bits)
{
    if (!src || !dst)
        return false;
    switch (bits) {
    case 1:
        for (std::uint32_t x = 0; x < width; ++x)
            dst[x] = ISBitExpand[src[x >> 3]][x & 7];
        return true;
    case 4:
        // The even pixel sits in the high half: byte 0x3A gives 3, then 10.
        for (std::uint32_t x = 0; x < width; ++x)
            dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        return true;
    case 8:
        std::memcpy(dst, src, width);
        return true;
    default:
        return false;
    }
}

// Treats the picture as one unbroken bit stream, with no padding between rows. At 1 bit, a 10 x 2
// picture takes 20 bits and its second row starts at bit 10.
bool ISUnpackPixels(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                    std::uint32_t height, int bits)
{
    ISInner inner;
    if (!src || !dst || bits < 1 || bits > 8) {
        ctx.code = 5;
        return false;
    }
    std::uint64_t n = static_cast<std::uint64_t>(width) * height;
    if (bits == 8) {
        std::memcpy(dst, src, bytes_of(n));
        return true;
    }
    if (bits == 1) {
        // Full source bytes expand eight pixels at a time; the loop after it handles the last n %
        // 8 pixels.
        std::uint64_t whole = n / 8;
        for (std::uint64_t i = 0; i < whole; ++i)
            std::memcpy(dst + i * 8, ISBitExpand[src[i]].data(), 8);
        for (std::uint64_t i = whole * 8; i < n; ++i)
            dst[i] = ISBitExpand[src[i >> 3]][i & 7];
        return true;
    }
    unsigned mask = (1u << bits) - 1;
    std::uint64_t bitpos = 0;
    for (std::uint64_t i = 0; i < n; ++i, bitpos += static_cast<unsigned>(bits)) {
        unsigned byte = src[bitpos >> 3];
        // Wraps to a huge number when the pixel runs past this byte, and the next test relies on
        // that. With 3 bits at offset 6, 8 - 3 - 6 is below zero, so the split branch takes over.
        unsigned shift = 8 - static_cast<unsigned>(bits) - (bitpos & 7);
        if (shift <= 8 - static_cast<unsigned>(bits)) {
            dst[i] = static_cast<unsigned char>((byte >> shift) & mask);
        } else {
            // A pixel split across two bytes (3, 5, 6 or 7 bits).
            unsigned two = (byte << 8) | src[(bitpos >> 3) + 1];
            // In the same example the shift is 16 - 3 - 6 = 7, which joins the last two bits of
            // the first byte with the top bit of the second. The second byte is read only for
            // split pixels, so an exactly sized source is not overrun.
            dst[i] = static_cast<unsigned char>((two >> (16 - bits - (bitpos & 7))) & mask);
        }
    }
    return true;
}

// Packs one byte per pixel into `bits` per pixel. With `whole_image` the rows follow each other
// without padding and `dst_stride` is ignored; otherwise each row starts at its own byte.
bool ISPackPixels(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                  std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride, int bits,
                  bool whole_image)
{
    ISInner inner;
    if (!src || !dst || bits < 1 || bits > 8) {
        ctx.code = 5;
        return false;
    }
    const unsigned mask = (1u << bits) - 1;
    std::uint64_t bitpos = 0;
    for (std::uint32_t r = 0; r < height; ++r) {
        const unsigned char* s = src + static_cast<std::uint64_t>(r) * src_stride;
        unsigned char* out = whole_image ? dst : dst + static_cast<std::uint64_t>(r) * dst_stride;
        // The packing below only ORs bits in, so the target is cleared first: row by row, or all
        // at once before row 0. In whole-image mode `bitpos` must carry over from row to row.
        if (!whole_image) {
            bitpos = 0;
            std::memset(out, 0, bytes_of((static_cast<std::uint64_t>(width) * bits + 7) / 8));
        } else if (r == 0) {
            std::memset(dst, 0, bytes_of((static_cast<std::uint64_t>(width) * height * bits + 7) / 8));
        }
        std::uint32_t x = 0;
        // Stores complete bytes, so it is usable only when the row starts on a byte boundary. In a
        // whole 1-bit image of width 10, row 1 starts at bit 10 and takes the slower loop, while
        // row 4 starts at bit 40 and is aligned again.
        if (bits == 1 && (bitpos & 7) == 0) {
            // Eight whole pixels at a time.
            for (; x + 8 <= width; x += 8, bitpos += 8) {
                unsigned v = 0;
                for (int k = 0; k < 8; ++k)
                    v = (v << 1) | (s[x + k] ? 1u : 0u);
                out[bitpos >> 3] = static_cast<unsigned char>(v);
            }
        }
        for (; x < width; ++x, bitpos += static_cast<unsigned>(bits)) {
            // At 1 bit, any non-zero sample counts as set. At other depths the upper bits are cut
            // off, so 5 packed to 2 bits becomes 1.
            unsigned v = bits == 1 ? (s[x] ? 1u : 0u) : (s[x] & mask);
            unsigned shift = bitpos & 7;
            // With 3 bits, value 5 and offset 6, 0xA000 >> 6 is 0x0280: 0x02 goes into this byte
            // and 0x80 into the next.
            unsigned wide = (v << (16 - bits)) >> shift;  // MSB first across two bytes
            out[bitpos >> 3] = static_cast<unsigned char>(out[bitpos >> 3] | (wide >> 8));
            // A pixel that ends within the first byte leaves nothing for the second, so the byte
            // after the buffer is never touched for it.
            if ((wide & 0xFF) != 0)
                out[(bitpos >> 3) + 1] = static_cast<unsigned char>(out[(bitpos >> 3) + 1] | (wide & 0xFF));
        }
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Here `bits` is the depth of the source; the result has 4 bits per pixel in both cases, so 4-bit
// rows are merely copied.
bool ISPack2To4(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride, int bits)
{
    ISInner inner;
    if (!src || !dst || (bits != 2 && bits != 4)) {
        ctx.code = 5;
        return false;
    }
    for (std::uint32_t r = 0; r < height; ++r) {
        const unsigned char* s = src + static_cast<std::uint64_t>(r) * src_stride;
        unsigned char* d = dst + static_cast<std::uint64_t>(r) * dst_stride;
        if (bits == 4) {
            std::memcpy(d, s, (width + 1) / 2);
        } else {
            // Each output byte takes two pixels, the first in the high half: 0xE4 holds 3, 2, 1, 0
            // and becomes 0x32, 0x10. With an odd width the last low half is 0.
            for (std::uint32_t x = 0; x < width; x += 2) {
                unsigned a = (s[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                unsigned b = x + 1 < width ? (s[(x + 1) >> 2] >> (6 - 2 * ((x + 1) & 3))) & 3 : 0;
                d[x >> 1] = static_cast<unsigned char>((a << 4) | b);
            }
        }
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Exchanges bytes 0 and 2 of each pixel, so a second call undoes the first. A fourth byte stays in
// place.
void ISSwapRB(unsigned char* pixels, std::size_t count, int bytes_per_pixel)
{
    for (std::size_t i = 0; i < count; ++i, pixels += bytes_per_pixel)
        std::swap(pixels[0], pixels[2]);
}

// Only `width` pixels of each row are swapped; padding up to `stride` is left alone.
bool ISSwapRBRows(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride, int bytes_per_pixel)
{
    ISInner inner;
    if (!buffer || (bytes_per_pixel != 3 && bytes_per_pixel != 4)) {
        ctx.code = 5;
        return false;
    }
    for (std::uint32_t r = 0; r < height; ++r) {
        ISSwapRB(buffer + static_cast<std::uint64_t>(r) * stride, width, bytes_per_pixel);
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// The 16-bit counterpart of ISSwapRBRows. Its stride counts samples, not bytes.
bool ISSwapRB16(ISCallContext& ctx, std::uint16_t* buffer, std::uint32_t width, std::uint32_t height,
                std::uint32_t stride_samples, int samples_per_pixel)
{
    ISInner inner;
    if (!buffer || (samples_per_pixel != 3 && samples_per_pixel != 4)) {
        ctx.code = 5;
        return false;
    }
    for (std::uint32_t r = 0; r < height; ++r) {
        std::uint16_t* p = buffer + static_cast<std::uint64_t>(r) * stride_samples;
        for (std::uint32_t x = 0; x < width; ++x, p += samples_per_pixel)
            std::swap(p[0], p[2]);
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Swaps rows from the outside inwards through one spare row. Only `row_bytes` are exchanged, so
// padding up to `stride` stays with its position.
bool ISFlipVertical(ISCallContext& ctx, unsigned char* buffer, std::uint32_t row_bytes, std::uint32_t height,
                    std::uint32_t stride)
{
    ISInner inner;
    if (!buffer) {
        ctx.code = 5;
        return false;
    }
    std::vector<unsigned char> temp;
    try {
        temp.resize(row_bytes);
    } catch (const std::bad_alloc&) {
        ctx.code = 1;
        return false;
    }
    // With an odd height the middle row is its own partner and needs no move.
    for (std::uint32_t i = 0; i < height / 2; ++i) {
        unsigned char* a = buffer + static_cast<std::uint64_t>(i) * stride;
        unsigned char* b = buffer + static_cast<std::uint64_t>(height - 1 - i) * stride;
        std::memcpy(temp.data(), a, row_bytes);
        std::memcpy(a, b, row_bytes);
        std::memcpy(b, temp.data(), row_bytes);
        // Each step settles two rows, so progress is counted in twos: a height of 10 reports 0, 2,
        // 4, 6, 8.
        if (!ISProgress(ctx, 2 * i, height))
            return false;
    }
    return true;
}

// Copies rows between buffers of different strides; the two must not overlap.
bool ISCopyRows(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t height,
                std::uint32_t src_stride, std::uint32_t dst_stride)
{
    ISInner inner;
    if (!src || !dst) {
        ctx.code = 5;
        return false;
    }
    // The shorter stride sets the length. Going from 30 to 32 bytes per row copies 30 and leaves
    // the last 2 bytes of each target row as they were.
    std::uint32_t n = std::min(src_stride, dst_stride);
    for (std::uint32_t r = 0; r < height; ++r) {
        std::memcpy(dst + static_cast<std::uint64_t>(r) * dst_stride, src + static_cast<std::uint64_t>(r) * src_stride,
                    n);
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

bool ISMirror(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
              std::uint32_t stride, int bytes_per_pixel)
{
    ISInner inner;
    if (!buffer || bytes_per_pixel < 1) {
        ctx.code = 5;
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(bytes_per_pixel);
    for (std::uint32_t r = 0; r < height; ++r) {
        unsigned char* row = buffer + static_cast<std::uint64_t>(r) * stride;
        // The zero check keeps width - 1 from wrapping to a huge index. Whole pixels change
        // places, so the channel order within a pixel is kept.
        for (std::uint32_t a = 0, b = width ? width - 1 : 0; a < b; ++a, --b)
            std::swap_ranges(row + a * n, row + a * n + n, row + b * n);
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Works like ISMirror, with the stride and the pixel size counted in 16-bit samples.
bool ISMirror16(ISCallContext& ctx, std::uint16_t* buffer, std::uint32_t width, std::uint32_t height,
                std::uint32_t stride_samples, int samples_per_pixel)
{
    ISInner inner;
    if (!buffer || samples_per_pixel < 1) {
        ctx.code = 5;
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(samples_per_pixel);
    for (std::uint32_t r = 0; r < height; ++r) {
        std::uint16_t* row = buffer + static_cast<std::uint64_t>(r) * stride_samples;
        for (std::uint32_t a = 0, b = width ? width - 1 : 0; a < b; ++a, --b)
            std::swap_ranges(row + a * n, row + a * n + n, row + b * n);
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Shifts a packed row towards its start, filling the end with zeros. `bits` must be below 8,
// because each byte takes its new low bits from its direct neighbour alone.
void ISShiftBitsLeft(unsigned char* row, std::size_t bytes, int bits)
{
    if (bits <= 0 || bytes == 0)
        return;
    // Runs forwards because each byte needs its neighbour before that one is shifted: 0x01 0x80
    // shifted by 1 gives 0x03 0x00.
    for (std::size_t i = 0; i + 1 < bytes; ++i)
        row[i] = static_cast<unsigned char>((row[i] << bits) | (row[i + 1] >> (8 - bits)));
    row[bytes - 1] = static_cast<unsigned char>(row[bytes - 1] << bits);
}

bool ISMirror1(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
               std::uint32_t stride)
{
    ISInner inner;
    if (!buffer) {
        ctx.code = 5;
        return false;
    }
    const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
    // The unused bits at the end of a row, 0 to 7: a width of 10 takes 2 bytes and leaves 6.
    const int padding = static_cast<int>((width + 7) / 8 * 8 - width);
    for (std::uint32_t r = 0; r < height; ++r) {
        unsigned char* row = buffer + static_cast<std::uint64_t>(r) * stride;
        // Reversing the byte order and then the bits of each byte mirrors the row together with
        // its padding, which ends up in front. The shift afterwards moves the pixels back to the
        // first bit.
        std::reverse(row, row + bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            row[i] = ISBitReverse[row[i]];
        ISShiftBitsLeft(row, bytes, padding);
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

namespace {

// Where source (row i, column j) goes for each kind.
inline void turn(int kind, std::uint32_t w, std::uint32_t h, std::uint32_t i, std::uint32_t j, std::uint32_t& row,
                 std::uint32_t& col)
{
    // Kind 0 is a quarter turn clockwise, 1 a half turn, 2 a quarter turn anticlockwise. In a
    // picture 3 wide and 2 high, the top left pixel goes to row 0, column 1, to row 1, column 2,
    // or to row 2, column 0.
    switch (kind) {
    case 0: row = j; col = h - 1 - i; break;
    case 1: row = h - 1 - i; col = w - 1 - j; break;
    default: row = w - 1 - j; col = i; break;
    }
}

// Shared by the 8- and 16-bit rotations: strides count elements of T, and `n` elements move
// together as one pixel. The buffers must not overlap. For kinds 0 and 2 the target is `height`
// pixels wide and `width` rows high.
template <class T>
bool rotate90_samples(ISCallContext& ctx, const T* src, std::uint32_t width, std::uint32_t height,
                      std::uint32_t src_stride, T* dst, std::uint32_t dst_stride, int n, int kind)
{
    if (!src || !dst || n < 1 || kind < 0 || kind > 2) {
        ctx.code = 5;
        return false;
    }
    for (std::uint32_t i = 0; i < height; ++i) {
        const T* s = src + static_cast<std::uint64_t>(i) * src_stride;
        for (std::uint32_t j = 0; j < width; ++j) {
            std::uint32_t row, col;
            turn(kind, width, height, i, j, row, col);
            std::memcpy(dst + static_cast<std::uint64_t>(row) * dst_stride + static_cast<std::uint64_t>(col) * n,
                        s + static_cast<std::uint64_t>(j) * n, sizeof(T) * static_cast<std::size_t>(n));
        }
        if (!ISProgress(ctx, i, height))
            return false;
    }
    return true;
}

}  // namespace

bool ISRotate90(ISCallContext& ctx, const unsigned char* src, std::uint32_t width, std::uint32_t height,
                std::uint32_t src_stride, unsigned char* dst, std::uint32_t dst_stride, int bytes_per_pixel,
                int kind)
{
    ISInner inner;
    return rotate90_samples(ctx, src, width, height, src_stride, dst, dst_stride, bytes_per_pixel, kind);
}

bool ISRotate90_16(ISCallContext& ctx, const std::uint16_t* src, std::uint32_t width, std::uint32_t height,
                   std::uint32_t src_stride_samples, std::uint16_t* dst, std::uint32_t dst_stride_samples,
                   int samples_per_pixel, int kind)
{
    ISInner inner;
    return rotate90_samples(ctx, src, width, height, src_stride_samples, dst, dst_stride_samples, samples_per_pixel,
                            kind);
}

// Rotates a 1-bit picture, using 8 x 8 blocks for quarter turns where they fit and single bits for
// the remainder. A half turn goes bit by bit throughout.
bool ISRotate90_1(ISCallContext& ctx, const unsigned char* src, std::uint32_t width, std::uint32_t height,
                  std::uint32_t src_stride, unsigned char* dst, std::uint32_t dst_stride, int kind)
{
    ISInner inner;
    if (!src || !dst || kind < 0 || kind > 2) {
        ctx.code = 5;
        return false;
    }
    const std::uint32_t full_rows = height / 8 * 8;
    const std::uint32_t full_cols = width / 8 * 8;
    for (std::uint32_t i0 = 0; i0 < height; i0 += 8) {
        const std::uint32_t rows = std::min<std::uint32_t>(8, height - i0);
        // Whole 8 x 8 blocks move at once.
        if (kind != 1 && i0 < full_rows) {
            for (std::uint32_t j0 = 0; j0 < full_cols; j0 += 8) {
                unsigned char in[8], out[8];
                for (int k = 0; k < 8; ++k)
                    in[k] = src[static_cast<std::uint64_t>(i0 + k) * src_stride + j0 / 8];
                transpose8(in, out);  // out[k]: column j0 + k, rows i0.. from the top bit
                for (std::uint32_t k = 0; k < 8; ++k) {
                    // Source column j0 + k becomes a target row. Clockwise, lower source rows land
                    // further left, so the bits are reversed and the byte starts at column height
                    // - 8 - i0. For a height of 10 that is column 2, so it may straddle two bytes.
                    if (kind == 0)
                        put_bits8(dst + static_cast<std::uint64_t>(j0 + k) * dst_stride, height - 8 - i0,
                                  ISBitReverse[out[k]]);
                    else
                        dst[static_cast<std::uint64_t>(width - 1 - j0 - k) * dst_stride + i0 / 8] = out[k];
                }
            }
        }
        // The rest bit by bit.
        const std::uint32_t first_col = (kind != 1 && i0 < full_rows) ? full_cols : 0;
        // After the block path only the columns from full_cols on are left: 16 to 19 for a width
        // of 20. A last band of fewer than 8 rows starts at column 0.
        for (std::uint32_t i = i0; i < i0 + rows; ++i) {
            const unsigned char* s = src + static_cast<std::uint64_t>(i) * src_stride;
            for (std::uint32_t j = first_col; j < width; ++j) {
                std::uint32_t row, col;
                turn(kind, width, height, i, j, row, col);
                set_bit(dst + static_cast<std::uint64_t>(row) * dst_stride, col, get_bit(s, j));
            }
        }
        // The rows of a band are finished together, so their progress calls follow as a group.
        for (std::uint32_t i = i0; i < i0 + rows; ++i)
            if (!ISProgress(ctx, i, height))
                return false;
    }
    return true;
}

// Expects rows without padding and leaves them so. After a quarter turn the buffer holds `height`
// pixels per row: a 4 x 3 picture of 3-byte pixels goes from 12-byte to 9-byte rows.
bool ISRotate90InPlace(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                       int bytes_per_pixel, int kind)
{
    ISInner inner;
    if (!buffer || bytes_per_pixel < 1 || kind < 0 || kind > 2) {
        ctx.code = 5;
        return false;
    }
    const std::uint32_t stride = width * static_cast<std::uint32_t>(bytes_per_pixel);
    // A half turn equals a vertical flip followed by a mirror, so it needs no copy of the whole
    // picture.
    if (kind == 1)
        return ISFlipVertical(ctx, buffer, stride, height, stride) &&
               ISMirror(ctx, buffer, width, height, stride, bytes_per_pixel);
    const std::uint64_t size = static_cast<std::uint64_t>(stride) * height;
    CISInternalAllocator temp;
    if (!temp.allocate(size)) {
        ctx.code = 1;
        return false;
    }
    // A quarter turn would overwrite pixels it has not read yet, so it reads from a copy.
    std::memcpy(temp.data(), buffer, bytes_of(size));
    return ISRotate90(ctx, temp.data(), width, height, stride, buffer,
                      height * static_cast<std::uint32_t>(bytes_per_pixel), bytes_per_pixel, kind);
}

bool ISFillRect(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                std::uint32_t stride, std::uint32_t x, std::uint32_t y, std::uint32_t rect_width,
                std::uint32_t rect_height, std::uint32_t colour, int bytes_per_pixel, std::uint32_t flags)
{
    ISInner inner;
    const bool report = ISReportsProgress();
    if (!buffer || (bytes_per_pixel != 3 && bytes_per_pixel != 4)) {
        ctx.code = 5;
        return false;
    }
    // A rectangle that is empty or starts outside the picture is not an error; nothing is drawn.
    if (rect_width == 0 || rect_height == 0 || x >= width || y >= height)
        return true;
    // The subtraction cannot wrap, because x and y have just been checked to lie inside the
    // picture.
    rect_width = std::min(rect_width, width - x);
    rect_height = std::min(rect_height, height - y);
    // The lowest byte of `colour` comes first in memory: 0x112233 is written as 33 22 11, or as 11
    // 22 33 with flag 1.
    unsigned char c[4] = {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
                          static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 24)};
    if (flags & 1)
        std::swap(c[0], c[2]);
    const std::size_t n = static_cast<std::size_t>(bytes_per_pixel);
    // With equal bytes memset can replace the pixel loop. The fourth byte matters only for 4-byte
    // pixels.
    bool uniform = c[0] == c[1] && c[1] == c[2] && (n == 3 || c[2] == c[3]);
    // One memset over everything is allowed only if the rows have no padding to preserve and no
    // progress has to be reported.
    if (uniform && x == 0 && y == 0 && rect_width == width && rect_height == height &&
        stride == width * static_cast<std::uint32_t>(n) && !report) {
        std::memset(buffer, c[0], bytes_of(static_cast<std::uint64_t>(stride) * height));
        return true;
    }
    for (std::uint32_t r = 0; r < rect_height; ++r) {
        unsigned char* p = buffer + static_cast<std::uint64_t>(y + r) * stride + static_cast<std::uint64_t>(x) * n;
        if (uniform) {
            std::memset(p, c[0], rect_width * n);
        } else {
            for (std::uint32_t i = 0; i < rect_width; ++i, p += n)
                std::memcpy(p, c, n);
        }
        if (report && !ISProgress(ctx, r, rect_height))
            return false;
    }
    return true;
}

// Reduces 16-bit samples, stored low byte first, to 8 bits. Flag 1 takes the low byte as it is;
// otherwise the high byte is used, rounded up where needed.
bool IS16To8(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
             std::uint32_t height, int channels, std::uint32_t src_stride, std::uint32_t dst_stride,
             std::uint32_t flags)
{
    ISInner inner;
    if (!src || !dst || channels < 1) {
        ctx.code = 5;
        return false;
    }
    const std::uint64_t samples = static_cast<std::uint64_t>(width) * static_cast<std::uint32_t>(channels);
    for (std::uint32_t r = 0; r < height; ++r) {
        const unsigned char* s = src + static_cast<std::uint64_t>(r) * src_stride;
        unsigned char* d = dst + static_cast<std::uint64_t>(r) * dst_stride;
        for (std::uint64_t i = 0; i < samples; ++i) {
            unsigned l = s[2 * i], h = s[2 * i + 1];
            if (flags & 1)
                d[i] = static_cast<unsigned char>(l);
            else
                d[i] = static_cast<unsigned char>(static_cast<int>(l) - static_cast<int>(h) > 128 ? h + 1 : h);
        }
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Looks up each index directly, so `palette` needs an entry for every value that occurs in the
// rows. The result is red first, or blue first with flag 1.
bool ISPaletteToRGB(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                    std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride,
                    const RGBQUAD* palette, std::uint32_t flags)
{
    ISInner inner;
    if (!src || !dst || !palette) {
        ctx.code = 5;
        return false;
    }
    for (std::uint32_t r = 0; r < height; ++r) {
        const unsigned char* s = src + static_cast<std::uint64_t>(r) * src_stride;
        unsigned char* d = dst + static_cast<std::uint64_t>(r) * dst_stride;
        for (std::uint32_t x = 0; x < width; ++x, d += 3) {
            const RGBQUAD& q = palette[s[x]];
            if (flags & 1) {
                d[0] = q.rgbBlue;
                d[1] = q.rgbGreen;
                d[2] = q.rgbRed;
            } else {
                d[0] = q.rgbRed;
                d[1] = q.rgbGreen;
                d[2] = q.rgbBlue;
            }
        }
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Keeps the order of the three colour bytes, so it serves blue-first pixels equally well.
bool ISRGBToRGBA(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                 std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride, unsigned char alpha)
{
    ISInner inner;
    if (!src || !dst) {
        ctx.code = 5;
        return false;
    }
    for (std::uint32_t r = 0; r < height; ++r) {
        const unsigned char* s = src + static_cast<std::uint64_t>(r) * src_stride;
        unsigned char* d = dst + static_cast<std::uint64_t>(r) * dst_stride;
        for (std::uint32_t x = 0; x < width; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = alpha;
        }
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

// Writes three bytes for each one read, so the buffers must not overlap.
void ISGreyToRGB(const unsigned char* src, unsigned char* dst, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i, dst += 3)
        dst[0] = dst[1] = dst[2] = src[i];
}

// Multiplies each colour by the fourth sample, so samples count as light rather than ink: 255 in
// the fourth leaves the colours unchanged and 0 gives black. A sample of 200 with 128 gives 200 *
// 128 / 255 = 100.
void ISCMYKToRGB(const unsigned char* src, unsigned char* dst, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i, src += 4, dst += 3) {
        unsigned k = src[3];
        dst[0] = static_cast<unsigned char>(src[0] * k / 255);
        dst[1] = static_cast<unsigned char>(src[1] * k / 255);
        dst[2] = static_cast<unsigned char>(src[2] * k / 255);
    }
}

// Finds the lowest and highest set bit of a colour mask: 0x07E0 gives 5 and 10. An empty mask
// gives 0 and 0, the same as a mask of 1, so callers that care must test for it.
void ISBitFieldShifts(std::uint32_t mask, int& low, int& high)
{
    low = 0;
    high = 0;
    if (mask == 0)
        return;
    while (!(mask & (1u << low)) && low < 31)
        ++low;
    high = 31;
    while (!(mask & (1u << high)) && high > 0)
        --high;
}

ISMaskTable::ISMaskTable()
{
    // For i = 3, right[3] and right_reversed[4] are both 0x1F and left[3] is 0xF8.
    for (int i = 0; i < 8; ++i) {
        right[i] = static_cast<unsigned char>(255u >> i);
        right_reversed[7 - i] = static_cast<unsigned char>(255u >> i);
        left[i] = static_cast<unsigned char>((255u << i) & 0xFF);
    }
}

// ---- CISColorMatch ---------------------------------------------------------------

CISColorMatch::CISColorMatch() : squares_mid_(squares_ + 255)
{
    // squares_mid_ points at the entry for 0, so a channel difference from -255 to 255 can index
    // it directly, negative values included.
    for (int i = -255; i <= 255; ++i)
        squares_[i + 255] = i * i;
    cache_.reserve(256);
}

// Takes at most 256 entries. A null pointer keeps the current palette but still empties the cache.
void CISColorMatch::set_palette(const RGBQUAD* entries, std::uint32_t count)
{
    if (entries) {
        count_ = std::min<std::uint32_t>(count, 256);
        std::memcpy(palette_, entries, count_ * sizeof(RGBQUAD));
        palette_set_ = true;
    }
    // Cached indices refer to the previous palette and would be wrong with a new one.
    cache_.clear();
    cache_.reserve(256);
}

// Returns the palette index with the smallest sum of squared channel differences, or 0 while no
// palette is set. Repeated colours are answered from the cache, which is searched before the
// palette.
std::uint32_t CISColorMatch::match(unsigned char red, unsigned char green, unsigned char blue)
{
    if (!palette_set_)
        return 0;
    const std::uint32_t key = (static_cast<std::uint32_t>(blue) << 16) | (static_cast<std::uint32_t>(green) << 8) | red;
    for (const CacheEntry& e : cache_)
        if (e.key == key)
            return e.index;
    // Higher than the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is
    // always accepted.
    std::int32_t best = 196608;
    std::uint32_t index = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const RGBQUAD& q = palette_[i];
        std::int32_t d = squares_mid_[green - q.rgbGreen] + squares_mid_[blue - q.rgbBlue] +
                         squares_mid_[red - q.rgbRed];
        // The strict comparison means that the lowest index wins among equally close entries; an
        // exact match ends the search.
        if (d < best) {
            best = d;
            index = i;
            if (d == 0)
                break;
        }
    }
    // At 255 entries the cache starts over. This bounds the linear search above and keeps the
    // vector within the 256 entries reserved for it.
    if (cache_.size() > 254)
        cache_.clear();
    cache_.push_back(CacheEntry{key, index});
    return index;
}

}  // namespace ImgSource
