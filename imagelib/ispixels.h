#pragma once
// Pixel utilities shared by the readers: packing and unpacking of 1-8-bit
// pixels, channel swaps, flips, mirrors, quarter turns, rectangle fills,
// 16-bit reduction and nearest-colour matching against a palette.
//
// Buffers are plain byte arrays given by width, height, bytes or bits per
// pixel and row stride (bytes from one row to the next). Routines that walk
// rows report progress when they are the outermost routine, and stop with
// 14 when told to; bad arguments give 5 and missing memory 1.
#include <cstdint>
#include <vector>

#include "imagelib/isframe.h"
#include "platform/gdi.h"

namespace ImgSource {

// One row of 1, 4 or 8-bit indices (MSB first) as one byte each.
bool ISUnpackIndices(const unsigned char* src, unsigned char* dst, std::uint32_t width, int bits);
// width x height pixels of 1-8 bits in one continuous stream, one byte each.
bool ISUnpackPixels(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                    std::uint32_t height, int bits);
// Keeps the low `bits` bits of each byte and packs them MSB first. In
// whole-image mode the stream runs on across rows (the last partial byte
// left-aligned); otherwise each row starts a new byte at dst_stride.
// 1-bit packing gives 1 for any nonzero byte.
bool ISPackPixels(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                  std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride, int bits,
                  bool whole_image);
// 2-bit indices repacked as 4-bit (high nibble first); 4-bit rows copied.
bool ISPack2To4(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride, int bits);

// Exchange of bytes 0 and 2 of each 3- or 4-byte pixel.
void ISSwapRB(unsigned char* pixels, std::size_t count, int bytes_per_pixel);
bool ISSwapRBRows(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride, int bytes_per_pixel);
// Exchange of samples 0 and 2 of each 3- or 4-sample pixel of 16-bit samples.
bool ISSwapRB16(ISCallContext& ctx, std::uint16_t* buffer, std::uint32_t width, std::uint32_t height,
                std::uint32_t stride_samples, int samples_per_pixel);

bool ISFlipVertical(ISCallContext& ctx, unsigned char* buffer, std::uint32_t row_bytes, std::uint32_t height,
                    std::uint32_t stride);
bool ISCopyRows(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t height,
                std::uint32_t src_stride, std::uint32_t dst_stride);
bool ISMirror(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
              std::uint32_t stride, int bytes_per_pixel);
bool ISMirror16(ISCallContext& ctx, std::uint16_t* buffer, std::uint32_t width, std::uint32_t height,
                std::uint32_t stride_samples, int samples_per_pixel);
bool ISMirror1(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
               std::uint32_t stride);
// Shifts a row of `bytes` bytes left by `bits` (0-7), filling with zeros.
void ISShiftBitsLeft(unsigned char* row, std::size_t bytes, int bits);

// Quarter turns. kind 0: source (row i, column j) to destination (j, h-1-i)
// (clockwise); kind 1: to (h-1-i, w-1-j); kind 2: to (w-1-j, i)
// (anticlockwise); any other kind fails with 5. Kinds 0 and 2 give a
// height x width destination.
bool ISRotate90(ISCallContext& ctx, const unsigned char* src, std::uint32_t width, std::uint32_t height,
                std::uint32_t src_stride, unsigned char* dst, std::uint32_t dst_stride, int bytes_per_pixel,
                int kind);
bool ISRotate90_16(ISCallContext& ctx, const std::uint16_t* src, std::uint32_t width, std::uint32_t height,
                   std::uint32_t src_stride_samples, std::uint16_t* dst, std::uint32_t dst_stride_samples,
                   int samples_per_pixel, int kind);
bool ISRotate90_1(ISCallContext& ctx, const unsigned char* src, std::uint32_t width, std::uint32_t height,
                  std::uint32_t src_stride, unsigned char* dst, std::uint32_t dst_stride, int kind);
// In place on packed rows (stride = width x bytes per pixel); kinds 0 and
// 2 leave a height x width image.
bool ISRotate90InPlace(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                       int bytes_per_pixel, int kind);

// Fills a rectangle (clipped to the buffer) with a colour: bytes c0 = bits
// 0-7, c1 = 8-15, c2 = 16-23, alpha = 24-31 written in that order; flag
// bit 0 exchanges c0 and c2.
bool ISFillRect(ISCallContext& ctx, unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                std::uint32_t stride, std::uint32_t x, std::uint32_t y, std::uint32_t rect_width,
                std::uint32_t rect_height, std::uint32_t colour, int bytes_per_pixel, std::uint32_t flags);

// Interleaved 16-bit samples (two bytes each, as stored) to 8 bits: flag
// bit 0 takes the first byte; otherwise the sample / 257, rounded.
bool IS16To8(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
             std::uint32_t height, int channels, std::uint32_t src_stride, std::uint32_t dst_stride,
             std::uint32_t flags);

// Each index through a 4-byte palette: flag bit 0 writes the palette bytes
// 0, 1, 2 in order, otherwise 2, 1, 0.
bool ISPaletteToRGB(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                    std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride,
                    const RGBQUAD* palette, std::uint32_t flags);
bool ISRGBToRGBA(ISCallContext& ctx, const unsigned char* src, unsigned char* dst, std::uint32_t width,
                 std::uint32_t height, std::uint32_t src_stride, std::uint32_t dst_stride, unsigned char alpha);
// Grey bytes to three equal bytes; stored (Adobe-inverted) CMYK to RGB by
// c x k / 255 with integer division.
void ISGreyToRGB(const unsigned char* src, unsigned char* dst, std::uint32_t count);
void ISCMYKToRGB(const unsigned char* src, unsigned char* dst, std::uint32_t count);

inline std::uint16_t ISSwap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
// Lowest and highest set bit of a colour mask (at most 15 each).
void ISBitFieldShifts(std::uint32_t mask, int& low, int& high);

// Per-object masks: 255 >> i, the same in reverse order, and 255 << i.
struct ISMaskTable {
    ISMaskTable();
    unsigned char right[8];
    unsigned char right_reversed[8];
    unsigned char left[8];
};

// Nearest colour in one palette, with a cache of the last answers.
class CISColorMatch {
public:
    CISColorMatch();
    virtual ~CISColorMatch() = default;

    // Copies `count` entries (blue, green, red, reserved) when given; always
    // empties the cache.
    void set_palette(const RGBQUAD* entries, std::uint32_t count);
    // The palette index nearest to the colour (0 without a palette): the
    // first entry with the smallest squared distance.
    std::uint32_t match(unsigned char red, unsigned char green, unsigned char blue);
    std::size_t cache_size() const { return cache_.size(); }

private:
    struct CacheEntry {
        std::uint32_t key;
        std::uint32_t index;
    };
    const std::int32_t* squares_mid_;
    bool palette_set_ = false;
    RGBQUAD palette_[256] = {};
    std::uint32_t count_ = 0;
    std::int32_t squares_[511];
    std::vector<CacheEntry> cache_;
};

}  // namespace ImgSource
