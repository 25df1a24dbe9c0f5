// Fuzz target: the PSD reader's header, sections, resource blocks,
// PackBits rows and plane readers over arbitrary bytes, at the depths and
// flags callers use.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the depth and flags; the rest is the file.
    static const std::uint32_t depths[4] = {8, 24, 32, 24};
    const std::uint32_t bits = depths[data[0] & 3];
    const std::uint32_t flags = (data[0] >> 2) & (IS40_PSD_DIB | IS40_PSD_KEEP_CMYK | IS40_PSD_16BIT);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, mode = 0;
    IS40_RESOLUTION resolution;
    // Keep the pictures small: a header can ask for any size and 65535
    // channels (bytes 12 and 13 of the file).
    if (!IS40_GetPSDDims(&source, &w, &h, &mode, &resolution, 0) ||
        static_cast<std::uint64_t>(w) * h > (1u << 20) || size < 15 || ((data[13] << 8) | data[14]) > 64)
        return 0;
    source.seek(0, 0);
    RGBQUAD palette[256];
    void* buffer = IS40_ReadPSD(&source, &w, &h, bits, palette, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
