// Fuzz target: the TGA reader (packets, colour maps, origins, footer) over
// arbitrary bytes; the first byte picks depth and flags.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::uint32_t depths[4] = {8, 24, 32, 24};
    const std::uint32_t bits = depths[data[0] & 3];
    const std::uint32_t flags = (data[0] >> 2) & (IS40_TGA_DIB | IS40_TGA_BGR_PAD);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, depth = 0;
    if (IS40_GetTGADims(&source, &w, &h, &depth, 0) && static_cast<std::uint64_t>(w) * h > (1u << 20))
        return 0;
    source.seek(0, 0);
    RGBQUAD palette[256];
    void* buffer = IS40_ReadTGA(&source, &w, &h, bits, palette, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
