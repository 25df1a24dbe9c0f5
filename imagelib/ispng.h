#pragma once
// PNG reading on libpng 1.6: a data function over CISIO, the error and
// warning hooks, the transformations for each requested layout, the PNG
// options of the thread state and the building of the result buffer or
// packed DIB.
//
// libpng's errors come back by longjmp to the function that called into
// it; those functions hold nothing with a destructor.
#include <cstdint>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

struct ISPNGDims {
    std::uint32_t width = 0, height = 0, bit_depth = 0, colour_type = 0, interlace = 0;
    std::int32_t trans_red = -1, trans_green = -1, trans_blue = -1, trans_grey = -1;
    IS40_RESOLUTION resolution;  // pHYs as stored (unit 0 unknown, 1 metre)
};

bool PNGGetDims(ISCallContext& ctx, CISIO* source, ISPNGDims& out);
// bits 1, 8, 16 (with `sixteen`: grey samples), 24, 48.
void* PNGReadRGB(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                 std::uint32_t bits, bool sixteen, RGBQUAD* palette, std::uint32_t flags);
void* PNGReadGrayAlpha(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                       std::uint32_t flags);
// bits 32 or 64.
void* PNGReadRGBA(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                  std::uint32_t bits, std::uint32_t flags);
void* PNGReadDIB(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                 std::uint32_t flags);

}  // namespace ImgSource
