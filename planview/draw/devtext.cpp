/*
 * Writes strings on the current output device, as HPGL, DMPL or DXF text through plot_write or as
 * GDI text on a printer or screen, and in many routines repeats them on a preview DC and in the
 * preview list. The device kind picks the branch, and the shared plot state supplies the printer
 * DC, the sheet and device extents and the DXF position. Positions are mostly set by a move call
 * before the text call, so that order matters. Labels enter through print_ltr, which fits the
 * letters to a room in world units before handing over to one routine per device.
 */
#include "planview/draw/devtext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "planview/draw/devdraw.h"
#include "planview/draw/dimenfont.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/dlist.h"
#include "planview/draw/keptfont.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/previewfeed.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "platform/gdi.h"

namespace {

// False during a measuring pass: device output is then held back, while several routines below
// still go on to update the preview.
bool writing() { return !measure_only(); }
// A divisor of zero counts as 1, so callers can divide by the result without a test.
double divisor() { return plot_state().hpgl_divisor == 0.0 ? 1.0 : plot_state().hpgl_divisor; }
std::string hpgl_num(double v) { return c_fixed(v, 4); }
// For lengths and coordinates that need the DXF space factor. Angles go through dxf_fmtnum
// directly, since scaling would turn them.
std::string dxf_num(double v) { return dxf_fmtnum(v * dxf_spacefactor()); }

int text_length(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// The text written at the preview's current position in a font, and the
// preview list's text item at (x, y).
void preview_text(HDC hdc, const LOGFONTA& lf, COLORREF colour, const char* text, double x, double y, double angle)
{
    // Without a DC the drawing is skipped, but the preview list still gets its item.
    if (hdc) {
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old_font = SelectObject(hdc, font);
        COLORREF old_colour = SetTextColor(hdc, colour);
        // The text lands where the last move left the DC; x and y go only to the list. Callers
        // therefore move first, or the two would disagree.
        POINT at{0, 0};
        GetCurrentPositionEx(hdc, &at);
        TextOutA(hdc, at.x, at.y, text, text_length(text));
        SetTextColor(hdc, old_colour);
        // The old font goes back before the delete, because GDI must not delete a font that is
        // still selected.
        SelectObject(hdc, old_font);
        DeleteObject(font);
    }
    pp_addtext(x, y, text, angle, lf.lfHeight, lf.lfWidth, lf.lfFaceName);
}

// Moves the DC and the preview list together, so that a following preview_text writes and records
// at the same place.
void preview_move(HDC hdc, double x, double y)
{
    if (hdc)
        world_moveto(hdc, x, y);
    pp_setcurpos(x, y);
}

void plot_font_text(HDC hdc, COLORREF colour, const char* text, double x, double y)
{
    // When no font description comes back, neither the DC nor the preview list gets the text.
    std::unique_ptr<LOGFONTA> font = create_dimenfont(2);
    if (font)
        preview_text(hdc, *font, colour, text, x, y, 0.0);
}

// GDI takes font angles in tenths of a degree. The cast cuts toward zero, so 45.67 becomes 456.
int tenths(double angle) { return static_cast<int>(angle * 10.0); }

// Moves an anchor from the text box's aligned point to its bottom start:
// row 0 (top) by h, row 1 by h / 2 along angle + 270; column 1 by w / 2,
// column 2 by w along angle + 180.
void move_anchor(PNT2D& a, int align, double angle, double w, double h)
{
    static BearingStepper steps;
    // For align 4 this gives row 1 and column 1, so the anchor goes half the height down and half
    // the width back. Align 6 gives row 2 and column 0, which leaves it in place.
    int row = align / 3, col = align % 3;
    PNT2D p = a;
    if (row == 0)
        steps.step(p, a, h, normalize_angle(angle + 270.0));
    else if (row == 1)
        steps.step(p, a, h / 2.0, normalize_angle(angle + 270.0));
    // The second step starts from the result of the first, so both shifts add up; column 0 keeps p
    // as it is.
    PNT2D q = p;
    if (col == 1)
        steps.step(q, p, w / 2.0, normalize_angle(angle + 180.0));
    else if (col == 2)
        steps.step(q, p, w, normalize_angle(angle + 180.0));
    a = q;
}

// How far a letter is pulled toward the one before it: each class adds 1/15 of a cell to the step
// back in hpgl_labelchars. hpgl_label_cells uses the same classes, so a change here alters both
// the plotted text and its computed length.
int width_class(char c)
{
    switch (c) {
    case ' ':
    case '"':
    case '(':
    case '1':
    case '[':
    case 'f':
    case 'i':
    case 'j':
    case 'l': return 2;
    case '!':
    case '7':
    case 'I': return 1;
    case '\'':
    case '.': return 3;
    case '{': return 4;
    default: return 0;
    }
}

// The description of a text font of a size, angle and weight, in the face
// named or the default one.
LOGFONTA text_logfont(int height, int width, int escapement, int weight, const char* face)
{
    LOGFONTA lf;
    // The defaults go in first; a null or empty face leaves the face name that init_logfont set.
    init_logfont(lf);
    lf.lfHeight = height;
    lf.lfWidth = width;
    // Both angles get one value, so the letters turn with their baseline.
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    if (face && *face)
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
    return lf;
}

// The caller owns the handle and must delete it once it is no longer selected. It is null when GDI
// cannot create the font.
HFONT make_font(int height, int width, int escapement, int weight, const char* face)
{
    const LOGFONTA lf = text_logfont(height, width, escapement, weight, face);
    return CreateFontIndirectA(&lf);
}

// Writes a text on the printer context at a device point in a font.
void printer_text(HFONT font, const char* text, std::int32_t x, std::int32_t y)
{
    HDC dc = plot_state().printer_dc;
    if (!dc)
        return;
    pp_checkoverflow(x, y);
    HGDIOBJ old = SelectObject(dc, font);
    // With a transparent background the letter cells do not paint over linework already on the
    // page.
    int old_bk = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x, y, text, text_length(text));
    SetBkMode(dc, old_bk);
    SelectObject(dc, old);
}

}  // namespace

// The DMPL strings written here end with an underscore, so one inside the text would end the label
// early: "A_B" goes out as "A-B". Null gives an empty string.
std::string dmpl_safetext(const char* text)
{
    std::string s = text ? text : "";
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

// Writes each letter as its own LB command ended by the ETX character, with a CP step back between
// letters to tighten the spacing. The pen must already stand at the start of the text.
void hpgl_labelchars(const char* text)
{
    if (!writing() || !text)
        return;
    for (const char* c = text; *c; ++c) {
        // The step depends on the letter about to be written, not the one before. A '.' has class
        // 3, so it is preceded by -0.1 - 3/15 = -0.30 cells; the first letter gets no step.
        if (c != text)
            plot_write("CP" + c_fixed(-0.1 - width_class(*c) / 15.0, 2) + ",0");
        plot_write(std::string("LB") + *c + '\x03' + "\n");
    }
}

// Adds up the same steps that hpgl_labelchars writes, so the two must change together. "AB" gives
// 1 - 0.1 + 1 = 1.9 cells, less the final third, about 1.57. Null or empty text gives 0.
double hpgl_label_cells(const char* text)
{
    if (!text || !*text)
        return 0.0;
    double cells = 0.0;
    for (const char* c = text; *c; ++c) {
        if (c != text)
            cells -= 0.1 + width_class(*c) / 15.0;
        cells += 1.0;
    }
    return cells - 1.0 / 3.0;  // the last letter without the gap after it
}

void hpgl_label(double size, double run, double rise, const char* text)
{
    if (!writing())
        return;
    double dx = 0.0, dy = 100.0;
    // A zero run means vertical text, and so does a run and rise that are both zero; this also
    // keeps the division by m below away from zero.
    if (run == 0.0) {
        dy = 100.0;
    } else if (rise == 0.0) {
        dx = 100.0;
        dy = 0.0;
    } else {
        // The larger part is scaled to 100 and the other in proportion: a run of -3 and a rise of
        // -4 give m = 4, dx = 75 and dy = 100.
        double m = std::max(std::fabs(run), std::fabs(rise));
        dx = 100.0 * std::fabs(run) / m;
        dy = 100.0 * std::fabs(rise) / m;
    }
    // World x grows leftward and y downward; the plotter's axes run the
    // other way.
    if (run > 0.0)
        dx = -dx;
    if (rise > 0.0)
        dy = -dy;
    // The letters are made 0.8 times as wide as they are high.
    plot_write("SI" + hpgl_num(0.8 * size) + "," + hpgl_num(size) + ";\n");
    plot_write("DI" + hpgl_num(dx) + "," + hpgl_num(dy) + ";\n");
    plot_write(std::string("LB") + (text ? text : "") + '\x03' + "\n");
}

void dev_labelstr(HDC hdc, const char* text, double x, double y)
{
    int kind = outdev_kind();
    // A layer that is off drops the preview text as well as the DXF entity.
    if (kind == OUTDEV_DXF && !dxf_layerison())
        return;
    if (!text)
        text = "";
    pp_offsetpoint(x, y);
    PLOT_STATE& s = plot_state();
    if (kind == OUTDEV_HPGL) {
        if (writing()) {
            int i = plot_size_index();
            // The direction is set back to horizontal, because DI stays in force from an earlier
            // rotated label.
            plot_write("DI1,0;");
            plot_write("SR" + hpgl_num(HPGL_CHAR_WIDTH[static_cast<std::size_t>(i)]) + "," +
                       hpgl_num(HPGL_CHAR_HEIGHT[static_cast<std::size_t>(i)]) + ";\n");
            hpgl_labelchars(text);
        }
        // These coordinates now serve only the preview list; the plotter writes at its current pen
        // position.
        x /= divisor();
        y /= divisor();
    } else if (kind == OUTDEV_DMPL) {
        if (writing())
            plot_write("S34 " + dmpl_safetext(text) + "_ \n");
    } else if (kind == OUTDEV_DXF) {
        if (writing()) {
            // Goes out through dxf_fmtnum, so unlike the coordinates it is not multiplied by the
            // space factor.
            double height = program_settings().plot_space == 1 ? 12.0 : 0.125;
            plot_write("  0\nTEXT\n  8\n" + s.dxf_layer + "\n 40\n" + dxf_fmtnum(height) + "\n  1\n" + text +
                       "\n 10\n" + dxf_num(s.dxf_x) + "\n 20\n" + dxf_num(s.dxf_y) + "\n");
        }
    }
    plot_font_text(hdc, RGB(0, 0, 0), text, x, y);
}

// Writes rotated text whose direction is the vector (dx, dy), at a position set beforehand. It
// draws no preview, and only DMPL and DXF have output here.
void dev_rotstr(HDC, int size, double dx, double dy, const char* text)
{
    int kind = outdev_kind();
    if (kind == OUTDEV_DXF) {
        if (!dxf_layerison())
            return;
    } else if (size < 4 || size > 966) {
        // Sizes outside 4 to 966 are dropped without a message. DXF takes another path above and
        // has no such limit.
        return;
    }
    if (!writing())
        return;
    if (!text)
        text = "";
    PLOT_STATE& s = plot_state();
    if (kind == OUTDEV_DMPL) {
        // The vector itself goes into the command, cut to whole numbers, so a very short one loses
        // its direction.
        plot_write("S(S" + std::to_string(size) + ",X" + std::to_string(static_cast<long>(dx)) + ",Y" +
                   std::to_string(static_cast<long>(dy)) + ",)" + dmpl_safetext(text) + "_ \n");
    } else if (kind == OUTDEV_DXF) {
        // DXF needs an angle, so the vector is turned into its bearing from the origin; its length
        // does not matter.
        double angle = pnt_bearing(PNT2D{0, 0, 0}, PNT2D{dx, dy, 0});
        plot_write("  0\nTEXT\n  8\n" + s.dxf_layer + "\n 40\n" + dxf_num(size / 170.0) + "\n 50\n" +
                   dxf_fmtnum(angle) + "\n  1\n" + text + "\n 10\n" + dxf_num(s.dxf_x) + "\n 20\n" +
                   dxf_num(s.dxf_y) + "\n");
    }
}

void dev_hdrstr(HDC hdc, double x, double y, int line, const char* text, double size, double angle,
                const char* face)
{
    const PLOT_STATE& s = plot_state();
    const WORLD_WINDOW& w = view_window().world;
    PNT2D p{x, y, 0};
    switch (outdev_kind()) {
    case OUTDEV_HPGL: {
        sheettoworld_hpgl(x, y, p.x, p.y);
        // The character height is a percentage, the form SR takes, so the factor 0.02 spaces the
        // lines two character heights apart. World y grows downward, so adding moves down the
        // page.
        p.y += line * std::fabs(w.ymax - w.ymin) * HPGL_CHAR_HEIGHT[static_cast<std::size_t>(plot_size_index())] *
               divisor() * 0.02;
        hpgl_moveto(hdc, p.x, p.y);
        dev_labelstr(hdc, text, p.x, p.y);
        break;
    }
    case OUTDEV_DXF: {
        PNT2D q;
        pnt_at_bearing(q, p, line * size / 72.27 * 1000.0, normalize_angle(angle + 270.0));
        dxf_hdrstr(hdc, text, q.x, q.y, size, angle);
        break;
    }
    case OUTDEV_PRINTER: {
        PNT2D world;
        sheettoworld(x, y, world.x, world.y);
        // The point size becomes a share of the sheet height and then of the world window's
        // height. With a sheet height of zero all lines fall on the same spot.
        double step = s.sheet_height == 0.0 ? 0.0 : line * std::fabs(w.ymax - w.ymin) * size / (s.sheet_height * 72.27);
        PNT2D q;
        pnt_at_bearing(q, world, step, normalize_angle(angle + 270.0));
        printplot_hdrstr(hdc, text, q.x, q.y, size, angle, face);
        break;
    }
    default:
        // The fixed pitch of 250 must be the same in the move and in the label call, or the text
        // and its preview record would part.
        dmpldxf_moveto(hdc, x, y + line * 250.0);
        dev_labelstr(hdc, text, x, y + line * 250.0);
        break;
    }
}

// Returns 0 when the layer is off, with nothing moved or drawn, and 1 otherwise, even in a
// measuring pass that writes no entity.
int dxf_hdrstr(HDC hdc, const char* text, double x, double y, double size, double angle)
{
    if (!dxf_layerison())
        return 0;
    if (!text)
        text = "";
    const PLOT_STATE& s = plot_state();
    dmpldxf_moveto(hdc, x, y);
    // The entity takes its position from dxf_x and dxf_y in the plot state, not from x and y, so
    // the move above has to come first.
    if (writing())
        plot_write("  0\nTEXT\n  8\n" + s.dxf_layer + "\n 40\n" + dxf_num(size * 0.65 / 72.27) + "\n 50\n" +
                   dxf_fmtnum(angle) + "\n  1\n" + text + "\n 10\n" + dxf_num(s.dxf_x) + "\n 20\n" +
                   dxf_num(s.dxf_y) + "\n");
    const PIXEL_AREA& a = view_window().area;
    LOGFONTA lf;
    init_logfont(lf);
    // A negative height asks GDI for that character height rather than a cell height. Size 15 on a
    // sheet 11 high, shown 1100 pixels high, gives 15 * 1100 / (11 * 72.27) = 20.8, cut to -20.
    lf.lfHeight = s.sheet_height == 0.0 ? 0 : -static_cast<LONG>(size * (a.bottom - a.top) / (s.sheet_height * 72.27));
    lf.lfEscapement = lf.lfOrientation = tenths(normalize_angle(angle));
    double px = x, py = y;
    pp_offsetpoint(px, py);
    preview_text(hdc, lf, RGB(0, 0, 0), text, px, py, angle);
    return 1;
}

void printplot_hdrstr(HDC hdc, const char* text, double x, double y, double size, double angle, const char* face)
{
    if (!text)
        text = "";
    const PLOT_STATE& s = plot_state();
    pp_offsetpoint(x, y);
    const char* name = face && *face ? face : "Courier New";
    int esc = tenths(normalize_angle(angle));
    // The font height as a share of the sheet height. The printer and preview fonts both multiply
    // it by their own extent, so the text takes the same part of the page on each.
    double per_point = s.sheet_height == 0.0 ? 0.0 : size / (s.sheet_height * 72.27);
    if (writing() && s.printer_dc) {
        HFONT font = make_font(-static_cast<int>((s.device_bottom - s.device_top) * per_point), 0, esc, FW_NORMAL,
                               name);
        if (!font) {
            show_message("ERROR(printplot_hdrstr): Could not allocate memory!");
            // A failed printer font also skips the preview text below.
            return;
        }
        std::int32_t dx = 0, dy = 0;
        printer_worldtodevice(x, y, dx, dy);
        printer_text(font, text, dx, dy);
        DeleteObject(font);
    }
    const PIXEL_AREA& a = view_window().area;
    LOGFONTA lf;
    init_logfont(lf);
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", name);
    lf.lfHeight = -static_cast<LONG>((a.bottom - a.top) * per_point);
    lf.lfWeight = 100;
    lf.lfEscapement = lf.lfOrientation = tenths(angle);
    preview_move(hdc, x, y);
    preview_text(hdc, lf, RGB(0, 0, 0), text, x, y, angle);
}

// Prints a string only if its whole box lies inside the world window; otherwise it is dropped, not
// clipped. Height is in printer device units, and nothing goes to the preview.
void printplot_str(int height, double angle, const char* text, double x, double y)
{
    PLOT_STATE& s = plot_state();
    if (!writing() || !s.printer_dc || !text)
        return;
    pp_offsetpoint(x, y);
    HFONT font = make_font(height, static_cast<int>(0.8 * height), tenths(angle), FW_NORMAL, nullptr);
    if (!font) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "printplot_str");
        return;
    }
    // The extent is that of the selected font, so the font is selected just for measuring;
    // printer_text selects it again for the writing.
    HGDIOBJ old = SelectObject(s.printer_dc, font);
    SIZE ext{0, 0};
    GetTextExtentPoint32A(s.printer_dc, text, text_length(text), &ext);
    SelectObject(s.printer_dc, old);
    const WORLD_WINDOW& w = view_window().world;
    double rx = s.device_right - s.device_left, ry = s.device_bottom - s.device_top;
    // Device units are turned into world units, since the box is tested against the world window.
    double tw = rx == 0.0 ? 0.0 : ext.cx * std::fabs(w.xmax - w.xmin) / std::fabs(rx);
    double th = ry == 0.0 ? 0.0 : ext.cy * std::fabs(w.ymax - w.ymin) / std::fabs(ry);
    PNT2D p{x, y, 0}, along, up, far;
    // GDI measures text as if it were horizontal, so the corners of the turned box are built here
    // by stepping along the text's angle and square to it.
    pnt_at_bearing(along, p, tw, normalize_angle(angle));
    pnt_at_bearing(up, p, th, normalize_angle(angle + 90.0));
    pnt_at_bearing(far, along, th, normalize_angle(angle + 90.0));
    // The window's sides may be stored in either order, so they are sorted before the test.
    double xlo = std::min(w.xmin, w.xmax), xhi = std::max(w.xmin, w.xmax);
    double ylo = std::min(w.ymin, w.ymax), yhi = std::max(w.ymin, w.ymax);
    bool inside = true;
    for (const PNT2D& c : {p, along, up, far})
        inside = inside && c.x >= xlo && c.x <= xhi && c.y >= ylo && c.y <= yhi;
    if (inside) {
        std::int32_t dx = 0, dy = 0;
        printer_worldtodevice(x, y, dx, dy);
        printer_text(font, text, dx, dy);
    }
    DeleteObject(font);
}

void printplot_plistr(HDC hdc, const char* text, double x, double y, int heading)
{
    if (!text)
        text = "";
    const PLOT_STATE& s = plot_state();
    pp_offsetpoint(x, y);
    int i = plot_size_index();
    // A heading is printed at twice the size of an ordinary line, and bolder. In the preview it
    // differs only by its colour, as plot_font_text uses one font for both.
    double mult = heading ? 0.02 : 0.01;
    if (writing() && s.printer_dc) {
        int height = static_cast<int>(PLISTR_HEIGHT_FACTOR[static_cast<std::size_t>(i)] * mult *
                                      (s.device_bottom - s.device_top));
        int width = static_cast<int>(PLISTR_WIDTH_FACTOR[static_cast<std::size_t>(i)] * mult *
                                     (s.device_right - s.device_left));
        HFONT font = make_font(height, width, 0, heading ? 600 : FW_NORMAL, nullptr);
        if (!font) {
            show_stringmsg(MSG_OUT_OF_MEMORY, "printplot_plistr");
            // Returning here leaves the preview without this line too.
            return;
        }
        std::int32_t dx = 0, dy = 0;
        printer_worldtodevice(x, y, dx, dy);
        printer_text(font, text, dx, dy);
        DeleteObject(font);
    }
    preview_move(hdc, x, y);
    plot_font_text(hdc, heading ? colorindex_torgb(program_settings().colors.detail) : RGB(0, 0, 0), text, x, y);
}

// Repeats a note or dimension text on the preview only; nothing is written to the device. The
// screen returns at once.
void echo_notedimen_str(HDC hdc, const char* text, double angle, double x, double y, int kind)
{
    int device = outdev_kind();
    if (device == OUTDEV_SCREEN)
        return;
    if (!text)
        text = "";
    const PLOT_STATE& s = plot_state();
    const PROGRAM_SETTINGS& ps = program_settings();
    // These devices need the plot transform before the page offset is added; the HPGL division
    // comes after the offset, in the same order as in dev_labelstr.
    if (device == OUTDEV_DMPL || device == OUTDEV_DXF)
        plot_transform(x, y);
    pp_offsetpoint(x, y);
    if (device == OUTDEV_HPGL) {
        x /= divisor();
        y /= divisor();
    }
    preview_move(hdc, x, y);
    // Kind 10 takes the note size; other kinds take the dimension size.
    double size = kind == 10 ? ps.note_textsize : ps.dimen_textsize;
    double c = device == OUTDEV_DXF && ps.plot_space == 1 ? world_units_per_foot() * 0.01 : s.plot_scale;
    const PIXEL_AREA& a = view_window().area;
    LOGFONTA lf;
    init_logfont(lf);
    // Height and width are held at 1 pixel or more, because GDI reads 0 as a request for its
    // default size, which would make tiny text large.
    lf.lfHeight = s.sheet_height == 0.0 ? 1 : std::max(1, static_cast<int>(c * size / s.sheet_height * (a.bottom - a.top)));
    lf.lfWidth = s.sheet_width == 0.0 ? 1 : std::max(1, static_cast<int>(c * size / s.sheet_width * (a.right - a.left)));
    lf.lfEscapement = lf.lfOrientation = tenths(angle);
    preview_text(hdc, lf, RGB(0, 0, 0), text, x, y, angle);
}

// ---- print_ltr -------------------------------------------------------------------------------

namespace {

// The fonts of the screen's labels, kept by size and angle: a plan draws
// thousands of labels in a few sizes and angles. A font is never left
// selected, so the fonts can go when too many are kept.
HFONT screen_label_font(int height, int width, int escapement)
{
    // The cache outlives the calls and keeps the handles, so callers must not delete the font they
    // get.
    static KEPT_FONTS kept(256);
    return kept.font(text_logfont(height, width, escapement, FW_NORMAL, nullptr));
}

// The DC state a screen label is written in: its font, and copy mode,
// transparent background and bottom-left alignment, each mode set only where
// the DC holds another (a plan view holds them all through its labels).
// Whatever was set is put back when the state goes, so that the DC's user
// finds it as it was.
class LabelTextState {
public:
    // The DC must outlive this object, since the destructor writes to it.
    LabelTextState(HDC dc, HFONT font) : dc_(dc)
    {
        old_font_ = SelectObject(dc, font);
        old_rop_ = GetROP2(dc);
        // The flag records that the mode was changed, so the destructor undoes only what was set
        // here.
        if (old_rop_ != R2_COPYPEN) {
            SetROP2(dc, R2_COPYPEN);
            set_rop_ = true;
        }
        old_bk_ = GetBkMode(dc);
        if (old_bk_ != TRANSPARENT) {
            SetBkMode(dc, TRANSPARENT);
            set_bk_ = true;
        }
        old_align_ = GetTextAlign(dc);
        if (old_align_ != (TA_LEFT | TA_BOTTOM)) {
            SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
            set_align_ = true;
        }
    }
    ~LabelTextState()
    {
        if (set_align_)
            SetTextAlign(dc_, old_align_);
        if (set_bk_)
            SetBkMode(dc_, old_bk_);
        if (set_rop_)
            SetROP2(dc_, old_rop_);
        // Taking the kept font out of the DC is what allows the cache to drop it later.
        SelectObject(dc_, old_font_);
    }
    // A copy would put the old state back a second time, perhaps over newer settings.
    LabelTextState(const LabelTextState&) = delete;
    LabelTextState& operator=(const LabelTextState&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_font_ = nullptr;
    int old_rop_ = 0, old_bk_ = 0;
    UINT old_align_ = 0;
    bool set_rop_ = false, set_bk_ = false, set_align_ = false;
};

// The height of a screen label's scaled text, as the display list records it.
double screen_label_height(double width, double height, int fit_count) { return std::min(height, width / fit_count); }

// n: the label's characters.
int ltr_screen(const LTR_LABEL& l, double width, double height, int fit_count, int n)
{
    const PNT2D anchor{l.x, l.y, 0};
    // The tighter of height and width per character wins: a room 30 wide and 10 high for 6
    // characters gives 5. The count must not be zero; print_ltr turns empty labels away first.
    double c = screen_label_height(width, height, fit_count);
    int esc = tenths(l.angle);
    const auto length = static_cast<std::size_t>(n);
    // Unpainted, nothing is left to do but record it: the label's state is
    // put back as it was, and the text (aligned at its bottom) leaves the
    // current position where it is.
    if (!l.hdc || dev_unpainted()) {
        dlist_add_scaledtext(l.hdc, anchor, l.text, length, c, esc, DLIST_TEXT_LABEL);
        return 1;
    }
    const int most = program_settings().max_lettersize;
    int m = most;
    // On a printed quote page the size limit grows with the page's resolution: a limit of 40 at
    // 600 pixels per inch becomes 40 * 600 / 72, cut to 333. Without usable metrics it stays as
    // set.
    if (get_quote_render_mode() == QUOTE_RENDER_PRINTING) {
        QUOTE_PAGE_METRICS page;
        if (get_quote_page_metrics(page) && page.ppi_y > 0)
            m = static_cast<int>(m * page.ppi_y / 72.0);
    }
    // Where the display list records it, a label sized and placed as its
    // replay sizes and places it is written as the replay writes it: the
    // replay then finds its font, anchor and ink worked out.
    if (m == most && l.align == 4) {
        // True means the label is drawn as well as recorded, so nothing is left to do. On false
        // the drawing goes on below.
        if (dlist_add_write_scaledtext(l.hdc, anchor, l.text, length, c, esc, DLIST_TEXT_LABEL))
            return 1;
    } else {
        dlist_add_scaledtext(l.hdc, anchor, l.text, length, c, esc, DLIST_TEXT_LABEL);
    }
    // Sized and placed by the rule the display list's replay follows, so
    // that a label drawn here and one replayed from the list are the same
    // pixels (its anchor moved along its angle in tenths of a degree, the
    // angle its font is written at).
    const DLIST_TEXT_CELL cell = dlist_scaledtext_cell(c, DLIST_TEXT_LABEL, m);
    // Made before the origin is worked out, so that call finds the label's font selected, and
    // named so that it lasts until after TextOutA.
    const LabelTextState state(l.hdc, screen_label_font(cell.height, cell.width, esc));
    const PNT2D origin = dlist_scaledtext_origin(l.hdc, anchor, l.text, n, esc, l.align);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(origin.x, origin.y, sx, sy);
    TextOutA(l.hdc, sx, sy, l.text, n);
    return 1;
}

int ltr_hpgl(const LTR_LABEL& l, double width, double height, int n)
{
    const PLOT_STATE& s = plot_state();
    const WORLD_WINDOW& w = view_window().world;
    // Fitted by the real length n, not by fit_count. With width 40, height 10 and 5 letters c is
    // 8; at a letter scale of 1 that makes u = 4 and the text length b = 20.
    double c = std::min(width / n, height);
    double u = c * 0.5 * program_settings().letter_scale;
    double ww = (w.xmax - w.xmin) * divisor();
    // The window width divides the size below, so a window of almost no width reports an error and
    // returns 0.
    if (std::fabs(ww) < 0.0001) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "print_ltr");
        return 0;
    }
    double size = (s.device_right - s.device_left) * u * 0.0025 / ww;
    double b = n * u;
    PNT2D anchor{l.x, l.y, 0};
    move_anchor(anchor, l.align, l.angle, b, u);
    hpgl_moveto(l.hdc, anchor.x, anchor.y);
    double a = l.angle * geom::DEG_TO_RAD;
    // Both parts are negated because hpgl_label flips them for the plotter's axes: at angle 0 the
    // run is -b, which comes out as direction (100, 0).
    hpgl_label(size, -b * std::cos(a), -b * std::sin(a), l.text);
    return 1;
}

int ltr_sheet(const LTR_LABEL& l, double width, double height, int n)
{
    const PLOT_STATE& s = plot_state();
    if (s.sheetfactor == 0.0)
        return 0;
    double c = std::min(width / n, height);
    // Sizes are whole steps of 14 / sheetfactor world units. With c = 10 and a sheet factor of 7
    // the size is 5; a letter scale of 0.5 then cuts k to 2.
    int size = static_cast<int>(c * s.sheetfactor / 14.0);
    int k = static_cast<int>(size * program_settings().letter_scale);
    // DXF text is kept at one step or more; for DMPL, dev_rotstr drops sizes under 4.
    if (outdev_kind() == OUTDEV_DXF && k < 1)
        k = 1;
    // Worked back from the rounded k, so the anchor moves by the size really written: k = 2 at a
    // factor of 7 gives 4 world units.
    double v = k * 14.0 / s.sheetfactor;
    double length = n * v;
    PNT2D anchor{l.x, l.y, 0};
    move_anchor(anchor, l.align, l.angle, length / 3.0, v / 2.0);
    PNT2D end;
    pnt_at_bearing(end, anchor, length, normalize_angle(l.angle));
    plot_transform(anchor.x, anchor.y);
    // Both ends are transformed before they are subtracted, so the direction is the one on the
    // sheet and not the one in the world.
    plot_transform(end.x, end.y);
    dmpldxf_moveto(l.hdc, anchor.x, anchor.y);
    dev_rotstr(l.hdc, k, end.x - anchor.x, end.y - anchor.y, l.text);
    return 1;
}

// Prints a label and shows it on the preview. Letter sizes are chosen in world units, then scaled
// by d for printer units and by r for preview pixels, so both follow one layout.
int ltr_printer(const LTR_LABEL& l, double width, double height, int fit_count)
{
    const PLOT_STATE& s = plot_state();
    const PROGRAM_SETTINGS& ps = program_settings();
    const VIEW_WINDOW& v = view_window();
    PNT2D anchor{l.x, l.y, 0};
    pp_offsetpoint(anchor.x, anchor.y);
    double ww = std::fabs(v.world.xmax - v.world.xmin);
    if (ww < 0.0001) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "print_ltr");
        return 0;
    }
    double d = std::fabs(static_cast<double>(s.device_right - s.device_left)) / ww;
    double r = (v.area.right - v.area.left) / ww;
    // The upper limit is applied last, so it wins if the two settings cross.
    auto limit = [&](int value) { return std::min(ps.max_lettersize, std::max(ps.min_lettersize, value)); };
    int bw = limit(static_cast<int>(width / fit_count));
    int bh = limit(static_cast<int>(height));
    // The smaller side sets both, so the letters keep their shape: a width of 60 for 6 characters
    // and a height of 12 give 10 and 12, hence 10 when within the limits.
    bw = bh = std::min(bw, bh);
    int fw = std::max(1, static_cast<int>(bw * ps.letter_scale * 0.6));
    int fh = std::max(1, static_cast<int>(bh * ps.letter_scale));
    int print_h = static_cast<int>(fh * d), print_w = static_cast<int>(fw * d);
    int measure_h = std::max(1, static_cast<int>(fh * r)), measure_w = std::max(1, static_cast<int>(fw * r));
    // These two kinds ignore the fitted size and use a point size from the settings: 10 points at
    // 600 dots per inch is 83.3, cut to a height of -83. A width of 0 lets GDI choose the matching
    // one.
    if (l.font_kind == 1 || l.font_kind == 2) {
        int points = l.font_kind == 1 ? ps.polygonlengths_fontsize : ps.details_fontsize;
        double vdpi = s.printer_dc ? GetDeviceCaps(s.printer_dc, LOGPIXELSY)
                                   : (s.sheet_height == 0.0 ? 0.0 : (s.device_bottom - s.device_top) / s.sheet_height);
        double ph = points * vdpi / 72.0;
        print_h = -static_cast<int>(ph);
        print_w = 0;
        measure_h = -std::max(1, static_cast<int>(d == 0.0 ? 0.0 : ph * r / d));
        measure_w = 0;
    }
    int esc = tenths(l.angle);
    int n = text_length(l.text);
    HFONT printer_font = make_font(print_h, print_w, esc, FW_NORMAL, nullptr);
    SIZE ext{0, 0};
    double w = 0, h = 0;
    // Measured on the preview DC when there is one, otherwise on the printer, and divided by that
    // device's scale to get world units. With neither, the box stays zero and the anchor does not
    // move.
    if (l.hdc) {
        HFONT measure = make_font(measure_h, measure_w, esc, FW_NORMAL, nullptr);
        HGDIOBJ old = SelectObject(l.hdc, measure);
        GetTextExtentPoint32A(l.hdc, l.text, n, &ext);
        SelectObject(l.hdc, old);
        DeleteObject(measure);
        w = r == 0.0 ? 0.0 : ext.cx / r;
        h = r == 0.0 ? 0.0 : ext.cy / r;
    } else if (s.printer_dc) {
        HGDIOBJ old = SelectObject(s.printer_dc, printer_font);
        GetTextExtentPoint32A(s.printer_dc, l.text, n, &ext);
        SelectObject(s.printer_dc, old);
        w = d == 0.0 ? 0.0 : ext.cx / d;
        h = d == 0.0 ? 0.0 : ext.cy / d;
    }
    move_anchor(anchor, l.align, l.angle, w, h);
    if (writing() && s.printer_dc) {
        std::int32_t dx = 0, dy = 0;
        printer_worldtodevice(anchor.x, anchor.y, dx, dy);
        // move_anchor has brought the anchor to the text's bottom start, so the printer must align
        // there too; the old alignment is put back afterwards.
        UINT old_align = SetTextAlign(s.printer_dc, TA_LEFT | TA_BOTTOM);
        printer_text(printer_font, l.text, dx, dy);
        SetTextAlign(s.printer_dc, old_align);
    }
    DeleteObject(printer_font);
    // On the preview in the measuring font, where the page will have it.
    const LOGFONTA measure = text_logfont(measure_h, measure_w, esc, FW_NORMAL, nullptr);
    preview_move(l.hdc, anchor.x, anchor.y);
    // Uses the DC's present text colour, where the header routines write in black.
    preview_text(l.hdc, measure, GetTextColor(l.hdc), l.text, anchor.x, anchor.y, l.angle);
    return 1;
}

// The room print_ltr writes a label of n characters in (world units) and
// the count of characters it is fitted to.
struct LabelRoom {
    double width = 0.0, height = 0.0;
    int fit_count = 0;
};

LabelRoom label_room(const LTR_LABEL& label, int n)
{
    const double u = world_units_per_foot();
    // A tenth of the room is left as margin. With fit set, short labels count as at least six
    // characters, so "A1" in a width of 60 gets 10 a letter instead of 30.
    return LabelRoom{label.width * u * 0.9, label.height * u * 0.9, label.fit ? std::max(n, 6) : n};
}

}  // namespace

// Prepares a label's ink without using its DC. Height, angle and alignment are worked out as in
// ltr_screen and must stay so, or the ink would not match the drawn label. Empty text gives null.
std::shared_ptr<const gdi::TextInk> make_screen_label_ink(const LTR_LABEL& label)
{
    const int n = text_length(label.text);
    if (n == 0)
        return nullptr;
    const LabelRoom room = label_room(label, n);
    LOGFONTA lf;
    dlist_scaledtext_logfont(screen_label_height(room.width, room.height, room.fit_count), tenths(label.angle),
                             DLIST_TEXT_LABEL, lf);
    return gdi_make_text_ink(lf, TA_LEFT | TA_BOTTOM, label.text, n);
}

// Readies a label's text ahead of drawing, with the same height and angle that ltr_screen passes
// to the display list. Does nothing for empty text, a missing DC or a device other than the
// screen.
void ready_screen_label(const LTR_LABEL& label)
{
    const int n = text_length(label.text);
    if (n == 0 || !label.hdc || outdev_kind() != OUTDEV_SCREEN)
        return;
    const LabelRoom room = label_room(label, n);
    dlist_ready_scaledtext(label.text, static_cast<std::size_t>(n),
                           screen_label_height(room.width, room.height, room.fit_count), tenths(label.angle),
                           DLIST_TEXT_LABEL);
}

// Returns 0 for an empty label, which also keeps n from being a zero divisor further on. In a
// measuring pass the HPGL and sheet devices return 0 at once, while the printer path still runs
// for its preview. Only the screen and printer honour fit, as the others are given n alone.
int print_ltr(LTR_LABEL label)
{
    int n = text_length(label.text);
    if (n == 0)
        return 0;
    const auto [width, height, fit_count] = label_room(label, n);
    switch (outdev_kind()) {
    case OUTDEV_SCREEN: return ltr_screen(label, width, height, fit_count, n);
    case OUTDEV_HPGL: return measure_only() ? 0 : ltr_hpgl(label, width, height, n);
    case OUTDEV_PRINTER: return ltr_printer(label, width, height, fit_count);
    default: return measure_only() ? 0 : ltr_sheet(label, width, height, n);
    }
}
