#pragma once
// Small picture files written byte by byte for tests that read pictures.
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

// A 24-bit uncompressed BMP of width x height whose pixel (x, y), counted
// from the top-left, has colour(x, y) as 0xRRGGBB (grey stripes without one).
inline void write_bmp24(const std::string& path, int width, int height,
                        const std::function<std::uint32_t(int, int)>& colour = {})
{
    const int row = (width * 3 + 3) & ~3;
    const std::uint32_t data = static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(height);
    std::string b;
    auto u16 = [&](std::uint32_t v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    b += "BM";
    u32(54 + data); u32(0); u32(54);
    u32(40); u32(static_cast<std::uint32_t>(width)); u32(static_cast<std::uint32_t>(height));
    u16(1); u16(24); u32(0); u32(data); u32(2835); u32(2835); u32(0); u32(0);
    for (int y = height - 1; y >= 0; --y) {
        std::string r(static_cast<std::size_t>(row), '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour ? colour(x, y) : ((x / 4) % 2 ? 0x808080u : 0xFFFFFFu);
            r[static_cast<std::size_t>(x) * 3] = static_cast<char>(c & 0xFF);
            r[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
            r[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
        }
        b += r;
    }
    write_file(path, b);
}
