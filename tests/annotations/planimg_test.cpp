// The library plan image: JPEG files and PDF pages loaded, rasterised,
// turned and placed; the page dialog; pictures for logos and previews; the
// image-type combos; the PDF library's handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "annotations/planimg.h"
#include "annotations/planimg_lib.h"
#include "annotations/planrec.h"
#include "imagelib/imagelib.h"
#include "planview/draw/viewmap.h"
#include "model/sections.h"
#include "model/secinfo.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/pdf/fsdk.h"
#include "platform/user.h"
#include "tests/support/driver.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"

namespace {

bool run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }
std::string q(const std::string& path) { return "'" + path + "'"; }

// A PDF of pages w x h points from PostScript page bodies (one a page).
std::string make_pdf(const TempDir& dir, const std::string& name, double w, double h,
                     const std::vector<std::string>& pages)
{
    const std::string ps = dir.file(name + ".ps"), pdf = dir.file(name + ".pdf");
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [" << w << " " << h << "] >> setpagedevice\n";
    for (const std::string& body : pages)
        out << body << "\nshowpage\n";
    out.close();
    EXPECT_TRUE(run("ps2pdf -dDEVICEWIDTHPOINTS=" + std::to_string(static_cast<int>(w)) + " -dDEVICEHEIGHTPOINTS=" +
                    std::to_string(static_cast<int>(h)) + " " + q(ps) + " " + q(pdf)));
    return pdf;
}

// A PDF written byte by byte (tests/annotations/pdf_kinds.py): "bomb" a
// letter page whose image is a JBIG2 page of 100,000 x 100,000 pixels,
// "locked" one whose password is not empty, "undecryptable" one that
// opens without a password but whose content does not decrypt, "readable"
// the same page encrypted as it should be, "damaged" no PDF past its
// first line.
std::string make_pdf_kind(const TempDir& dir, const std::string& kind)
{
    const std::string pdf = dir.file(kind + ".pdf");
    EXPECT_TRUE(run("/usr/bin/python3 " + q(VANTREL_PDF_KINDS) + " " + kind + " " + q(pdf)));
    return pdf;
}

// A page filled with one colour (r g b from 0 to 1), for telling pages apart.
std::string filled(const char* rgb) { return std::string(rgb) + " setrgbcolor 0 0 10000 10000 rectfill"; }

const char* const LETTER_DRAWING =
    "0 0 1 setrgbcolor 72 72 moveto 540 720 lineto 3 setlinewidth stroke\n"
    "1 0 0 setrgbcolor 100 400 200 100 rectfill\n"
    "0 setgray 0.5 setlinewidth 306 396 120 0 360 arc stroke\n"
    "/Helvetica findfont 24 scalefont setfont 100 600 moveto (Roof plan 1) show";

struct Ppm {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

bool read_ppm(const std::string& path, Ppm& out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255)
        return false;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
    return static_cast<bool>(in);
}

// The first page of a PDF opened and parsed through the PDF library;
// closed when it goes.
struct OpenPdfPage {
    FSCRT_DOCUMENT doc = nullptr;
    FSCRT_PAGE page = nullptr;
    explicit OpenPdfPage(const std::string& path)
    {
        FSCRT_BSTR name;
        FSCRT_BStr_Init(&name);
        FSCRT_BStr_Set(&name, path.c_str(), static_cast<FS_DWORD>(path.size()));
        FSCRT_FILE file = nullptr;
        FSCRT_File_CreateFromFileName(&name, 1, &file);
        FSCRT_BStr_Clear(&name);
        FSCRT_PROGRESS progress = nullptr;
        if (FSPDF_Doc_StartLoad(file, nullptr, &doc, 0) != 0 || FSPDF_Doc_GetPage(doc, 0, &page) != 0 ||
            FSPDF_Page_StartParse(page, 0, &progress) != FSCRT_ERRCODE_FINISHED)
            page = nullptr;
    }
    OpenPdfPage(const OpenPdfPage&) = delete;
    OpenPdfPage& operator=(const OpenPdfPage&) = delete;
    ~OpenPdfPage() { close(); }
    void close()
    {
        if (doc)
            FSPDF_Doc_Close(doc);
        doc = nullptr;
        page = nullptr;
    }
};

// A JPEG from a BMP by cjpeg (JFIF, density unit 0 of 1 x 1) with the JFIF
// unit and densities then set as given.
std::string make_jpeg(const TempDir& dir, const std::string& name, int w, int h, int unit, int xd, int yd,
                      const std::string& options = "")
{
    const std::string bmp = dir.file(name + ".bmp"), jpg = dir.file(name + ".jpg");
    write_bmp24(bmp, w, h, [](int x, int y) { return x < 10 && y < 5 ? 0xFF0000u : 0x2080C0u; });
    EXPECT_TRUE(run("cjpeg -quality 95 " + options + " " + q(bmp) + " > " + q(jpg)));
    std::string bytes = read_file(jpg);
    EXPECT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
    bytes[13] = static_cast<char>(unit);
    bytes[14] = static_cast<char>(xd >> 8);
    bytes[15] = static_cast<char>(xd & 0xFF);
    bytes[16] = static_cast<char>(yd >> 8);
    bytes[17] = static_cast<char>(yd & 0xFF);
    write_file(jpg, bytes);
    return jpg;
}

PLANIMG_REC state()
{
    PLANIMG_REC r;
    image_getstate(&r);
    return r;
}

// The colour of the loaded image's pixel as 0xRRGGBB.
std::uint32_t pixel(int x, int y)
{
    const PLANIMG_REC& r = planimg_rec();
    const std::size_t i = (static_cast<std::size_t>(y) * r.width + x) * 3;
    return static_cast<std::uint32_t>(r.pixels[i]) << 16 | r.pixels[i + 1] << 8 | r.pixels[i + 2];
}

class PlanImg : public ::testing::Test {
protected:
    TempDir dir;
    void TearDown() override
    {
        image_close();
        plan_rec() = PLAN_REC();
        project_flags().project_open = 0;
        EXPECT_EQ(pdfsdk::live_handles(), 0);
    }
    int open(const std::string& path, int page_choice = 0, int page = 1)
    {
        return image_open(nullptr, path.c_str(), 1.0, page_choice, page);
    }
};

}  // namespace

// ---- PDF -----------------------------------------------------------------------------

TEST(PdfRaster, ShortSideThirtySixInchesLongSideAtMost108)
{
    struct Case {
        double w, h, zoom;
        int width, height;
    };
    const Case cases[] = {
        {612, 792, 2592.0 / 612, 3456, 4472},     // letter at the headless 96 dpi
        {2592, 3456, 1.0, 3456, 4608},            // a 36 x 48 in sheet: as it is
        {3000, 2592, 1.0, 4000, 3456},            // short side already 36 in
        {100, 10000, 0.7776, 104, 10368},         // a strip: the long side holds it
        {0, 500, 1.0, 0, 667},                    // no size: no zoom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const PDF_RASTER_SIZE s = pdf_raster_size(c.w, c.h, 96, 96);
        EXPECT_NEAR(s.zoom, c.zoom, 1e-9);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

TEST_F(PlanImg, LetterPageRasterisesAsPdftoppmRendersIt)
{
    const std::string pdf = make_pdf(dir, "letter", 612, 792, {LETTER_DRAWING});
    ASSERT_EQ(open(pdf), 1);
    const PLANIMG_REC r = state();
    EXPECT_EQ(r.width, 3456);
    EXPECT_EQ(r.height, 4472);
    EXPECT_NEAR(r.x_dpi, 406.59, 0.005);
    EXPECT_NEAR(r.y_dpi, 4472 * 72.0 / 792, 1e-9);
    EXPECT_EQ(r.multi_page, 0);
    EXPECT_EQ(r.page_choice, 0);
    EXPECT_EQ(r.stretch_mode, HALFTONE);
    EXPECT_EQ(r.page, 1);
    EXPECT_EQ(r.name, pdf);
    EXPECT_DOUBLE_EQ(r.offset_x, 100.0);

    ASSERT_TRUE(run("pdftoppm -scale-to-x 3456 -scale-to-y 4472 -singlefile " + q(pdf) + " " + q(dir.file("ref"))));
    Ppm ref;
    ASSERT_TRUE(read_ppm(dir.file("ref.ppm"), ref));
    ASSERT_EQ(ref.width, 3456);
    ASSERT_EQ(ref.height, 4472);
    // Tolerance: the page as a whole within 0.01 of a level of pdftoppm's,
    // at most one sample in 100,000 more than 2 levels apart (anti-aliased
    // edge pixels), none more than 32.
    const PLAN_PIXELS& ours = planimg_rec().pixels;
    ASSERT_EQ(ours.size(), ref.rgb.size());
    long long total = 0, apart = 0;
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(static_cast<int>(ours[i]) - ref.rgb[i]);
        total += d;
        apart += d > 2;
        worst = std::max(worst, d);
    }
    EXPECT_LT(static_cast<double>(total) / static_cast<double>(ours.size()), 0.01);
    EXPECT_LE(apart, static_cast<long long>(ours.size() / 100000));
    EXPECT_LE(worst, 32);
    // And the drawing is there: the red box, white paper around it.
    const double px = 3456.0 / 612;
    EXPECT_EQ(pixel(static_cast<int>(200 * px), static_cast<int>((792 - 450) * px)), 0xFF0000u);
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
}

TEST_F(PlanImg, LongStripAndLargeSheet)
{
    const std::string strip = make_pdf(dir, "strip", 100, 10000, {"0 setgray 0 0 50 10000 rectfill"});
    ASSERT_EQ(open(strip), 1);
    EXPECT_EQ(state().width, 104);
    EXPECT_EQ(state().height, 10368);
    EXPECT_EQ(pixel(10, 5000), 0x000000u);
    EXPECT_EQ(pixel(100, 5000), 0xFFFFFFu);
}

TEST_F(PlanImg, PagesOutsideTheDocumentRenderAndKeepItsFirstOrLastPage)
{
    const std::string pdf =
        make_pdf(dir, "three", 100, 10000, {filled("1 0 0"), filled("0 1 0"), filled("0 0 1")});
    struct Case {
        int asked;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{0, 0xFF0000u}, Case{2, 0x00FF00u}, Case{3, 0x0000FFu}, Case{5, 0x0000FFu}}) {
        SCOPED_TRACE(c.asked);
        // A page past the end is named, with the page shown instead.
        if (c.asked > 3)
            msgbox_script::expect(IDOK, "WARNING(pdf_load): The PDF has 3 pages, so there is no page 5: its last "
                                        "page, page 3, is shown and stored instead.");
        ASSERT_EQ(image_pdf_load(pdf.c_str(), 1.0, c.asked), 1);
        EXPECT_EQ(msgbox_script::pending(), 0u);
        EXPECT_EQ(pixel(50, 5000), c.colour);
        // The page drawn is the page kept: 0 draws page 1, 5 of 3 page 3.
        EXPECT_EQ(planimg_rec().page, std::clamp(c.asked, 1, 3));
        EXPECT_EQ(planimg_rec().multi_page, 1);
        EXPECT_EQ(planimg_rec().page_choice, 1);
    }
}

TEST_F(PlanImg, ThreePagePdfOffersItsPagesOnePageAndJpegDoNot)
{
    project_flags().project_open = 1;
    const std::string three =
        make_pdf(dir, "three", 100, 10000, {filled("1 0 0"), filled("0 1 0"), filled("0 0 1")});
    test::driver().expect_dialog("Plan Image Page", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Plan Image Page");
        EXPECT_EQ(d.items(103), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(d.selection(103), 0);
        d.pump();
        // The preview shows the selected page (a narrow strip) centred
        // with a margin: the colour met first along the middle row.
        auto preview_colour = [&] {
            HWND area = d.item(101);
            RECT r{};
            GetClientRect(area, &r);
            HDC dc = GetDC(area);
            COLORREF found = RGB(255, 255, 255);
            int first = -1;
            for (int x = 0; x < r.right && first < 0; ++x) {
                const COLORREF c = GetPixel(dc, x, r.bottom / 2) & 0xFFFFFF;
                if (c != RGB(255, 255, 255))
                    found = c, first = x;
            }
            EXPECT_EQ(GetPixel(dc, r.right / 2, 5) & 0xFFFFFF, RGB(255, 255, 255));  // the margin
            ReleaseDC(area, dc);
            EXPECT_NEAR(first, r.right / 2, 3);
            return found;
        };
        EXPECT_EQ(preview_colour(), RGB(255, 0, 0));
        d.click(104);  // Next
        d.pump();
        EXPECT_EQ(d.selection(103), 1);
        EXPECT_EQ(preview_colour(), RGB(0, 255, 0));
        d.click(104);
        d.click(104);  // nothing past the last page
        EXPECT_EQ(d.selection(103), 2);
        d.click(102);  // Previous
        d.pump();
        EXPECT_EQ(d.selection(103), 1);
        EXPECT_EQ(preview_colour(), RGB(0, 255, 0));
        d.click(105);  // OK on page 2
    });
    ASSERT_EQ(open(three, 1, 1), 1);
    EXPECT_EQ(test::driver().pending(), 0u);
    EXPECT_EQ(state().page, 2);
    EXPECT_EQ(state().page_choice, 1);
    EXPECT_EQ(pixel(50, 5000), 0x00FF00u);
    EXPECT_EQ(plan_ismultipage(), 1);

    // Cancel keeps the page asked for.
    test::driver().expect_dialog("PlanPageDlg", [](test::DialogModal& d) { d.cancel(); });
    ASSERT_EQ(open(three, 1, 1), 1);
    EXPECT_EQ(state().page, 1);

    // No dialog for one page or a JPEG (the driver fails any it did not expect).
    const std::string one = make_pdf(dir, "one", 100, 10000, {filled("1 0 0")});
    ASSERT_EQ(open(one, 1, 1), 1);
    EXPECT_EQ(plan_ismultipage(), 0);
    const std::string jpg = make_jpeg(dir, "photo", 64, 48, 1, 200, 200);
    ASSERT_EQ(open(jpg, 1, 1), 1);
    EXPECT_EQ(plan_ismultipage(), 0);
}

TEST_F(PlanImg, PageDialogNeedsAProjectAndSeveralPages)
{
    const std::string three =
        make_pdf(dir, "three", 100, 10000, {filled("1 0 0"), filled("0 1 0"), filled("0 0 1")});
    ASSERT_EQ(image_pdf_load(three.c_str(), 1.0, 1), 1);
    planimg_rec().loaded = 1;
    planimg_rec().name = three;
    int page = 3;
    EXPECT_EQ(planpage_choose(nullptr, &page, 0), 0);  // no project
    project_flags().project_open = 1;
    test::driver().expect_dialog("Plan Image Page", [](test::DialogModal& d) {
        EXPECT_EQ(d.selection(103), 2);  // starts at the page given
        d.select(103, "1");
        d.ok();
    });
    EXPECT_EQ(planpage_choose(nullptr, &page, 0), 1);
    EXPECT_EQ(page, 1);
    // The document gone: no dialog.
    planimg_rec().name = dir.file("gone.pdf");
    EXPECT_EQ(planpage_choose(nullptr, &page, 0), 0);

    // The own reader's multi-page TIFF: its pages from its record, no preview.
    image_close();
    PLAN_REC& own = plan_rec();
    own.loaded = 1;
    own.page_count = 4;
    own.page = 2;
    own.path = "/plans/SHEETS.TIF";
    test::driver().expect_dialog("Plan Image Page", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(103).size(), 4u);
        EXPECT_EQ(d.selection(103), 1);
        EXPECT_EQ(d.text(100), "/plans/SHEETS.TIF");
        d.click(104);
        d.click(105);
    });
    page = 1;
    EXPECT_EQ(planpage_choose(nullptr, &page, 0), 1);
    EXPECT_EQ(page, 3);
}

TEST_F(PlanImg, PdfTestAndLibraryTypes)
{
    const std::string pdf = make_pdf(dir, "one", 100, 10000, {filled("1 0 0")});
    const std::string jpg = make_jpeg(dir, "photo", 32, 16, 1, 100, 100);
    write_bmp24(dir.file("pic.bmp"), 8, 8);
    write_file(dir.file("fake.pdf"), "not a document");
    write_file(dir.file("damaged.pdf"), "%PDF-1.4\n1 0 obj garbage");
    EXPECT_EQ(pdf_probe(pdf.c_str()), 1);
    EXPECT_EQ(pdf_probe(jpg.c_str()), 0);
    EXPECT_EQ(pdf_probe(dir.file("fake.pdf").c_str()), 0);
    EXPECT_EQ(pdf_probe(dir.file("damaged.pdf").c_str()), 0);
    EXPECT_EQ(pdf_probe(dir.file("missing.pdf").c_str()), 0);
    EXPECT_EQ(plan_islibrarytype(pdf.c_str()), 1);
    EXPECT_EQ(plan_islibrarytype(jpg.c_str()), 1);
    EXPECT_EQ(plan_islibrarytype(dir.file("pic.bmp").c_str()), 0);
    EXPECT_EQ(plan_islibrarytype(dir.file("missing.pdf").c_str()), 0);
}

// ---- JPEG ----------------------------------------------------------------------------

TEST_F(PlanImg, JpegResolutionsAndDepths)
{
    struct Case {
        const char* name;
        int unit, xd, yd;
        const char* options;
        double x_dpi, y_dpi;
        const char* message;  // null: loads silently
    };
    const char* const UNKNOWN = "WARNING: JPG has unknown resolution; make sure to confirm scale.";
    const char* const DEPTH = "ERROR(image_jpg_load): Only JPG bit depths of 24 are supported.";
    const Case cases[] = {
        {"inch", 1, 200, 150, "", 200, 150, nullptr},
        {"cm", 2, 118, 118, "", 299.7206, 299.7206, nullptr},
        {"nounit", 0, 1, 1, "", 300, 300, UNKNOWN},
        {"zerodensity", 1, 0, 0, "", 300, 300, UNKNOWN},  // a unit alone gives no size
        {"grey", 1, 200, 200, "-grayscale", 0, 0, DEPTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpg = make_jpeg(dir, c.name, 64, 48, c.unit, c.xd, c.yd, c.options);
        if (c.message)
            test::driver().expect_msgbox(IDOK, c.message);
        const int loaded = open(jpg);
        EXPECT_EQ(test::driver().pending(), 0u);
        if (c.message == DEPTH) {
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(image_isloaded(), 0);
            continue;
        }
        ASSERT_EQ(loaded, 1);
        const PLANIMG_REC r = state();
        EXPECT_EQ(r.width, 64);
        EXPECT_EQ(r.height, 48);
        EXPECT_NEAR(r.x_dpi, c.x_dpi, 1e-4);
        EXPECT_NEAR(r.y_dpi, c.y_dpi, 1e-4);
        EXPECT_EQ(r.stretch_mode, COLORONCOLOR);
        EXPECT_EQ(r.page, 1);
        EXPECT_EQ(r.multi_page, 0);
        EXPECT_EQ(pixel(2, 2) & 0xF00000u, 0xF00000u);  // the red corner, top-left
        double xmax, ymax, xmin, ymin;
        EXPECT_EQ(image_getextents(&xmax, &ymax, &xmin, &ymin), 1);
        EXPECT_NEAR(xmax - xmin, 64 / c.x_dpi * 100, 1e-6);
    }
    // CMYK through ImageMagick.
    write_bmp24(dir.file("c.bmp"), 16, 16);
    ASSERT_TRUE(run("convert " + q(dir.file("c.bmp")) + " -colorspace CMYK " + q(dir.file("cmyk.jpg"))));
    test::driver().expect_msgbox(IDOK, DEPTH);
    EXPECT_EQ(open(dir.file("cmyk.jpg")), 0);
}

TEST_F(PlanImg, OtherTypesAreRefusedByName)
{
    write_bmp24(dir.file("pic.bmp"), 8, 8);
    ASSERT_TRUE(run("convert " + q(dir.file("pic.bmp")) + " " + q(dir.file("pic.png"))));
    write_file(dir.file("notes.txt"), "hello, plan");
    const std::pair<std::string, const char*> cases[] = {
        {"pic.bmp", "ERROR(image_open): BMP not supported"},
        {"pic.png", "ERROR(image_open): PNG not supported."},
        {"notes.txt", "ERROR(image_open): Unknown file type not supported."},
        {"missing.jpg", "ERROR(image_open): Could not open file."},
    };
    for (const auto& [name, message] : cases) {
        test::driver().expect_msgbox(IDOK, message);
        EXPECT_EQ(open(dir.file(name)), 0) << name;
        EXPECT_EQ(image_isloaded(), 0);
    }
}

TEST_F(PlanImg, PropertiesTurnRescaleAndPlace)
{
    const std::string jpg = make_jpeg(dir, "photo", 64, 48, 1, 100, 100);
    ASSERT_EQ(open(jpg), 1);
    const PLAN_PIXELS before = planimg_rec().pixels;
    image_moveby(30, 40);
    // The same rotation is not applied again; scale and invert are taken,
    // and the image goes home.
    EXPECT_EQ(image_setprops(nullptr, 2.0, 0.0, 1, 1), 1);
    EXPECT_EQ(planimg_rec().pixels, before);
    EXPECT_EQ(state().scale_factor, 2.0);
    EXPECT_EQ(state().invert_colors, 1);
    EXPECT_EQ(state().offset_x, 100.0);
    // A quarter turn swaps the sides; the red corner moves from the
    // top-left to the bottom-left (turned counter-clockwise on the screen).
    EXPECT_EQ(image_setprops(nullptr, 2.0, 90.0, 0, 1), 1);
    EXPECT_EQ(state().width, 48);
    EXPECT_EQ(state().height, 64);
    EXPECT_EQ(state().rotation_angle, 90.0);
    EXPECT_EQ(pixel(2, 61) & 0xF00000u, 0xF00000u);
    EXPECT_EQ(image_setprops(nullptr, 2.0, 0.0, 0, 1), 1);
    EXPECT_EQ(state().width, 64);
    EXPECT_EQ(state().rotation_angle, 0.0);

    double xmax, ymax, xmin, ymin;
    image_setoffsets(500, 600);
    image_moveby(-100, 50);
    ASSERT_EQ(image_getextents(&xmax, &ymax, &xmin, &ymin), 1);
    EXPECT_DOUBLE_EQ(xmin, 400);
    EXPECT_DOUBLE_EQ(ymin, 650);
    EXPECT_DOUBLE_EQ(xmax, 400 + 64 / 100.0 * 2 * 100);
    EXPECT_DOUBLE_EQ(ymax, 650 + 48 / 100.0 * 2 * 100);

    // A project scale change keeps the drawing's size in feet.
    const double saved = project_scale();
    project_scale() = 0.25;
    EXPECT_EQ(image_rescale(0.25), 0);
    EXPECT_EQ(image_rescale(0.125), 1);
    EXPECT_DOUBLE_EQ(state().scale_factor, 4.0);
    EXPECT_EQ(state().offset_x, 100.0);
    EXPECT_EQ(image_rescale(0.0), 1);
    EXPECT_DOUBLE_EQ(state().scale_factor, 1.0);
    project_scale() = saved;

    // A lost resolution gives no extents (and says so), never zero-sized ones.
    planimg_rec().x_dpi = 0;
    test::driver().expect_msgbox(IDOK, "ERROR(image_getextents): Bad resolution.");
    EXPECT_EQ(image_getextents(&xmax, &ymax, &xmin, &ymin), 0);
    EXPECT_EQ(xmax, 0.0);
    test::driver().expect_msgbox(IDOK, "ERROR(image_getextents): Bad resolution.");
    EXPECT_EQ(plan_getextents(&xmax, &ymax, &xmin, &ymin), 0);

    image_close();
    EXPECT_EQ(image_getextents(&xmax, &ymax, &xmin, &ymin), 0);
    EXPECT_EQ(image_setprops(nullptr, 1, 0, 0, 1), 0);
    EXPECT_EQ(image_moveby(1, 1), 0);
    EXPECT_EQ(image_setoffsets(1, 1), 0);
    EXPECT_EQ(image_rotate(90), 0);
    EXPECT_EQ(image_getstate(nullptr), 0);
}

// Quarter turns go pixel for pixel the way the library turns the picture
// (whose rounded sine and cosine add a blank row and column to them).
TEST_F(PlanImg, QuarterTurnsMatchTheLibrarysSense)
{
    const std::string jpg = make_jpeg(dir, "photo", 64, 48, 1, 100, 100);
    for (double delta : {90.0, 180.0, 270.0}) {
        SCOPED_TRACE(delta);
        ASSERT_EQ(open(jpg), 1);
        const PLANIMG_REC before = planimg_rec();
        const double radians = std::fmod(360.0 - delta, 360.0) * 3.14159265358979323846 / 180.0;
        std::uint32_t w2 = 0, h2 = 0;
        ASSERT_TRUE(IS40_GetRotatedPixelSize(radians, 64, 48, &w2, &h2));
        std::vector<std::uint8_t> lib(static_cast<std::size_t>(w2) * h2 * 3, 255);
        ASSERT_TRUE(IS40_RotateImage(before.pixels.data(), 64, 48, 3, 64 * 3, lib.data(), w2 * 3, nullptr, 0, radians, 0));
        ASSERT_EQ(image_rotate(delta), 1);
        const PLANIMG_REC& r = planimg_rec();
        EXPECT_EQ(r.width, delta == 180.0 ? 64 : 48);
        EXPECT_EQ(r.height, delta == 180.0 ? 48 : 64);
        // The red block's box in both.
        auto box = [](const std::uint8_t* px, int w, int h) {
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
                    if (p[0] > 200 && p[2] < 100)
                        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            return std::vector<int>{x0, y0, x1, y1};
        };
        const std::vector<int> ours = box(r.pixels.data(), r.width, r.height);
        const std::vector<int> theirs = box(lib.data(), static_cast<int>(w2), static_cast<int>(h2));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(ours[i], theirs[i], 1) << i;  // the library samples a hair off the pixel centres
    }
}

TEST_F(PlanImg, PageChangeReloadsTheDocument)
{
    const std::string pdf = make_pdf(dir, "two", 100, 10000, {filled("1 0 0"), filled("0 0 1")});
    ASSERT_EQ(open(pdf), 1);
    EXPECT_EQ(image_setprops(nullptr, 0.5, 0.0, 0, 2), 1);
    EXPECT_EQ(state().page, 2);
    EXPECT_EQ(state().scale_factor, 0.5);
    EXPECT_EQ(pixel(50, 5000), 0x0000FFu);
    // The document removed meanwhile: the image is gone, not half there.
    std::remove(pdf.c_str());
    test::driver().expect_msgbox(IDOK, "ERROR(image_open): Could not open file.");
    EXPECT_EQ(image_setprops(nullptr, 0.5, 0.0, 0, 1), 0);
    EXPECT_EQ(image_isloaded(), 0);
}

TEST_F(PlanImg, DrawingUnderThePlanAndInTheMagnifier)
{
    const std::string jpg = make_jpeg(dir, "photo", 64, 48, 1, 100, 100);
    ASSERT_EQ(open(jpg), 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 200, 200);
    HGDIOBJ old = SelectObject(dc, surface);
    RECT all{0, 0, 200, 200};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // One world unit a pixel: the image spans 64 x 48 units from (100, 100);
    // world x grows to the left, so its column 0 is at the window's left.
    set_worldwindow(100 + 64, 100 + 48, 100, 100);
    set_pixelarea(0, 0, 63, 47);
    EXPECT_EQ(image_draw(dc), 1);
    auto red = [&](int x, int y) { return GetRValue(GetPixel(dc, x, y)) >= 0xF0 && GetBValue(GetPixel(dc, x, y)) < 0x60; };
    EXPECT_TRUE(red(2, 2));
    EXPECT_NEAR(GetBValue(GetPixel(dc, 40, 30)), 0xC0, 3);
    EXPECT_NEAR(GetRValue(GetPixel(dc, 40, 30)), 0x20, 3);
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(image_draw_unscaled(dc, 100, 120), 1);
    EXPECT_EQ(GetPixel(dc, 99, 130) & 0xFFFFFF, RGB(255, 255, 255));
    EXPECT_TRUE(red(102, 122));
    EXPECT_EQ(GetPixel(dc, 164, 168) & 0xFFFFFF, RGB(255, 255, 255));
    image_close();
    EXPECT_EQ(image_draw(dc), 0);
    EXPECT_EQ(image_draw_unscaled(dc, 0, 0), 0);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(PlanImg, PdfPageDrawsShrunkWithHalftone)
{
    // A strip black on its left 45 points, 104 x 10368 pixels, shown 10 x
    // 1000: about ten image pixels average into one screen pixel.
    const std::string strip = make_pdf(dir, "strip", 100, 10000, {"0 setgray 0 0 45 10000 rectfill"});
    ASSERT_EQ(open(strip), 1);
    double xmax, ymax, xmin, ymin;
    ASSERT_EQ(image_getextents(&xmax, &ymax, &xmin, &ymin), 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 10, 1000);
    HGDIOBJ old = SelectObject(dc, surface);
    set_worldwindow(xmax, ymax, xmin, ymin);
    set_pixelarea(0, 0, 9, 999);
    const int mode = GetStretchBltMode(dc);
    EXPECT_EQ(image_draw(dc), 1);
    EXPECT_EQ(GetStretchBltMode(dc), mode);  // restored
    EXPECT_EQ(GetPixel(dc, 1, 500) & 0xFFFFFF, RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 500) & 0xFFFFFF, RGB(255, 255, 255));
    const int middle = GetRValue(GetPixel(dc, 4, 500));  // the edge, 45 points in: grey
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 255);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// The page stretched for the screen is kept while its size on the screen
// stays: scrolled (also partly off the surface), shrunk, enlarged and
// inverted, each drawing is the very stretch made in place.
TEST_F(PlanImg, AScrolledImageDrawsTheStretchMadeInPlace)
{
    const std::string jpg = make_jpeg(dir, "photo", 64, 48, 1, 100, 100);
    ASSERT_EQ(open(jpg), 1);
    HDC screen = GetDC(nullptr);
    auto pixels_of = [&](auto&& draw) {
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP surface = CreateCompatibleBitmap(screen, 120, 100);
        HGDIOBJ old = SelectObject(dc, surface);
        RECT all{0, 0, 120, 100};
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        draw(dc);
        std::vector<COLORREF> out;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x)
                out.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(surface);
        DeleteDC(dc);
        return out;
    };
    const struct {
        const char* name;
        double units_per_pixel, x, y;  // the window's scale and its corner's offset from the image's
        int invert;
    } cases[] = {
        {"shrunk", 2.0, 0, 0, 0},      {"shrunk, scrolled", 2.0, -7, -5, 0}, {"partly off", 2.0, 30, 20, 0},
        {"inverted", 2.0, -7, -5, 1},  {"enlarged", 0.5, -3, -2, 0},         {"enlarged, scrolled", 0.5, 5, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        planimg_rec().invert_colors = c.invert;
        planbackground_setdirty();
        const double xmin = 100 + c.x, ymin = 100 + c.y;
        set_worldwindow(xmin + 120 * c.units_per_pixel, ymin + 100 * c.units_per_pixel, xmin, ymin);
        set_pixelarea(0, 0, 120, 100);
        // Drawn twice (the second from what the first kept), and stretched
        // in place as the image is drawn.
        const auto first = pixels_of([](HDC dc) { EXPECT_EQ(image_draw(dc), 1); });
        const auto kept = pixels_of([](HDC dc) { EXPECT_EQ(image_draw(dc), 1); });
        const auto in_place = pixels_of([](HDC dc) {
            const PLANIMG_REC& r = planimg_rec();
            double xmax, ymax, x0, y0;
            ASSERT_EQ(image_getextents(&xmax, &ymax, &x0, &y0), 1);
            std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            worldtoscreen(xmax, y0, x1, y1);
            worldtoscreen(x0, ymax, x2, y2);
            SetStretchBltMode(dc, r.stretch_mode);
            ASSERT_TRUE(IS40_StretchDrawRGB(dc, r.pixels.data(), r.width, r.height, r.width * 3, x1, y1, x2 - x1 + 1,
                                            y2 - y1 + 1));
            if (r.invert_colors)
                PatBlt(dc, x1, y1, x2 - x1 + 1, y2 - y1 + 1, DSTINVERT);
        });
        EXPECT_TRUE(first == in_place);
        EXPECT_TRUE(kept == in_place);
    }
    planimg_rec().invert_colors = 0;
    image_close();
    ReleaseDC(nullptr, screen);
}

// ---- Pictures and combos ----------------------------------------------------------------

TEST_F(PlanImg, LogosOfEveryCommonTypeBecomeBitmaps)
{
    // Two flat colours, so that GIF's palette and JPEG's coding keep them.
    write_bmp24(dir.file("logo.bmp"), 40, 10, [](int x, int) { return x < 20 ? 0xFF0000u : 0x0000FFu; });
    ASSERT_TRUE(run("convert " + q(dir.file("logo.bmp")) + " " + q(dir.file("logo.png"))));
    ASSERT_TRUE(run("convert " + q(dir.file("logo.bmp")) + " " + q(dir.file("logo.gif"))));
    for (const char* other : {"logo.pcx", "logo.tga", "logo.psd", "logo.ppm"})
        ASSERT_TRUE(run("convert " + q(dir.file("logo.bmp")) + " " + q(dir.file(other))));
    ASSERT_TRUE(run("cjpeg -quality 100 " + q(dir.file("logo.bmp")) + " > " + q(dir.file("logo.jpg"))));
    HDC screen = GetDC(nullptr);
    for (const char* name :
         {"logo.bmp", "logo.png", "logo.gif", "logo.jpg", "logo.pcx", "logo.tga", "logo.psd", "logo.ppm"}) {
        SCOPED_TRACE(name);
        HBITMAP bitmap = nullptr;
        ASSERT_EQ(image_read(dir.file(name).c_str(), screen, &bitmap), 1);
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 40);
        EXPECT_EQ(info.bmHeight, 10);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bitmap);
        const COLORREF left = GetPixel(mem, 5, 5), right = GetPixel(mem, 35, 5);
        EXPECT_GE(GetRValue(left), 240);
        EXPECT_LE(GetBValue(left), 15);
        EXPECT_GE(GetBValue(right), 240);
        EXPECT_LE(GetRValue(right), 15);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bitmap);
    }
    write_file(dir.file("notes.txt"), "no picture");
    write_file(dir.file("cut.png"), read_file(dir.file("logo.png")).substr(0, 40));
    for (const char* name : {"notes.txt", "cut.png", "missing.png"}) {
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        EXPECT_EQ(image_read(dir.file(name).c_str(), screen, &bitmap), 0) << name;
        EXPECT_EQ(bitmap, nullptr);
    }
    ReleaseDC(nullptr, screen);
}

TEST(ImageTypes, TableAndCombos)
{
    std::string text;
    EXPECT_EQ(image_getextension(2, text), 1);
    EXPECT_EQ(text, ".jpeg");
    EXPECT_EQ(image_getdescription(18, text), 1);
    EXPECT_EQ(text, "PGM document");
    EXPECT_EQ(image_getextension(20, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(image_getdescription(-1, text), 0);
    EXPECT_EQ(text, "");

    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    image_fill_filetypes(combo);
    image_fill_filetypes(combo);  // emptied first
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 20);
    auto entry = [&](int i) {
        char buffer[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        return std::string(buffer);
    };
    EXPECT_EQ(entry(0), "BMP Document (*.BMP)");
    EXPECT_EQ(entry(1), "EMF Document (*.EMF)");
    EXPECT_EQ(entry(4), "JPEG Document (*.JPEG)");
    EXPECT_EQ(entry(5), "JPEG Document (*.JPG)");
    EXPECT_EQ(entry(10), "PGM document (*.PGM)");
    EXPECT_EQ(entry(19), "WMF Document (*.WMF)");
    int type = -1;
    for (int t = 0; t < 20; ++t) {
        EXPECT_EQ(image_select_filetype(combo, t), 1);
        EXPECT_EQ(image_get_filetype(combo, &type), 1);
        EXPECT_EQ(type, t);
    }
    EXPECT_EQ(image_select_filetype(combo, 20), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(image_get_filetype(combo, &type), 0);
    EXPECT_EQ(type, 0);
    DestroyWindow(combo);
}

// ---- The PDF library ---------------------------------------------------------------------

TEST(PdfLibrary, ResultsHandlesAndShutdown)
{
    TempDir dir;
    const std::string pdf = make_pdf(dir, "two", 200, 100, {filled("1 0 0"), filled("0 0 1")});
    FSCRT_BSTR name;
    FSCRT_BStr_Init(&name);
    ASSERT_EQ(FSCRT_BStr_Set(&name, pdf.c_str(), static_cast<FS_DWORD>(pdf.size())), 0);
    FSCRT_FILE file = nullptr;
    ASSERT_EQ(FSCRT_File_CreateFromFileName(&name, 1, &file), 0);
    FSCRT_BStr_Clear(&name);
    EXPECT_EQ(name.str, nullptr);
    FSCRT_DOCUMENT doc = nullptr;
    ASSERT_EQ(FSPDF_Doc_StartLoad(file, nullptr, &doc, 0), 0);
    FS_INT32 count = 0;
    EXPECT_EQ(FSPDF_Doc_CountPages(doc, &count), 0);
    EXPECT_EQ(count, 2);
    FSCRT_PAGE page = nullptr;
    EXPECT_EQ(FSPDF_Doc_GetPage(doc, 2, &page), FSCRT_ERRCODE_NOTFOUND);
    ASSERT_EQ(FSPDF_Doc_GetPage(doc, 1, &page), 0);
    FS_FLOAT w = 0, h = 0;
    EXPECT_EQ(FSPDF_Page_GetSize(page, &w, &h), FSCRT_ERRCODE_NOTPARSED);
    FSCRT_PROGRESS progress = nullptr;
    EXPECT_EQ(FSPDF_Page_StartParse(page, 0, &progress), FSCRT_ERRCODE_FINISHED);
    ASSERT_EQ(FSPDF_Page_GetSize(page, &w, &h), 0);
    EXPECT_EQ(w, 200.0f);
    EXPECT_EQ(h, 100.0f);
    FSCRT_MATRIX m;
    ASSERT_EQ(FSPDF_Page_GetMatrix(page, 10, 5, 20, 10, 0, &m), 0);
    EXPECT_FLOAT_EQ(m.a, 0.1f);
    EXPECT_FLOAT_EQ(m.d, -0.1f);
    EXPECT_FLOAT_EQ(m.e, 10.0f);
    EXPECT_FLOAT_EQ(m.f, 15.0f);

    // A 40 x 20 bitmap: grey, the page drawn into its middle 20 x 10.
    FSCRT_BITMAP bitmap = nullptr;
    ASSERT_EQ(FSCRT_Bitmap_Create(40, 20, FSCRT_BITMAPFORMAT_32BPP_BGRx, nullptr, 0, &bitmap), 0);
    EXPECT_EQ(FSCRT_Bitmap_FillRect(bitmap, 0xFF808080u, nullptr), 0);
    FSCRT_RENDERER renderer = nullptr;
    ASSERT_EQ(FSCRT_Renderer_CreateOnBitmap(bitmap, &renderer), 0);
    FSPDF_RENDERCONTEXT context = nullptr;
    ASSERT_EQ(FSPDF_RenderContext_Create(&context), 0);
    FSPDF_RenderContext_SetMatrix(context, &m);
    FSPDF_RenderContext_SetFlags(context, FSPDF_RENDERCONTEXTFLAG_ANTIALIAS);
    ASSERT_EQ(FSPDF_RenderContext_StartPage(context, renderer, page, 0, &progress), FSCRT_ERRCODE_TOBECONTINUED);
    FSCRT_PAUSEHANDLER pause;
    pause.need_to_pause_now = [](FSCRT_PAUSEHANDLER*) { return 1; };
    EXPECT_EQ(FSCRT_Progress_Continue(progress, &pause), FSCRT_ERRCODE_PAUSED);
    FS_RESULT drawn = FSCRT_ERRCODE_TOBECONTINUED;
    while (drawn == FSCRT_ERRCODE_TOBECONTINUED)
        drawn = FSCRT_Progress_Continue(progress, nullptr);
    EXPECT_EQ(drawn, FSCRT_ERRCODE_FINISHED);
    EXPECT_EQ(FSCRT_Progress_Release(progress), 0);
    std::uint8_t* row = nullptr;
    ASSERT_EQ(FSCRT_Bitmap_GetLineBuffer(bitmap, 0, &row), 0);
    auto bgr = [&](int x, int y) {
        const std::uint8_t* p = row + (y * 40 + x) * 4;
        return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    };
    EXPECT_EQ(bgr(2, 2), 0x808080u);    // outside the page
    EXPECT_EQ(bgr(20, 10), 0xFF0000u);  // blue, in blue-green-red order
    EXPECT_EQ(bgr(35, 10), 0x808080u);

    // Handles are released once; a closed document takes its pages along.
    EXPECT_EQ(FSPDF_RenderContext_Release(context), 0);
    EXPECT_EQ(FSCRT_Renderer_Release(renderer), 0);
    EXPECT_EQ(FSCRT_Renderer_Release(renderer), FSCRT_ERRCODE_PARAM);
    EXPECT_EQ(FSCRT_Bitmap_Release(bitmap), 0);
    EXPECT_EQ(FSPDF_Doc_Close(doc), 0);
    EXPECT_EQ(FSPDF_Page_Clear(page), FSCRT_ERRCODE_PARAM);
    EXPECT_EQ(pdfsdk::live_handles(), 0);

    // Wrong files; shutdown refuses loads until the manager starts afresh.
    for (const std::string& path : {dir.file("missing.pdf"), dir.file("two.ps")}) {
        FSCRT_BStr_Set(&name, path.c_str(), static_cast<FS_DWORD>(path.size()));
        FSCRT_File_CreateFromFileName(&name, 1, &file);
        EXPECT_LT(FSPDF_Doc_StartLoad(file, nullptr, &doc, 0), 0) << path;
        EXPECT_EQ(doc, nullptr);
    }
    FSCRT_BStr_Clear(&name);
    EXPECT_EQ(pdfsdk::live_handles(), 0);
    EXPECT_EQ(FSCRT_PDFModule_Finalize(), 0);
    EXPECT_EQ(pdf_probe(pdf.c_str()), 0);
    EXPECT_EQ(FSCRT_Library_DestroyMgr(), 0);
    EXPECT_EQ(pdf_probe(pdf.c_str()), 1);
    pdf_shutdown();
    EXPECT_EQ(pdfsdk::live_handles(), 0);
}

// Whatever a page is drawn into, it gets the same pixels: a 24-bit bitmap
// of the page's size, the page placed inside a larger 24-bit buffer with
// padded rows (what lies around it untouched), a 32-bit bitmap and a
// device context.
TEST(PdfLibrary, EveryTargetGetsTheSamePixels)
{
    TempDir dir;
    const std::string pdf = make_pdf(dir, "page", 200, 100,
                                     {"0 0 1 setrgbcolor 10 10 moveto 190 90 lineto 2 setlinewidth stroke\n"
                                      "1 0 0 setrgbcolor 120 20 40 30 rectfill\n"
                                      "/Helvetica findfont 14 scalefont setfont 0 setgray 15 60 moveto (Ridge) show"});
    OpenPdfPage doc(pdf);
    ASSERT_NE(doc.page, nullptr);
    constexpr int W = 300, H = 150;  // the page at one and a half times
    auto draw = [&](FSCRT_RENDERER renderer, int x, int y) {
        FSCRT_MATRIX m;
        EXPECT_EQ(FSPDF_Page_GetMatrix(doc.page, x, y, W, H, 0, &m), 0);
        FSPDF_RENDERCONTEXT context = nullptr;
        EXPECT_EQ(FSPDF_RenderContext_Create(&context), 0);
        FSPDF_RenderContext_SetMatrix(context, &m);
        FSPDF_RenderContext_SetFlags(context, FSPDF_RENDERCONTEXTFLAG_ANTIALIAS);
        FSCRT_PROGRESS progress = nullptr;
        FS_RESULT r = FSPDF_RenderContext_StartPage(context, renderer, doc.page, 0, &progress);
        while (r == FSCRT_ERRCODE_TOBECONTINUED)
            r = FSCRT_Progress_Continue(progress, nullptr);
        EXPECT_EQ(r, FSCRT_ERRCODE_FINISHED);
        FSCRT_Progress_Release(progress);
        FSPDF_RenderContext_Release(context);
        FSCRT_Renderer_Release(renderer);
    };
    auto on_bitmap = [&](int w, int h, int format, std::uint8_t* buffer, int pitch, int x, int y) {
        FSCRT_BITMAP bitmap = nullptr;
        EXPECT_EQ(FSCRT_Bitmap_Create(w, h, format, buffer, pitch, &bitmap), 0);
        FSCRT_RENDERER renderer = nullptr;
        EXPECT_EQ(FSCRT_Renderer_CreateOnBitmap(bitmap, &renderer), 0);
        draw(renderer, x, y);
        FSCRT_Bitmap_Release(bitmap);
    };
    std::vector<std::uint8_t> page(W * H * 3);
    on_bitmap(W, H, FSCRT_BITMAPFORMAT_24BPP_RGB, page.data(), W * 3, 0, 0);
    // The drawing is there: the red box, the blue line, white paper.
    auto rgb = [&](int x, int y) {
        const std::uint8_t* p = &page[(y * W + x) * 3];
        return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    };
    EXPECT_EQ(rgb(210, 90), 0xFF0000u);
    EXPECT_EQ(rgb(150, 75), 0x0000FFu);
    EXPECT_EQ(rgb(5, 5), 0xFFFFFFu);

    constexpr int BW = 320, BH = 170, PITCH = BW * 3 + 8, X = 7, Y = 9;
    std::vector<std::uint8_t> padded(PITCH * BH, 0x55);
    on_bitmap(BW, BH, FSCRT_BITMAPFORMAT_24BPP_RGB, padded.data(), PITCH, X, Y);
    std::vector<std::uint8_t> bgrx(W * H * 4, 0x55);
    on_bitmap(W, H, FSCRT_BITMAPFORMAT_32BPP_BGRx, bgrx.data(), W * 4, 0, 0);
    std::vector<std::uint8_t> from_dc(W * H * 4);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, W, H);
    HGDIOBJ old = SelectObject(mem, surface);
    FSCRT_RENDERER renderer = nullptr;
    ASSERT_EQ(FSCRT_Renderer_CreateOnWindowsDC(mem, &renderer), 0);
    draw(renderer, 0, 0);
    SelectObject(mem, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = W;
    info.bmiHeader.biHeight = -H;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    EXPECT_EQ(GetDIBits(mem, surface, 0, H, from_dc.data(), &info, DIB_RGB_COLORS), H);
    DeleteObject(surface);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    long long differ = 0;
    for (int y = 0; y < BH; ++y)
        for (int x = 0; x < PITCH; ++x) {
            const int px = x / 3 - X, py = y - Y;
            const bool inside = x < BW * 3 && px >= 0 && px < W && py >= 0 && py < H;
            differ += padded[y * PITCH + x] != (inside ? page[(py * W + px) * 3 + x % 3] : 0x55);
        }
    for (int i = 0; i < W * H; ++i)
        for (int c = 0; c < 3; ++c) {
            differ += bgrx[i * 4 + c] != page[i * 3 + 2 - c];
            differ += from_dc[i * 4 + c] != page[i * 3 + 2 - c];
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(bgrx[3], 0);
    doc.close();
    EXPECT_EQ(pdfsdk::live_handles(), 0);
}

// ---- PDFs that cannot be drawn -----------------------------------------------------------

TEST_F(PlanImg, PdfsThatDoNotOpenSayWhy)
{
    struct Case {
        const char* kind;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"locked", {"ERROR(image_open): The PDF is protected by a password and cannot be opened."}},
        {"damaged", {"ERROR(image_open): The PDF is damaged and cannot be read."}},
        {"undecryptable", {"ERROR(pdf_load): The PDF is encrypted and its content could not be decrypted."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string pdf = make_pdf_kind(dir, c.kind);
        for (const std::string& m : c.messages)
            msgbox_script::expect(IDOK, m);
        EXPECT_EQ(open(pdf), 0);
        EXPECT_EQ(msgbox_script::pending(), 0u);
        EXPECT_EQ(planimg_rec().loaded, 0);
    }
    // Encrypted as it should be, the same page opens and draws.
    ASSERT_EQ(open(make_pdf_kind(dir, "readable")), 1);
    EXPECT_EQ(pixel(10, 10), 0x0000FFu);
}

// A PDF whose page cannot be shown says why in one message, and leaves
// nothing loaded: damaged content of which nothing could be drawn (a
// finding, blank where the PDF library reports syntax errors while
// drawing it), a document without pages. Damaged content drawn in part is
// shown, with a warning; a page past the end of a one-page document too.
TEST_F(PlanImg, APdfPageThatCannotBeShownWholeSaysWhatHappenedOnce)
{
    struct Case {
        std::string pdf;
        int page;
        std::string message;
        bool loaded;
    };
    const Case cases[] = {
        {std::string(VANTREL_FINDINGS_DIR) + "/pdf/blank-with-errors.pdf", 1,
         "ERROR(pdf_load): Page 1 of the PDF is damaged: nothing of it could be drawn.", false},
        {make_pdf_kind(dir, "nopages"), 1, "ERROR(pdf_load): The PDF has no pages: there is nothing in it to draw.",
         false},
        {make_pdf_kind(dir, "partdamaged"), 1,
         "WARNING(pdf_load): Page 1 of the PDF is damaged and was drawn only in part: some of it may be missing.",
         true},
        {make_pdf_kind(dir, "partdamaged"), 2,
         "WARNING(pdf_load): The PDF has 1 page, so there is no page 2: its last page, page 1, is shown and stored "
         "instead. Page 1 of the PDF is damaged and was drawn only in part: some of it may be missing.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " page " + std::to_string(c.page));
        msgbox_script::expect(IDOK, c.message);
        EXPECT_EQ(open(c.pdf, 0, c.page), c.loaded ? 1 : 0);
        EXPECT_EQ(msgbox_script::pending(), 0u);
        EXPECT_EQ(image_isloaded(), c.loaded ? 1 : 0);
        if (c.loaded) {
            // What could be drawn is there: the blue paper and the red box.
            EXPECT_EQ(state().page, 1);
            EXPECT_EQ(pixel(10, 10), 0x0000FFu);
            EXPECT_EQ(pixel(static_cast<int>(200 * 3456.0 / 612), static_cast<int>((792 - 200) * 3456.0 / 612)),
                      0xFF0000u);
        }
        image_close();
    }
}

// A page that asks for unbounded drawing is given up after the time limit
// with a message, its drawing process ended, its memory bounded; the next
// page opens as ever.
TEST_F(PlanImg, AnEndlessPageIsGivenUpWithinItsTimeAndMemory)
{
    const std::string bomb = make_pdf_kind(dir, "bomb");
    pdf_set_time_limit(2000);
    msgbox_script::expect(IDOK, "ERROR(pdf_load): The page took longer than 2 seconds to draw and was given up.");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open(bomb), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    pdf_set_time_limit(60000);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    // The page's own bitmap of 1.25 GB was never made: every process this
    // test waited for stayed well below it.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 1024L * 1024);  // kilobytes
    const std::string strip = make_pdf(dir, "strip", 100, 10000, {"0 setgray 0 0 50 10000 rectfill"});
    ASSERT_EQ(open(strip), 1);
    EXPECT_EQ(pixel(10, 5000), 0x000000u);

    // A drawing given up by its caller ends at once.
    pdfsdk::set_drawing_limits(150'000'000, 1LL << 30);
    FSCRT_BSTR name;
    FSCRT_BStr_Init(&name);
    FSCRT_BStr_Set(&name, bomb.c_str(), static_cast<FS_DWORD>(bomb.size()));
    FSCRT_FILE file = nullptr;
    ASSERT_EQ(FSCRT_File_CreateFromFileName(&name, 1, &file), 0);
    FSCRT_BStr_Clear(&name);
    FSCRT_DOCUMENT doc = nullptr;
    ASSERT_EQ(FSPDF_Doc_StartLoad(file, nullptr, &doc, 0), 0);
    FSCRT_PAGE page = nullptr;
    ASSERT_EQ(FSPDF_Doc_GetPage(doc, 0, &page), 0);
    FSCRT_PROGRESS progress = nullptr;
    ASSERT_EQ(FSPDF_Page_StartParse(page, 0, &progress), FSCRT_ERRCODE_FINISHED);
    FSCRT_MATRIX m;
    ASSERT_EQ(FSPDF_Page_GetMatrix(page, 0, 0, 612, 792, 0, &m), 0);
    FSCRT_BITMAP bitmap = nullptr;
    ASSERT_EQ(FSCRT_Bitmap_Create(612, 792, FSCRT_BITMAPFORMAT_32BPP_BGRx, nullptr, 0, &bitmap), 0);
    FSCRT_RENDERER renderer = nullptr;
    ASSERT_EQ(FSCRT_Renderer_CreateOnBitmap(bitmap, &renderer), 0);
    FSPDF_RENDERCONTEXT context = nullptr;
    ASSERT_EQ(FSPDF_RenderContext_Create(&context), 0);
    FSPDF_RenderContext_SetMatrix(context, &m);
    ASSERT_EQ(FSPDF_RenderContext_StartPage(context, renderer, page, 0, &progress), FSCRT_ERRCODE_TOBECONTINUED);
    EXPECT_EQ(FSCRT_Progress_Continue(progress, nullptr), FSCRT_ERRCODE_TOBECONTINUED);
    EXPECT_EQ(FSCRT_Progress_Continue(progress, nullptr), FSCRT_ERRCODE_TOBECONTINUED);
    const auto release = std::chrono::steady_clock::now();
    EXPECT_EQ(FSCRT_Progress_Release(progress), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - release, std::chrono::seconds(2));
    FSPDF_RenderContext_Release(context);
    FSCRT_Renderer_Release(renderer);
    FSCRT_Bitmap_Release(bitmap);
    FSPDF_Doc_Close(doc);
}

// A page of more pixels than a drawing may have is refused before it is
// drawn, by name.
TEST_F(PlanImg, APageOfTooManyPixelsIsRefused)
{
    const std::string pdf = make_pdf(dir, "letter", 612, 792, {LETTER_DRAWING});
    pdfsdk::set_drawing_limits(1'000'000, 1LL << 30);
    msgbox_script::expect(IDOK, "ERROR(pdf_load): The page needs more memory to draw than a plan image may take.");
    EXPECT_EQ(open(pdf), 0);
    pdfsdk::set_drawing_limits(150'000'000, 1LL << 30);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// Without its drawing program a page is refused with a message naming the
// program's file, and drawn again once the program is back.
TEST_F(PlanImg, APageWithoutItsDrawingProgramIsRefusedByTheProgramsName)
{
    const std::string pdf = make_pdf(dir, "letter", 612, 792, {LETTER_DRAWING});
    const std::string gone = dir.file("bin/vantrel-pdfpage");
    pdfsdk::set_drawing_program(gone);
    msgbox_script::expect(IDOK, "ERROR(pdf_load): The page cannot be drawn: the program that draws PDF pages, \"" +
                                    gone + "\", is missing. Installing Vantrel again puts it there.");
    EXPECT_EQ(open(pdf), 0);
    pdfsdk::set_drawing_program("");
    EXPECT_EQ(msgbox_script::pending(), 0u);
    ASSERT_EQ(open(pdf), 1);
    EXPECT_EQ(pixel(1000, 1000), 0xFFFFFFu);
}

// However large the program has grown, drawing a page leaves its memory
// its own: writing it again afterwards takes no page faults (as it would
// if the drawing process had been copied from it).
TEST_F(PlanImg, AProgramThatHasGrownDrawsAPageWithoutSharingItsMemory)
{
    const std::string pdf = make_pdf(dir, "letter", 612, 792, {LETTER_DRAWING});
    // 300 MB of the program's own, every page of it there and writable.
    const std::size_t bytes = std::size_t{300} << 20;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const std::unique_ptr<void, std::function<void(void*)>> held(mapped, [bytes](void* p) { munmap(p, bytes); });
    auto* memory = static_cast<std::uint8_t*>(mapped);
    std::memset(memory, 1, bytes);
    ASSERT_EQ(open(pdf), 1);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::memset(memory, 2, bytes);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 1000);
    EXPECT_EQ(memory[bytes / 2], 2);
}

namespace {

// The resident kilobytes of a process (0 once it is gone).
long resident_kb(const std::string& process = "self")
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen(("/proc/" + process + "/statm").c_str(), "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The resident kilobytes of this program's child processes, together.
long children_kb()
{
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (long pid = 0; in >> pid;)
            total += resident_kb(std::to_string(pid));
    }
    return total;
}

// The peak of what a PDF's load takes, sampled every half millisecond while
// it runs: the program's growth and its drawing program's memory, each at
// its peak and the two together.
struct LoadPeaks {
    long program = 0, drawing = 0, together = 0;
};

LoadPeaks measure_load(const std::function<void()>& load)
{
    const long before = resident_kb();
    LoadPeaks peaks;
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done.load()) {
            const long program = std::max(0L, resident_kb() - before), drawing = children_kb();
            peaks.program = std::max(peaks.program, program);
            peaks.drawing = std::max(peaks.drawing, drawing);
            peaks.together = std::max(peaks.together, program + drawing);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    load();
    done = true;
    sampler.join();
    return peaks;
}

// pdftoppm's peak resident kilobytes drawing the page at the pixels given.
long pdftoppm_kb(const std::string& pdf, int width, int height, const std::string& out)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string x = std::to_string(width), y = std::to_string(height);
        execlp("pdftoppm", "pdftoppm", "-scale-to-x", x.c_str(), "-scale-to-y", y.c_str(), "-singlefile",
               pdf.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage theirs{};
    if (child <= 0 || wait4(child, &status, 0, &theirs) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return theirs.ru_maxrss;
}

}  // namespace

// A letter page is held once while it is read: the program and the
// program that draws the page take together no more than 1.5 times what
// pdftoppm takes for the same pixels (the drawing's pixels are received
// straight into the picture kept, its own let go band by band).
TEST_F(PlanImg, ALetterPageTakesAtMostHalfAgainPdftoppmsMemory)
{
    const std::string pdf = make_pdf(dir, "letter", 612, 792, {LETTER_DRAWING});
    const LoadPeaks peaks = measure_load([&] { ASSERT_EQ(open(pdf), 1); });
    const long theirs = pdftoppm_kb(pdf, 3456, 4472, dir.file("ref"));
    ASSERT_GT(theirs, 0);
    std::printf("letter page 3456 x 4472: the program grew by %ld KB, its drawing program peaked at %ld KB, the two "
                "together at %ld KB (%.2f times pdftoppm); pdftoppm peaked at %ld KB\n",
                peaks.program, peaks.drawing, peaks.together, static_cast<double>(peaks.together) / theirs, theirs);
    EXPECT_GT(peaks.drawing, 0);  // the sampling saw the drawing program
    EXPECT_LE(peaks.together, theirs * 3 / 2);
}
