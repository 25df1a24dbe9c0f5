/*
 * Turns pixel buffers by an angle and copies decoded blocks into larger images, one destination
 * row at a time. ISGetRotatedBounds turns the four corner pixels to get the size and origin of the
 * result; ISRotateImage then walks that result and turns each pixel back to a source position,
 * leaving the weighing of mode 2 to ISBicubic. Callers ask IS40_GetRotatedPixelSize for the size,
 * allocate and fill the destination, then call IS40_RotateImage with the same dimensions and
 * angle. The two placement functions stand apart from this and share ISBlockRange for clipping.
 * Rejected arguments give false with code 5 in the call context.
 */
#include "imagelib/isrotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imagelib/ispixels.h"

namespace ImgSource {

namespace {

// Drops the noise of cos and sin near zero: cos of a quarter turn comes out near 6e-17 and becomes
// 0, so right angles give whole-number sizes and positions. The floor goes towards minus infinity,
// so -1/3 becomes -0.333333334.
inline double round9(double v) { return std::floor(v * 1e9) * 1e-9; }

// The integer part used for sample positions: towards minus infinity for
// negative values (within a hair of the next integer).
inline std::int64_t int_part(double v)
{
    // -0.5 becomes -1.49999999999999 and truncates to -1, while -1e-15 stays above -1 and
    // truncates to 0. A position that rounding error pushed just below the first row or column
    // therefore still hits it.
    return v >= 0 ? static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v - 0.99999999999999);
}

}  // namespace

// Turns the corner pixels about pixel (0, 0), using x' = x cos - y sin and y' = x sin + y cos, and
// takes the extremes. A 100 x 50 image at a quarter turn has x' from -49 to 0 and y' from 0 to 99,
// so the result is 50 x 100. An empty image returns early, because width - 1 would otherwise place
// a corner at -1; sine and cosine are set even then.
ISRotatedBounds ISGetRotatedBounds(std::uint32_t width, std::uint32_t height, double radians)
{
    ISRotatedBounds b;
    b.cosine = round9(std::cos(radians));
    b.sine = round9(std::sin(radians));
    if (width == 0 || height == 0)
        return b;  // nothing to turn: an empty result
    const double c = b.cosine, s = b.sine;
    const double w1 = width - 1.0, h1 = height - 1.0;
    const double xs[4] = {0.0, w1 * c, -h1 * s, w1 * c - h1 * s};
    const double ys[4] = {0.0, w1 * s, h1 * c, w1 * s + h1 * c};
    b.min_x = *std::min_element(xs, xs + 4);
    b.max_x = *std::max_element(xs, xs + 4);
    b.min_y = *std::min_element(ys, ys + 4);
    b.max_y = *std::max_element(ys, ys + 4);
    // The + 1 turns a distance between pixel positions into a count, and the fraction rounds up
    // without adding a pixel to whole numbers: an extent of 49 gives 50.99 and so 50, while 1.414
    // gives 3.41 and so 3.
    b.width = static_cast<std::uint32_t>(b.max_x - b.min_x + 1 + 0.99999999999999);
    b.height = static_cast<std::uint32_t>(b.max_y - b.min_y + 1 + 0.99999999999999);
    return b;
}

// Weighs each row with the horizontal weights, then the four row sums with the vertical ones. The
// block's second row and column hold the sample at or before the position, so tx = ty = 0 returns
// block[1][1] unchanged.
int ISBicubic(const double block[4][4], double tx, double ty)
{
    // The four weights add up to 1 for any t. At t = 0.5 they are -0.125, 0.625, 0.625 and -0.125.
    auto weights = [](double t, double w[4]) {
        w[0] = -t * (1 - t) * (1 - t);
        w[1] = 1 - 2 * t * t + t * t * t;
        w[2] = t + t * t - t * t * t;
        w[3] = t * t * t - t * t;
    };
    double wx[4], wy[4];
    weights(tx, wx);
    weights(ty, wy);
    double sum = 0;
    for (int r = 0; r < 4; ++r) {
        double row = 0;
        for (int k = 0; k < 4; ++k)
            row += block[r][k] * wx[k];
        sum += row * wy[r];
    }
    double v = std::nearbyint(sum);  // ties to even in the default rounding mode
    // The negative outer weights can overshoot: samples 0, 255, 255, 0 at t = 0.5 give 318.75.
    // Clamping has to come before the callers' cast to a byte, which would wrap.
    return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

// The destination's size is not passed in: rows and columns are written up to the bounds computed
// here, so the caller must have sized dest for the same width, height and angle. Source and
// destination must be separate buffers, since source pixels are looked up long after other
// destination rows were written. Where ISProgress returns false, the rows done so far stay in
// dest.
bool ISRotateImage(ISCallContext& ctx, const unsigned char* src, std::uint32_t width, std::uint32_t height,
                   std::uint32_t bpp, std::uint32_t src_stride, unsigned char* dest, std::uint32_t dest_stride,
                   const RGBQUAD* palette, std::uint32_t palette_count, double radians, std::uint32_t flags)
{
    ISInner inner;
    const std::uint32_t mode = flags & 3;
    // Mode 2 is refused for one byte a pixel because it would blend the index numbers themselves;
    // mode 1 avoids this by blending palette colours, hence its need for a palette.
    if (!src || !dest || (bpp != 1 && bpp != 3 && bpp != 4) || (bpp == 1 && mode == 2) || width == 0 || height == 0 ||
        (bpp == 1 && mode == 1 && !palette)) {
        ctx.code = 5;
        return false;
    }
    const ISRotatedBounds b = ISGetRotatedBounds(width, height, radians);
    const double c = b.cosine, s = b.sine;
    // Destination pixel (0, 0) stands for the turned position (X0, Y0). In the 100 x 50 quarter
    // turn that is (-49, 0), which maps back to source column 0, row 49: the bottom-left pixel
    // moves to the top left.
    const double X0 = std::trunc(b.min_x), Y0 = std::trunc(b.min_y);
    CISColorMatch match;
    if (bpp == 1 && (flags & 1))
        match.set_palette(palette, palette_count);

    // The parts of the inverse rotation that depend on the column alone are computed once here,
    // leaving one multiplication and one addition or subtraction per coordinate in the inner loop.
    std::vector<double> A, B;
    try {
        A.resize(b.width);
        B.resize(b.width);
    } catch (const std::bad_alloc&) {
        ctx.code = 1;
        return false;
    }
    for (std::uint32_t x = 0; x < b.width; ++x) {
        A[x] = (X0 + x) * c;
        B[x] = (X0 + x) * s;
    }
    const std::int64_t W = width, H = height;
    auto pixel = [&](std::int64_t col, std::int64_t row) {
        return src + static_cast<std::uint64_t>(row) * src_stride + static_cast<std::uint64_t>(col) * bpp;
    };

    for (std::uint32_t j = 0; j < b.height; ++j) {
        const double Y = Y0 + j;
        unsigned char* drow = dest + static_cast<std::uint64_t>(j) * dest_stride;
        for (std::uint32_t x = 0; x < b.width; ++x) {
            const double sx = Y * s + A[x];
            const double sy = Y * c - B[x];
            const std::int64_t ix = int_part(sx), iy = int_part(sy);
            unsigned char* d = drow + static_cast<std::uint64_t>(x) * bpp;
            if (mode == 0 || mode == 3) {
                if (ix >= 0 && ix < W && iy >= 0 && iy < H)
                    std::memcpy(d, pixel(ix, iy), bpp);
            } else if (mode == 1) {
                // Positions up to one pixel before the image still pass, as their right or lower
                // neighbour may lie inside; this blends the edges into what dest already holds.
                if (!(sx >= -1 && ix < W && sy >= -1 && iy < H))
                    continue;
                const double fx0 = std::floor(sx), fy0 = std::floor(sy);
                const std::int64_t x0 = static_cast<std::int64_t>(fx0), y0 = static_cast<std::int64_t>(fy0);
                // The test above makes sx + 1 at least 0, so the cast acts as a floor. For sx =
                // -0.25, x0 is -1 with weight 0.25 and x1 is 0 with weight 0.75.
                const std::int64_t x1 = static_cast<std::int64_t>(sx + 1), y1 = static_cast<std::int64_t>(sy + 1);
                const double wx0 = 1 - (sx - fx0), wx1 = 1 - wx0, wy0 = 1 - (sy - fy0), wy1 = 1 - wy0;
                auto inside = [&](std::int64_t col, std::int64_t row) { return col >= 0 && col < W && row >= 0 && row < H; };
                if (bpp == 1) {
                    // Palette indices: their colours are interpolated, then matched.
                    auto colour = [&](std::int64_t col, std::int64_t row, int channel) -> double {
                        unsigned index = inside(col, row) ? *pixel(col, row) : d[0];
                        const RGBQUAD& q = palette[index];
                        return channel == 0 ? q.rgbRed : channel == 1 ? q.rgbGreen : q.rgbBlue;
                    };
                    unsigned char rgb[3];
                    for (int ch = 0; ch < 3; ++ch) {
                        const double v = (colour(x1, y0, ch) * wx1 + colour(x0, y0, ch) * wx0) * wy0 +
                                         (colour(x1, y1, ch) * wx1 + colour(x0, y1, ch) * wx0) * wy1;
                        // The weights are never negative and add up to 1, so the blend stays
                        // within a byte; the cast drops the fraction instead of rounding.
                        rgb[ch] = static_cast<unsigned char>(v);
                    }
                    d[0] = static_cast<unsigned char>(match.match(rgb[0], rgb[1], rgb[2]));
                } else {
                    const unsigned char first = d[0];
                    for (std::uint32_t ch = 0; ch < bpp; ++ch) {
                        auto v = [&](std::int64_t col, std::int64_t row) -> double {
                            return inside(col, row) ? pixel(col, row)[ch] : first;
                        };
                        const double value =
                            (v(x1, y0) * wx1 + v(x0, y0) * wx0) * wy0 + (v(x1, y1) * wx1 + v(x0, y1) * wx0) * wy1;
                        d[ch] = static_cast<unsigned char>(value);
                    }
                }
            } else {  // bicubic
                if (!(sx >= -3 && ix < W && sy >= -3 && iy < H))
                    continue;
                bool col_in[4], row_in[4];
                std::int64_t cols[4], rows[4];
                bool any = false;
                for (int k = -1; k <= 2; ++k) {
                    // Tests the position before the cast below truncates it. With sx = 0.4 and k =
                    // -1 the sum is -0.6, which truncates to 0 and would pass for column 0; here
                    // 0.4 >= -k fails, so it counts as outside.
                    col_in[k + 1] = sx >= -k && sx < W - (k == -1 ? 0 : k);
                    row_in[k + 1] = sy >= -k && sy < H - (k == -1 ? 0 : k);
                    cols[k + 1] = static_cast<std::int64_t>(sx + k);
                    rows[k + 1] = static_cast<std::int64_t>(sy + k);
                }
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 4; ++k)
                        any = any || (row_in[r] && col_in[k]);
                // With none of the sixteen samples inside, the pixel is left alone instead of
                // being rewritten from itself.
                if (!any)
                    continue;
                const double tx = sx - std::floor(sx), ty = sy - std::floor(sy);
                for (std::uint32_t ch = 0; ch < bpp; ++ch) {
                    double block[4][4];
                    for (int r = 0; r < 4; ++r)
                        for (int k = 0; k < 4; ++k) {
                            const bool in = row_in[r] && col_in[k] && cols[k] >= 0 && cols[k] < W && rows[r] >= 0 &&
                                            rows[r] < H;
                            // Samples outside take the destination's present value. The block has
                            // to be complete before d[ch] is overwritten below.
                            block[r][k] = in ? pixel(cols[k], rows[r])[ch] : d[ch];
                        }
                    d[ch] = static_cast<unsigned char>(ISBicubic(block, tx, ty));
                }
            }
        }
        if (!ISProgress(ctx, j, b.height))
            return false;
    }
    return true;
}

// Both ends are clamped to the image, in 64 bits so that x + block_width cannot wrap. A 32-wide
// block in a 100-wide image covers columns 80 to 99 at x = 80 and columns 0 to 21 at x = -10; at x
// = 120 both ends become 100 and the span is empty.
ISBlockSpan ISBlockRange(std::uint32_t width, std::uint32_t height, std::uint32_t block_width,
                         std::uint32_t block_height, std::int64_t x, std::int64_t y)
{
    auto clamp = [](std::int64_t v, std::int64_t hi) { return std::clamp<std::int64_t>(v, 0, hi); };
    return ISBlockSpan{clamp(x, width), clamp(x + block_width, width), clamp(y, height), clamp(y + block_height, height)};
}

bool ISPlaceBitBlock(ISCallContext& ctx, unsigned char* dest, std::uint32_t width, std::uint32_t height,
                     std::uint32_t dest_stride, const unsigned char* block, std::uint32_t block_width,
                     std::uint32_t block_height, std::uint32_t block_stride, std::int64_t x, std::int64_t y,
                     std::uint32_t flags)
{
    ISInner inner;
    if (!dest || !block || dest == block) {
        ctx.code = 5;
        return false;
    }
    const ISBlockSpan span = ISBlockRange(width, height, block_width, block_height, x, y);
    std::uint32_t done = 0;
    for (std::int64_t j = span.y0; j < span.y1; ++j, ++done) {
        // A 10-row block at y = 5 taken bottom-up gives its row 9 to image row 5 and its row 0 to
        // row 14. Clipping needs no extra step, as y may be negative.
        const std::int64_t brow = (flags & 8) ? block_height + y - j - 1 : j - y;
        const unsigned char* b = block + static_cast<std::uint64_t>(brow) * block_stride;
        unsigned char* d = dest + static_cast<std::uint64_t>(j) * dest_stride;
        std::int64_t col = span.x0;
        // Whole bytes can be copied only if block and image bits line up. Testing span.x0 alone
        // would not do: x = -3 is clipped to column 0, yet the first visible block bit is bit 3.
        if (!(flags & 1) && span.x0 % 8 == 0 && x % 8 == 0) {
            const std::int64_t whole = (span.x1 - span.x0) / 8;
            std::memcpy(d + span.x0 / 8, b + (span.x0 - x) / 8, static_cast<std::size_t>(whole));
            col += whole * 8;
        }
        // Also handles the last 0 to 7 columns after a byte copy, so that bits beyond the block in
        // the final byte keep their values.
        for (; col < span.x1; ++col) {
            const std::int64_t bx = col - x;
            const bool bit = (b[bx >> 3] & (0x80u >> (bx & 7))) != 0;
            unsigned char& byte = d[col >> 3];
            const unsigned char m = static_cast<unsigned char>(0x80u >> (col & 7));
            bool out;
            if (!(flags & 1))
                out = bit;
            else if (flags & 2)
                out = bit || (byte & m);
            else
                out = bit && (byte & m);
            byte = out ? static_cast<unsigned char>(byte | m) : static_cast<unsigned char>(byte & ~m);
        }
        if (!ISProgress(ctx, done, static_cast<std::uint32_t>(span.y1 - span.y0)))
            return false;
    }
    return true;
}

bool ISPlaceBlock16(ISCallContext& ctx, std::uint16_t* dest, std::uint32_t width, std::uint32_t height,
                    const std::uint16_t* block, std::uint32_t block_width, std::uint32_t block_height, std::int64_t x,
                    std::int64_t y, std::uint32_t spp, std::uint32_t dest_stride, std::uint32_t block_stride,
                    std::uint32_t flags)
{
    ISInner inner;
    if (!dest || !block || dest == block) {
        ctx.code = 5;
        return false;
    }
    const ISBlockSpan span = ISBlockRange(width, height, block_width, block_height, x, y);
    std::uint32_t done = 0;
    for (std::int64_t row = span.y0; row < span.y1; ++row, ++done) {
        // Bottom-up is flag 4 here but flag 8 in ISPlaceBitBlock, so flags cannot be passed from
        // one to the other.
        const std::int64_t brow = (flags & 4) ? block_height + y - row - 1 : row - y;
        // Columns are scaled by samples per pixel but strides are not, as they already count
        // samples; the final factor 2 turns samples into the bytes memcpy expects.
        std::memcpy(dest + static_cast<std::uint64_t>(row) * dest_stride + static_cast<std::uint64_t>(span.x0) * spp,
                    block + static_cast<std::uint64_t>(brow) * block_stride + static_cast<std::uint64_t>(span.x0 - x) * spp,
                    static_cast<std::size_t>(span.x1 - span.x0) * spp * 2);
        if (!ISProgress(ctx, done, static_cast<std::uint32_t>(span.y1 - span.y0)))
            return false;
    }
    return true;
}

}  // namespace ImgSource

using namespace ImgSource;

// Either output pointer may be null. An empty image still returns TRUE, with a size of 0 x 0.
BOOL IS40_GetRotatedPixelSize(double radians, std::uint32_t width, std::uint32_t height,
                              std::uint32_t* rotated_width, std::uint32_t* rotated_height)
{
    return ISEntry<BOOL>("IS40_GetRotatedPixelSize", FALSE, false, [&](ISThreadState&, ISCallContext&) -> BOOL {
        ISRotatedBounds b = ISGetRotatedBounds(width, height, radians);
        if (rotated_width)
            *rotated_width = b.width;
        if (rotated_height)
            *rotated_height = b.height;
        return TRUE;
    });
}

// Fill dest with the background first: pixels that no source sample reaches are not written, and
// blended edges mix with what is there.
BOOL IS40_RotateImage(const unsigned char* src, std::uint32_t width, std::uint32_t height,
                      std::uint32_t bytes_per_pixel, std::uint32_t src_stride, unsigned char* dest,
                      std::uint32_t dest_stride, const RGBQUAD* palette, std::uint32_t palette_count,
                      double radians, std::uint32_t flags)
{
    return ISEntry<BOOL>("IS40_RotateImage", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        return ISRotateImage(ctx, src, width, height, bytes_per_pixel, src_stride, dest, dest_stride, palette,
                             palette_count, radians, flags)
                   ? TRUE
                   : FALSE;
    });
}
