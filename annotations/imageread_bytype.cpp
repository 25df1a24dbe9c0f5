// Pictures read type by type through the image library's readers.
#include <cstring>
#include <vector>

#include "annotations/planimg_lib.h"
#include "platform/kernel.h"

namespace {

// The library's result block, released when it goes.
struct LibBlock {
    void* p = nullptr;
    explicit LibBlock(void* block) : p(block) {}
    ~LibBlock()
    {
        if (p)
            GlobalFree(p);
    }
    // Copying is barred because two holders of one block would free it twice.
    LibBlock(const LibBlock&) = delete;
    LibBlock& operator=(const LibBlock&) = delete;
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(p); }
};

// A bitmap for dc from RGB rows (top-down, `stride` bytes apart).
HBITMAP bitmap_from_rgb(HDC dc, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, std::size_t stride)
{
    // A failed library read arrives here as a null pointer, so the callers pass its result on
    // untested.
    if (!rgb || width == 0 || height == 0)
        return nullptr;
    // DIB rows fill whole groups of four bytes: a width of 5 takes 15 bytes, rounded up to 16. The
    // spare bytes stay zero.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
    std::vector<std::uint8_t> bgr(row_bytes * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = rgb + y * stride;
        std::uint8_t* d = bgr.data() + y * row_bytes;
        for (std::uint32_t x = 0; x < width; ++x) {
            // A 24-bit DIB stores blue first, so red and blue change places.
            d[x * 3] = s[x * 3 + 2];
            d[x * 3 + 1] = s[x * 3 + 1];
            d[x * 3 + 2] = s[x * 3];
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // The negative height marks the rows as top-down, the order they were copied in; a positive
    // one would turn the picture upside down.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, bgr.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

// Returns a bitmap the caller must delete, or null for a type not handled here or a failed read.
// The source is left open for the caller to close.
HBITMAP image_read_bytype(CISIO* source, HDC dc)
{
    IS40_Seek(source, 0, 0);
    const std::int32_t type = IS40_GuessFileType(source);
    // Guessing may have moved the read position, so it goes back to the start before a reader
    // takes over.
    IS40_Seek(source, 0, 0);
    std::uint32_t width = 0, height = 0;
    switch (type) {
    case IS40_TYPE_JPEG: {
        LibBlock rgb(IS40_ReadJPG(source, &width, &height, 24, 0));
        return bitmap_from_rgb(dc, rgb.bytes(), width, height, static_cast<std::size_t>(width) * 3);
    }
    case IS40_TYPE_PNG: {
        RGBQUAD palette[256]{};
        LibBlock rgb(IS40_ReadPNG(source, &width, &height, 24, palette, 0));
        return bitmap_from_rgb(dc, rgb.bytes(), width, height, static_cast<std::size_t>(width) * 3);
    }
    case IS40_TYPE_BMP: {
        RGBQUAD palette[256]{};
        LibBlock rgb(IS40_ReadBMP(source, &width, &height, 24, palette, 0));
        return bitmap_from_rgb(dc, rgb.bytes(), width, height, static_cast<std::size_t>(width) * 3);
    }
    case IS40_TYPE_GIF: {
        RGBQUAD palette[256]{};
        std::int32_t transparent = -1;
        LibBlock indices(IS40_ReadGIF(source, &width, &height, &transparent, palette, 0));
        // Tested here because the loop below reads the indices itself, before bitmap_from_rgb
        // could catch a null.
        if (!indices.p)
            return nullptr;
        // The transparent colour shows the paper: white.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            const std::uint8_t k = indices.bytes()[i];
            // -1 means no transparent colour; 0 is a real palette index, hence the test for >= 0.
            const bool clear = transparent >= 0 && k == transparent;
            rgb[i * 3] = clear ? 255 : palette[k].rgbRed;
            rgb[i * 3 + 1] = clear ? 255 : palette[k].rgbGreen;
            rgb[i * 3 + 2] = clear ? 255 : palette[k].rgbBlue;
        }
        return bitmap_from_rgb(dc, rgb.data(), width, height, static_cast<std::size_t>(width) * 3);
    }
    default:
        return nullptr;
    }
}
