#pragma once
// Packed DIBs (one global block: a 40-byte BITMAPINFOHEADER, the colour
// table, then rows padded to 4 bytes, bottom-up for a positive height) and
// their conversions to and from RGB rows and GDI bitmaps.
//
// RGB rows are 3 bytes per pixel (red, green, blue), top-down; DIB pixels
// are blue, green, red (and a fourth byte at 32 bits).
#include <cstddef>
#include <cstdint>

#include "imagelib/isframe.h"
#include "platform/gdi.h"

namespace ImgSource {

inline constexpr std::uint32_t kISDIBHeaderSize = 40;

// Writes the 40-byte header of a packed DIB: planes 1, no compression,
// colours important 0; a positive height (rows bottom-up).
void ISWriteDIBHeader(void* dib, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                      std::uint32_t image_size, std::uint32_t colours_used, std::int32_t x_per_metre = 0,
                      std::int32_t y_per_metre = 0);

// `levels` (2 to 256) palette entries of evenly spaced greys, black first:
// entry i is i x 255 / (levels - 1) in blue, green and red, `reserved` in
// the fourth byte.
void ISFillGreyPalette(RGBQUAD* palette, std::uint32_t levels, unsigned char reserved);

// Bytes of one DIB row: (width x bits + 31) / 32 x 4.
std::uint64_t ISDIBRowBytes(std::uint64_t width, std::uint32_t bits);
// Bytes of a packed DIB; 0 with code 5 for bit counts other than 1, 4, 8,
// 24 and 32.
std::uint64_t ISDIBSize(ISCallContext& ctx, std::uint64_t width, std::uint64_t height, std::uint32_t bits,
                        std::uint32_t palette_entries);
// The header of a packed DIB; false for a null pointer or biSize != 40.
bool ISReadDIBHeader(const void* dib, BITMAPINFOHEADER& out);
// Colour-table entries of a DIB: biClrUsed, or 2^bits when it is 0, for
// 1-8 bits; none above.
std::uint32_t ISDIBColorEntries(const BITMAPINFOHEADER& header);
// Where the pixels start (null for a null DIB or biSize != 40).
unsigned char* ISDIBPixelStart(const void* dib);

// Packed 24-bit DIB of RGB rows, into `dest` when given (of ISDIBSize
// bytes) or a new result block. Flag bit 0: rows copied as they are (no
// red/blue exchange); bit 1: source rows kept in their order.
void* ISRGBToDIB24(ISCallContext& ctx, const unsigned char* rgb, std::uint32_t width, std::uint32_t height,
                   std::uint32_t stride, void* dest, std::uint32_t flags);
// Packed 32-bit DIB of red, green, blue, alpha pixels (top-down).
void* ISRGBAToDIB32(ISCallContext& ctx, const unsigned char* rgba, std::uint32_t width, std::uint32_t height,
                    std::uint32_t stride, void* dest);
// Packed palette DIB of one-byte indices (top-down).
void* ISIndexToDIB(ISCallContext& ctx, const unsigned char* indices, std::uint32_t width, std::uint32_t height,
                   std::uint32_t stride, std::uint32_t palette_count, std::uint32_t bits, const RGBQUAD* palette,
                   void* dest);

void* ISBitmapToDIB(ISCallContext& ctx, HBITMAP bitmap, std::uint32_t compression, HPALETTE palette);
HBITMAP ISDIBToBitmap(ISCallContext& ctx, const void* dib, HDC dc, HPALETTE palette);
// The bitmap ISDIBToBitmap makes of a 24-bit DIB for the screen, made
// first and filled by a reader row by row in the bitmap's own layout (a
// 32-bit word 0x00RRGGBB a pixel, rows top-down): the generic read hands
// a colour picture over this way, without a packed DIB in between.
class ISBitmapRows {
public:
    ISBitmapRows() = default;
    ISBitmapRows(const ISBitmapRows&) = delete;
    ISBitmapRows& operator=(const ISBitmapRows&) = delete;
    ~ISBitmapRows();  // deletes a bitmap not handed out

    // Makes the bitmap. False with ctx.code 0 when the picture must go
    // through a DIB after all (DIB sections asked for, a screen that takes
    // no DIBs); false with the code set when no bitmap could be made.
    bool make(ISCallContext& ctx, std::uint32_t width, std::uint32_t height);
    std::uint32_t* row(std::uint32_t y) const { return pixels_ + static_cast<std::size_t>(y) * width_; }
    std::uint32_t width() const { return width_; }
    HBITMAP hand_out();

private:
    HBITMAP bitmap_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
    std::uint32_t width_ = 0;
};

// The bitmap's pixels as RGB rows (width x 3 bytes each).
bool ISBitmapToRGB(ISCallContext& ctx, HBITMAP bitmap, HDC dc, HPALETTE palette, unsigned char* rgb);

// One DIB row to RGB (or RGBA with `alpha`): 1/4/8-bit indices through the
// colour table (an index past `colour_count` gives black), 16-bit 5-5-5 or
// bit fields, 24 and 32 bits. keep_order leaves 24/32-bit bytes in their
// stored order.
void ISDIBRowToRGB(const unsigned char* row, unsigned char* dest, std::uint32_t width, std::uint32_t bits,
                   const RGBQUAD* colours, std::uint32_t colour_count, const std::uint32_t* masks, bool alpha,
                   unsigned char alpha_value, bool keep_order);
// DIB pixels (`pixel_bytes` of them) to top-down RGB rows of width x 3.
bool ISDIBToRGB24(ISCallContext& ctx, const unsigned char* pixels, std::size_t pixel_bytes,
                  const BITMAPINFOHEADER& header, const RGBQUAD* colours, std::uint32_t colour_count,
                  unsigned char* rgb);
// The same for a packed DIB of `dib_bytes` bytes.
bool ISPackedDIBToRGB(ISCallContext& ctx, const void* dib, std::size_t dib_bytes, unsigned char* rgb);
// BMP run-length data (RLE8 or RLE4, `length` bytes) to top-down RGB rows of
// width x 3. Decoding stops at the end of the data (or of biSizeImage when
// that is smaller); nothing outside the image is written.
bool ISRLEDIBToRGB(ISCallContext& ctx, const unsigned char* data, std::size_t length,
                   const BITMAPINFOHEADER& header, const RGBQUAD* colours, std::uint32_t colour_count,
                   unsigned char* rgb);

}  // namespace ImgSource
