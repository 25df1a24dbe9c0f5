#pragma once
// Truevision TGA reading: uncompressed and run-length encoded, colour-mapped,
// true-colour and black-and-white images of 8, 15, 16, 24 and 32 bits, both
// row orders, with the TGA 2.0 footer recognised.
#include <array>
#include <cstdint>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

struct TGAHeader {
    std::uint8_t id_length = 0;
    std::uint8_t map_type = 0;
    std::uint8_t image_type = 0;
    std::uint16_t map_first = 0;
    std::uint16_t map_length = 0;
    std::uint8_t map_entry_bits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t descriptor = 0;
};

// One stored colour: red, green, blue, alpha and the stored value itself
// (whose low byte is a map index or grey level).
struct TGAColour {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    std::uint32_t value = 0;
};

// One read: the header, the run-length state and the colour table.
struct CISTGAReader {
    CISTGAReader(ISCallContext& context, CISIO* from) : ctx(context), source(from) {}

    ISCallContext& ctx;
    CISIO* source;
    TGAHeader header;
    bool mapped = false;
    bool rle = false;
    std::uint32_t left = 0;  // pixels left in the current packet
    bool repeat = false;     // the packet repeats `last`
    TGAColour last;
    std::array<TGAColour, 256> table{};
};

// The 18-byte header; false with 3 when it cannot be read.
bool TGAReadHeader(CISTGAReader& r);
// One stored colour of `bits` (8, 15, 16, 24, 32); false with 3 on a short
// read, or without reading for any other size.
bool TGAReadColour(CISTGAReader& r, std::uint32_t bits, TGAColour& out);
// The next pixel, through packets and the colour table.
bool TGAReadPixel(CISTGAReader& r, TGAColour& out);
void* TGAReadRGB(CISTGAReader& r, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                 std::uint32_t flags);
void* TGAReadIndexed(CISTGAReader& r, std::uint32_t* width, std::uint32_t* height, RGBQUAD* palette,
                     std::uint32_t flags);
// Looks for the TGA 2.0 footer and extension area (changes nothing but the
// code when they cannot be read).
void TGACheckFooter(CISTGAReader& r);

}  // namespace ImgSource
