// Fuzz target: the Photo CD reader. An even first byte reads the rest as
// an image pack at Base/16 or Base/4 (the first byte's bit 1), as RGB or a
// DIB (bit 2); an odd one feeds the rest to a residual pass of one or
// three code tables (bit 1) over small planes, as a 4Base or 16Base
// section is read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"
#include "imagelib/ispcd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    ImgSource::CISIO_Memory source(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        std::uint32_t w = 0, h = 0;
        void* buffer = IS40_ReadPCD(&source, &w, &h, (data[0] & 2) ? 2 : 1, (data[0] & 4) ? IS40_PCD_DIB : 0);
        if (buffer)
            GlobalFree(static_cast<HGLOBAL>(buffer));
        return 0;
    }
    // Planes of 48 x 32 pixels, rows 64 bytes apart.
    constexpr std::uint32_t kWidth = 48, kHeight = 32, kStride = 64;
    std::vector<unsigned char> luma(kStride * kHeight + 1), chroma1(luma.size()), chroma2(luma.size());
    ImgSource::ISCallContext ctx;
    ImgSource::PCDDecodeResiduals(ctx, &source, kStride, kWidth, kHeight, luma.data(), chroma1.data(),
                                  chroma2.data(), (data[0] & 2) ? 3 : 1);
    return 0;
}
