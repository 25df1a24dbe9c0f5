#pragma once
// PSD reading ("8BPS", version 1): the header, the colour-mode data (the
// palette of indexed files), the image resources (the resolution block
// 1005), the layer section (skipped) and the flattened composite in raw
// or PackBits planes; results of indices, RGB, CMYK, 16-bit samples or a
// packed DIB.
#include <array>
#include <cstdint>
#include <vector>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

struct PSDHeader {
    std::uint16_t version = 0;
    std::uint16_t channels = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint16_t depth = 0;
    std::uint16_t mode = 0;
};

// Colour modes.
inline constexpr std::uint16_t kPSDBitmap = 0;
inline constexpr std::uint16_t kPSDGrey = 1;
inline constexpr std::uint16_t kPSDIndexed = 2;
inline constexpr std::uint16_t kPSDRGB = 3;
inline constexpr std::uint16_t kPSDCMYK = 4;
inline constexpr std::uint16_t kPSDDuotone = 8;

// One API call's reader: its code and the image-resource bytes.
struct CISPSDReader {
    CISPSDReader(ISCallContext& context, CISIO* from) : ctx(context), source(from) {}

    ISCallContext& ctx;
    CISIO* source;
    ISBuffer resources;
    PSDHeader header;
    std::array<RGBQUAD, 256> palette{};
    std::uint16_t compression = 0;
    // PackBits byte counts, channel-major (empty for raw data).
    std::vector<std::uint16_t> counts;
};

// The resource blocks of an image-resource section.
class PSDResourceParser {
public:
    struct Record {
        std::int16_t id = 0;
        std::uint32_t header_length = 0;  // signature to data
        std::vector<unsigned char> block;  // signature to the end of the padded data
        std::vector<unsigned char> name;   // length byte's characters and the padding
    };

    // Only these IDs are kept (all when empty).
    std::vector<std::int16_t> filter;
    std::int32_t code = 0;

    // false with code 5 (no data) or 67 (no valid block).
    bool parse(const unsigned char* data, std::uint32_t n);
    // The first record of `id`; null with code 5.
    const Record* find(std::int16_t id);
    const std::vector<Record>& records() const { return records_; }

private:
    std::vector<Record> records_;
};

// Decodes one PackBits row: the k-th sample goes to dest[offset + k x step].
// false when a run needs bytes beyond `n`.
bool PSDDecodePackBitsRow(unsigned char* dest, std::uint32_t samples, std::uint32_t step, std::uint32_t offset,
                          const unsigned char* src, std::uint32_t n);

bool PSDGetDims(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, std::uint32_t* mode,
                IS40_RESOLUTION* resolution);
// Bits 8: one byte a pixel and the 256-entry palette.
void* PSDReadIndexed(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, RGBQUAD* palette);
// Bits 24 or 32: RGB, CMYK (flag 4) or 16-bit samples (flag 8).
void* PSDReadRGB(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, std::uint32_t flags);
void* PSDReadDIB(CISPSDReader& r, std::uint32_t* width, std::uint32_t* height, std::uint32_t flags);

}  // namespace ImgSource
