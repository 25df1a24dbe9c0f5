/*
 * Builds Windows DIBs in memory (a 40-byte header, a colour table if present, then rows padded to
 * 4 bytes) and converts between them, raw RGB, RGBA or index buffers, and GDI bitmaps. The makers
 * take a caller's block or allocate one, write the header, then fill the rows, usually bottom row
 * first. In the other direction ISPackedDIBToRGB locates the table and pixels, ISDIBToRGB24 picks
 * the run-length or the plain route, and ISDIBRowToRGB expands single rows into top-down RGB.
 * Failures are reported through ctx.code beside a null or false result. The IS40_ functions wrap
 * this in ISEntry.
 */
#include "imagelib/isdib.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagelib/ispixels.h"
#include "platform/gdi/surface.h"
#include "platform/user.h"

namespace ImgSource {

namespace {

inline std::size_t bytes_of(std::uint64_t n) { return static_cast<std::size_t>(n); }

// Zeroes the fields it is not given, so the resolution stays 0. The colour count goes into both
// biClrUsed and biClrImportant, unlike ISWriteDIBHeader, which leaves biClrImportant at 0.
void write_header(void* dib, std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t image_size,
                  std::uint32_t colours_used = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = kISDIBHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    h.biSizeImage = image_size;
    h.biClrUsed = colours_used;
    h.biClrImportant = colours_used;
    // Copied as bytes, so dib needs no particular alignment.
    std::memcpy(dib, &h, sizeof h);
}

// The destination block: the caller's, or a new result block of `size`.
unsigned char* destination(ISCallContext& ctx, void* dest, std::uint64_t size, CISOutBufAllocator& alloc)
{
    // The size of a caller's block is not known here, so the caller must supply at least `size`
    // bytes. Because alloc then stays empty, the makers return dest itself instead of calling
    // hand_out.
    if (dest)
        return static_cast<unsigned char*>(dest);
    if (!alloc.allocate(size)) {
        ctx.code = 1;
        return nullptr;
    }
    return alloc.data();
}

}  // namespace

// Writes the 40 header bytes and nothing after them; the colour table and the pixels are left to
// the caller. The header is marked uncompressed whatever the bit count.
void ISWriteDIBHeader(void* dib, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                      std::uint32_t image_size, std::uint32_t colours_used, std::int32_t x_per_metre,
                      std::int32_t y_per_metre)
{
    BITMAPINFOHEADER h{};
    h.biSize = kISDIBHeaderSize;
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = image_size;
    h.biXPelsPerMeter = x_per_metre;
    h.biYPelsPerMeter = y_per_metre;
    h.biClrUsed = colours_used;
    std::memcpy(dib, &h, sizeof h);
}

void ISFillGreyPalette(RGBQUAD* palette, std::uint32_t levels, unsigned char reserved)
{
    // One level would divide by zero below, so fewer than two levels leave the palette untouched.
    if (levels < 2)
        return;
    for (std::uint32_t i = 0; i < levels && i < 256; ++i) {
        // Spreads the levels evenly from black to white: 4 levels give 0, 85, 170 and 255, and 16
        // levels go up in steps of 17.
        const auto v = static_cast<BYTE>(i * 255 / (levels - 1));
        palette[i] = RGBQUAD{v, v, v, reserved};
    }
}

// Rounds a row up to whole 32-bit words, as DIB rows require. For width 5 at 24 bits: 120 + 31 =
// 151, 151 / 32 = 4 words, so 16 bytes for 15 bytes of pixels. The 64-bit width keeps the product
// from wrapping for 32-bit widths.
std::uint64_t ISDIBRowBytes(std::uint64_t width, std::uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// Gives the bytes of a whole packed DIB: header, colour table and padded rows. Bit counts outside
// 1, 4, 8, 24 and 32, 16 included, give 0 with code 5, so a caller has to tell that 0 from a real
// size.
std::uint64_t ISDIBSize(ISCallContext& ctx, std::uint64_t width, std::uint64_t height, std::uint32_t bits,
                        std::uint32_t palette_entries)
{
    const std::uint64_t pixels = height * ISDIBRowBytes(width, bits);
    switch (bits) {
    // The 48 is the 40-byte header plus two 4-byte colours; palette_entries is not looked at for
    // 1-bit images.
    case 1: return pixels + 48;
    case 4:
    case 8: return pixels + 4ull * palette_entries + kISDIBHeaderSize;
    case 24:
    case 32: return pixels + kISDIBHeaderSize;
    default: ctx.code = 5; return 0;
    }
}

// Accepts the 40-byte header and no other size, so 12-byte core headers and the longer later ones
// are refused. The caller must know that 40 bytes can be read at dib. When the size is wrong, out
// has still been overwritten.
bool ISReadDIBHeader(const void* dib, BITMAPINFOHEADER& out)
{
    if (!dib)
        return false;
    // Copied out rather than used in place, so a DIB at an odd address can be read.
    std::memcpy(&out, dib, sizeof out);
    return out.biSize == kISDIBHeaderSize;
}

// A biClrUsed of 0 stands for the full table, so a 4-bit DIB then has 16 entries. A count in the
// header is returned as it stands, even above what the bit depth can address, because the pixels
// begin after that many entries. Depths above 8 give 0.
std::uint32_t ISDIBColorEntries(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount < 1 || h.biBitCount > 8)
        return 0;
    return h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
}

// The result points into the caller's block, and is null when the header is refused. It is
// computed from header fields alone, so ISPackedDIBToRGB compares it with the block's length
// before reading there.
unsigned char* ISDIBPixelStart(const void* dib)
{
    BITMAPINFOHEADER h;
    if (!ISReadDIBHeader(dib, h))
        return nullptr;
    auto* base = static_cast<unsigned char*>(const_cast<void*>(dib));
    if (h.biBitCount >= 1 && h.biBitCount <= 8)
        return base + kISDIBHeaderSize + 4ull * ISDIBColorEntries(h);
    // With bit-field compression three 4-byte channel masks follow the header: 40 + 12 = 52.
    if (h.biCompression == 3)
        return base + 52;
    return base + kISDIBHeaderSize;
}

// Checks the size of a DIB made from a pixel buffer, takes its memory
// (dest, or a result block) and writes its header; null with the code set
// when the buffer or the size is refused.
static unsigned char* begin_dib(ISCallContext& ctx, const unsigned char* pixels, std::uint32_t width,
                                std::uint32_t height, int bits, std::uint64_t row_bytes, void* dest,
                                CISOutBufAllocator& alloc)
{
    // The header stores width and height as signed 32-bit numbers; a larger value would turn
    // negative, and a negative height means a top-down image.
    if (!pixels || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        ctx.code = 5;
        return nullptr;
    }
    // Cannot wrap: even at 32 bits with both sides 0x7FFFFFFF the sum stays below 2^64, so the
    // limit test that follows sees the true size.
    const std::uint64_t size = row_bytes * height + kISDIBHeaderSize;
    if (size > kISMaxAlloc) {
        ctx.code = 1;
        return nullptr;
    }
    unsigned char* dib = destination(ctx, dest, size, alloc);
    if (dib)
        write_header(dib, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bits,
                     static_cast<std::uint32_t>(row_bytes * height));
    return dib;
}

// Flag 1 says the source is already in blue-green-red order and its rows are copied unchanged;
// flag 2 keeps the row order instead of turning the image upside down. With neither flag, top-down
// RGB becomes a usual bottom-up DIB. The padding bytes at the end of a row are not cleared.
void* ISRGBToDIB24(ISCallContext& ctx, const unsigned char* rgb, std::uint32_t width, std::uint32_t height,
                   std::uint32_t stride, void* dest, std::uint32_t flags)
{
    ISInner inner;
    const std::uint64_t row_bytes = ISDIBRowBytes(width, 24);
    CISOutBufAllocator alloc;
    unsigned char* dib = begin_dib(ctx, rgb, width, height, 24, row_bytes, dest, alloc);
    if (!dib)
        return nullptr;
    unsigned char* pixels = dib + kISDIBHeaderSize;
    for (std::uint32_t r = 0; r < height; ++r) {
        // With height 3 and flag 2 clear, stored row 0 comes from source row 2.
        const std::uint32_t source_row = (flags & 2) ? r : height - 1 - r;
        const unsigned char* s = rgb + static_cast<std::uint64_t>(source_row) * stride;
        unsigned char* d = pixels + r * row_bytes;
        if (flags & 1) {
            // Bounded by both row sizes: a wider source stride must not run into the next stored
            // row, and a narrower one must not be read past its end.
            std::memcpy(d, s, std::min<std::uint64_t>(stride, row_bytes));
        } else {
            for (std::uint32_t x = 0; x < width; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
        // On a stop the new block is released here. A caller's dest stays with the caller, holding
        // the rows written so far.
        if (!ISProgress(ctx, r, height)) {
            alloc.free();
            return nullptr;
        }
    }
    return dest ? dest : alloc.hand_out();
}

// Works in two passes: rows are copied in source order with red and blue swapped in place, then
// the finished pixel area is flipped to bottom-up. Alpha is carried along as the fourth byte.
void* ISRGBAToDIB32(ISCallContext& ctx, const unsigned char* rgba, std::uint32_t width, std::uint32_t height,
                    std::uint32_t stride, void* dest)
{
    ISInner inner;
    // Four bytes per pixel are already a multiple of 4, so no rounding is needed.
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) * 4;
    CISOutBufAllocator alloc;
    unsigned char* dib = begin_dib(ctx, rgba, width, height, 32, row_bytes, dest, alloc);
    if (!dib)
        return nullptr;
    unsigned char* pixels = dib + kISDIBHeaderSize;
    for (std::uint32_t r = 0; r < height; ++r) {
        std::memcpy(pixels + r * row_bytes, rgba + static_cast<std::uint64_t>(r) * stride, bytes_of(row_bytes));
        ISSwapRB(pixels + r * row_bytes, width, 4);
    }
    if (!ISFlipVertical(ctx, pixels, static_cast<std::uint32_t>(row_bytes), height,
                        static_cast<std::uint32_t>(row_bytes))) {
        alloc.free();
        return nullptr;
    }
    return dest ? dest : alloc.hand_out();
}

// Takes one byte per index and packs the rows down to `bits` per pixel behind the copied palette.
// The source stride is in bytes, and palette may be null only when palette_count is 0.
void* ISIndexToDIB(ISCallContext& ctx, const unsigned char* indices, std::uint32_t width, std::uint32_t height,
                   std::uint32_t stride, std::uint32_t palette_count, std::uint32_t bits, const RGBQUAD* palette,
                   void* dest)
{
    ISInner inner;
    if (!indices || bits < 1 || bits > 8 || palette_count > 256 || (palette_count && !palette) || width == 0 ||
        height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        ctx.code = 5;
        return nullptr;
    }
    const std::uint64_t row_bytes = ISDIBRowBytes(width, bits);
    // For a 10 by 10 image at 8 bits with 256 colours: rows of 12 bytes, so 120 + 40 + 1024 = 1184
    // bytes.
    const std::uint64_t size = row_bytes * height + kISDIBHeaderSize + 4ull * palette_count;
    if (size > kISMaxAlloc) {
        ctx.code = 1;
        return nullptr;
    }
    CISOutBufAllocator alloc;
    unsigned char* dib = destination(ctx, dest, size, alloc);
    if (!dib)
        return nullptr;
    write_header(dib, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                 static_cast<std::uint16_t>(bits), static_cast<std::uint32_t>(row_bytes * height), palette_count);
    if (palette_count)
        std::memcpy(dib + kISDIBHeaderSize, palette, 4ull * palette_count);
    unsigned char* pixels = dib + kISDIBHeaderSize + 4ull * palette_count;
    // The last source row becomes the first stored row.
    for (std::uint32_t r = 0; r < height; ++r) {
        if (!ISPackPixels(ctx, indices + static_cast<std::uint64_t>(height - 1 - r) * stride, pixels + r * row_bytes,
                          width, 1, stride, static_cast<std::uint32_t>(row_bytes), static_cast<int>(bits), false) ||
            !ISProgress(ctx, r, height)) {
            alloc.free();
            return nullptr;
        }
    }
    return dest ? dest : alloc.hand_out();
}

// Asks GDI for the bitmap's pixels at its own depth. The block is first made just large enough for
// the header and colour table, then grown for the pixels. A null palette means the stock default
// one. The screen DC is borrowed throughout, so the exits after GetDC go through finish.
void* ISBitmapToDIB(ISCallContext& ctx, HBITMAP bitmap, std::uint32_t compression, HPALETTE palette)
{
    ISInner inner;
    if (compression == 3) {
        ctx.code = 17;
        return nullptr;
    }
    if (!palette)
        palette = reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) {
        ctx.code = 5;
        return nullptr;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(bm.bmPlanes) * bm.bmBitsPixel;
    // Room for every colour the depth can address: 8 bits give 4 << 8 = 1024 bytes. Deeper bitmaps
    // get no table.
    const std::uint64_t table = bits <= 8 ? 4ull << bits : 0;
    HDC screen = GetDC(nullptr);
    // For a device-dependent bitmap GDI looks colours up in the palette selected into the DC, so
    // this has to come before GetDIBits.
    HPALETTE old = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    auto finish = [&] {
        SelectPalette(screen, old, FALSE);
        ReleaseDC(nullptr, screen);
    };
    CISOutBufAllocator alloc;
    if (!alloc.allocate(kISDIBHeaderSize + table)) {
        ctx.code = 1;
        finish();
        return nullptr;
    }
    auto* info = reinterpret_cast<BITMAPINFO*>(alloc.data());
    info->bmiHeader.biSize = kISDIBHeaderSize;
    info->bmiHeader.biWidth = bm.bmWidth;
    info->bmiHeader.biHeight = bm.bmHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bits);
    info->bmiHeader.biCompression = compression;
    // The header pass: GDI fills in the image size. Bit counts other than
    // the DIB ones are asked as 32 bits.
    BITMAPINFOHEADER asked = info->bmiHeader;
    if (!GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr, info, DIB_RGB_COLORS)) {
        alloc.free();
        ctx.code = 25;
        finish();
        return nullptr;
    }
    info->bmiHeader = asked;
    std::uint64_t pixel_bytes = info->bmiHeader.biSizeImage;
    if (pixel_bytes == 0) {
        // The padded size of the rows: 24 bits and width 5 give 16 bytes a row. Run-length data
        // can come out larger than the plain pixels, hence the extra half for compressed requests.
        pixel_bytes = (static_cast<std::uint64_t>(bits) * bm.bmWidth + 31) / 32 * 4 * bm.bmHeight;
        if (compression != 0)
            pixel_bytes += pixel_bytes / 2;
    }
    if (!alloc.reallocate(kISDIBHeaderSize + table + pixel_bytes)) {
        alloc.free();
        ctx.code = 1;
        finish();
        return nullptr;
    }
    // Growing the block may have moved it, so the old info pointer must not be used from here on.
    info = reinterpret_cast<BITMAPINFO*>(alloc.data());
    if (!GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), alloc.data() + kISDIBHeaderSize + table, info,
                   DIB_RGB_COLORS)) {
        alloc.free();
        ctx.code = 25;
        finish();
        return nullptr;
    }
    finish();
    return alloc.hand_out();
}

// Makes either a DIB section or a device bitmap, depending on the thread's dib_section setting. A
// null dc means the screen is used for the call and given back. The caller owns the returned
// bitmap.
HBITMAP ISDIBToBitmap(ISCallContext& ctx, const void* dib, HDC dc, HPALETTE palette)
{
    ISInner inner;
    BITMAPINFOHEADER h;
    if (!ISReadDIBHeader(dib, h)) {
        ctx.code = 5;
        return nullptr;
    }
    ISThreadState* state = ISGetThreadState();
    const bool section = state && state->dib_section;
    HDC screen = nullptr;
    bool memory_dc = false;
    if (!dc) {
        screen = GetDC(nullptr);
        if (h.biBitCount == 1) {
            // A fresh memory DC holds a 1 by 1 monochrome bitmap, so CreateDIBitmap makes a
            // monochrome bitmap for it, where the screen DC would give one of the screen's depth.
            dc = CreateCompatibleDC(screen);
            memory_dc = true;
        } else {
            dc = screen;
        }
    }
    auto give_back = [&] {
        if (memory_dc)
            DeleteDC(dc);
        if (screen)
            ReleaseDC(nullptr, screen);
    };
    if (!section && !(GetDeviceCaps(dc, RASTERCAPS) & RC_DI_BITMAP)) {
        ctx.code = 26;
        give_back();
        return nullptr;
    }
    const std::uint32_t entries = ISDIBColorEntries(h);
    const auto* base = static_cast<const unsigned char*>(dib);
    // Above 8 bits a colour table is optional, and biClrUsed counts its entries; bit-field DIBs
    // have three masks as well, each the size of one entry.
    const unsigned char* pixels =
        h.biBitCount <= 8 ? base + kISDIBHeaderSize + 4ull * entries
                          : base + kISDIBHeaderSize + 4ull * (h.biClrUsed + (h.biCompression == 3 ? 3 : 0));
    HPALETTE made = nullptr;
    HPALETTE old = nullptr;
    if (palette) {
        old = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    } else if (entries && entries <= 256 && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
        std::vector<unsigned char> lp(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(lp.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(entries);
        const auto* colours = reinterpret_cast<const RGBQUAD*>(base + kISDIBHeaderSize);
        for (std::uint32_t i = 0; i < entries; ++i)
            logical->palPalEntry[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
        made = CreatePalette(logical);
        if (!made) {
            ctx.code = 1;
            give_back();
            return nullptr;
        }
        old = SelectPalette(dc, made, FALSE);
        RealizePalette(dc);
    }
    HBITMAP result = nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(dib);
    if (section) {
        GdiFlush();
        void* bits = nullptr;
        result = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // A section without a pixel address cannot be filled, so it is dropped with code 40.
        if (result && !bits) {
            DeleteObject(result);
            result = nullptr;
            ctx.code = 40;
        } else if (result) {
            // A biSizeImage of 0 is allowed for uncompressed DIBs, so the size is then worked out
            // from the rows. The absolute height covers top-down images, whose height is negative.
            std::uint64_t n = h.biSizeImage ? h.biSizeImage
                                            : ISDIBRowBytes(static_cast<std::uint32_t>(std::abs(h.biWidth)), h.biBitCount) *
                                                  static_cast<std::uint32_t>(std::abs(h.biHeight));
            std::memcpy(bits, pixels, bytes_of(n));
        }
    } else {
        result = CreateDIBitmap(dc, &h, CBM_INIT, pixels, info, DIB_RGB_COLORS);
    }
    // The code test keeps the 40 set above from being replaced by the general 35.
    if (!result && ctx.code == 0) {
        ctx.code = 35;
        ISTrace("DIBToHBITMAP error: GetLastError = %d\n", 0);
    }
    // The old palette goes back first, because a palette should not be deleted while it is
    // selected into a DC.
    if (old)
        SelectPalette(dc, old, FALSE);
    if (made)
        DeleteObject(made);
    give_back();
    return result;
}

// Deletes a bitmap that was made but not handed out, so an early return in the owner leaks
// nothing.
ISBitmapRows::~ISBitmapRows()
{
    if (bitmap_)
        DeleteObject(bitmap_);
}

bool ISBitmapRows::make(ISCallContext& ctx, std::uint32_t width, std::uint32_t height)
{
    ISThreadState* state = ISGetThreadState();
    if ((state && state->dib_section) || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    // As CreateDIBitmap makes it for the screen.
    const bool takes_dibs = (GetDeviceCaps(screen, RASTERCAPS) & RC_DI_BITMAP) != 0;
    HBITMAP bitmap =
        takes_dibs ? CreateCompatibleBitmap(screen, static_cast<int>(width), static_cast<int>(height)) : nullptr;
    ReleaseDC(nullptr, screen);
    if (!takes_dibs)
        return false;
    std::shared_ptr<gdi::Surface> surface = bitmap ? gdi_bitmap_surface(bitmap) : nullptr;
    if (!surface || surface->width != static_cast<int>(width) || surface->height != static_cast<int>(height)) {
        if (bitmap)
            DeleteObject(bitmap);
        ctx.code = 35;
        ISTrace("DIBToHBITMAP error: GetLastError = %d\n", 0);
        return false;
    }
    bitmap_ = bitmap;
    // Points into the surface's own buffer and does not keep it alive; it is good for as long as
    // that surface exists and its pixel storage is not resized.
    pixels_ = surface->pixels.data();
    width_ = width;
    return true;
}

// Passes ownership to the caller. Clearing bitmap_ stops the destructor from deleting it, and a
// second call returns null. Rows can no longer be written through this object afterwards.
HBITMAP ISBitmapRows::hand_out()
{
    HBITMAP bitmap = bitmap_;
    bitmap_ = nullptr;
    pixels_ = nullptr;
    return bitmap;
}

// Goes through a temporary uncompressed DIB, which is then expanded to top-down RGB. The caller's
// buffer must hold width * 3 * height bytes, as the rows have no padding.
bool ISBitmapToRGB(ISCallContext& ctx, HBITMAP bitmap, HDC dc, HPALETTE palette, unsigned char* rgb)
{
    ISInner inner;
    if (!dc || !(GetDeviceCaps(dc, RASTERCAPS) & RC_DI_BITMAP)) {
        ctx.code = 26;
        return false;
    }
    HPALETTE made = nullptr;
    // On a palette device with no palette given, a copy of the system palette's first 255 entries
    // stands in, so that colours are read as the screen shows them.
    if (!palette && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
        std::vector<unsigned char> lp(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(lp.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = 255;
        GetSystemPaletteEntries(dc, 0, 255, logical->palPalEntry);
        made = CreatePalette(logical);
        palette = made;
    }
    void* dib = ISBitmapToDIB(ctx, bitmap, 0, palette);
    // ISBitmapToDIB has put the DC's old palette back by now, so the temporary one is free to go.
    if (made)
        DeleteObject(made);
    if (!dib)
        return true;  // the code ISBitmapToDIB set stands
    // The size of the memory block bounds the reads in ISPackedDIBToRGB; it may be a little larger
    // than the DIB, which does no harm there.
    const std::size_t size = GlobalSize(static_cast<HGLOBAL>(dib));
    bool ok = ISPackedDIBToRGB(ctx, dib, size, rgb);
    GlobalFree(static_cast<HGLOBAL>(dib));
    return ok;
}

// Expands one stored row to 3 bytes per pixel, or 4 with alpha. The 24-bit and 32-bit cases turn
// blue-green-red into RGB unless keep_order is set. The masks matter to 16-bit rows alone. A depth
// not listed leaves dest untouched.
void ISDIBRowToRGB(const unsigned char* row, unsigned char* dest, std::uint32_t width, std::uint32_t bits,
                   const RGBQUAD* colours, std::uint32_t colour_count, const std::uint32_t* masks, bool alpha,
                   unsigned char alpha_value, bool keep_order)
{
    const std::size_t step = alpha ? 4 : 3;
    auto put_index = [&](std::uint32_t index, unsigned char* d) {
        // An index beyond the colour table becomes black instead of reading past the table.
        if (colours && index < colour_count) {
            d[0] = colours[index].rgbRed;
            d[1] = colours[index].rgbGreen;
            d[2] = colours[index].rgbBlue;
        } else {
            d[0] = d[1] = d[2] = 0;
        }
        if (alpha)
            d[3] = alpha_value;
    };
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        const unsigned mask = (1u << bits) - 1;
        for (std::uint32_t x = 0; x < width; ++x, dest += step) {
            const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
            // 1, shift 8 - 4 - 4 = 0, the low half of that byte.
            const unsigned index = (row[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
            put_index(index, dest);
        }
        break;
    }
    case 16: {
        int low[3] = {}, high[3] = {};
        if (masks)
            for (int c = 0; c < 3; ++c)
                ISBitFieldShifts(masks[c], low[c], high[c]);
        for (std::uint32_t x = 0; x < width; ++x, dest += step) {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            if (masks) {
                for (int c = 0; c < 3; ++c) {
                    const unsigned part = v & masks[c];
                    // Moves the channel so that bit number `high` lands on bit 7. With mask 0xF800
                    // and high 15 the shift is 8, and a full channel gives 0xF8. A channel whose
                    // top bit is below bit 7 has a negative shift and moves left.
                    const int shift = high[c] - 7;
                    dest[c] = static_cast<unsigned char>(shift >= 0 ? part >> shift : part << -shift);
                }
            } else {
                // Without masks the pixel is read as 5-5-5 with red on top, and scaled so that 31
                // becomes 255 and 16 becomes 131.
                dest[0] = static_cast<unsigned char>(((v >> 10) & 31) * 255 / 31);
                dest[1] = static_cast<unsigned char>(((v >> 5) & 31) * 255 / 31);
                dest[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
            }
            if (alpha)
                dest[3] = alpha_value;
        }
        break;
    }
    case 24:
        for (std::uint32_t x = 0; x < width; ++x, dest += step, row += 3) {
            dest[0] = keep_order ? row[0] : row[2];
            dest[1] = row[1];
            dest[2] = keep_order ? row[2] : row[0];
            if (alpha)
                dest[3] = alpha_value;
        }
        break;
    case 32:
        for (std::uint32_t x = 0; x < width; ++x, dest += step, row += 4) {
            dest[0] = keep_order ? row[0] : row[2];
            dest[1] = row[1];
            dest[2] = keep_order ? row[2] : row[0];
            // The stored fourth byte is used here; alpha_value applies to the other depths.
            if (alpha)
                dest[3] = row[3];
        }
        break;
    default: break;
    }
}

// Decodes RLE8 or RLE4 into top-down RGB. The whole image is first painted with the background,
// since the codes may skip pixels or end early; whatever they do not reach keeps that colour. Data
// that stops short still counts as success.
bool ISRLEDIBToRGB(ISCallContext& ctx, const unsigned char* data, std::size_t length, const BITMAPINFOHEADER& header,
                   const RGBQUAD* colours, std::uint32_t colour_count, unsigned char* rgb)
{
    ISInner inner;
    if (!data || !rgb || header.biWidth <= 0 || header.biHeight == 0) {
        ctx.code = 5;
        return false;
    }
    const bool rle8 = header.biCompression == 1;
    // RLE8 goes with 8-bit pixels and RLE4 with 4-bit ones; other pairs are refused with code 7.
    if ((rle8 && header.biBitCount != 8) || (!rle8 && (header.biCompression != 2 || header.biBitCount != 4))) {
        ctx.code = 7;
        return false;
    }
    const std::uint32_t width = static_cast<std::uint32_t>(header.biWidth);
    const std::uint32_t height = static_cast<std::uint32_t>(std::abs(header.biHeight));
    const std::uint64_t stride = static_cast<std::uint64_t>(width) * 3;
    if (stride * height > kISMaxAlloc) {
        ctx.code = 1;
        return false;
    }
    // The background is colour-table entry 0.
    std::uint32_t background = 0;
    // Packed with red in the lowest byte, the layout of a COLORREF.
    if (colours && colour_count)
        background = colours[0].rgbRed | (colours[0].rgbGreen << 8) | (colours[0].rgbBlue << 16);
    if (!ISFillRect(ctx, rgb, width, height, static_cast<std::uint32_t>(stride), 0, 0, width, height, background, 3, 0))
        return false;
    // The header may shorten the data but not extend it past what the caller has.
    if (header.biSizeImage && header.biSizeImage < length)
        length = header.biSizeImage;

    std::uint32_t x = 0;
    // Signed, so that a line end or a delta past the top row makes it negative and ends the loop.
    std::int64_t row = static_cast<std::int64_t>(height) - 1;  // output row, from the bottom up
    std::size_t pos = 0;
    std::uint32_t rows_done = 0;
    // A run's length is one byte, at most 255, so a whole run fits.
    unsigned char indices[256];
    // Writes `count` pixels of `indices` at (x, row), clipped to the image.
    auto put = [&](std::uint32_t count) {
        if (row >= 0 && row < static_cast<std::int64_t>(height) && x < width) {
            const std::uint32_t n = std::min(count, width - x);
            unsigned char* d = rgb + static_cast<std::uint64_t>(row) * stride + static_cast<std::uint64_t>(x) * 3;
            for (std::uint32_t i = 0; i < n; ++i, d += 3)
                ISDIBRowToRGB(&indices[i], d, 1, 8, colours, colour_count, nullptr, false, 0, false);
        }
        // x moves on by the full count even where pixels were clipped, and sticks at the maximum
        // rather than wrapping back into the image.
        x = count > 0xFFFFFFFFu - x ? 0xFFFFFFFFu : x + count;
    };
    while (pos + 2 <= length && row >= 0) {
        const unsigned n = data[pos];
        const unsigned c = data[pos + 1];
        pos += 2;
        if (n > 0) {
            // An encoded run repeats one byte. In RLE4 its two halves alternate: count 3 with 0x5A
            // gives 5, 10, 5.
            for (unsigned i = 0; i < n; ++i)
                indices[i] = rle8 ? static_cast<unsigned char>(c) : static_cast<unsigned char>((i & 1) ? c & 0x0F : c >> 4);
            put(n);
            continue;
        }
        if (c == 0) {  // end of line
            x = 0;
            --row;
            if (!ISProgress(ctx, rows_done++, height))
                return false;
        } else if (c == 1) {  // end of bitmap
            break;
        } else if (c == 2) {  // delta
            if (pos + 2 > length)
                break;
            // A delta moves right and up by the next two bytes without painting, so the background
            // shows through.
            x = std::min<std::uint64_t>(static_cast<std::uint64_t>(x) + data[pos], 0xFFFFFFFFu);
            row -= data[pos + 1];
            pos += 2;
        } else {  // absolute run of c pixels
            // RLE4 packs two pixels to a byte, the first in the high half, so 5 pixels take 3
            // bytes.
            const std::size_t run_bytes = rle8 ? c : (c + 1) / 2;
            if (pos + run_bytes > length)
                break;
            for (unsigned i = 0; i < c; ++i)
                indices[i] = rle8 ? data[pos + i]
                                  : static_cast<unsigned char>((i & 1) ? data[pos + i / 2] & 0x0F : data[pos + i / 2] >> 4);
            put(c);
            // Absolute runs are padded to an even length: those 3 bytes move pos by 4. Without the
            // extra step the next code would be read one byte early.
            pos += run_bytes + (run_bytes & 1);
        }
    }
    return true;
}

// Converts a whole pixel area to top-down RGB with unpadded rows. For bit-field images colours
// does not point at colours but at the three channel masks, so 12 bytes must be readable there; if
// it is null, 16-bit pixels are read as 5-5-5.
bool ISDIBToRGB24(ISCallContext& ctx, const unsigned char* pixels, std::size_t pixel_bytes,
                  const BITMAPINFOHEADER& header, const RGBQUAD* colours, std::uint32_t colour_count,
                  unsigned char* rgb)
{
    ISInner inner;
    if (!pixels || !rgb || header.biWidth <= 0 || header.biHeight == 0) {
        ctx.code = 5;
        return false;
    }
    // Run-length data has no fixed row size, so it has to branch off before the size test below.
    if (header.biCompression == 1 || header.biCompression == 2)
        return ISRLEDIBToRGB(ctx, pixels, pixel_bytes, header, colours, colour_count, rgb);
    if (header.biCompression != 0 && header.biCompression != 3) {
        ctx.code = 5;
        return false;
    }
    const std::uint32_t width = static_cast<std::uint32_t>(header.biWidth);
    const std::uint32_t height = static_cast<std::uint32_t>(std::abs(header.biHeight));
    const std::uint64_t row_bytes = ISDIBRowBytes(width, header.biBitCount);
    if (row_bytes * height > pixel_bytes) {
        ctx.code = 5;
        return false;
    }
    const std::uint32_t* masks = nullptr;
    std::uint32_t mask_values[3];
    if (header.biCompression == 3 && colours) {
        std::memcpy(mask_values, colours, sizeof mask_values);
        masks = mask_values;
    }
    for (std::uint32_t r = 0; r < height; ++r) {
        // A negative height means the rows are stored top first. Otherwise they are reversed: with
        // height 3, output row 0 reads stored row 2.
        const std::uint32_t stored = header.biHeight < 0 ? r : height - 1 - r;
        ISDIBRowToRGB(pixels + stored * row_bytes, rgb + static_cast<std::uint64_t>(r) * width * 3, width,
                      header.biBitCount, colours, colour_count, masks, false, 0, false);
        if (!ISProgress(ctx, r, height))
            return false;
    }
    return true;
}

bool ISPackedDIBToRGB(ISCallContext& ctx, const void* dib, std::size_t dib_bytes, unsigned char* rgb)
{
    ISInner inner;
    BITMAPINFOHEADER h;
    // The length is tested first because ISReadDIBHeader reads 40 bytes unconditionally for a
    // non-null pointer.
    if (dib_bytes < kISDIBHeaderSize || !ISReadDIBHeader(dib, h)) {
        ctx.code = 5;
        return false;
    }
    const auto* base = static_cast<const unsigned char*>(dib);
    const unsigned char* pixels = ISDIBPixelStart(dib);
    const std::size_t offset = static_cast<std::size_t>(pixels - base);
    // The pixels start after the colour table or masks, so this test also shows that those lie
    // inside the block. It keeps the subtraction in the last call from wrapping as well.
    if (offset > dib_bytes) {
        ctx.code = 5;
        return false;
    }
    const auto* colours = reinterpret_cast<const RGBQUAD*>(base + kISDIBHeaderSize);
    // Above 8 bits the count is 0, yet colours is still passed on, as it may hold the channel
    // masks.
    const std::uint32_t count = h.biBitCount <= 8 ? ISDIBColorEntries(h) : 0;
    return ISDIBToRGB24(ctx, pixels, dib_bytes - offset, h, colours, count, rgb);
}

}  // namespace ImgSource

// ---- Entry points --------------------------------------------------------------------

using namespace ImgSource;

namespace {

// Shared body of the header getters: field picks the value out of the header. On a refused DIB
// *out is set to 0 as well as the code to 5, so a caller that ignores the result does not read an
// old value.
template <class Field>
BOOL dib_field(const char* name, const void* dib, std::int32_t* out, Field field)
{
    return ISEntry<BOOL>(name, FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        BITMAPINFOHEADER h;
        if (!out || !ISReadDIBHeader(dib, h)) {
            if (out)
                *out = 0;
            ctx.code = 5;
            return FALSE;
        }
        *out = field(h);
        return TRUE;
    });
}

}  // namespace

BOOL IS40_DIBWidth(const void* dib, std::int32_t* width)
{
    return dib_field("IS40_DIBWidth", dib, width, [](const BITMAPINFOHEADER& h) { return h.biWidth; });
}

// The sign is kept, so a top-down DIB reports a negative height.
BOOL IS40_DIBHeight(const void* dib, std::int32_t* height)
{
    return dib_field("IS40_DIBHeight", dib, height, [](const BITMAPINFOHEADER& h) { return h.biHeight; });
}

BOOL IS40_DIBBitCount(const void* dib, std::int32_t* bits)
{
    return dib_field("IS40_DIBBitCount", dib, bits,
                     [](const BITMAPINFOHEADER& h) { return static_cast<std::int32_t>(h.biBitCount); });
}

void* IS40_DIBPixelStart(const void* dib)
{
    return ISEntry<void*>("IS40_DIBPixelStart", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        unsigned char* p = ISDIBPixelStart(dib);
        if (!p)
            ctx.code = 5;
        return p;
    });
}

// Returns the address of the colour table inside the caller's DIB, not a copy, so it lasts as long
// as that DIB. Depths above 8 give null with code 28. On failure *entries is left as it was,
// unlike in the getters above.
void* IS40_GetDIBPalette(const void* dib, std::int32_t* entries)
{
    return ISEntry<void*>("IS40_GetDIBPalette", nullptr, false, [&](ISThreadState&, ISCallContext& ctx) -> void* {
        BITMAPINFOHEADER h;
        if (!entries || !ISReadDIBHeader(dib, h)) {
            ctx.code = 5;
            return nullptr;
        }
        if (h.biBitCount > 8) {
            ctx.code = 28;
            return nullptr;
        }
        *entries = static_cast<std::int32_t>(h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount));
        return static_cast<unsigned char*>(const_cast<void*>(dib)) + kISDIBHeaderSize;
    });
}

// Draws by building a temporary 24-bit DIB from the top-down RGB buffer and letting GDI scale it
// into the target rectangle. The width and height are those of the source and must be positive.
BOOL IS40_StretchDrawRGB(HDC dc, const unsigned char* rgb, std::int32_t width, std::int32_t height,
                         std::int32_t stride, std::int32_t x, std::int32_t y, std::int32_t dest_width,
                         std::int32_t dest_height)
{
    return ISEntry<BOOL>("IS40_StretchDrawRGB", FALSE, false, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        ISInner inner;
        if (!rgb || !dc || width <= 0 || height <= 0) {
            ctx.code = 5;
            return FALSE;
        }
        if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB)) {
            ctx.code = 26;
            return FALSE;
        }
        CISInternalAllocator block;
        // At 24 bits this matches the size ISRGBToDIB24 works out for itself, padded rows plus 40,
        // so the block given to it as dest is large enough.
        const std::uint64_t size = ISDIBSize(ctx, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 24, 0);
        if (!block.allocate(size)) {
            ctx.code = 1;
            return FALSE;
        }
        if (!ISRGBToDIB24(ctx, rgb, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                          static_cast<std::uint32_t>(stride), block.data(), 0))
            return FALSE;
        const int lines = StretchDIBits(dc, x, y, dest_width, dest_height, 0, 0, width, height,
                                        block.data() + kISDIBHeaderSize, reinterpret_cast<const BITMAPINFO*>(block.data()),
                                        DIB_RGB_COLORS, SRCCOPY);
        // StretchDIBits returns the number of scan lines it copied, so a partial copy is reported
        // as FALSE, with no code set here.
        return lines == height ? TRUE : FALSE;
    });
}
