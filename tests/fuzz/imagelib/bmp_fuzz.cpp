// Fuzz target: the BMP reader's headers, bfOffBits rules, row paths and
// run-length decoder over arbitrary bytes, at the depths and flags callers
// use.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the depth and flags; the rest is the file.
    static const std::uint32_t depths[4] = {1, 8, 24, 32};
    const std::uint32_t bits = depths[data[0] % 4];
    const std::uint32_t flags = (data[0] >> 2) & (IS40_BMP_DIB | IS40_BMP_PAD_ROWS);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, b = 0;
    // Keep the pictures small: a fuzzer's header can ask for any size.
    if (!IS40_GetBMPDims(&source, &w, &h, &b, nullptr, 0))
        return 0;
    const std::int64_t sw = static_cast<std::int32_t>(w), sh = static_cast<std::int32_t>(h);
    if ((sw < 0 ? -sw : sw) * (sh < 0 ? -sh : sh) > (1 << 22))
        return 0;
    source.seek(0, 0);
    RGBQUAD palette[256];
    void* buffer = IS40_ReadBMP(&source, &w, &h, bits, palette, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
