#pragma once
// Fixtures for the image-library tests: pictures made at test time with
// the command-line tools of libjpeg-turbo, ImageMagick and netpbm, and a
// small reader for the PNM files those tools write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "platform/kernel.h"
#include "platform/user.h"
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

// Any raw Netpbm file (P4, P5, P6 or P7) as samples: PBM gives 1 for
// black, maxval 1; PAM keeps its depth and tuple type.
struct Netpbm {
    int width = 0;
    int height = 0;
    int depth = 0;
    std::uint32_t maxval = 0;
    std::string tuple_type;
    std::vector<std::uint32_t> samples;  // rows top-down, depth samples a pixel

    std::uint32_t at(int x, int y, int c) const
    {
        return samples[(static_cast<std::size_t>(y) * width + x) * depth + c];
    }
};

inline bool read_netpbm(const std::string& path, Netpbm& out)
{
    std::string bytes = read_file(path);
    std::size_t pos = 0;
    auto skip_space = [&] {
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
    };
    auto token = [&]() -> std::string {
        skip_space();
        std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.substr(start, pos - start);
    };
    const std::string magic = token();
    if (magic == "P7") {
        for (std::string key = token(); key != "ENDHDR" && !key.empty(); key = token()) {
            if (key == "WIDTH")
                out.width = std::stoi(token());
            else if (key == "HEIGHT")
                out.height = std::stoi(token());
            else if (key == "DEPTH")
                out.depth = std::stoi(token());
            else if (key == "MAXVAL")
                out.maxval = static_cast<std::uint32_t>(std::stoul(token()));
            else if (key == "TUPLTYPE")
                out.tuple_type = token();
        }
    } else if (magic == "P4" || magic == "P5" || magic == "P6") {
        out.width = std::stoi(token());
        out.height = std::stoi(token());
        out.depth = magic == "P6" ? 3 : 1;
        out.maxval = magic == "P4" ? 1 : static_cast<std::uint32_t>(std::stoul(token()));
    } else {
        return false;
    }
    ++pos;  // the single whitespace before the raster
    const std::size_t n = static_cast<std::size_t>(out.width) * out.height * out.depth;
    out.samples.assign(n, 0);
    if (magic == "P4") {
        const std::size_t row = (static_cast<std::size_t>(out.width) + 7) / 8;
        if (bytes.size() < pos + row * out.height)
            return false;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.samples[static_cast<std::size_t>(y) * out.width + x] =
                    (static_cast<unsigned char>(bytes[pos + y * row + x / 8]) >> (7 - x % 8)) & 1;
        return true;
    }
    const std::size_t size = out.maxval > 255 ? 2 : 1;
    if (bytes.size() < pos + n * size)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos + i * size);
        out.samples[i] = size == 2 ? (p[0] << 8) | p[1] : p[0];
    }
    return true;
}

// A P5 or P6 file of maxval 255.
inline bool read_pnm(const std::string& path, Pnm& out)
{
    Netpbm n;
    if (!read_netpbm(path, n) || n.maxval != 255 || (n.depth != 1 && n.depth != 3) || !n.tuple_type.empty())
        return false;
    out.width = n.width;
    out.height = n.height;
    out.channels = n.depth;
    out.pixels.assign(n.samples.begin(), n.samples.end());
    return true;
}

// The whole result block of a read (its GlobalSize bytes); the block is
// freed. Empty for null.
inline std::vector<unsigned char> take(void* buffer)
{
    std::vector<unsigned char> bytes;
    if (!buffer)
        return bytes;
    const std::size_t n = GlobalSize(static_cast<HGLOBAL>(buffer));
    const auto* p = static_cast<const unsigned char*>(buffer);
    bytes.assign(p, p + n);
    GlobalFree(static_cast<HGLOBAL>(buffer));
    return bytes;
}

// What one read gave: size, the thread's last code, the whole result block
// (freed) and the caller's palette.
struct Read {
    std::uint32_t width = 0, height = 0;
    std::int32_t code = -1;
    std::vector<unsigned char> bytes;
    RGBQUAD palette[256] = {};
};

// Runs `call(read)`, which passes the read's outputs to a reader and
// returns its buffer.
template <class Call>
Read read_with(Call call)
{
    Read r;
    r.bytes = take(call(r));
    r.code = ISGetLastErrorCode();
    return r;
}

// A packed DIB's pixels through its colour table, as top-down RGB rows.
inline std::vector<unsigned char> dib_to_rgb(const std::vector<unsigned char>& dib)
{
    BITMAPINFOHEADER h{};
    if (!ImgSource::ISReadDIBHeader(dib.data(), h))
        return {};
    std::vector<unsigned char> rgb(static_cast<std::size_t>(h.biWidth) * std::abs(h.biHeight) * 3);
    ImgSource::ISCallContext ctx;
    if (!ImgSource::ISPackedDIBToRGB(ctx, dib.data(), dib.size(), rgb.data()))
        return {};
    return rgb;
}

inline std::string quote(const std::string& path) { return "'" + path + "'"; }

// A bitmap's pixels read back with GetDIBits as top-down RGB rows; the
// bitmap is deleted. Empty for null.
inline Pnm bitmap_rgb(HBITMAP bitmap)
{
    Pnm out;
    if (!bitmap)
        return out;
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    if (GetDIBits(screen, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS)) {
        const int w = info.bmiHeader.biWidth, h = std::abs(info.bmiHeader.biHeight);
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biHeight = h;
        const std::size_t stride = (static_cast<std::size_t>(w) * 24 + 31) / 32 * 4;
        std::vector<unsigned char> bits(stride * h);
        if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), bits.data(), &info, DIB_RGB_COLORS) == h) {
            out.width = w;
            out.height = h;
            out.channels = 3;
            out.pixels.resize(static_cast<std::size_t>(w) * h * 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        out.pixels[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
                            bits[(h - 1 - y) * stride + x * 3 + 2 - c];
        }
    }
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    return out;
}

// The generic read of a file, read back as RGB rows; `code` gets the
// read's code.
inline Pnm generic_read(const std::string& path, std::int32_t& code)
{
    CISIO* source = IS40_OpenFileSource(path.c_str());
    if (!source) {
        code = ISGetLastErrorCode();
        return {};
    }
    HBITMAP bitmap = IS40_ReadImage(source, 0, nullptr, 0);
    code = ISGetLastErrorCode();
    IS40_CloseSource(source);
    return bitmap_rgb(bitmap);
}

// Largest difference between two equal-sized byte vectors (256 when the
// sizes differ).
inline int max_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    return worst;
}

// Copies cut at a tenth, a half and nine tenths of the file, and copies with
// one byte flipped at several places.
inline std::vector<std::string> damaged_copies(const std::string& file)
{
    std::vector<std::string> out;
    for (std::size_t tenths : {1u, 5u, 9u})
        out.push_back(file.substr(0, file.size() * tenths / 10));
    for (std::size_t at = 1; at < file.size(); at += file.size() / 23 + 1) {
        std::string f = file;
        f[at] = static_cast<char>(f[at] ^ 0xA5);
        out.push_back(f);
    }
    return out;
}

}  // namespace imgtest
