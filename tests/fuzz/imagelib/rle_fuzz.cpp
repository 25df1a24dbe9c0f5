// Fuzz target: the BMP run-length decoder with an arbitrary header and data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/isdib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bytes 0-1 width, 2-3 height (small), 4 flags, 5-8 biSizeImage; the rest
    // is the run-length data.
    if (size < 9)
        return 0;
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 1 + (data[0] | (data[1] << 8)) % 300;
    h.biHeight = 1 + (data[2] | (data[3] << 8)) % 300;
    if (data[4] & 1)
        h.biHeight = -h.biHeight;
    h.biPlanes = 1;
    h.biCompression = (data[4] & 2) ? 2 : 1;
    h.biBitCount = static_cast<WORD>((data[4] & 4) ? 4 : 8);
    std::uint32_t size_image;
    std::memcpy(&size_image, data + 5, 4);
    h.biSizeImage = (data[4] & 8) ? size_image : 0;
    RGBQUAD colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i * 3), static_cast<BYTE>(i * 7), 0};
    const std::size_t n = static_cast<std::size_t>(h.biWidth) * static_cast<std::size_t>(std::abs(h.biHeight)) * 3;
    std::vector<unsigned char> rgb(n);
    // Copied so that the decoder's reads past the end are caught.
    std::vector<unsigned char> rle(data + 9, data + size);
    ImgSource::ISCallContext ctx;
    ImgSource::ISRLEDIBToRGB(ctx, rle.data(), rle.size(), h, colours, (data[4] & 16) ? 16 : 3, rgb.data());
    return 0;
}
