#pragma once
// Photo CD reading: one image pack at one of six resolutions. The stored
// base image (Base/16, Base/4 or Base) is enlarged by interpolation, the
// Huffman-coded 4Base and 16Base residuals are added where asked for, and
// the PhotoYCC samples are converted to RGB through tone tables and turned
// upright by the pack's rotation attribute.
#include <array>
#include <cstdint>
#include <vector>

#include "imagelib/isframe.h"
#include "imagelib/isio.h"

namespace ImgSource {

// The two colour conversions: classic packs and "PCDS" packs.
inline constexpr int kPCDClassic = 0;
inline constexpr int kPCDS = 1;

// Size of a resolution index (clamped to 1-6) before rotation.
void PCDSize(std::uint32_t index, std::uint32_t& width, std::uint32_t& height);
// The 351-entry tone table of a conversion kind.
const std::array<unsigned char, 351>& PCDToneTable(int kind);

// Doubles a width x height plane in place (rows `stride` bytes apart).
void PCDUpsample2x(std::uint32_t width, std::uint32_t height, std::uint32_t stride, unsigned char* plane);
// Adds one residual pass (`tables` code tables: 1 for 4Base, 3 for 16Base)
// to the planes: luma rows of `width` pixels, chroma rows of width / 2;
// `height` luma rows. The pass ends at its closing row header, at the end
// of the data, or at a row or pixel outside the pass. false with the code
// (63 corrupt, 1 memory).
bool PCDDecodeResiduals(ISCallContext& ctx, CISIO* source, std::uint32_t stride, std::uint32_t width,
                        std::uint32_t height, unsigned char* luma, unsigned char* chroma1, unsigned char* chroma2,
                        std::uint32_t tables);
// Interleaved Y, C1, C2 pixels to RGB in place.
bool PCDYCCToRGB(ISCallContext& ctx, unsigned char* pixels, std::uint32_t width, std::uint32_t height, int kind);
// The RGB picture (rows top-down, no padding) at `index`, upright.
void* PCDReadImage(ISCallContext& ctx, CISIO* source, std::uint32_t index, std::uint32_t* width,
                   std::uint32_t* height);

}  // namespace ImgSource
