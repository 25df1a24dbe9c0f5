#pragma once
// GIF reading (87a and 89a): the first image of the file through our own
// LZW decoder, interlaced or not, with the transparency of the last
// graphic control extension before it.
#include <array>
#include <cstdint>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

// The row after `row` in the GIF interlace order (0, 8, 16, ... then 4,
// 12, ... then 2, 6, ... then 1, 3, ...), moving `pass` (0 to 3) on as
// passes end; passes whose first row lies beyond the height are skipped.
// -1 when the image is complete.
std::int64_t GIFNextInterlacedRow(std::uint32_t row, std::uint32_t height, std::uint32_t& pass);

// One read: screen, tables, the last graphic control values and the LZW
// decoder's state.
struct CISGIFReader {
    static constexpr std::uint32_t kTableSize = 4096;
    static constexpr std::uint32_t kStackSize = 8192;

    CISGIFReader(ISCallContext& context, CISIO* from) : ctx(context), source(from) {}

    ISCallContext& ctx;
    CISIO* source;

    std::uint16_t screen_width = 0, screen_height = 0;
    std::uint8_t screen_packed = 0, background = 0, aspect = 0;
    std::uint32_t global_count = 0;
    std::array<std::array<std::uint8_t, 256>, 3> global{};  // red, green, blue planes
    std::array<std::array<std::uint8_t, 256>, 3> local{};

    std::uint32_t disposal = 0;
    bool user_input = false;
    std::uint32_t delay = 0;
    bool transparency = false;
    std::uint32_t transparent_index = 0;
    std::uint32_t loop_count = 0;
    bool terminator_seen = false;

    // LZW decoder.
    std::uint32_t min_code_size = 0;
    std::uint32_t code_size = 0;
    std::uint32_t clear_code = 0, end_code = 0, next_free = 0, limit = 0;
    std::array<std::uint16_t, kTableSize> prefix{};
    std::array<std::uint8_t, kTableSize> suffix{};
    std::array<std::uint8_t, kStackSize> stack{};
    std::uint32_t sp = 0;
    bool first_code = true;
    std::int32_t last_code = 0;
    std::int32_t first_byte = 0;
    // The last two bytes of the previous sub-block, then the current one.
    std::array<std::uint8_t, 2 + 255> bits{};
    std::uint32_t bit_pos = 0, bit_count = 0;
};

void* GIFRead(CISGIFReader& r, std::uint32_t* width, std::uint32_t* height, std::int32_t* transparent,
              RGBQUAD* palette, std::uint32_t flags);
// Length of the next data sub-block read into `data` (0 for the empty one,
// which sets the terminator flag, or a failed read).
std::uint32_t GIFReadBlock(CISGIFReader& r, std::uint8_t* data);
// `setup`: starts the decoder with `min_size` (0 for a size of 0 or above
// 11, else 1).
// Otherwise the next pixel value, or below 0 at the end of the data.
std::int32_t GIFDecode(CISGIFReader& r, bool setup, std::uint32_t min_size = 0);
std::int32_t GIFGetCode(CISGIFReader& r, std::uint32_t width);

}  // namespace ImgSource
