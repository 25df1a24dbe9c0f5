#pragma once
// Rotation of pixel buffers by any angle (inverse-mapped: every destination
// pixel looks up its source position) and placement of decoded blocks
// (strips, tiles) into a larger image.
#include <cstdint>

#include "imagelib/isframe.h"
#include "platform/gdi.h"

namespace ImgSource {

struct ISRotatedBounds {
    std::uint32_t width = 0;   // rotated size; 0 x 0 for an empty image
    std::uint32_t height = 0;
    double sine = 0.0;         // truncated at the ninth decimal
    double cosine = 0.0;
    double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
};

ISRotatedBounds ISGetRotatedBounds(std::uint32_t width, std::uint32_t height, double radians);

// Modes (flag bits 0-1): 0 and 3 nearest, 1 bilinear (with 1 byte per pixel
// through nearest-colour matching in the palette), 2 bicubic (3 or 4 bytes
// per pixel only). The destination keeps its pixels where no sample falls.
bool ISRotateImage(ISCallContext& ctx, const unsigned char* src, std::uint32_t width, std::uint32_t height,
                   std::uint32_t bytes_per_pixel, std::uint32_t src_stride, unsigned char* dest,
                   std::uint32_t dest_stride, const RGBQUAD* palette, std::uint32_t palette_count, double radians,
                   std::uint32_t flags);

// Cubic convolution (a = -1) of a 4 x 4 block at the fraction (tx, ty),
// rounded half to even and clamped to 0..255.
int ISBicubic(const double block[4][4], double tx, double ty);

struct ISBlockSpan {
    std::int64_t x0, x1, y0, y1;  // columns x0..x1-1, rows y0..y1-1 of the image
};
// The part of a block placed at (x, y) that lies inside the image.
ISBlockSpan ISBlockRange(std::uint32_t width, std::uint32_t height, std::uint32_t block_width,
                         std::uint32_t block_height, std::int64_t x, std::int64_t y);

// Places a 1-bit block (MSB first) at (x, y). Flag bit 0 combines instead
// of copying: by OR with bit 1, by AND without; bit 3 takes the block's rows
// bottom-up.
bool ISPlaceBitBlock(ISCallContext& ctx, unsigned char* dest, std::uint32_t width, std::uint32_t height,
                     std::uint32_t dest_stride, const unsigned char* block, std::uint32_t block_width,
                     std::uint32_t block_height, std::uint32_t block_stride, std::int64_t x, std::int64_t y,
                     std::uint32_t flags);
// Places a block of 16-bit samples at (x, y); flag bit 2 takes its rows
// bottom-up. Strides in samples.
bool ISPlaceBlock16(ISCallContext& ctx, std::uint16_t* dest, std::uint32_t width, std::uint32_t height,
                    const std::uint16_t* block, std::uint32_t block_width, std::uint32_t block_height, std::int64_t x,
                    std::int64_t y, std::uint32_t samples_per_pixel, std::uint32_t dest_stride,
                    std::uint32_t block_stride, std::uint32_t flags);

}  // namespace ImgSource
