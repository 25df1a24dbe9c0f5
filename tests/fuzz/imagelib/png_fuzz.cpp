// Fuzz target: the PNG reader's data function, error hooks, transformations
// and DIB building over arbitrary bytes; the first byte picks depth and
// flags.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::uint32_t depths[8] = {1, 8, 16, 24, 32, 48, 64, 8};
    const std::uint32_t bits = depths[data[0] & 7];
    const std::uint32_t flags =
        (data[0] >> 3) & (IS40_PNG_GAMMA | IS40_PNG_DIB | IS40_PNG_GREY16 | IS40_PNG_BGR_PAD);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, depth = 0, type = 0, interlace = 0;
    std::int32_t tr, tg, tb, tgrey;
    if (!IS40_GetPNGDims(&source, &w, &h, &depth, &type, &interlace, nullptr, &tr, &tg, &tb, &tgrey, nullptr, 0) ||
        static_cast<std::uint64_t>(w) * h > (1u << 20))
        return 0;
    source.seek(0, 0);
    RGBQUAD palette[256];
    void* buffer = IS40_ReadPNG(&source, &w, &h, bits, palette, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
