#pragma once
// Wireless bitmaps (type 0): two zero bytes, width and height as
// variable-length integers, then rows of 1 bit a pixel (1 white), top-down.
#include <cstdint>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

// One variable-length integer (7 bits a byte, most significant group
// first); false when a byte cannot be read or the value needs more than 32
// bits.
bool WBMPReadInt(CISIO* source, std::uint32_t& value);
// The fixed header and the size; false with 53.
bool WBMPGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t& width, std::uint32_t& height);
// A new result buffer (see IS40_ReadWBMP) or null.
void* WBMPRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height, RGBQUAD* palette,
               std::uint32_t bits, std::uint32_t flags);

}  // namespace ImgSource
