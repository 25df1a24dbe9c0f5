#pragma once
// PCX reading: the 128-byte header, run-length scanlines of one or more
// planes, the 16-colour header palette and the 256-colour palette at the
// end of version 5 files; results of 1, 8 or 24 bits or a packed DIB.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

struct PCXHeader {
    std::uint8_t manufacturer = 0, version = 0, encoding = 0, bits_per_plane = 0;
    std::uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::int16_t x_resolution = 0, y_resolution = 0;
    std::array<RGBQUAD, 16> colours{};  // kept blue, green, red
    std::uint8_t planes = 0;
    std::uint16_t bytes_per_line = 0;
    std::uint16_t palette_info = 0;

    std::uint32_t width() const { return static_cast<std::uint16_t>(xmax - xmin + 1); }
    std::uint32_t height() const { return static_cast<std::uint16_t>(ymax - ymin + 1); }
    std::uint32_t bits() const { return static_cast<std::uint32_t>(planes) * bits_per_plane; }
};

// The line reader: one decoded row at a time.
struct PCXState {
    PCXState(ISCallContext& context, CISIO* from) : ctx(context), source(from) {}

    ISCallContext& ctx;
    CISIO* source;
    PCXHeader header;
    std::uint32_t bits = 0;       // requested
    std::uint32_t file_bits = 0;  // planes x bits per plane
    std::array<RGBQUAD, 256> palette{};
    std::vector<unsigned char> scanline;
    std::uint32_t width = 0, height = 0, next_row = 0;
    bool source_ended = false;    // no more data: every further line is blank
    bool scanline_blank = false;  // the scanline has been cleared since
};

// Reads the header from the start of the source; false with 22.
bool PCXReadHeader(ISCallContext& ctx, CISIO* source, PCXHeader& h);
// The reader for `bits` (1, 8 or 24; with flags 2 the file's own depth),
// positioned at the first scanline; null with the code set.
std::unique_ptr<PCXState> PCXOpen(ISCallContext& ctx, CISIO* source, std::uint32_t& bits, std::uint32_t flags);
// The next row into `dest`; false (24) past the last row.
bool PCXReadLine(PCXState& s, unsigned char* dest, std::uint32_t* row);

}  // namespace ImgSource
