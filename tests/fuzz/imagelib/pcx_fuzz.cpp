// Fuzz target: the PCX reader's header checks, scanline decoding, plane
// conversions and palettes over arbitrary bytes, at the depths and flags
// callers use.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the depth and flags; the rest is the file.
    static const std::uint32_t depths[3] = {1, 8, 24};
    const std::uint32_t bits = depths[data[0] % 3];
    const std::uint32_t flags = (data[0] >> 2) & (IS40_PCX_DIB | IS40_PCX_PAD_ROWS);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, b = 0;
    // Keep the pictures small: a fuzzer's header can ask for 65536 x 65536.
    if (!IS40_GetPCXDims(&source, &w, &h, &b, nullptr, 0) || static_cast<std::uint64_t>(w) * h > (1u << 22))
        return 0;
    source.seek(0, 0);
    RGBQUAD palette[256];
    void* buffer = IS40_ReadPCX(&source, &w, &h, bits, palette, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
