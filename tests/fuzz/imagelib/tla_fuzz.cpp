// Fuzz target: the TLA reader's chunks, palette, tag blocks, zlib strips
// and filters over arbitrary bytes, at every output format and as a DIB.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the format (0 to 4) and flags; the rest is the file.
    const std::uint32_t format = data[0] % 5;
    const std::uint32_t flags = (data[0] >> 3) & (IS40_TLA_DIB | IS40_TLA_PAD_ROWS);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, bits = 0;
    if (!IS40_GetTLADims_(&source, &w, &h, &bits, "", 0) || static_cast<std::uint64_t>(w) * h > (1u << 20))
        return 0;
    source.seek(0, 0);
    RGBQUAD palette[256];
    void* buffer = IS40_ReadTLA(&source, &w, &h, "", format, palette, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
