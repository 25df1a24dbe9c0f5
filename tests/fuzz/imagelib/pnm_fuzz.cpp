// Fuzz target: the PNM reader over arbitrary bytes (libnetpbm's errors must
// come back as codes, never end the process); the first byte picks depth
// and flags.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::uint32_t depths[8] = {1, 8, 16, 24, 48, 8, 24, 1};
    const std::uint32_t bits = depths[data[0] & 7];
    std::uint32_t flags = (data[0] >> 3) & (IS40_PNM_DIB | IS40_PNM_RAW_SAMPLES | IS40_PNM_BGR | IS40_PNM_BOTTOM_UP);
    if (data[0] & 0x80)
        flags |= IS40_PNM_PAD_ROWS;
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0, maxval = 0, format = 0;
    const BOOL known = IS40_GetPNMDims(&source, &w, &h, &maxval, &format, 0);
    if (known && static_cast<std::uint64_t>(w) * h > (1u << 20))
        return 0;
    source.seek(0, 0);
    void* buffer = IS40_ReadPNM(&source, &w, &h, bits, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
