// Timing of the image library on a plan-sized photo: IS40_ReadJPG of a
// 6000 x 4000 JPEG (made here with libjpeg at quality 90 from a synthetic
// photo: gradients, texture and noise) and the nearest rotation by 30
// degrees of a 3456 x 4472 RGB buffer (a letter page at 400 dpi).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

std::vector<unsigned char> photo(int width, int height)
{
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const double t = std::sin(x * 0.01) * std::cos(y * 0.013);
            const int base[3] = {static_cast<int>(120 + 80 * t), static_cast<int>(110 + 60 * std::sin(y * 0.002)),
                                 static_cast<int>(90 + 50 * std::cos(x * 0.003 + y * 0.001))};
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(std::clamp(base[c] + ((x / 7 + y / 5) % 3) * 6 + noise(gen), 0, 255));
        }
    return rgb;
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& rgb, int width, int height)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&rgb[static_cast<std::size_t>(c.next_scanline) * width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
}

void BM_ReadJPG_6000x4000(benchmark::State& state)
{
    static const std::string path = [] {
        std::vector<unsigned char> jpg = compress(photo(6000, 4000), 6000, 4000);
        std::string p = "/tmp/vantrel-bench-photo.jpg";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(jpg.data(), 1, jpg.size(), f);
        std::fclose(f);
        return p;
    }();
    for (auto _ : state) {
        CISIO* src = IS40_OpenFileSource(path.c_str());
        std::uint32_t w = 0, h = 0;
        void* buf = IS40_ReadJPG(src, &w, &h, 24, 0);
        IS40_CloseSource(src);
        if (!buf || w != 6000 || h != 4000)
            state.SkipWithError("read failed");
        GlobalFree(static_cast<HGLOBAL>(buf));
    }
    state.SetItemsProcessed(state.iterations() * 6000LL * 4000);
}
BENCHMARK(BM_ReadJPG_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateNearest30_3456x4472(benchmark::State& state)
{
    const std::uint32_t w = 3456, h = 4472;
    static const std::vector<unsigned char> src = photo(w, h);
    const double angle = 30.0 * M_PI / 180.0;
    std::uint32_t rw = 0, rh = 0;
    IS40_GetRotatedPixelSize(angle, w, h, &rw, &rh);
    std::vector<unsigned char> dst(static_cast<std::size_t>(rw) * rh * 3);
    for (auto _ : state) {
        std::fill(dst.begin(), dst.end(), 255);
        if (!IS40_RotateImage(src.data(), w, h, 3, w * 3, dst.data(), rw * 3, nullptr, 0, angle, 0))
            state.SkipWithError("rotation failed");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(rw) * rh);
    state.counters["rotated_w"] = rw;
    state.counters["rotated_h"] = rh;
}
BENCHMARK(BM_RotateNearest30_3456x4472)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
