// Fuzz target: the metafile reader and the GDI's metafile player over
// arbitrary bytes (the reader takes a path: each input is written to a
// file of this process). The first byte picks the result (packed DIB or
// 24-bit pixels) and the output size, kept small; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "imagelib/imagelib.h"
#include "imagelib/ismetafile.h"
#include "platform/gdi/fonts.h"

namespace {

void* small_alloc(std::uint32_t size, std::uint32_t)
{
    return size > (16u << 20) ? nullptr : GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
}
// The packed DIB of the rendered bitmap grows its block once its size is known.
void* small_realloc(void* block, std::uint32_t size, std::uint32_t)
{
    return size > (16u << 20) ? nullptr : GlobalReAlloc(static_cast<HGLOBAL>(block), size, GMEM_MOVEABLE);
}
BOOL free_block(void* block, std::uint32_t)
{
    GlobalFree(static_cast<HGLOBAL>(block));
    return TRUE;
}

const std::string& input_path()
{
    static const std::string path = "/tmp/vantrel_metafile_fuzz_" + std::to_string(getpid()) + ".bin";
    return path;
}

}  // namespace

// Text records draw with the built-in font: no font files, the same glyphs
// on every machine.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string& path = input_path();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    // Flag 1 always: the size then comes from the input's first byte, not
    // from a header that may ask for gigapixels.
    const std::uint32_t flags = 1u | ((data[0] & 1) ? 2u : 0u);
    const std::int32_t a = 1 + ((data[0] >> 1) & 0x3F), b = 1 + ((data[0] >> 4) & 0x0F) * 4;
    IS40_SetUserAllocCallbacks(small_alloc, small_realloc, free_block, 0);
    std::uint32_t w = 0, h = 0;
    void* buffer = IS40_ReadMetafile(path.c_str(), &w, &h, a, b, 0xFFFFFF, flags);
    if (buffer)
        GlobalFree(static_cast<HGLOBAL>(buffer));
    std::remove(path.c_str());
    return 0;
}
