#pragma once
// TIFF reading on libtiff: client procedures over CISIO, warning and error
// handlers that log with code 20, a tag extender for EXIF and GeoTIFF
// fields, and four reading paths (1 bit, 8 bits with a palette, 16-bit
// samples, RGB(A) through libtiff's RGBA interface), each with progress,
// cancelling and the Orientation tag.
//
// libtiff reports errors by return values; the procedures it calls back
// never let an exception reach its frames.
#include <cstdint>
#include <memory>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"
#include "platform/gdi.h"

struct tiff;

namespace ImgSource {

// One open directory of one file; closing it leaves the source open.
struct CISTIFFHandle {
    CISTIFFHandle() = default;
    CISTIFFHandle(const CISTIFFHandle&) = delete;
    CISTIFFHandle& operator=(const CISTIFFHandle&) = delete;
    ~CISTIFFHandle();

    std::uint32_t bits = 0;
    std::uint32_t flags = 0;
    ::tiff* tif = nullptr;
    CISIO* source = nullptr;
};

// Rewinds the source, opens it with libtiff and sets the directory; null
// with 5 (no directory), 1, 3 (no rewind) or 20 (libtiff refused it).
std::unique_ptr<CISTIFFHandle> ISTIFFOpen(ISCallContext& ctx, CISIO* source, std::uint32_t directory);

bool ISTIFFGetDims(ISCallContext& ctx, CISIO* source, std::uint32_t directory, std::uint32_t* width,
                   std::uint32_t* height, std::uint32_t* bits_per_pixel, IS40_RESOLUTION* resolution);
// A new result buffer (see IS40_ReadTIFF) or null.
void* ISTIFFRead(ISCallContext& ctx, CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                 RGBQUAD* palette, std::uint32_t directory, std::uint32_t flags);
// The generic read of a straight 8-bit RGB TIFF (the first directory):
// decoded straight into a new bitmap for the screen (what IS40_ReadTIFF's
// 24-bit DIB would become), its code recorded as IS40_ReadTIFF's. Null
// with through_dib when the picture is not one for this (other layouts,
// turned or mirrored, DIB sections asked for): the caller reads the DIB.
HBITMAP ISReadTIFFBitmap(CISIO* source, bool& through_dib);

}  // namespace ImgSource
