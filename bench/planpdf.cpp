// Timing of PDF plan images: pdf_load of a US letter page (3456 x 4472
// pixels at 96 dpi) and of a 2592 x 3456 point sheet (3456 x 4608 pixels),
// both drawings of lines, boxes and text made here with ps2pdf; and
// image_draw of the loaded letter page into an 800 x 600 plan view showing
// the whole page (halftone stretch). Beside the letter page's load,
// poppler's own tool pdftoppm drawing the same page at the same pixel size
// (skipped where missing), process against process, start-up included:
// once writing its PPM file, once writing it to standard output thrown
// away; all in wall time (the page is drawn by a process of the
// program's own, which the load's CPU column does not see).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "annotations/planimg.h"
#include "annotations/planimg_lib.h"
#include "planview/draw/viewmap.h"
#include "bench/tool_run.h"
#include "platform/user.h"

namespace {

// A plan-like page: a grid of thin lines, boxes and labels.
std::string make_pdf(const std::string& name, int w, int h)
{
    const std::string dir = "/tmp/vantrel_bench_planpdf_" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    const std::string ps = dir + "/" + name + ".ps", pdf = dir + "/" + name + ".pdf";
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [" << w << " " << h << "] >> setpagedevice\n"
        << "0.3 setlinewidth 0 setgray\n"
        << "0 36 " << w << " { dup 0 moveto " << h << " lineto stroke } for\n"
        << "0 36 " << h << " { dup 0 exch moveto " << w << " exch lineto stroke } for\n"
        << "0.8 0.2 0.2 setrgbcolor 1 1 20 { dup 30 mul exch 40 mul 50 50 rectfill } for\n"
        << "/Helvetica findfont 12 scalefont setfont 0 setgray\n"
        << "1 1 40 { dup 20 mul 20 exch 18 mul moveto (Ridge 12 ft 6 in) show } for\n"
        << "showpage\n";
    out.close();
    std::system(("ps2pdf -dDEVICEWIDTHPOINTS=" + std::to_string(w) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(h) +
                 " " + ps + " " + pdf)
                    .c_str());
    return pdf;
}

void load(benchmark::State& state, int w, int h)
{
    const std::string pdf = make_pdf("page" + std::to_string(w), w, h);
    std::int32_t width = 0, height = 0, multi = 0, normal = 0, choice = 0;
    double xd = 0, yd = 0;
    for (auto _ : state) {
        auto rgb = pdf_load(pdf.c_str(), 1, &width, &height, &xd, &yd, &multi, &normal, &choice);
        benchmark::DoNotOptimize(rgb.data());
        if (rgb.empty())
            state.SkipWithError("pdf_load failed");
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
    std::remove(pdf.c_str());
}

void BM_PdfLoadLetter(benchmark::State& state) { load(state, 612, 792); }

// pdftoppm drawing the letter page at the load's pixel size, 3456 x 4472,
// to a file (to_file) or to standard output.
void pdftoppm_letter(benchmark::State& state, bool to_file)
{
    const std::string pdf = make_pdf("tool612", 612, 792);
    const std::string out = "/tmp/vantrel_bench_planpdf_" + std::to_string(getpid()) + "/tool";
    std::vector<std::string> args{"pdftoppm", "-r", "432", "-scale-to-x", "3456", "-scale-to-y", "4472",
                                  "-singlefile", pdf};
    if (to_file)
        args.push_back(out);
    bench_tool::time_tool(state, args, to_file ? out + ".ppm" : std::string(),
                          "pdftoppm is not installed (poppler-utils)");
    std::remove(pdf.c_str());
}

void BM_pdftoppmLetterToFile(benchmark::State& state) { pdftoppm_letter(state, true); }
void BM_pdftoppmLetterToStdout(benchmark::State& state) { pdftoppm_letter(state, false); }
void BM_PdfLoadSheet(benchmark::State& state) { load(state, 2592, 3456); }

void BM_ImageDrawLetter(benchmark::State& state)
{
    const std::string pdf = make_pdf("draw", 612, 792);
    if (!image_pdf_load(pdf.c_str(), 1.0, 1)) {
        state.SkipWithError("load failed");
        return;
    }
    planimg_rec().loaded = 1;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 800, 600);
    HGDIOBJ old = SelectObject(dc, surface);
    double xmax, ymax, xmin, ymin;
    image_getextents(&xmax, &ymax, &xmin, &ymin);
    // The whole page in the view, its aspect kept.
    const double span = (ymax - ymin) * 800.0 / 600.0;
    set_worldwindow(xmin + span, ymax, xmin, ymin);
    set_pixelarea(0, 0, 799, 599);
    for (auto _ : state)
        benchmark::DoNotOptimize(image_draw(dc));
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    image_close();
    std::remove(pdf.c_str());
}

}  // namespace

BENCHMARK(BM_PdfLoadLetter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_pdftoppmLetterToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_pdftoppmLetterToStdout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfLoadSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageDrawLetter)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
