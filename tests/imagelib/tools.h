#pragma once
// Fixtures for the image-library tests: pictures made at test time with
// the command-line tools of libjpeg-turbo, ImageMagick and netpbm, and a
// small reader for the PNM files those tools write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace imgtest {

struct Pnm {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 (P5) or 3 (P6)
    std::vector<unsigned char> pixels;  // rows top-down, no padding
};

// Runs a shell command; false (with the command in the failure) when it fails.
inline ::testing::AssertionResult run(const std::string& command)
{
    int rc = std::system((command + " 2>/dev/null").c_str());
    if (rc == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "command failed (" << rc << "): " << command;
}

inline bool read_pnm(const std::string& path, Pnm& out)
{
    std::string bytes = read_file(path);
    std::size_t pos = 0;
    auto token = [&]() -> std::string {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.substr(start, pos - start);
    };
    std::string magic = token();
    if (magic != "P5" && magic != "P6")
        return false;
    out.channels = magic == "P5" ? 1 : 3;
    out.width = std::stoi(token());
    out.height = std::stoi(token());
    if (std::stoi(token()) != 255)
        return false;
    ++pos;  // the single whitespace before the pixels
    std::size_t n = static_cast<std::size_t>(out.width) * out.height * out.channels;
    if (bytes.size() < pos + n)
        return false;
    out.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    return true;
}

// A colourful test picture: gradients with some detail, so that every
// decoder path has work to do.
inline std::vector<unsigned char> pattern_rgb(int width, int height)
{
    std::vector<unsigned char> p(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* q = &p[(static_cast<std::size_t>(y) * width + x) * 3];
            q[0] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            q[1] = static_cast<unsigned char>(y * 255 / (height > 1 ? height - 1 : 1));
            q[2] = static_cast<unsigned char>(((x / 4 + y / 4) % 2) ? 200 : 40 + (x * y) % 50);
        }
    return p;
}

inline void write_ppm(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    write_file(path, bytes);
}

}  // namespace imgtest
