// Fuzz target: the JPEG reader's source manager, header reading, layouts and
// row loop over arbitrary bytes, at the depths and flags callers use.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the depth and flags; the rest is the file.
    static const std::uint32_t depths[3] = {8, 24, 32};
    const std::uint32_t bits = depths[data[0] % 3];
    const std::uint32_t flags = (data[0] >> 2) & (IS40_JPG_KEEP_CMYK | IS40_JPG_DIB | IS40_JPG_RAW_YCBCR |
                                                  IS40_JPG_PAD_ROWS | IS40_JPG_SEEK_BACK);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, b = 0;
    // Keep the pictures small: a fuzzer's header can ask for 65535 x 65535.
    if (!IS40_GetJPGDims(&source, &w, &h, &b, nullptr, nullptr, nullptr, 0) ||
        static_cast<std::uint64_t>(w) * h > (1u << 22))
        return 0;
    source.seek(0, 0);
    void* buffer = IS40_ReadJPG(&source, &w, &h, bits, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
