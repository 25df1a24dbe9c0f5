// Fuzz target: the WBMP reader over arbitrary bytes; the first byte picks
// depth and flags.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint32_t bits = (data[0] & 1) ? 1 : 8;
    const std::uint32_t flags = (data[0] >> 1) & (IS40_WBMP_DIB | IS40_WBMP_PAD_ROWS);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0;
    // Only a header that reads well and asks for over 4194304 pixels is skipped (2048 x 2048 still
    // passes); one that fails here goes on to the reader, to exercise its own error path.
    if (IS40_GetWBMPDims(&source, &w, &h, 0) && static_cast<std::uint64_t>(w) * h > (1u << 22))
        return 0;
    // The header read above moved the source, so the reader needs it back at the start.
    source.seek(0, 0);
    RGBQUAD palette[256];
    void* buffer = IS40_ReadWBMP(&source, &w, &h, (data[0] & 0x10) ? nullptr : palette, bits, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
