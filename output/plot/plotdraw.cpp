/*
 * Draws one sheet of the plan on the current output device: roof plan, borders, annotations, title
 * block and material lists. plot_drawing drives the pass; it first loads the layout of the fixed
 * header records into a shared SHEET_ENTRIES, which the list routines read later. Title block
 * items and lists are placed in sheet thousandths, while dimensions, notes and arrows start from
 * world coordinates. Small helpers choose between the printer, HPGL, DMPL and DXF calls. Items
 * placed off the sheet are counted during the pass and can be asked for afterwards.
 */
#include "output/plot/plotdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "annotations/dimens.h"
#include "planview/draw/devdraw.h"
#include "planview/draw/devtext.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "output/plot/plotport.h"
#include "estimating/coverdraw.h"
#include "estimating/cutlines.h"
#include "estimating/quantitycount.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "materials/details.h"
#include "materials/listing.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dimen.h"
#include "model/dirs.h"
#include "model/lengthtext.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/numtext.h"
#include "model/points.h"
#include "model/recfile.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "output/borders.h"
#include "output/plot/plotsheet.h"
#include "output/plot/preview.h"
#include "output/printing.h"
#include "platform/paths.h"

namespace {

// Positions of the fixed records in the header file. plot_header draws the total area record
// itself and takes the free records from index 4 on.
constexpr int REC_CUTLIST = 0;
constexpr int REC_TOTALAREA = 1;
constexpr int REC_DRAWAREA = 2;
constexpr int REC_DTLMATLIST = 3;
constexpr int CUTLIST_ROW = 250;  // sheet thousandths a cut list row

// The entries of the fixed records for the pass (read by plot_drawing).
struct SHEET_ENTRIES {
    HDR_SIZEENTRY drawing_area;
    HDR_SIZEENTRY cutlist;
    HDR_SIZEENTRY dtlmatlist;
    // A flag stays false when the header file did not open or the record could not be read; its
    // entry then still holds the defaults.
    bool drawing_area_ok = false;
    bool cutlist_ok = false;
    bool dtlmatlist_ok = false;
};
SHEET_ENTRIES& entries()
{
    static SHEET_ENTRIES e;
    return e;
}

bool same_name(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

int device() { return outdev_kind(); }

// The arguments go to snprintf, so a std::string has to be passed as c_str(). Text beyond 511
// characters is cut off.
std::string format(const char* fmt, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Needs the header file to be open, since h_handle() supplies the descriptor. A record that is not
// read in full returns 0 and leaves rec as it was, so callers test the result before using rec.
int read_hdr(int index, HDR_REC& rec)
{
    unsigned char buf[HDR_REC_SIZE];
    if (get_file_rec(h_handle(), index, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) != HDR_REC_SIZE)
        return 0;
    rec = unpack_hdr_rec(buf);
    return 1;
}

// A text of an annotation record (20 raw bytes, not terminated when full).
std::string dimen_text(const DIMEN_REC& rec) { return std::string(rec.text, strnlen(rec.text, sizeof rec.text)); }

// A sheet point and length of the pass's own surface: the printer's and
// HPGL's world window (HPGL with its divisor), DMPL's and DXF's sheet.
PNT2D sheet_point(double x, double y)
{
    PNT2D p{x, y, 0};
    if (device() == OUTDEV_PRINTER)
        sheettoworld(x, y, p.x, p.y);
    else if (device() == OUTDEV_HPGL)
        sheettoworld_hpgl(x, y, p.x, p.y);
    return p;
}

// p must be in the units that sheet_point returns for the same device.
void surface_moveto(HDC hdc, const PNT2D& p)
{
    switch (device()) {
    case OUTDEV_PRINTER: printer_moveto(hdc, p.x, p.y); break;
    case OUTDEV_HPGL: hpgl_moveto(hdc, p.x, p.y); break;
    default: dmpldxf_moveto(hdc, p.x, p.y); break;
    }
}
void surface_lineto(HDC hdc, const PNT2D& p)
{
    switch (device()) {
    case OUTDEV_PRINTER: printer_lineto(hdc, p.x, p.y); break;
    case OUTDEV_HPGL: hpgl_lineto(hdc, p.x, p.y); break;
    default: dmpldxf_lineto(hdc, p.x, p.y); break;
    }
}

// One line of block text of a list, angle 0.
void list_line(HDC hdc, double x, double y, int line, const std::string& text, const HDR_SIZEENTRY& e)
{
    dev_hdrstr(hdc, x, y, line, text.c_str(), e.size, 0.0, e.font.c_str());
}

int& offsheet_count()
{
    static int n = 0;
    return n;
}

// Counts a title block item whose place (sheet thousandths) lies off the
// sheet of the pass.
void note_place(double x, double y)
{
    // The limits are the sheet's measures times 1000, so a width of 36 allows x from 0 to 36000. A
    // place exactly on an edge is not counted.
    const int size = plot_size();
    if (x < 0 || y < 0 || x > plot_sheet_width(size) * 1000.0 || y > plot_sheet_height(size) * 1000.0)
        ++offsheet_count();
}

// A header text at a sheet point on the current device.
void header_text(HDC hdc, double x, double y, const std::string& text, const HDR_SIZEENTRY& e)
{
    // Only the starting point is tested: a text that begins on the sheet and runs over its edge is
    // not counted.
    note_place(x, y);
    dev_hdrstr(hdc, x, y, 0, text.c_str(), e.size, e.angle, e.font.c_str());
}

// Where a header's value starts on its line: the pen plotter writes the
// name in its own letters, which may run longer than the layout leaves
// before the value; the value then starts one letter cell after the name
// instead of over it.
double value_x_after_name(const std::string& name, const HDR_SIZEENTRY& e)
{
    const PLOT_STATE& s = plot_state();
    // Equal device edges would make the per_unit division below divide by zero, so the stored
    // position is kept in that case too.
    if (outdev_kind() != OUTDEV_HPGL || name.empty() || s.device_right == s.device_left)
        return e.value_x;
    const PLOT_FIXED& fixed = program_settings().fixed;
    const std::size_t i = static_cast<std::size_t>(plot_size_index());
    // The P1 and P2 tables hold two runs of PLOT_SIZE_COUNT entries, the first for hpgl_size 0 and
    // the second for other values. With a count of 5, size index 2 picks entry 2 or entry 7.
    const std::size_t k = (plotport_settings().hpgl_size == 0 ? 0 : PLOT_SIZE_COUNT) + i;
    // Plotter units to sheet thousandths.
    const double per_unit = s.sheet_width * 1000.0 / std::fabs(static_cast<double>(s.device_right - s.device_left));
    // The character width is a percentage of the distance from P1 to P2, and a cell is one and a
    // half widths. A width of 1 over a distance of 10000 gives 150 plotter units, which per_unit
    // then turns into sheet thousandths.
    const double cell = 1.5 * HPGL_CHAR_WIDTH[i] / 100.0 * std::fabs(fixed.input_p2[k].x - fixed.input_p1[k].x) *
                        per_unit;
    const double height = HPGL_CHAR_HEIGHT[i] / 100.0 * std::fabs(fixed.input_p2[k].y - fixed.input_p1[k].y) *
                          per_unit;
    // Sheet x runs leftwards from the sheet's right edge: a text runs
    // towards smaller x.
    const bool same_line = std::fabs(e.value_y - e.name_y) < 2.0 * height;
    // With name_x 9000 and ten cells of 200 the name ends at 7000. A value at 7500 would lie over
    // it and moves to 6800, while one at 6900 is kept because it clears the end by at least a
    // third of a cell.
    const double end = e.name_x - hpgl_label_cells(name.c_str()) * cell;
    if (!same_line || e.value_x > e.name_x || e.value_x <= end - cell / 3.0)
        return e.value_x;
    return end - cell;
}

// A text file of the project's directory drawn as block text in pieces of
// at most `piece` characters, each piece on its own line.
void draw_textfile(HDC hdc, const std::string& name, std::size_t piece, double x, double y, double size,
                   double angle, const char* font)
{
    // A file that cannot be opened simply draws nothing. The unique_ptr closes the stream on
    // leaving the function.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(resolve_ci(project_file_path(name)).c_str(), "r"),
                                                      std::fclose);
    if (!f)
        return;
    // The extra byte is for the terminator that fgets adds. With a piece of 99, a line of 250
    // characters is drawn as three lines of 99, 99 and 52.
    std::vector<char> buf(piece + 1);
    for (int line = 0; std::fgets(buf.data(), static_cast<int>(buf.size()), f.get()); ++line) {
        std::string text = buf.data();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // The carriage return can only be seen once the newline after it is gone, so the order of
        // these two tests matters.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        // A blank line draws nothing but still uses up its line number, so it remains as a gap in
        // the drawn text.
        if (text.empty())
            continue;
        dev_hdrstr(hdc, x, y, line, text.c_str(), size, angle, font);
    }
}

}  // namespace

// A header record holds one layout for each sheet size, and this copies out the one for plot_size.
// A size outside the range takes the nearest valid layout instead of reading past the arrays.
HDR_SIZEENTRY hdr_getsizeentry(const HDR_REC& rec, int plot_size)
{
    const std::size_t k = static_cast<std::size_t>(std::clamp(plot_size, 0, PLOT_SIZE_COUNT - 1));
    HDR_SIZEENTRY e;
    e.show_name = rec.show_name[k];
    e.name_x = rec.name_x[k];
    e.name_y = rec.name_y[k];
    e.value_x = rec.value_x[k];
    e.value_y = rec.value_y[k];
    e.size = rec.text_size[k];
    e.angle = rec.angle[k];
    // The font name may fill its field without a terminator, so its length is bounded by the field
    // size.
    e.font = std::string(rec.font[k].data(), strnlen(rec.font[k].data(), rec.font[k].size()));
    return e;
}

// Centres the drawing by subtracting the scaled middle of the world extent from a target point on
// the sheet. The target is the middle of the drawing area's two corners, held in the name and
// value positions, or the middle of the sheet when that area is not shown.
void plot_setorigin(const HDR_SIZEENTRY& area, double factor)
{
    PLOT_STATE& s = plot_state();
    // Half the sheet in thousandths: a width of 36 gives 18000.
    double tx = s.sheet_width * 500.0, ty = s.sheet_height * 500.0;
    if (hdr_shown(area.show_name)) {
        tx = (static_cast<double>(area.name_x) + area.value_x) / 2.0;
        ty = (static_cast<double>(area.name_y) + area.value_y) / 2.0;
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    get_mem_org(0, x0, y0);
    get_mem_org(1, x1, y1);
    // For a factor of 10, an extent from 0 to 40 and a target of 18000, this gives 18000 - 10 * 10
    // * 20 = 16000.
    s.origin_x = tx - factor * 10.0 * (x0 + x1) / 2.0;
    s.origin_y = ty - factor * 10.0 * (y0 + y1) / 2.0;
}

// Runs a complete pass, whether it draws or only measures. The plan view window and the printer
// device context are shared state that is changed on the way and put back before returning, so a
// new early return has to restore them as well.
void plot_drawing(HDC hdc, int coverage_mode, int section_labels, int plane_labels, int notes, int dimensions,
                  int arrows)
{
    SECT_NODE* current = current_section();
    // Remembers whether start_sec succeeded, so that fd_pop at the end runs only to match it.
    const bool pushed = current && start_sec(1, current->rec.number);
    SHEET_ENTRIES& e = entries();
    e = SHEET_ENTRIES{};
    offsheet_count() = 0;
    if (h_opn(0) >= 0) {
        // A count of -1 has the default records copied in before the first read. plot_header does
        // not do this and draws nothing on -1, so this step has to come first.
        if (h_count() == -1)
            h_copy_defaults();
        HDR_REC rec;
        // A record that fails to load shows a message but does not stop the pass. The flag set
        // here later decides whether its entry is used.
        if ((e.drawing_area_ok = read_hdr(REC_DRAWAREA, rec)))
            e.drawing_area = hdr_getsizeentry(rec, plot_size());
        else
            show_stringmsg(MSG_READING_HEADER_FILE, "drw_area");
        if ((e.cutlist_ok = read_hdr(REC_CUTLIST, rec)))
            e.cutlist = hdr_getsizeentry(rec, plot_size());
        else
            show_stringmsg(MSG_READING_HEADER_FILE, "cut list");
        if ((e.dtlmatlist_ok = read_hdr(REC_DTLMATLIST, rec)))
            e.dtlmatlist = hdr_getsizeentry(rec, plot_size());
        else
            show_stringmsg(MSG_READING_HEADER_FILE, "dtlmatlist");
        h_cls();
    }

    // The extent of the drawing the sheet is centred on: the root's saved
    // view.
    const WORLD_WINDOW saved_plan = planview_window();
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        get_mem_org(0, x0, y0);
        get_mem_org(1, x1, y1);
        // Taking the maximum and minimum makes it irrelevant which stored corner is the larger
        // one.
        planview_window() = WORLD_WINDOW{std::max(x0, x1), std::max(y0, y1), std::min(x0, x1), std::min(y0, y1)};
    }
    const int kind = device();
    // The 0.1 cancels the factor 10 inside plot_setorigin, so the extent is scaled by exactly
    // sheetfactor.
    if (kind == OUTDEV_DMPL || kind == OUTDEV_DXF)
        plot_setorigin(e.drawing_area_ok ? e.drawing_area : HDR_SIZEENTRY{}, plot_state().sheetfactor * 0.1);

    // Starts the list of detail numbers afresh, because plot_dtlmatlist prints its contents later
    // in this pass.
    clear_dtlmatnumlist();
    if (!namelist_is_empty(0))
        namelist_copy(0, 1);

    PROGRAM_SETTINGS& ps = program_settings();
    // When this fails nothing is drawn, but the closing steps after the block still run and
    // restore the shared state.
    if (metaldata_to_view3d(6)) {
        calculate_quantities();
        pp_setcurblock(PP_PLAN);
        draw_roofplan(hdc, section_labels, plane_labels, 0, coverage_mode, PURPOSE_PLAN);
        if (ps.plot_border) {
            dev_pen(hdc, DRAW_BORDER, 0, 0);
            plot_borders(hdc);
        }
        HDC saved_printer = plot_state().printer_dc;
        HDC measuring = nullptr;
        // A printer pass without a device context borrows one while the dimensions, notes and
        // arrows are drawn. A context that the caller has already set is used as it is.
        if (kind == OUTDEV_PRINTER && !saved_printer && printer_exists(1)) {
            measuring = GetMyPrinterDC(1, 1);
            plot_state().printer_dc = measuring;
        }
        // plot_borders leaves its own block current, so the plan block is chosen again for the
        // annotations.
        pp_setcurblock(PP_PLAN);
        if (dimensions) {
            dev_pen(hdc, DRAW_DIMENSION, 0, 0);
            plot_dimens(hdc);
        }
        if (notes) {
            dev_pen(hdc, DRAW_NOTE, 0, 0);
            plot_notes(hdc);
        }
        if (arrows) {
            dev_pen(hdc, DRAW_ARROW, 0, 0);
            plot_arrows(hdc);
        }
        if (measuring) {
            // Only the borrowed context is deleted, and plot_state goes back to the earlier null
            // so that no deleted handle stays behind.
            DeleteDC(measuring);
            plot_state().printer_dc = saved_printer;
        }
        // A batch pass leaves out the title block and all the lists; the plan, borders and
        // annotations above are drawn either way.
        if (!plot_state().batch) {
            dev_pen(hdc, DRAW_HEADER, 0, 0);
            plot_header(hdc);
            dev_pen(hdc, DRAW_HEADER, 0, 0);
            if (e.dtlmatlist_ok && hdr_shown(e.dtlmatlist.show_name))
                plot_dtlmatlist(hdc);
            if (ps.export_cltype && kind == OUTDEV_DXF && !measure_only())
                plot_planelist(hdc);
            if (e.cutlist_ok && hdr_shown(e.cutlist.show_name)) {
                CoverageSummaryList list = add_panels(nullptr, 0);
                plot_cutlist(hdc, list);
            }
        }
    }
    pp_setcurblock(-1);
    if (!measure_only()) {
        if (kind == OUTDEV_DMPL || kind == OUTDEV_HPGL) {
            // The fifth pen's file, if there is one, ends by putting the pen away; in HPGL, SP
            // without a number does that. A pass that only measures writes nothing here.
            std::ostream* pen5 = plot_state().pen_files[4];
            if (pen5)
                *pen5 << (kind == OUTDEV_DMPL ? "P0 @\n" : "SP;\n");
        }
    }
    planview_window() = saved_plan;
    if (pushed)
        fd_pop();
}

// Belongs to the latest pass, as plot_drawing sets the count back to 0 when it starts.
int plot_offsheet_headers() { return offsheet_count(); }

// Reads the border file again on each call and empties the shared list afterwards, so nothing may
// hold on to the list's nodes across this call.
void plot_borders(HDC hdc)
{
    pp_setcurblock(PP_BORDER);
    readin_borderlist(plot_size());
    for (const BORDER_NODE& b : border_list()) {
        surface_moveto(hdc, sheet_point(b.x1, b.y1));
        surface_lineto(hdc, sheet_point(b.x2, b.y2));
    }
    free_borderlist();
}

// Gives the text size in the unit that the device's own text call expects, so results for
// different devices cannot be compared. Kind 10 takes the note size from the settings; any other
// kind takes the dimension size.
double plot_textsize(int kind)
{
    const PROGRAM_SETTINGS& ps = program_settings();
    const PLOT_STATE& s = plot_state();
    const double t = kind == 10 ? ps.note_textsize : ps.dimen_textsize;
    const double w = world_units_per_foot();
    const WORLD_WINDOW& win = view_window().world;
    const double range = win.xmax - win.xmin;
    switch (device()) {
    case OUTDEV_HPGL: {
        if (range == 0.0)
            return 0.0;
        double div = s.hpgl_divisor == 0.0 ? 1.0 : s.hpgl_divisor;
        // An HPGL plotter unit is 0.025 mm, hence 0.0025 for centimetres. With 20000 units over a
        // range of 100, and the divisor, t and w all 1, a note gets 200 units or 0.5 cm, and a
        // dimension five sixths of that.
        double cm = (s.device_right - s.device_left) / (range * div) * t * w * 0.0025;
        return kind == 10 ? cm : cm * 0.8333333333333333;
    }
    case OUTDEV_PRINTER:
        if (range == 0.0)
            return 0.0;
        // The device units per world unit times the text height in world units: 3000 over a range
        // of 100, with t and w both 1, gives 30.
        return std::round((s.device_right - s.device_left) / range * t * w);
    default: {
        double scale = w / 100.0;
        // A zero w would give text of no size. The substitute 0.125 makes 8 * scale equal 1, the
        // same as a w of 12.5, and leaves sheetfactor * t * 2.2.
        if (scale == 0.0)
            scale = 0.125;
        return std::round(8.0 * scale * s.sheetfactor * t * 2.2);
    }
    }
}

namespace {

// A text of a dimension or note at a world anchor along a world direction.
void annotation_text(HDC hdc, int kind, const std::string& text, const PNT2D& anchor, const PNT2D& toward)
{
    // anchor and toward are world points on all devices, and toward gives only the direction. HPGL
    // takes that direction as a difference of coordinates, the printer as a bearing.
    const double size = plot_textsize(kind);
    const double bearing = pnt_bearing(anchor, toward);
    switch (device()) {
    case OUTDEV_HPGL:
        hpgl_moveto(hdc, anchor.x, anchor.y);
        hpgl_label(size, toward.x - anchor.x, toward.y - anchor.y, text.c_str());
        break;
    case OUTDEV_PRINTER: printplot_str(static_cast<int>(size), bearing, text.c_str(), anchor.x, anchor.y); break;
    default: {
        // Both points are transformed before they are subtracted, because the direction has to be
        // that of the line on the sheet and not in the world. Working on copies keeps the world
        // anchor for the echo below.
        PNT2D a = anchor, b = toward;
        plot_transform(a.x, a.y);
        plot_transform(b.x, b.y);
        dmpldxf_moveto(hdc, a.x, a.y);
        dev_rotstr(hdc, static_cast<int>(size), b.x - a.x, b.y - a.y, text.c_str());
        break;
    }
    }
    echo_notedimen_str(hdc, text.c_str(), bearing, anchor.x, anchor.y, kind);
}

// A closed triangle: its tip, and its base `back` behind the tip along
// the bearing `away`, `width` wide.
void triangle(HDC hdc, const PNT2D& tip, double back, double width, double away)
{
    PNT2D base, b1, b2;
    pnt_at_bearing(base, tip, back, away);
    pnt_at_bearing(b1, base, width / 2.0, normalize_angle(away + 90.0));
    pnt_at_bearing(b2, base, width / 2.0, normalize_angle(away + 270.0));
    dev_line(hdc, tip, b1, 0);
    dev_line(hdc, b1, b2, 0);
    dev_line(hdc, b2, tip, 0);
}

}  // namespace

// Draws each live dimension with its text in a gap in the middle of the line when there is room,
// and otherwise beyond the end e with short lines outside both ends. The setting dimen_arrowtype 1
// gives slanted ticks in place of triangles.
void plot_dimens(HDC hdc)
{
    const PROGRAM_SETTINGS& ps = program_settings();
    const double w = world_units_per_foot();
    const double t = ps.dimen_textsize;
    const bool ticks = ps.dimen_arrowtype == 1;
    for (const DIMEN_REC& rec : dimen_list()) {
        if (rec.kind != DK_DIMENSION || rec.state != DIMEN_LIVE)
            continue;
        const std::string text = " " + dimen_text(rec);
        PNT2D p1{rec.x1, rec.y1, 0}, p2{rec.x2, rec.y2, 0};
        // s becomes the end with the larger x, or the larger y when the x values are equal. The
        // text therefore runs the same way however the dimension was entered: (10,0) to (30,0)
        // gives s = (30,0).
        bool first_is_s = p1.x > p2.x || (p1.x == p2.x && p1.y > p2.y);
        const PNT2D s = first_is_s ? p1 : p2, e = first_is_s ? p2 : p1;
        const double b = pnt_bearing(s, e), back = opposite_angle(b);
        const double l = pnt_distance(s, e);
        // Estimates the text's length at w * t for each character, including the leading blank;
        // DMPL gets a quarter more.
        double d = w * t * static_cast<double>(text.size());
        if (device() == OUTDEV_DMPL)
            d *= 1.25;
        const double g = (l - d) / 2.0;
        PNT2D anchor;
        // g is the line left on each side of the text, and it has to exceed 2 * w. With w and t at
        // 1 and six characters, a length of 20 leaves 7 and fits, while a length of 8 leaves 1 and
        // puts the text outside. Testing w first avoids dividing by zero.
        if (w > 0.0 && g / w > 2.0) {
            PNT2D sg, eg;
            pnt_at_bearing(sg, s, g, b);
            pnt_at_bearing(eg, e, g, back);
            if (ticks) {
                dev_line(hdc, s, sg, 0);
                dev_line(hdc, e, eg, 0);
            } else {
                triangle(hdc, s, w, w, b);
                triangle(hdc, e, w, w, back);
                PNT2D sb, eb;
                // The line starts at the base of each triangle, w behind its tip, so that it does
                // not run through the arrowhead.
                pnt_at_bearing(sb, s, w, b);
                pnt_at_bearing(eb, e, w, back);
                dev_line(hdc, sb, sg, 0);
                dev_line(hdc, eb, eg, 0);
            }
            PNT2D mid{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0}, m;
            // Stepping back half the text length from the middle centres the text in the gap. The
            // sideways step of half a text height then centres it on the line.
            pnt_at_bearing(m, mid, d / 2.0, back);
            pnt_at_bearing(anchor, m, t * w / 2.0, normalize_angle(b + 270.0));
        } else {
            PNT2D s1, s2, e1, e2;
            // Here the triangles lie outside the ends with their tips still on s and e, and the
            // short lines run from their bases at w out to 2 * w.
            pnt_at_bearing(s1, s, w, back);
            pnt_at_bearing(s2, s, 2.0 * w, back);
            pnt_at_bearing(e1, e, w, b);
            pnt_at_bearing(e2, e, 2.0 * w, b);
            if (ticks) {
                dev_line(hdc, s, s2, 0);
                dev_line(hdc, e, e2, 0);
            } else {
                dev_line(hdc, s1, s2, 0);
                dev_line(hdc, e1, e2, 0);
                triangle(hdc, s, w, w, back);
                triangle(hdc, e, w, w, b);
            }
            PNT2D m;
            // The text begins where the short line beyond e stops.
            pnt_at_bearing(m, e, 2.0 * w, b);
            pnt_at_bearing(anchor, m, t * w / 2.0, normalize_angle(b + 270.0));
        }
        PNT2D toward;
        // A dimension of zero length would put toward on the anchor and leave no direction, so w
        // is used as the distance instead.
        pnt_at_bearing(toward, anchor, l > 0.0 ? l : w, b);
        annotation_text(hdc, DK_DIMENSION, text, anchor, toward);
        // The mark across each end reaches w to both sides, slanted at 45 degrees for ticks and
        // square to the line for arrowheads.
        const double across = normalize_angle(b + (ticks ? 45.0 : 90.0));
        for (const PNT2D& end : {s, e}) {
            PNT2D a, c;
            pnt_at_bearing(a, end, w, across);
            pnt_at_bearing(c, end, w, opposite_angle(across));
            dev_line(hdc, a, c, 0);
        }
    }
}

void plot_notes(HDC hdc)
{
    for (const DIMEN_REC& rec : dimen_list()) {
        if (rec.kind != DK_NOTE || rec.state != DIMEN_LIVE)
            continue;
        // The first point of a note is where its text starts, and the second only tells which way
        // it runs.
        annotation_text(hdc, DK_NOTE, dimen_text(rec), PNT2D{rec.x1, rec.y1, 0}, PNT2D{rec.x2, rec.y2, 0});
    }
}

void plot_arrows(HDC hdc)
{
    for (const DIMEN_REC& rec : dimen_list()) {
        if (rec.kind != DK_ARROW || rec.state != DIMEN_LIVE)
            continue;
        const PNT2D head{rec.x1, rec.y1, 0}, tail{rec.x2, rec.y2, 0};
        PNT2D b1, b2;
        arrowhead_points(head, tail, b1, b2);
        // DXF gets the arrow as one figure from its four points; the other devices draw the two
        // barbs and the shaft as separate lines.
        if (device() == OUTDEV_DXF) {
            dev_poly4(hdc, head, tail, b1, b2);
        } else {
            dev_line(hdc, b1, head, 0);
            dev_line(hdc, b2, head, 0);
            dev_line(hdc, head, tail, 0);
        }
    }
}

// Sums the areas of the sections in name list 0. An empty list stands for no selection and counts
// every section in the coverage list.
double plot_totalarea()
{
    double area = 0.0;
    const bool all = namelist_is_empty(0);
    for (const V3D_SECTLIST& node : coverage_list())
        if (all || namelist_contains(node.name.c_str(), 0))
            area += node.total_area;
    return area;
}

std::string plot_scaletext()
{
    const bool metric = is_metric() != 0;
    // With plot_space 1 a DXF drawing is labelled full size, whatever plot_scale holds.
    if (device() == OUTDEV_DXF && program_settings().plot_space == 1)
        return metric ? "Scale: 1:1" : "Scale: 1' = 1'";
    const std::string n = format_number(to_display_units(plot_state().plot_scale, UT_SCALE), 6, 6);
    return metric ? "Scale: 1:" + n : "Scale: " + n + "\" = 1'";
}

// Opens the header file for itself and closes it on every path after a successful open. Helpers
// called in between rely on that open file through read_hdr, so none of them may close it.
void plot_header(HDC hdc)
{
    if (h_opn(0) < 0)
        return;
    if (h_count() == -1) {
        h_cls();
        return;
    }
    const int size = plot_size();
    pp_setcurblock(PP_HEADERS);
    HDR_REC rec;
    if (read_hdr(REC_TOTALAREA, rec)) {
        const HDR_SIZEENTRY e = hdr_getsizeentry(rec, size);
        const std::size_t k = static_cast<std::size_t>(std::clamp(size, 0, PLOT_SIZE_COUNT - 1));
        // named is true only when a name is really drawn, since only then may the value have to
        // move out of its way.
        const bool named = hdr_shown(e.show_name) && rec.name[0];
        if (named)
            header_text(hdc, e.name_x, e.name_y, rec.name, e);
        if (check_hdrflag(rec.show_value[k], e.show_name)) {
            const double area = plot_totalarea();
            const std::string text = is_metric() ? format("%.2f sqr m", to_display_units(area, UT_AREA))
                                                 : format("%.2f sqr ft.", area);
            header_text(hdc, named ? value_x_after_name(rec.name, e) : e.value_x, e.value_y, text, e);
        }
    }
    // Index 4 is tried even when the count is lower, and the first record that cannot be read ends
    // the loop.
    for (int i = 4; i <= std::max(h_count(), 4) && read_hdr(i, rec); ++i) {
        if (rec.state == HDR_STALE)
            continue;
        const HDR_SIZEENTRY e = hdr_getsizeentry(rec, size);
        const std::size_t k = static_cast<std::size_t>(std::clamp(size, 0, PLOT_SIZE_COUNT - 1));
        const bool shown = hdr_shown(e.show_name);
        std::string value;
        bool named = false;  // the name drawn on the value's line
        if (same_name(rec.name, "%COMMENTS")) {
            if (shown) {
                pp_setcurblock(PP_COMMENTS);
                note_place(e.value_x, e.value_y);
                plot_comments(hdc, e.value_x, e.value_y, e.size, e.angle, e.font.c_str());
                pp_setcurblock(PP_HEADERS);
            }
            continue;
        }
        // Accepts exactly nine characters ending in a digit from 1 to 5. %HDRNOTE3 gives n = 2,
        // which selects the third note block and, through plot_hdrnote, HDRNOTE3.TXT.
        if (std::strlen(rec.name) == 9 && strncasecmp(rec.name, "%HDRNOTE", 8) == 0 && rec.name[8] >= '1' &&
            rec.name[8] <= '5') {
            if (shown) {
                const int n = rec.name[8] - '1';
                pp_setcurblock(PP_HDRNOTE1 + n);
                note_place(e.value_x, e.value_y);
                plot_hdrnote(hdc, e.value_x, e.value_y, e.size, e.angle, e.font.c_str(), n);
                pp_setcurblock(PP_HEADERS);
            }
            continue;
        }
        if (same_name(rec.name, "%NORTHARROW")) {
            if (shown) {
                pp_setcurblock(PP_NORTHARROW);
                note_place(e.value_x, e.value_y);
                // For this record the name position is no place on the sheet: name_x holds the
                // arrow's angle and name_y its length.
                plot_northarrow(hdc, e.value_x, e.value_y, e.name_x, e.name_y);
                pp_setcurblock(PP_HEADERS);
            }
            continue;
        }
        if (same_name(rec.name, "%COMPANYNAME")) {
            if (shown)
                value = program_settings().cmpnyname.substr(0, 31);
        } else if (same_name(rec.name, "%TIMEDATE")) {
            if (shown) {
                char stamp[64] = {};
                get_timestamp(stamp);
                value = stamp;
            }
        } else if (same_name(rec.name, "%SCALE")) {
            if (shown)
                value = plot_scaletext();
        } else if (same_name(rec.name, "%FILENAME")) {
            if (shown) {
                const PROGRAM_DIRS& d = program_dirs();
                // Here name_x serves as a switch: 1 gives the project name alone, any other value
                // puts the projects directory in front of it.
                value = e.name_x == 1 ? d.project_name : d.projects_dir + d.project_name;
                std::transform(value.begin(), value.end(), value.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            }
        } else {
            // For an ordinary record the value and the name are decided separately, so either can
            // appear without the other.
            if (check_hdrflag(rec.show_value[k], e.show_name))
                value = rec.value;
            named = shown && rec.name[0];
            if (named)
                header_text(hdc, e.name_x, e.name_y, rec.name, e);
        }
        // The built-in % fields leave named false and start exactly at value_x. An empty value
        // draws nothing.
        if (!value.empty())
            header_text(hdc, named ? value_x_after_name(rec.name, e) : e.value_x, e.value_y, value, e);
    }
    h_cls();
}

void plot_comments(HDC hdc, double x, double y, double size, double angle, const char* font)
{
    draw_textfile(hdc, "COMMENTS.TXT", 99, x, y, size, angle, font);
}

// note counts from 0 while the file names count from 1, so note 0 reads HDRNOTE1.TXT. Lines are
// split at 249 characters, against 99 for the comments.
void plot_hdrnote(HDC hdc, double x, double y, double size, double angle, const char* font, int note)
{
    draw_textfile(hdc, "HDRNOTE" + std::to_string(note + 1) + ".TXT", 249, x, y, size, angle, font);
}

void plot_northarrow(HDC hdc, double x, double y, double angle, double length)
{
    const double w = world_units_per_foot();
    const int kind = device();
    // Feet to the units of the surface the head lies on.
    double unit = w;
    // sheet_point leaves the head in sheet units on these two devices, so the lengths need
    // sheetfactor to match it.
    if (kind == OUTDEV_DMPL || kind == OUTDEV_DXF)
        unit = w * plot_state().sheetfactor;
    const PNT2D head = sheet_point(x, y);
    PNT2D tail, b1, b2, letter;
    pnt_at_bearing(tail, head, length * unit, normalize_angle(angle + 180.0));
    // The barbs lean 30 degrees to either side of the shaft and are a fifth of its length: a
    // length of 5 feet gives barbs of 1 foot. The letter stands half a foot beyond the tip.
    pnt_at_bearing(b1, head, length / 5.0 * unit, normalize_angle(angle + 150.0));
    pnt_at_bearing(b2, head, length / 5.0 * unit, normalize_angle(angle + 210.0));
    pnt_at_bearing(letter, head, 0.5 * unit, normalize_angle(angle));
    surface_moveto(hdc, tail);
    surface_lineto(hdc, head);
    surface_lineto(hdc, b1);
    // The first barb left the pen at b1, so it returns to the tip before drawing the second.
    surface_moveto(hdc, head);
    surface_lineto(hdc, b2);
    if (kind == OUTDEV_PRINTER) {
        printplot_plistr(hdc, "N", letter.x, letter.y, 0);
    } else {
        surface_moveto(hdc, letter);
        dev_labelstr(hdc, "N", letter.x, letter.y);
    }
}

void plot_dtlmatlist(HDC hdc)
{
    const SHEET_ENTRIES& se = entries();
    if (!program_settings().plot_dtlmatnums || !se.dtlmatlist_ok || !hdr_shown(se.dtlmatlist.show_name))
        return;
    const auto& used = dtlmatnum_list();
    // The list ends at -1, so a leading -1 means that there is nothing to print, not even the
    // heading.
    if (used[0] == -1)
        return;
    pp_setcurblock(PP_DETAILLIST);
    const HDR_SIZEENTRY& e = se.dtlmatlist;
    note_place(e.value_x, e.value_y);
    opn_detail();
    list_line(hdc, e.value_x, e.value_y, 0, "DETAIL MATERIALS LIST", e);
    for (std::size_t i = 0; i < used.size() && used[i] != -1; ++i) {
        DETAIL_REC rec;
        const std::string text = get_detail_rec(used[i], rec) == -1
                                     ? format("%d  *** BAD MATERIAL TYPE ***", used[i])
                                     : format("%d  %s", used[i], rec.description.c_str());
        list_line(hdc, e.value_x, e.value_y, static_cast<int>(i) + 1, text, e);
    }
    cls_detail();
    pp_setcurblock(PP_HEADERS);
}

// Prints lengths and counts for each panel or tile group, but only if the whole list fits into the
// area laid out for it. The rows start at name_y, and value_x gives the column of the counts.
void plot_cutlist(HDC hdc, const CoverageSummaryList& list)
{
    const SHEET_ENTRIES& se = entries();
    if (list.empty() || !se.cutlist_ok)
        return;
    const HDR_SIZEENTRY& e = se.cutlist;
    // The height of the area divided by the row height: from 4000 to 9000 there is room for 20
    // rows.
    const int available = (e.value_y - e.name_y) / CUTLIST_ROW;
    if (available < 0) {
        show_message("plot_cutlist - negative value");
        return;
    }
    pp_setcurblock(PP_CUTLIST);
    note_place(e.name_x, e.name_y);
    int needed = 1;
    // Each group needs a blank row, a title and one more row, for the tile count or the short
    // pieces raised to the minimum length. One panel group with four long lengths needs 1 + 3 + 4
    // = 8 rows. This must stay in step with how line advances below.
    for (const COVERAGE_SUMMARY_NODE& n : list)
        needed += 3 + (n.kind == COVERAGE_TILES ? 0 : static_cast<int>(n.long_list.size()));
    // A list that is too long is replaced by two lines pointing to the report, so no partial list
    // is ever drawn.
    if (needed > available) {
        list_line(hdc, e.name_x, e.name_y, 0, "CUT LIST SUMMARY IS TOO LONG TO FIT HERE", e);
        list_line(hdc, e.name_x, e.name_y, 1, "PLEASE REFER TO CUT LIST SUMMARY REPORT", e);
        pp_setcurblock(PP_HEADERS);
        return;
    }
    list_line(hdc, e.name_x, e.name_y, 0, "Length", e);
    list_line(hdc, e.value_x, e.name_y, 0, "Number", e);
    opn_metpan();
    open_tileshingle_file();
    const bool metric = is_metric() != 0;
    int line = 0;
    for (const COVERAGE_SUMMARY_NODE& n : list) {
        line += 2;
        const bool tiles = n.kind == COVERAGE_TILES;
        std::string name;
        METPAN_REC panel;
        TILESHINGLE_REC tile;
        bool found = false;
        if (tiles) {
            found = get_tileshingle_rec(n.material, tile) == 1;
            if (found)
                name = tile.description;
        } else {
            found = get_metpan_rec(n.material, panel) == 1;
            if (found)
                name = panel.description;
        }
        std::string title;
        // Sizes are held in feet. Metric titles show metres; otherwise tiles show both measures in
        // inches and panels show feet by inches, so a width of 3 prints as 36.00". A material that
        // was not found leaves the name blank.
        if (metric)
            title = format("%.3f X %.3f %s", n.length * 0.3048, n.width * 0.3048, name.c_str());
        else if (tiles)
            title = format("%.2f\" X %.2f\" %s", n.length * 12.0, n.width * 12.0, name.c_str());
        else
            title = format("%.2f' X %.2f\" %s", n.length, n.width * 12.0, name.c_str());
        list_line(hdc, e.name_x, e.name_y, line, title, e);
        if (tiles) {
            int pieces = 0, bundles = 0;
            count_tiles_bundles(n.long_list, tile, pieces, bundles);
            list_line(hdc, e.value_x, e.name_y, ++line, format("%d (%d bundles)", pieces, bundles), e);
            continue;
        }
        for (const CUTLIST_NODE& piece : n.long_list) {
            ++line;
            list_line(hdc, e.name_x, e.name_y, line, length_to_text(piece.length), e);
            list_line(hdc, e.value_x, e.name_y, line, format("%6d", piece.count), e);
        }
        // Short pieces are listed only when the panel record was found and its matching size has a
        // length and the action 'A'. They then appear as one row at the minimum length.
        if (!n.short_list.empty() && found) {
            const int row = find_panel_size(n.width, n.length, panel.size_count, panel.sizes);
            if (row >= 0) {
                const PANEL_SIZE& size = panel.sizes[static_cast<std::size_t>(row)];
                if (size.length > 0.0 && size.min_action == 'A') {
                    const double min_length = std::fabs(size.min_length);
                    // The summary is const here, so the processing works on a copy of the short
                    // pieces.
                    CutList shorts = n.short_list;
                    CUTLIST_NODE min_node;
                    min_node.value = min_node.length = min_node.net_length = min_length;
                    min_node.count = 0;
                    min_node.run = -1;
                    BreakoutList breakout;
                    process_min_length(shorts, min_length, min_node, breakout, n.width);
                    // The count started at 0, so a row appears only if process_min_length put
                    // pieces into the node.
                    if (min_node.count > 0) {
                        ++line;
                        list_line(hdc, e.name_x, e.name_y, line, length_to_text(min_node.length), e);
                        list_line(hdc, e.value_x, e.name_y, line, format("%6d", min_node.count), e);
                    }
                }
            }
        }
    }
    cls_metpan();
    close_tileshingle_file();
    pp_setcurblock(PP_HEADERS);
}

// Lists the cuts of each plane in column groups that step to the left from x = 0. The cut list's
// entry supplies only the text size and font, as the positions are fixed here.
void plot_planelist(HDC hdc)
{
    const SHEET_ENTRIES& se = entries();
    const HDR_SIZEENTRY e = se.cutlist;
    constexpr int LINES_PER_GROUP = 80;
    // The groups start at 0, -6750, -13500 and so on; the Number column at -3750 stays within its
    // own group.
    constexpr double GROUP_STEP = 6750.0;
    double group_x = 0.0;
    int line = 0;
    auto headings = [&]() {
        list_line(hdc, group_x - 100.0, 0.0, 0, "Plane", e);
        list_line(hdc, group_x - 850.0, 0.0, 0, "Length", e);
        list_line(hdc, group_x - 3750.0, 0.0, 0, "Number", e);
        line = 0;
    };
    // The next line, starting a new column group when this one is full;
    // a plane continued there repeats its title.
    auto next_line = [&](const std::string& title) {
        if (++line >= LINES_PER_GROUP) {
            group_x -= GROUP_STEP;
            headings();
            if (!title.empty())
                list_line(hdc, group_x - 100.0, 0.0, ++line, title, e);
            ++line;
        }
        return line;
    };
    headings();
    open_tileshingle_file();
    for (const V3D_SECTLIST& node : coverage_list()) {
        for (const PLANE_RESULT& r : node.results) {
            const std::string title = format("%s(%d)", node.name.c_str(), r.group);
            if (node.coverage == COVERAGE_TILES) {
                INF_REC inf;
                TILESHINGLE_REC tile;
                // A tiled plane whose defaults or tile record cannot be found is skipped before it
                // uses up a line.
                if (!coverage_node_defaults(node, inf) || get_tileshingle_rec(inf.tile_material, tile) != 1)
                    continue;
                int pieces = 0, bundles = 0;
                count_tiles_bundles(r.cuts, tile, pieces, bundles);
                list_line(hdc, group_x - 100.0, 0.0, next_line(""), title, e);
                list_line(hdc, group_x - 3750.0, 0.0, next_line(title), format("%d (%d bundles)", pieces, bundles), e);
            } else if (!r.cuts.empty()) {
                list_line(hdc, group_x - 100.0, 0.0, next_line(""), title, e);
                for (const CUTLIST_NODE& piece : r.cuts) {
                    // next_line may move group_x to a new group, so it runs first and both columns
                    // of the row then use the same position.
                    const int l = next_line(title);
                    list_line(hdc, group_x - 850.0, 0.0, l, length_to_text(piece.length), e);
                    list_line(hdc, group_x - 3750.0, 0.0, l, format("%6d", piece.count), e);
                }
            }
        }
    }
    close_tileshingle_file();
}
