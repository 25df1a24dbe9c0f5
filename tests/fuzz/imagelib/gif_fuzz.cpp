// Fuzz target: the GIF reader's blocks, extensions and LZW decoder over
// arbitrary bytes, as indices and as a packed DIB.
#include <cstddef>
#include <cstdint>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

namespace {

// Result blocks of at most 16 MB: a fuzzer's descriptor can ask for
// 65535 x 65535 pixels.
void* small_alloc(std::uint32_t size, std::uint32_t)
{
    return size > (16u << 20) ? nullptr : GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
}
BOOL free_block(void* block, std::uint32_t)
{
    GlobalFree(static_cast<HGLOBAL>(block));
    return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the flags; the rest is the file.
    const std::uint32_t flags = data[0] & (IS40_GIF_DIB | IS40_GIF_PAD_ROWS);
    IS40_SetUserAllocCallbacks(small_alloc, nullptr, free_block, 0);
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    std::uint32_t w = 0, h = 0;
    std::int32_t transparent = 0;
    RGBQUAD palette[256];
    void* buffer = IS40_ReadGIF(&source, &w, &h, &transparent, palette, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    return 0;
}
