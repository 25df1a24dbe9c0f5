/*
 * Prepares the output device of a plot or preview pass and owns the files and pens it draws with.
 * opfiles comes before plotter_init, because the set-up commands go through the stream pointers
 * that opfiles puts into plot_state(). For the printer and HPGL the set-up finds the sheet's
 * device range, turns it into a world window through the plot scale, shifts that window for the
 * title block's drawing area and last takes the sheet centre from it. The drawing code then reads
 * these shared results, and the close functions end the files and clear the pointers again.
 */
#include "output/plot/plotout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>

#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/bytes.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/points.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "output/plot/plotport.h"
#include "output/plot/plotsheet.h"
#include "output/plot/preview.h"
#include "output/printing.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/winspool.h"

namespace {

// Plotter units per inch of the HPGL sheet (1 / 0.00197 inch).
constexpr double HPGL_UNITS_PER_INCH = 507.61421319796955;
// Half of 0.00197, because hpgl_init lets the sheet run from -e to e: 10 inches give e = 5076, and
// the 10152 units between the ends times 0.000985 are 10 inches again.
constexpr double HPGL_INCH_PER_UNIT = 0.000985;

// The files a plot pass writes.
struct PLOT_FILES {
    std::ofstream dxf;
    std::array<std::ofstream, 5> pens;
};
// The streams live as long as the program, while plot_state() only points at them; the close
// functions must therefore clear those pointers.
PLOT_FILES& files()
{
    static PLOT_FILES f;
    return f;
}

bool plot_pass() { return !measure_only(); }

// What the printed page shows of the sheet, in the printer's device
// units: the sheet's device range within the page's printable area (0, 0
// .. HORZRES, VERTRES), beyond which the printer puts nothing on paper.
// Set by the printer's set-up of every pass.
RECT& printed_sheet()
{
    static RECT r{};
    return r;
}

void divide_by_zero(const char* where) { show_stringmsg(MSG_DIVIDE_BY_ZERO, where); }

// The middle of the plan's saved view.
void view_middle(double& x, double& y)
{
    // Only the mean of the two corners is used, so it does not matter which of them is the larger.
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    get_mem_org(0, x0, y0);
    get_mem_org(1, x1, y1);
    x = (x0 + x1) / 2.0;
    y = (y0 + y1) / 2.0;
}

// The world window of the spans centred on the saved view.
void centre_window(double xspan, double yspan)
{
    double mx = 0.0, my = 0.0;
    view_middle(mx, my);
    // set_worldwindow takes the maximum corner first, then the minimum one.
    set_worldwindow(mx + xspan / 2.0, my + yspan / 2.0, mx - xspan / 2.0, my - yspan / 2.0);
}

// Has to run after the last change of the world window in a set-up, or the sheet centre would
// belong to the window before its shift or scaling.
void centre_sheet_on_window()
{
    const WORLD_WINDOW& w = view_window().world;
    plot_sheetcenter() = {(w.xmax + w.xmin) / 2.0, (w.ymax + w.ymin) / 2.0};
}

// Record 2 of MULT.HDR (the drawing area); 0 when it cannot be read.
int read_drawarea(HDR_REC& rec)
{
    if (h_opn(0) < 0)
        return 0;
    if (h_count() == -1)
        h_copy_defaults();
    unsigned char buf[HDR_REC_SIZE];
    int ok = get_file_rec(h_handle(), 2, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) == HDR_REC_SIZE;
    // The header file is closed before the result is tested, so a failed read does not leave it
    // open behind the message.
    h_cls();
    if (!ok) {
        show_stringmsg(MSG_READING_HEADER_FILE, "drw_area");
        return 0;
    }
    rec = unpack_hdr_rec(buf);
    return 1;
}

void centerdrawarea(void (*toworld)(double, double, double&, double&))
{
    HDR_REC rec;
    if (!read_drawarea(rec))
        return;
    std::size_t k = static_cast<std::size_t>(plot_size_index());
    if (rec.show_name[k] != 'Y' && rec.show_name[k] != 'y')
        return;
    double cx = (rec.name_x[k] + rec.value_x[k]) / 2, cy = (rec.name_y[k] + rec.value_y[k]) / 2;
    double px = 0.0, py = 0.0;
    toworld(cx, cy, px, py);
    WORLD_WINDOW w = view_window().world;
    // With a window of -100..100 and the drawing area's centre at world 30, dx is -30 and the
    // window becomes -130..70. The place on the sheet that showed 30 now shows 0, the middle of
    // the plan's view. The spans stay the same, so the scale does too.
    double dx = (w.xmax + w.xmin) / 2.0 - px, dy = (w.ymax + w.ymin) / 2.0 - py;
    set_worldwindow(w.xmax + dx, w.ymax + dy, w.xmin + dx, w.ymin + dy);
}

// Does nothing when no pen file is registered, that is before open_pens or after close_penfiles.
void write_pen1(const std::string& text)
{
    std::ostream* pen1 = plot_state().pen_files[0];
    if (pen1)
        *pen1 << text;
}

// The device range of the sheet in preview pixels: device x to the right,
// device y downward (flip_y: device y upward, as the HPGL plotter's).
void shade_bands(HDC preview, double l, double t, double r, double b, bool flip_y)
{
    // Both spans are divisors below; the two callers return early when the device range is empty.
    const PLOT_STATE& s = plot_state();
    const PIXEL_AREA& a = view_window().area;
    double dw = s.device_right - s.device_left, dh = s.device_bottom - s.device_top;
    auto px = [&](double x) { return static_cast<std::int32_t>(a.left + (x - s.device_left) / dw * (a.right - a.left)); };
    auto py = [&](double y) {
        double f = (y - s.device_top) / dh;
        return static_cast<std::int32_t>(a.top + (flip_y ? 1.0 - f : f) * (a.bottom - a.top));
    };
    // With flip_y the larger device y lies higher on the preview, so b gives the top edge and t
    // the bottom one; the rectangle keeps top above bottom either way.
    std::int32_t left = px(l), right = px(r), top = py(flip_y ? b : t), bottom = py(flip_y ? t : b);
    pp_setprintable(left, top, right, bottom);
    // The bands lie outside the printable rectangle, so they are drawn before the clip to it is
    // set.
    pp_drawmargins(preview);
    pp_clipprintable(preview);
}

void printer_init(HDC preview, int status)
{
    PLOT_STATE& s = plot_state();
    HDC dc = GetMyPrinterDC(1, 1);
    // Without a printer the device range, the world window and the printed rectangle keep their
    // former values.
    if (!dc)
        return;
    const PRINTER_PAGE page = printer_page(dc);
    DeleteDC(dc);
    double kx = 0.0, ky = 0.0;
    // Without a usable resolution the page's printable area stands in for the sheet. kx and ky
    // stay 0, so the spans below stay 0 as well and the message appears a second time.
    if (page.dpi_x < 1 || page.dpi_y < 1) {
        divide_by_zero("plotter_init");
        s.device_left = 0;
        s.device_top = 0;
        s.device_right = page.horzres;
        s.device_bottom = page.vertres;
    } else {
        // Device pixels per millimetre.
        kx = page.dpi_x / 25.4;
        ky = page.dpi_y / 25.4;
        sheet_on_printer(page, s.sheet_width, s.sheet_height, s.device_left, s.device_top, s.device_right,
                         s.device_bottom);
    }
    double units = world_units_per_foot(), xspan = 0.0, yspan = 0.0;
    if (s.plot_scale == 0.0 || kx == 0.0 || ky == 0.0 || units == 0.0) {
        divide_by_zero("plotter_init");
    } else {
        // The plot scale is in inches per foot. At 300 dpi, 2550 pixels are 215.9 mm or 8.5
        // inches; at scale 0.25 that is 34 feet, which is then multiplied by the world units per
        // foot.
        xspan = (1.0 / s.plot_scale) * ((s.device_right - s.device_left) / kx) * units / 25.4;
        yspan = (1.0 / s.plot_scale) * ((s.device_bottom - s.device_top) / ky) * units / 25.4;
    }
    centre_window(xspan, yspan);
    plot_centerdrawarea();
    centre_sheet_on_window();
    RECT& printed = printed_sheet();
    // The sheet's range may begin below 0 or end beyond the printable area, so it is cut to the
    // page here. This happens for any status, since clip_to_printed_sheet relies on it when the
    // page is printed.
    printed = RECT{std::max(s.device_left, 0), std::max(s.device_top, 0), std::min(s.device_right, page.horzres),
                   std::min(s.device_bottom, page.vertres)};
    if (status == 0)
        printplot_drawextents(preview, printed.left, printed.top, printed.right, printed.bottom);
}

void hpgl_init(HDC preview, int status)
{
    PLOT_STATE& s = plot_state();
    const PLOT_FIXED& fixed = program_settings().fixed;
    // plot_centerdrawarea_hpgl multiplies this divisor, so each set-up must start again from 1.
    s.hpgl_divisor = 1.0;
    if (plot_pass() && status == 0)
        write_pen1("\x1b.@7040;3:\nDF;\n");
    auto e = static_cast<std::int32_t>(s.sheet_width * HPGL_UNITS_PER_INCH);
    auto g = static_cast<std::int32_t>(s.sheet_height * HPGL_UNITS_PER_INCH);
    s.device_left = -e;
    s.device_right = e;
    s.device_top = -g;
    s.device_bottom = g;
    int size = plot_size_index();
    int small = plotport_settings().hpgl_size == 0;
    if (small && size <= 1) {
        std::int32_t sx = size == 0 ? 5190 : 8066, sy = size == 0 ? 4171 : 5215;
        // Both ends of each axis move by the same amount; the range keeps its length and the spans
        // computed below are not affected.
        s.device_left += sx;
        s.device_right += sx;
        s.device_top += sy;
        s.device_bottom += sy;
    }
    double units = world_units_per_foot(), xspan = 0.0, yspan = 0.0;
    if (s.plot_scale == 0.0) {
        divide_by_zero("plotter_init");
    } else {
        xspan = (1.0 / s.plot_scale) * (s.device_right - s.device_left) * units * HPGL_INCH_PER_UNIT;
        yspan = (1.0 / s.plot_scale) * (s.device_bottom - s.device_top) * units * HPGL_INCH_PER_UNIT;
    }
    centre_window(xspan, yspan);
    plot_centerdrawarea_hpgl();
    double dw = s.device_right - s.device_left, dh = s.device_bottom - s.device_top;
    // The tables hold the sizes of the small setting first and those of the other setting after
    // them: size 1 is entry 1 or entry PLOT_SIZE_COUNT + 1. hpgl_drawextents uses the same index.
    std::size_t k = static_cast<std::size_t>((small ? 0 : 1) * PLOT_SIZE_COUNT + size);
    POINT p1 = fixed.input_p1[k], p2 = fixed.input_p2[k];
    if (dw == 0.0 || dh == 0.0) {
        divide_by_zero("plotter_init");
    } else {
        // Read again here because plot_centerdrawarea_hpgl has shifted the window and perhaps
        // divided it by tens.
        const WORLD_WINDOW w = view_window().world;
        // World x falls as device x rises. With device -5000..5000 and world -1000..1000, a p1.x
        // of -2500 gives 1000 - 2000 x 2500 / 10000 = 500. World y is turned round in the same
        // way.
        double x1 = w.xmax - (w.xmax - w.xmin) * (p1.x - s.device_left) / dw;
        double x2 = w.xmax - (w.xmax - w.xmin) * (p2.x - s.device_left) / dw;
        double y1 = w.ymax - (p1.y - s.device_top) / dh * (w.ymax - w.ymin);
        double y2 = w.ymax - (p2.y - s.device_top) / dh * (w.ymax - w.ymin);
        // In HP-GL, IP places the scaling points P1 and P2 and SC gives their user coordinates,
        // both x values before both y values. The pairs must stay in the order p1, p2, or the
        // drawing comes out mirrored.
        if (plot_pass() && status == 0)
            write_pen1("IP" + std::to_string(p1.x) + "," + std::to_string(p1.y) + "," + std::to_string(p2.x) +
                       "," + std::to_string(p2.y) + ";\nSC" + c_fixed(x1, 0) + "," + c_fixed(x2, 0) + "," +
                       c_fixed(y1, 0) + "," + c_fixed(y2, 0) + ";\nSP1\n");
    }
    centre_sheet_on_window();
    if (status == 0)
        hpgl_drawextents(preview);
}

void dmpl_init(int status)
{
    if (plot_pass() && status == 0)
        write_pen1(std::string(plot_size_index() == 2 ? ";: EH H A P1\n" : ";: EF H A P1\n") + "P1\n");
    // Runs in preview passes and for any status too, unlike the pen command above.
    plot_setarea();
}

std::ofstream& open_text(std::ofstream& f, const std::string& path)
{
    // The streams are reused from pass to pass. Closing one that is not open sets its fail bit, so
    // clear() must follow close().
    f.close();
    f.clear();
    f.open(resolve_ci(path), std::ios::out | std::ios::trunc);
    return f;
}

// The kinds whose DXF layer is written: those exported, or all in a
// batch plot.
bool layer_exported(int kind)
{
    return plot_state().batch || program_settings().export_layers[static_cast<std::size_t>(kind)];
}

int open_dxf()
{
    PLOT_FILES& f = files();
    if (!open_text(f.dxf, dxf_tempfile_path())) {
        show_stringmsg(MSG_OPEN_FILE, "opfiles");
        return 0;
    }
    std::ostream& o = f.dxf;
    o << "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n";
    // The line types every entity may name: CONTINUOUS and the dashed
    // lines' DOTTEDLINE, whichever layers are exported.
    double k = program_settings().plot_space == 1 ? 1.0 : world_units_per_foot() / 1200.0;
    // The count in group 70 must match the number of LTYPE entries that follow.
    o << "  0\nTABLE\n  2\nLTYPE\n 70\n2\n";
    o << "  0\nLTYPE\n  2\nCONTINUOUS\n 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n";
    // Group 40 is the length of the whole pattern and must equal the sum of its parts: a dash of
    // 0.5 and a gap of 3.0, where the negative sign marks the gap, make 3.5. All three are scaled
    // by the same k.
    o << "  0\nLTYPE\n  2\nDOTTEDLINE\n 70\n0\n  3\nDotted Line\n 72\n65\n 40\n" << c_fixed(3.5 * k, 6)
      << "\n 73\n2\n 49\n" << c_fixed(0.5 * k, 6) << "\n 49\n" << c_fixed(-3.0 * k, 6) << "\n  0\nENDTAB\n";
    // The table states its number of layers before listing them, so they are counted first, with
    // the same test as in the loop that writes them.
    int count = 0;
    for (int kind : DXF_LAYER_ORDER)
        count += layer_exported(kind);
    o << "  0\nTABLE\n  2\nLAYER\n 70\n" << count << "\n";
    for (int kind : DXF_LAYER_ORDER)
        if (layer_exported(kind))
            o << "  0\nLAYER\n  2\n" << dxf_layername(kind) << "\n 70\n0\n 62\n"
              << dxf_layercolor(dxf_kindcolor(kind)) << "\n  6\nCONTINUOUS\n";
    o << "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    // The stream is registered only after it has opened and its head is written; a failed open
    // leaves both pointers as they were.
    PLOT_STATE& s = plot_state();
    s.dxf_file = &f.dxf;
    s.out = &f.dxf;
    return 1;
}

int open_pens(int kind)
{
    PLOT_FILES& f = files();
    PLOT_STATE& s = plot_state();
    int single = plotport_settings().singlepen;
    for (int n = 1; n <= 5; ++n) {
        std::ofstream& pen = f.pens[static_cast<std::size_t>(n - 1)];
        if (!open_text(pen, penfile_path(n))) {
            show_stringmsg(MSG_OPEN_FILE, ("PEN" + std::to_string(n)).c_str());
            // A failure at file 3 leaves files 1 and 2 open and registered until close_penfiles is
            // called.
            return 0;
        }
        s.pen_files[static_cast<std::size_t>(n - 1)] = &pen;
        // PEN1 gets no pen command here because hpgl_init and dmpl_init write it with their
        // set-up. With the single pen setting the other files select pen 1 as well, so PEN3 begins
        // with SP1 instead of SP3.
        if (n > 1)
            pen << (kind == OUTDEV_HPGL ? "SP" : "P") << (single ? 1 : n) << "\n";
    }
    s.out = s.pen_files[0];
    return 1;
}

}  // namespace

void sheet_on_printer(const PRINTER_PAGE& page, double width, double height, std::int32_t& left,
                      std::int32_t& top, std::int32_t& right, std::int32_t& bottom)
{
    // The origin is the corner of the printable area, so the unprintable margins count as
    // negative. Paper 2550 x 3300 pixels with offsets of 50, and a sheet of 8.5 x 11 inches at 300
    // dpi, give right 2500, left -50, top -50 and bottom 3250.
    right = page.paper_width - page.offset_x;
    left = right - static_cast<std::int32_t>(std::lround(width * page.dpi_x));
    top = -page.offset_y;
    bottom = top + static_cast<std::int32_t>(std::lround(height * page.dpi_y));
}

// IntersectClipRect takes logical coordinates, so the context must still map them one to one onto
// device pixels. Before the first printer set-up the rectangle is empty and nothing would be
// drawn.
void clip_to_printed_sheet(HDC dc)
{
    const RECT& r = printed_sheet();
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void plotter_init(HDC preview, int status)
{
    switch (outdev_kind()) {
    case OUTDEV_PRINTER: printer_init(preview, status); break;
    case OUTDEV_HPGL: hpgl_init(preview, status); break;
    case OUTDEV_DMPL: dmpl_init(status); break;
    default: break;
    }
}

void plot_centerdrawarea() { centerdrawarea(sheettoworld); }

void plot_centerdrawarea_hpgl()
{
    centerdrawarea(sheettoworld_hpgl);
    PLOT_STATE& s = plot_state();
    WORLD_WINDOW w = view_window().world;
    // All four edges are divided together, which keeps the window's proportions, and the divisor
    // records the total: an xmax of 450000 goes to 45000 and then 4500, leaving hpgl_divisor at
    // 100.
    while (w.xmax > 32000.0 || w.ymax > 32000.0 || w.xmin < -32000.0 || w.ymin < -32000.0) {
        s.hpgl_divisor *= 10.0;
        w.xmax *= 0.1;
        w.ymax *= 0.1;
        w.xmin *= 0.1;
        w.ymin *= 0.1;
    }
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
}

void hpgl_drawextents(HDC preview)
{
    const PLOT_STATE& s = plot_state();
    if (s.device_right == s.device_left || s.device_bottom == s.device_top) {
        divide_by_zero("hpgl_drawextents");
        return;
    }
    const PLOT_FIXED& fixed = program_settings().fixed;
    std::size_t k = static_cast<std::size_t>((plotport_settings().hpgl_size == 0 ? 0 : 1) * PLOT_SIZE_COUNT +
                                             plot_size_index());
    POINT ll = fixed.extents_ll[k], ur = fixed.extents_ur[k];
    shade_bands(preview, ll.x, ll.y, ur.x, ur.y, true);
}

void printplot_drawextents(HDC preview, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    const PLOT_STATE& s = plot_state();
    if (s.device_right == s.device_left || s.device_bottom == s.device_top) {
        divide_by_zero("printplot_drawextents");
        return;
    }
    shade_bands(preview, left, top, right, bottom, false);
}

std::string dxf_tempfile_path() { return program_dirs().projects_dir + program_dirs().project_name + ".TEM"; }

std::string penfile_path(int n) { return program_dirs().program_dir + "PEN" + std::to_string(n) + ".FIL"; }

int opfiles()
{
    int kind = outdev_kind();
    if (kind == OUTDEV_DXF)
        return open_dxf();
    if (kind == OUTDEV_DMPL || kind == OUTDEV_HPGL)
        return open_pens(kind);
    // The printer draws without files, so there is nothing to open and the pass may go on.
    return 1;
}

void dxf_closefile()
{
    PLOT_FILES& f = files();
    PLOT_STATE& s = plot_state();
    if (f.dxf.is_open()) {
        f.dxf << "  0\nENDSEC\n  0\nEOF\n";
        f.dxf.close();
    }
    // Compared before dxf_file is cleared; otherwise s.out would keep pointing at the closed
    // stream. An output that points elsewhere is left alone.
    if (s.out == s.dxf_file)
        s.out = nullptr;
    s.dxf_file = nullptr;
}

void close_penfiles(int finish)
{
    PLOT_FILES& f = files();
    PLOT_STATE& s = plot_state();
    // The end command depends on the current device kind, so this must be called while the pass's
    // device is still set. It goes only into the fifth file, after whatever that pen has drawn.
    if (finish && f.pens[4].is_open())
        f.pens[4] << (outdev_kind() == OUTDEV_DMPL ? "P0 @\n" : "SP;\n");
    for (std::size_t i = 0; i < f.pens.size(); ++i) {
        if (f.pens[i].is_open())
            f.pens[i].close();
        if (s.out == s.pen_files[i])
            s.out = nullptr;
        s.pen_files[i] = nullptr;
    }
}

int dxf_layercolor(int colour_index)
{
    static constexpr int numbers[16] = {7, 7, 254, 9, 1, 14, 3, 94, 5, 174, 6, 214, 4, 134, 2, 54};
    // The range test also protects the table access: an index outside 0..15 gets 7, as does every
    // index in monochrome.
    if (program_settings().exportdxf_monochrome || colour_index < 0 || colour_index > 15)
        return 7;
    return numbers[colour_index];
}

// Several kinds share one colour setting, and those not listed, such as 5 or 12, take the letter
// colour.
int dxf_kindcolor(int kind)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    switch (kind) {
    case 0: return c.outline;
    case 1:
    case 3: return c.lowarea;
    case 2:
    case 4:
    case 11: return c.panel;
    case 6: return c.detail;
    default: return c.letter;
    }
}

void printer_createpens()
{
    // Indexed by the same colour index as the table in dxf_layercolor: entry 4 is pure red here
    // and DXF colour 1 there, so the order of both must stay in step.
    static constexpr COLORREF colours[16] = {
        RGB(0, 0, 0),     RGB(255, 255, 255), RGB(192, 192, 192), RGB(144, 144, 144),
        RGB(255, 0, 0),   RGB(128, 0, 0),     RGB(0, 255, 0),     RGB(0, 128, 0),
        RGB(0, 0, 255),   RGB(0, 0, 128),     RGB(255, 0, 255),   RGB(128, 0, 128),
        RGB(0, 255, 255), RGB(0, 128, 128),   RGB(255, 255, 0),   RGB(128, 128, 0)};
    // Frees the pens of an earlier call first, so this can be repeated to take up a changed line
    // size without leaking pens.
    printer_deletepens();
    PLOT_STATE& s = plot_state();
    int width = program_settings().printerplot_linesize;
    for (std::size_t i = 0; i < 16; ++i) {
        s.printer_pens[i] = CreatePen(PS_SOLID, width, colours[i]);
        s.printer_boldpens[i] = CreatePen(PS_SOLID, width + 1, colours[i]);
    }
}

// No pen may still be selected into a device context at this point, since DeleteObject fails on a
// selected one. Clearing the handles makes a second call harmless.
void printer_deletepens()
{
    PLOT_STATE& s = plot_state();
    for (std::size_t i = 0; i < 16; ++i) {
        if (s.printer_pens[i])
            DeleteObject(s.printer_pens[i]);
        if (s.printer_boldpens[i])
            DeleteObject(s.printer_boldpens[i]);
        s.printer_pens[i] = nullptr;
        s.printer_boldpens[i] = nullptr;
    }
}
