// Timing of the own bilevel readers on a large scanned drawing: load_tiff
// and load_cals of a 14400 x 9600 Group 4 page (36 x 24 in at 400 dpi,
// made here with netpbm from a synthetic drawing: a
// border, a grid of lines, filled boxes, diagonals and specks), and the
// rotation of its tiles by 45 degrees.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "annotations/ccitt.h"
#include "annotations/planread.h"
#include "annotations/planrotate.h"

namespace {

constexpr int W = 14400, H = 9600;

std::string make_pbm()
{
    // A row takes whole bytes, so the width is rounded up: 14400 pixels give 1800 bytes.
    const int rb = (W + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(rb) * H, 0);
    // Sets a pixel black, the leftmost pixel of a byte in its highest bit as raw PBM wants it: x =
    // 9 goes to byte 1 with mask 0x40. Nothing checks the range, so callers must keep x below W
    // and y below H.
    auto set = [&](int x, int y) { bits[static_cast<std::size_t>(y) * rb + x / 8] |= 0x80 >> (x % 8); };
    for (int y = 0; y < H; ++y)
        for (int t = 0; t < 6; ++t)
            set(t, y), set(W - 1 - t, y);
    // The last line starts at y = 9400, so the second row of each pair stays on the page.
    for (int y = 200; y < H; y += 400)
        for (int x = 0; x < W; ++x)
            set(x, y), set(x, y + 1);
    for (int x = 300; x < W; x += 600)
        for (int y = 0; y < H; ++y)
            set(x, y), set(x + 1, y);
    // Forty boxes of 300 x 80 pixels step down to the right; the last covers x 11750 to 12049 and
    // y 8800 to 8879.
    for (int b = 0; b < 40; ++b)
        for (int y = 1000 + b * 200; y < 1080 + b * 200 && y < H; ++y)
            for (int x = 2000 + b * 250; x < 2300 + b * 250 && x < W; ++x)
                set(x, y);
    // One counter serves both x and y, which stays within the page because H is less than W.
    for (int i = 0; i < H; ++i)
        set(i, i), set(W - 1 - i, i);
    // The fixed seed repeats the same specks on each run of a build, so timings compare.
    std::mt19937 gen(3);
    for (int i = 0; i < 200000; ++i)
        set(static_cast<int>(gen() % W), static_cast<int>(gen() % H));
    std::string out = "P4\n" + std::to_string(W) + " " + std::to_string(H) + "\n";
    out.append(reinterpret_cast<const char*>(bits.data()), bits.size());
    return out;
}

struct Files {
    std::string tif, cal;
    Files()
    {
        // The process id keeps benchmarks running at the same time out of each other's folder.
        dir = "/tmp/vantrel-bench-plan-" + std::to_string(static_cast<long>(getpid()));
        std::system(("mkdir -p " + dir).c_str());
        const std::string pbm = dir + "/page.pbm";
        const std::string bytes = make_pbm();
        FILE* f = std::fopen(pbm.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        tif = dir + "/page.tif";
        cal = dir + "/page.cal";
        std::system(("/usr/bin/pamtotiff -g4 -xresolution 400 -yresolution 400 " + pbm + " > " + tif).c_str());
        // CALS: the header and the Group 4 data of a one-strip TIFF of the
        // page (ImageMagick's pixel cache limit refuses a page this large).
        const std::string one = dir + "/one.tif";
        // With all H rows in one strip, the first offset and length in the file cover the whole
        // page.
        std::system(("/usr/bin/pamtotiff -g4 -rowsperstrip " + std::to_string(H) + " " + pbm + " > " + one).c_str());
        // Tags 273 and 279 hold the strip's offset and byte count. Each header record is padded
        // with spaces to 128 bytes and the header to 2048, so the Group 4 data begins at byte
        // 2048.
        std::system(("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + one +
                     "'); o = im.tag_v2[273][0]; n = im.tag_v2[279][0]; d = open('" + one +
                     "', 'rb').read()[o:o + n]; h = b''.join(r.ljust(128) for r in [b'rtype: 1', b'rpelcnt: " +
                     std::to_string(W) + "," + std::to_string(H) +
                     "', b'rdensty: 0400']).ljust(2048); open('" + cal + "', 'wb').write(h + d)\"")
                        .c_str());
        std::remove(one.c_str());
        std::remove(pbm.c_str());
        // Done once here, before either loader runs, so it stays out of the timed loops.
        generate_huffmantree();
    }
    ~Files()
    {
        std::remove(tif.c_str());
        std::remove(cal.c_str());
        // A directory is removed only when empty, so the two images must go first.
        std::remove(dir.c_str());
    }
    std::string dir;
};

// The page is made on the first call and shared by the three benchmarks until the program exits.
const Files& files()
{
    static Files f;
    return f;
}

void BM_LoadTiffGroup4(benchmark::State& state)
{
    // Fetched before the loop so that making the page is not timed.
    const std::string& path = files().tif;
    for (auto _ : state) {
        if (load_tiff(path.c_str(), 1, &plan_rec()) != 1)
            state.SkipWithError("load_tiff failed");
        plan_freetiles();
    }
}
BENCHMARK(BM_LoadTiffGroup4)->Unit(benchmark::kMillisecond);

void BM_LoadCals(benchmark::State& state)
{
    const std::string& path = files().cal;
    for (auto _ : state) {
        // Success is 0 here, whereas load_tiff reports it with 1.
        if (load_cals(path.c_str(), &plan_rec()) != 0)
            state.SkipWithError("load_cals failed");
        plan_freetiles();
    }
}
BENCHMARK(BM_LoadCals)->Unit(benchmark::kMillisecond);

void BM_RotateTiles45(benchmark::State& state)
{
    const std::string& path = files().tif;
    for (auto _ : state) {
        // The rotation changes the loaded tiles, so each iteration loads the page afresh with the
        // clock stopped.
        state.PauseTiming();
        load_tiff(path.c_str(), 1, &plan_rec());
        plan_rec().x_dpi = plan_rec().y_dpi;
        state.ResumeTiming();
        if (planimage_rotate_tiles(45.0) != 0)
            state.SkipWithError("rotation failed");
        state.PauseTiming();
        plan_freetiles();
        state.ResumeTiming();
    }
}
// The fixed count also limits the untimed loads to three.
BENCHMARK(BM_RotateTiles45)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
