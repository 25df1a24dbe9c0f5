#pragma once
// JPEG reading on libjpeg: a source manager over CISIO, the choice of
// output layout from the file's colours and the depth asked for, and the
// resolution conversion to DIB units that other readers share.
//
// libjpeg is C: its fatal errors come back by longjmp to the routine that
// called into it (never through C++ frames with destructors); that routine
// turns them into the library's codes.
#include <cstdint>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"
#include "platform/gdi.h"

namespace ImgSource {

// Input conventions of ISConvertResolution.
inline constexpr int kISResJFIF = 0;      // 0 none, 1 per inch, 2 per centimetre
inline constexpr int kISResJFIF2 = 1;     // the same
inline constexpr int kISResPNG = 2;       // 0 unknown, 1 per metre
inline constexpr int kISResPerCm = 3;     // 1 per centimetre, else none
inline constexpr int kISResDIB = 4;       // 1 per metre, else none
inline constexpr int kISResPerInch = 5;   // always per inch

// Converts in place to pixels per metre (unit 1); false, with densities 0
// and unit 0, when the result carries no resolution.
bool ISConvertResolution(IS40_RESOLUTION* resolution, int convention);

bool ISJPGGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                  std::uint32_t* bits_per_pixel, std::uint32_t* colour_space, std::uint32_t* flags,
                  IS40_RESOLUTION* resolution);
// A new result buffer (see IS40_ReadJPG) or null.
void* ISJPGRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height,
                std::uint32_t bits_per_pixel, std::uint32_t flags);
// The generic read of a colour JPEG: decoded straight into a new bitmap
// for the screen (what IS40_ReadJPG's 24-bit DIB would become), its code
// recorded as IS40_ReadJPG's. Null with through_dib when the picture is
// not one for this (grey, CMYK, DIB sections asked for): the caller reads
// the DIB instead, from the start of the source.
HBITMAP ISReadJPGBitmap(CISIO* source, bool& through_dib);

}  // namespace ImgSource
