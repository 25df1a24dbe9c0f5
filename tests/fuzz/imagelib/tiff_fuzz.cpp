// Fuzz target: the TIFF reader's client procedures, paths, orientation and
// DIB output over arbitrary bytes; the first byte picks depth and flags.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::uint32_t depths[8] = {1, 8, 16, 24, 32, 48, 64, 24};
    const std::uint32_t bits = depths[data[0] & 7];
    const std::uint32_t flags = (data[0] >> 3) & (IS40_TIFF_IGNORE_ORIENTATION | IS40_TIFF_DIB | IS40_TIFF_RGBA_OPTION |
                                                  IS40_TIFF_1BIT_BOTTOM_UP | IS40_TIFF_PAD_ROWS);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, b = 0;
    // Keep the pictures small: a fuzzer's header can ask for 4G x 4G.
    if (!IS40_GetTIFFDims(&source, 0, &w, &h, &b, nullptr, 0) || static_cast<std::uint64_t>(w) * h > (1u << 20))
        return 0;
    RGBQUAD palette[256];
    void* buffer = IS40_ReadTIFF(&source, &w, &h, bits, palette, 0, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
