// Timing of the image library on a plan-sized photo: IS40_ReadJPG of a
// 6000 x 4000 JPEG (made here with libjpeg at quality 90 from a synthetic
// photo: gradients, texture and noise) and the nearest rotation by 30
// degrees of a 3456 x 4472 RGB buffer (a letter page at 400 dpi). Beside
// them, the generic read (IS40_ReadImage, file to bitmap) of that JPEG and
// of the photo as an LZW TIFF, each next to the library's own tool run on
// the same file in the same run (djpeg, tiff2rgba; skipped where missing),
// each tool writing its picture to a file as it is used (not to /dev/null,
// where djpeg would never store the 72 MB of pixels a read hands over),
// uncompressed as the bitmap a read hands over is (djpeg's PPM, tiff2rgba's
// RGBA TIFF with -c none: by default it would spend its time packing the
// output with PackBits), and djpeg once more writing to standard output
// thrown away, all in wall time; a tool's processor time (user
// and system) is its counter child_cpu_ms, to compare with the reads' CPU
// column on a busy machine. The generic read of the JPEG is also timed
// process against process: this program started again as a small reader
// ("--read-image FILE": the file read into a bitmap, nothing written),
// start-up included, as the tools are. Run with --benchmark_min_time=3 or
// more: the first read of a run also pays for the system finding huge
// pages.
#include <benchmark/benchmark.h>

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/tool_run.h"
#include "imagelib/imagelib.h"
#include "imagelib/isio.h"
#include "platform/gdi.h"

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

const std::vector<unsigned char>& big_photo()
{
    static const std::vector<unsigned char> rgb = photo(6000, 4000);
    return rgb;
}

const std::string& jpeg_path()
{
    static const std::string path = [] {
        std::vector<unsigned char> jpg = compress(big_photo(), 6000, 4000);
        std::string p = "/tmp/vantrel-bench-photo.jpg";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(jpg.data(), 1, jpg.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

// The photo as an RGB TIFF, LZW compressed, in strips of libtiff's default
// size.
const std::string& tiff_path()
{
    static const std::string path = [] {
        std::string p = "/tmp/vantrel-bench-photo.tif";
        TIFF* tif = TIFFOpen(p.c_str(), "w");
        if (!tif)
            return std::string();
        const std::uint32_t w = 6000, h = 4000;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        const std::vector<unsigned char>& rgb = big_photo();
        std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
        for (std::uint32_t y = 0; y < h; ++y) {
            std::copy_n(&rgb[static_cast<std::size_t>(y) * w * 3], row.size(), row.begin());
            if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
                TIFFClose(tif);
                return std::string();
            }
        }
        TIFFClose(tif);
        return p;
    }();
    return path;
}

// Runs the tool of args[0] once per iteration (see bench_tool::time_tool)
// on the 6000 x 4000 photo.
void time_tool(benchmark::State& state, const std::vector<std::string>& args, const std::string& out,
               const char* missing)
{
    bench_tool::time_tool(state, args, out, missing);
    state.SetItemsProcessed(state.iterations() * 6000LL * 4000);
}

// IS40_ReadImage of the file at path: a bitmap of 6000 x 4000.
void read_generic(benchmark::State& state, const std::string& path)
{
    if (path.empty()) {
        state.SkipWithError("no file");
        return;
    }
    for (auto _ : state) {
        CISIO* src = IS40_OpenFileSource(path.c_str());
        HBITMAP bitmap = IS40_ReadImage(src, 0, nullptr, 0);
        IS40_CloseSource(src);
        BITMAP info{};
        if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || info.bmWidth != 6000 || info.bmHeight != 4000)
            state.SkipWithError("read failed");
        if (bitmap)
            DeleteObject(bitmap);
    }
    state.SetItemsProcessed(state.iterations() * 6000LL * 4000);
}

void BM_GenericReadJPG_6000x4000(benchmark::State& state) { read_generic(state, jpeg_path()); }
BENCHMARK(BM_GenericReadJPG_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bitmap of 6000 x 4000 read from the file by IS40_ReadImage; false
// when the read failed.
bool read_once(const char* path)
{
    CISIO* src = IS40_OpenFileSource(path);
    HBITMAP bitmap = IS40_ReadImage(src, 0, nullptr, 0);
    IS40_CloseSource(src);
    BITMAP info{};
    const bool read =
        bitmap && GetObjectA(bitmap, sizeof info, &info) && info.bmWidth == 6000 && info.bmHeight == 4000;
    if (bitmap)
        DeleteObject(bitmap);
    return read;
}

// The generic read in a process of its own (this program as the reader),
// as djpeg reads in its.
void BM_GenericReadJPGProcess_6000x4000(benchmark::State& state)
{
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    time_tool(state, {self, "--read-image", jpeg_path()}, std::string(), "the program cannot start itself");
}
BENCHMARK(BM_GenericReadJPGProcess_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_djpeg_6000x4000(benchmark::State& state)
{
    const std::string out = "/tmp/vantrel-bench-djpeg-" + std::to_string(::getpid()) + ".ppm";
    time_tool(state, {"djpeg", "-outfile", out, jpeg_path()}, out, "djpeg is not installed (libjpeg-turbo-progs)");
}
BENCHMARK(BM_djpeg_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// djpeg writing its picture to standard output, thrown away.
void BM_djpegToStdout_6000x4000(benchmark::State& state)
{
    time_tool(state, {"djpeg", jpeg_path()}, std::string(), "djpeg is not installed (libjpeg-turbo-progs)");
}
BENCHMARK(BM_djpegToStdout_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenericReadTIFF_LZW_6000x4000(benchmark::State& state) { read_generic(state, tiff_path()); }
BENCHMARK(BM_GenericReadTIFF_LZW_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_tiff2rgba_LZW_6000x4000(benchmark::State& state)
{
    const std::string out = "/tmp/vantrel-bench-rgba-" + std::to_string(::getpid()) + ".tif";
    time_tool(state, {"tiff2rgba", "-c", "none", tiff_path(), out}, out, "tiff2rgba is not installed (libtiff-tools)");
}
BENCHMARK(BM_tiff2rgba_LZW_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadJPG_6000x4000(benchmark::State& state)
{
    const std::string& path = jpeg_path();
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

int main(int argc, char** argv)
{
    // The small reader of BM_GenericReadJPGProcess.
    if (argc == 3 && std::strcmp(argv[1], "--read-image") == 0)
        return read_once(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
