#pragma once
// Windows (40-byte header) and OS/2 1.x (12-byte header) bitmap files:
// packed DIBs kept as stored, true-colour rows and colour-mapped rows,
// with the RLE8 and RLE4 run-length codings.
#include <cstdint>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

// The file header and the info header as the file gives them.
struct BMPHeaders {
    std::uint32_t off_bits = 0;
    std::uint32_t header_size = 0;  // 40 or 12
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t compression = 0;
    std::uint32_t size_image = 0;
    std::int32_t x_per_metre = 0;
    std::int32_t y_per_metre = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t colours_important = 0;
    unsigned char raw[40] = {};  // the info header's bytes (40-byte headers)

    bool core() const { return header_size == 12; }
    std::uint32_t abs_height() const
    {
        return height < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))
                          : static_cast<std::uint32_t>(height);
    }
};

// Reads the file header and the info header from the start of the file;
// false with 3 (short) or 6 (no "BM", a header size other than 40 or 12).
bool BMPGetDims(ISCallContext& ctx, CISIO* source, BMPHeaders& h);
// Positions the source at the pixel data by bfOffBits, `already_read`
// bytes having been read.
bool BMPSeekToPixels(CISIO* source, const BMPHeaders& h, std::uint32_t already_read);

void* BMPReadDIB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h);
void* BMPReadCoreDIB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h);
void* BMPReadRGB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits, std::uint32_t flags);
void* BMPReadCoreRGB(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits,
                     std::uint32_t flags);
void* BMPReadIndexed(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits,
                     RGBQUAD* palette, std::uint32_t flags);
void* BMPReadCoreIndexed(ISCallContext& ctx, CISIO* source, const BMPHeaders& h, std::uint32_t bits,
                         RGBQUAD* palette, std::uint32_t flags);

}  // namespace ImgSource
