#pragma once
// The roofer's sheet: a 40 x 20 ft hip at 6 in 12 (eaves along x) with
// 36 in panels on 40 ft stock laid At Left, project scale 1/8 in = 1 ft,
// the root's saved view centred on the roof; a dimension along the front
// eave, a note and a 10 ft arrow onto the ridge; A.BDR a rectangle 0.75 in
// inside sheet A. Read back DXF files through ezdxf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/dimens.h"
#include "app/plot/plotjob.h"
#include "estimating/sectlist.h"
#include "materials/metpan.h"
#include "model/header.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "output/borders.h"
#include "output/printing.h"
#include "platform/winspool.h"
#include "tests/estimating/fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/materials/close_all.h"
#include "tests/materials/stock.h"
#include "tests/output/plot/plot_fixture.h"
#include "model/recfile.h"

namespace plot_project {

// Model feet to world units of the plan.
inline PNT2D at(double x, double y) { return PNT2D{store_world_x(x), store_world_y(y), 0}; }

inline void write_border_a()
{
    std::vector<BORDER_REC> lines = {
        {750, 750, 10250, 750, {}}, {10250, 750, 10250, 7750, {}}, {10250, 7750, 750, 7750, {}},
        {750, 7750, 750, 750, {}}};
    std::ofstream out(border_file_path(0), std::ios::binary);
    for (const BORDER_REC& r : lines) {
        unsigned char buf[BORDER_REC_SIZE];
        pack_border_rec(r, buf);
        out.write(reinterpret_cast<const char*>(buf), BORDER_REC_SIZE);
    }
}

// The panel of 36 in on 40 ft stock as material 0.
inline void write_panel()
{
    PROGRAM_SETTINGS& s = program_settings();
    s.panellength_units = 0;
    s.panellength_round = 0;
    s.panellength_prec = 1;
    s.panellength_inchfractions = 0;
    METPAN_REC panel = default_metpan_rec();
    panel.sizes[0].width = 3.0;
    panel.sizes[0].eff_width = 3.0;
    panel.sizes[0].length = 40.0;
    metpan_list().records = {panel};
    metpan_list().loaded = true;
    write_metpanlist();
    free_metpan_list();
}

// Places a header record's entries of sheet A (sheet thousandths from the
// top right corner).
inline void place_header_a(int index, char show, int nx, int ny, int vx, int vy)
{
    ASSERT_GE(h_opn(0), 0);
    if (h_count() == -1)
        h_copy_defaults();
    unsigned char buf[HDR_REC_SIZE];
    ASSERT_EQ(get_file_rec(h_handle(), index, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR), HDR_REC_SIZE);
    HDR_REC r = unpack_hdr_rec(buf);
    r.show_name[0] = show;
    r.name_x[0] = nx;
    r.name_y[0] = ny;
    r.value_x[0] = vx;
    r.value_y[0] = vy;
    pack_hdr_rec(r, buf);
    put_file_rec(h_handle(), index, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    h_cls();
}

// Appends a header record shown on sheet A; its index.
inline int add_header_a(const char* name, const char* value, int nx, int ny, int vx, int vy)
{
    EXPECT_GE(h_opn(0), 0);
    if (h_count() == -1)
        h_copy_defaults();
    const int n = h_count() + 1;
    HDR_REC r;
    r.index = static_cast<std::int16_t>(n);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    std::snprintf(r.value, sizeof r.value, "%s", value);
    r.show_name[0] = 'Y';
    r.name_x[0] = nx;
    r.name_y[0] = ny;
    r.value_x[0] = vx;
    r.value_y[0] = vy;
    unsigned char buf[HDR_REC_SIZE];
    pack_hdr_rec(r, buf);
    put_file_rec(h_handle(), n, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    h_set_count(n);
    h_cls();
    return n;
}

// The title block of sheet A inside its border: the plan takes x 3000 to
// 8000 and y 3000 to 5500; the cut list right of it, the project headers
// at the top left, the total area and the scale at the bottom left.
inline void layout_headers_a()
{
    place_header_a(0, 'Y', 2800, 1000, 1200, 7500);  // cut list: 26 rows
    place_header_a(1, 'Y', 10000, 7300, 8000, 7300);
    place_header_a(3, 'Y', 0, 0, 5000, 1000);
    place_header_a(4, 'Y', 10000, 1000, 8800, 1000);
    place_header_a(5, 'Y', 10000, 1250, 8800, 1250);
    place_header_a(6, 'Y', 10000, 1500, 8800, 1500);
    add_header_a("%SCALE", "", 0, 0, 10000, 7000);
}

// The hip alone (no materials) on sheet A inside its border, its headers
// laid out, for a DXF plot of sheet A at 1/8 in = 1 ft without centring.
inline void hip_for_dxf_a()
{
    write_border_a();
    const double s6 = six_in_twelve();
    store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s6, s6, s6, s6});
    put_mem_org(0, 6250, 4525);
    put_mem_org(1, 5250, 4025);
    layout_headers_a();
    project_flags().planes_dirty = 1;
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_plottype = PLOT_TYPE_DXF;
    s.export_plotsize = 0;
    s.plot_autocenter = 0;
    s.usedxfdir = 0;
    plot_scaleratio() = 1.0;
}

// Builds the project into the open store. The hip's model corner (0, 0)
// lies at world (6000, 4400); the roof spans 500 x 250 world units.
inline int build()
{
    stock_items({1});
    stock_details({{1, 1}}, {{1, 1}});
    write_panel();
    write_border_a();
    layout_headers_a();
    const double s6 = six_in_twelve();
    const int hip = store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s6, s6, s6, s6});
    SECT_REC rec;
    s_get_rec(hip, rec);
    INF_REC inf;
    i_get_rec(rec.info_index, inf);
    inf.panel_width = 3.0;
    inf.panel_length = 40.0;
    inf.partial_panel = 1;  // At Left
    i_put_rec(rec.info_index, inf);
    // The root's saved view, centred on the roof.
    put_mem_org(0, 6250, 4525);
    put_mem_org(1, 5250, 4025);
    append_dimen(DK_DIMENSION, at(0, -4), at(40, -4), "40'");
    append_dimen(DK_NOTE, at(30, -8), at(22, -8), "FRONT");
    append_dimen(DK_ARROW, at(20, 10), at(20, 0), "");
    project_flags().planes_dirty = 1;
    return hip;
}

// The entities of a DXF file as ezdxf reads them, one a line: "AUDIT
// <fixes> <errors>", then per entity its type, layer, space and values
// (LINE x1 y1 x2 y2, TEXT text x y height, POLYLINE vertex count and
// points); "ERROR ..." when the file cannot be read.
inline std::string read_dxf(const std::string& path, const std::string& work_dir)
{
    const std::string script = work_dir + "/readdxf.py";
    std::ofstream(script) << R"PY(import sys, ezdxf
try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as e:
    print("ERROR", e); sys.exit(0)
auditor = doc.audit()
print("AUDIT", len(auditor.fixes), len(auditor.errors))
r = lambda v: "%.3f" % v
for e in doc.modelspace():
    t = e.dxftype()
    out = [t, e.dxf.layer]
    if t == 'LINE':
        out += [r(e.dxf.start.x), r(e.dxf.start.y), r(e.dxf.end.x), r(e.dxf.end.y)]
    elif t == 'TEXT':
        out += [e.dxf.text.replace(' ', '_'), r(e.dxf.insert.x), r(e.dxf.insert.y), r(e.dxf.height)]
    elif t == 'POLYLINE':
        pts = [v.dxf.location for v in e.vertices]
        out += [len(pts)] + [r(p.x) + "," + r(p.y) for p in pts]
    print(" ".join(str(v) for v in out))
print("LAYERS", " ".join(sorted(l.dxf.name for l in doc.layers)))
)PY";
    const std::string out = work_dir + "/readdxf.txt";
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' > '" + out + "' 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return "ERROR python";
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The part of the 11 x 8.5 in sheet A the plot printer's paper prints, as
// fractions of the sheet from its left and top edges: the sheet lies on
// the paper's top right corner, the printer prints its printable area.
struct PrintedPart {
    double left, top, right, bottom;
};

inline PrintedPart printed_part_of_sheet_a()
{
    HDC dc = GetMyPrinterDC(1, 1);
    const PRINTER_PAGE page = printer_page(dc);
    DeleteDC(dc);
    const double dx = page.dpi_x, dy = page.dpi_y;
    const double sheet_left = page.paper_width / dx - 11.0;  // on the paper
    auto across = [&](double paper_x) { return std::clamp((paper_x - sheet_left) / 11.0, 0.0, 1.0); };
    auto down = [&](double paper_y) { return std::clamp(paper_y / 8.5, 0.0, 1.0); };
    return {across(page.offset_x / dx), down(page.offset_y / dy), across((page.offset_x + page.horzres) / dx),
            down((page.offset_y + page.vertres) / dy)};
}

// A preview's pixels against the printed part of sheet A: those of the
// bands the paper does not print (a pixel off their edges) that are not the
// band grey, of how many, and the inked pixels of the printed part within
// ten pixels of its top and of its bottom edge. `pixel(x, y)` reads the
// preview's client area of width x height.
struct BandCheck {
    int off_band = 0, band_pixels = 0, ink_top = 0, ink_bottom = 0;
};

template <class Pixel>
BandCheck check_bands(const PrintedPart& part, int width, int height, Pixel pixel)
{
    const COLORREF band = RGB(192, 192, 192), white = RGB(255, 255, 255);
    const int left = static_cast<int>(part.left * width), right = static_cast<int>(part.right * width);
    const int top = static_cast<int>(part.top * height), bottom = static_cast<int>(part.bottom * height);
    BandCheck c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF p = pixel(x, y);
            if (x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1) {
                ++c.band_pixels;
                c.off_band += p != band;
            } else if (x > left + 1 && x < right - 1 && y > top + 1 && y < bottom - 1 && p != white && p != band) {
                c.ink_top += y < top + 10;
                c.ink_bottom += y > bottom - 10;
            }
        }
    return c;
}

// On Letter and on A4 (PAPERSIZE): `look` plots and returns the preview's
// pixels against the printed part of sheet A on that paper. The bands hold
// the band grey alone, the roof drawn up to them.
inline void expect_bands_cut(const std::function<BandCheck(const PrintedPart&, const std::string& paper)>& look)
{
    for (const char* paper : {"letter", "a4"}) {
        SCOPED_TRACE(paper);
        setenv("PAPERSIZE", paper, 1);
        const PrintedPart part = printed_part_of_sheet_a();
        ASSERT_GT(part.top, 0.0);
        ASSERT_LT(part.bottom, 1.0);
        const BandCheck c = look(part, paper);
        EXPECT_GT(c.band_pixels, 0);
        EXPECT_EQ(c.off_band, 0) << "of " << c.band_pixels << " pixels of the bands";
        EXPECT_GT(c.ink_top, 0);
        EXPECT_GT(c.ink_bottom, 0);
    }
    unsetenv("PAPERSIZE");
}

inline std::vector<std::string> lines_of(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

}  // namespace plot_project
