/*
 * Lays out, draws, picks and stores a plan's dimensions, notes and arrows, which share one list of
 * records and are told apart by their kind. Drawing goes from a record through a routine for its
 * kind, with a ModeScope holding the device state meanwhile; a dimension is first laid out from
 * its ends and the measured size of its text. While the display list records, a dimension goes in
 * whole, and install_dimen_replay supplies the routines that draw it again and bound it in pixels.
 * Picking tests the line between a record's points or, for notes, the same text rectangle that
 * mode 6 outlines. The dialogs take their starting values from one shared structure and write the
 * user's entries back to it on OK.
 */
#include "annotations/dimens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>

#include "planview/draw/devdraw.h"
#include "planview/draw/dimenfont.h"
#include "planview/draw/dlist.h"
#include "planview/modes/picking.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/gdiobjects.h"
#include "model/planview_hooks.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "platform/user.h"
#include "model/winutil.h"

namespace {

double U() { return world_units_per_foot(); }

// The bearing is normalized here, so callers can add 90, 180 or 270 to an angle without wrapping
// it themselves.
PNT2D at(const PNT2D& p, double d, double bearing)
{
    PNT2D out;
    pnt_at_bearing(out, p, d, normalize_angle(bearing));
    return out;
}

// A bearing in tenths of a degree; a damaged record's (no number) gives 0.
int tenths(double angle) { return std::isfinite(angle) ? static_cast<int>(std::fmod(angle, 360.0) * 10.0) : 0; }

// Pen, raster operation, text colour, alignment, background mode and font
// of a raster mode, put back on leaving.
class ModeScope {
public:
    // The default background is read from the settings at each construction; draw_dimen_as passes
    // the recorded one instead, so a replay keeps the colours of its first drawing. With a null
    // font the device's font is left alone.
    ModeScope(HDC dc, int mode, const LOGFONTA* font, int bg = program_settings().colors.screen) : dc_(dc)
    {
        HGDIOBJ pen = nullptr;
        COLORREF text = RGB(0, 0, 0);
        int rop = R2_COPYPEN;
        // Mode 6 inverts the pixels beneath, so drawing the same shape a second time removes it.
        if (mode == 6) {
            pen = GetStockObject(BLACK_PEN);
            rop = R2_NOT;
        } else if (mode == 16) {
            // Mode 16 draws lines and text in the background colour, which paints out what an
            // earlier drawing left there. The stock white pen stands in when line_pen gives none.
            HPEN p = line_pen(bg);
            pen = p ? reinterpret_cast<HGDIOBJ>(p) : GetStockObject(WHITE_PEN);
            text = colorindex_torgb(bg);
        } else if (bg == CI_BLACK) {
            pen = GetStockObject(WHITE_PEN);
            text = RGB(255, 255, 255);
        } else {
            pen = GetStockObject(BLACK_PEN);
        }
        old_pen_ = SelectObject(dc, pen);
        old_rop_ = SetROP2(dc, rop);
        old_text_ = SetTextColor(dc, text);
        old_align_ = SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
        old_bk_ = SetBkMode(dc, TRANSPARENT);
        if (font) {
            font_ = CreateFontIndirectA(font);
            old_font_ = SelectObject(dc, font_);
        }
    }
    // The old font goes back before DeleteObject, because GDI does not free a font that is still
    // selected into a device context.
    ~ModeScope()
    {
        if (font_) {
            SelectObject(dc_, old_font_);
            DeleteObject(font_);
        }
        SetBkMode(dc_, old_bk_);
        SetTextAlign(dc_, old_align_);
        SetTextColor(dc_, old_text_);
        SetROP2(dc_, old_rop_);
        SelectObject(dc_, old_pen_);
    }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_pen_ = nullptr;
    int old_rop_ = 0;
    COLORREF old_text_ = 0;
    UINT old_align_ = 0;
    int old_bk_ = 0;
    HFONT font_ = nullptr;
    HGDIOBJ old_font_ = nullptr;
};

void line(HDC dc, const PNT2D& p, const PNT2D& q) { dev_line(dc, p, q, 0); }

// The text's size in world units with the selected font.
void text_size(HDC dc, const char* text, double& w, double& h)
{
    // The extent comes back in pixels and is converted under the current view, so the same text
    // has another world size after a zoom. The font must already be selected.
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    convert_toworld(size.cx, w);
    convert_toworld(size.cy, h);
}

void write_text(HDC dc, const PNT2D& anchor, const char* text, double height, double angle)
{
    // The text goes to the display list by world anchor and height, and then to the device at the
    // anchor's pixel. The anchor is the text's bottom left corner because ModeScope sets that
    // alignment, so call this only inside one.
    dlist_add_scaledtext(dc, anchor, text, height, tenths(angle), DLIST_TEXT_NOTE);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(anchor.x, anchor.y, sx, sy);
    TextOutA(dc, sx, sy, text, static_cast<int>(std::strlen(text)));
}

void closed_head(HDC dc, const PNT2D& tip, const PNT2D& base, double a, double unit)
{
    // The base is one unit wide, half a unit to each side of the arrow's line, whose bearing is a.
    PNT2D c1 = at(base, unit / 2, a + 90), c2 = at(base, unit / 2, a + 270);
    line(dc, tip, c1);
    line(dc, c1, c2);
    line(dc, c2, tip);
}

LOGFONTA font_with_angle(const LOGFONTA& font, double angle)
{
    LOGFONTA f = font;
    // Both angles get the same value, as GDI's default graphics mode expects. Tenths are cut off,
    // not rounded: 45.27 degrees gives 452.
    f.lfEscapement = tenths(angle);
    f.lfOrientation = tenths(angle);
    return f;
}

// Shared by both dialogs and their callers: filled before a dialog opens, and changed by the
// dialog only when it is closed with OK.
DIMEN_DIALOG_VALUES g_dialog;

}  // namespace

void copy_dimentext(char* dest, const char* src, int kind)
{
    // An arrow's text field is copied as raw bytes, with zeros inside it kept and no terminator
    // added, so src must have DIMEN_TEXT_LEN readable bytes.
    if (kind == DK_ARROW) {
        std::memcpy(dest, src, DIMEN_TEXT_LEN);
        return;
    }
    // Longer text is cut to leave room for the terminator. Bytes of dest after the terminator keep
    // their old values.
    std::size_t n = strnlen(src, DIMEN_TEXT_LEN - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

void arrowhead_points(const PNT2D& head, const PNT2D& tail, PNT2D& barb1, PNT2D& barb2)
{
    // Barbs are one foot long, but at most half the arrow's length, so a short arrow is not
    // swamped by its head: a 1.5 foot arrow gets 0.75 foot barbs.
    const double b = std::min(U(), pnt_distance(head, tail) / 2.0);
    const double a = pnt_bearing(tail, head);
    // The bearing a runs from tail to head, so 150 and 210 point back along the shaft, 30 degrees
    // to either side of it.
    barb1 = at(head, b, a + 150);
    barb2 = at(head, b, a + 210);
}

void note_setdirection(DIMEN_REC& rec, double angle)
{
    // A note keeps its direction as a second point. draw_note and pick_note use only the bearing
    // to that point, so the distance of 100 has no effect there. The first point must be set
    // before this call.
    PNT2D p2 = at(PNT2D{rec.x1, rec.y1, 0}, 100.0, angle);
    rec.x2 = p2.x;
    rec.y2 = p2.y;
}

namespace {

// A dimension's layout with `unit` world units to the foot.
DIMEN_LAYOUT layout_in(double x1, double y1, double x2, double y2, double tw, double th, double unit)
{
    DIMEN_LAYOUT l;
    const PNT2D p{x1, y1, 0}, q{x2, y2, 0};
    // The ends are ordered by x, then by y, so that a dimension reads the same way whichever end
    // was given first. The end with the smaller x becomes f.
    const bool p_finish = x1 < x2 || (x1 == x2 && y1 < y2);
    l.f = p_finish ? p : q;
    l.s = p_finish ? q : p;
    l.angle = pnt_bearing(l.s, l.f);
    l.escapement = tenths(l.angle);
    // The length of line left on each side of centred text; it is negative when the text is wider
    // than the dimension.
    l.half = (pnt_distance(l.s, l.f) - tw) / 2.0;
    // The text fits between the ends only if more than two feet of line remain on each side. With
    // 10 feet between the ends, 4 feet of text leaves 3 and gives the long form; 8 feet of text
    // leaves 1 and gives the short form.
    l.long_form = l.half / unit > 2.0;
    // The anchor is the text's bottom left corner, so it is moved half the text height off the
    // line to centre the text across it. The short form starts the text two feet beyond f, just
    // where the outer line drawn there ends.
    l.anchor = l.long_form ? at(at(l.s, l.half, l.angle), th / 2, l.angle + 270)
                           : at(at(l.f, 2 * unit, l.angle), th / 2, l.angle + 270);
    return l;
}

// The font of a dimension's text `height` world units high under the view,
// as create_dimenfont makes it for the settings' height.
LOGFONTA dimen_text_font(double height)
{
    LOGFONTA font;
    init_logfont(font);
    font.lfWeight = FW_NORMAL;
    font.lfHeight = font.lfWidth = dlist_scaledtext_cell(height, DLIST_TEXT_NOTE, 0).height;
    return font;
}

}  // namespace

DIMEN_LAYOUT dimen_layout(double x1, double y1, double x2, double y2, double tw, double th)
{
    return layout_in(x1, y1, x2, y2, tw, th, U());
}

DLIST_DIMENSION_LOOK dimen_look()
{
    const PROGRAM_SETTINGS& s = program_settings();
    // A copy of the settings that affect the drawing, taken now, so that a recorded dimension does
    // not change its look when the settings change later.
    return DLIST_DIMENSION_LOOK{U(), s.dimen_textsize * U(), s.dimen_arrowtype, s.colors.screen};
}

void draw_dimen_as(HDC dc, const LOGFONTA& font, const PNT2D& p, const PNT2D& q, const char* text, int mode,
                   const DLIST_DIMENSION_LOOK& look)
{
    if (!dc)
        return;
    // Recorded whole, with what its drawing reads: its text's width under
    // the view decides its form and where its lines end, so that a replay
    // under another view draws it again as drawing it there does.
    const bool recorded = mode != 6 && dlist_recording();
    if (recorded)
        dlist_add_dimension(p, q, text, mode, look);
    // The hold has to last until the function returns, since write_text below adds to the display
    // list by itself. No hold is made when the dimension was not recorded.
    std::optional<DLIST_HOLD> hold;
    if (recorded)
        hold.emplace();
    const double u = look.unit;
    double tw = 0, th = 0;
    // The layout is made twice. The angle depends only on the ends, so this first pass with no
    // text size gives the turned font; the second pass uses the text measured in that font.
    DIMEN_LAYOUT l = layout_in(p.x, p.y, q.x, q.y, 0, 0, u);
    const LOGFONTA turned = font_with_angle(font, l.angle);
    // This must come before text_size, which measures with whatever font is selected.
    ModeScope scope(dc, mode, &turned, look.background);
    text_size(dc, text ? text : "", tw, th);
    l = layout_in(p.x, p.y, q.x, q.y, tw, th, u);
    const PNT2D s = l.s, f = l.f;
    const double a = l.angle, half = l.half;
    const bool tick = look.arrow_type == 1;
    // Long form: a line runs inward from each end and stops at the text, leaving a gap as wide as
    // the text. With arrowheads, the line starts at the head's base, one foot in.
    if (l.long_form) {
        if (tick) {
            line(dc, s, at(s, half, a));
            line(dc, f, at(f, half, a + 180));
        } else {
            PNT2D b1 = at(s, u, a), b2 = at(f, u, a + 180);
            line(dc, b1, at(s, half, a));
            line(dc, b2, at(f, half, a + 180));
            closed_head(dc, s, b1, a, u);
            closed_head(dc, f, b2, a, u);
        }
    } else if (tick) {
        line(dc, s, at(s, 2 * u, a + 180));
        line(dc, f, at(f, 2 * u, a));
    } else {
        // Short form: the heads sit outside the ends with their tips on them, and the lines run on
        // to two feet beyond each end.
        PNT2D c1 = at(s, u, a + 180), c2 = at(f, u, a);
        line(dc, c1, at(s, 2 * u, a + 180));
        line(dc, c2, at(f, 2 * u, a));
        closed_head(dc, s, c1, a, u);
        closed_head(dc, f, c2, a, u);
    }
    // In mode 6 the text is left out, but its measured width still decides the form and the gap,
    // so the outline matches the final drawing.
    if (mode != 6 && text)
        write_text(dc, l.anchor, text, look.text_height, a);
    // Each end gets a stroke reaching one foot to both sides: slanted at 45 degrees for ticks,
    // square to the line for arrowheads.
    const double m1 = tick ? 45 : 90, m2 = tick ? 225 : 270;
    for (const PNT2D& end : {s, f})
        line(dc, at(end, u, a + m1), at(end, u, a + m2));
}

void draw_dimen(HDC dc, const LOGFONTA& font, double x1, double y1, double x2, double y2, const char* text,
                int mode)
{
    draw_dimen_as(dc, font, PNT2D{x1, y1, 0}, PNT2D{x2, y2, 0}, text, mode, dimen_look());
}

namespace {

// A dimension record drawn as its drawing drew it, in its text's font
// under the view.
void replay_dimen(HDC dc, const PNT2D& p, const PNT2D& q, const char* text, int mode,
                  const DLIST_DIMENSION_LOOK& look)
{
    draw_dimen_as(dc, dimen_text_font(look.text_height), p, q, text, mode, look);
}

// The box of every pixel draw_dimen_as can write for a dimension under the
// view (right and bottom excluded): its lines reach less than 2.5 feet
// beyond its ends, its text no farther from its anchor than its width and
// height together; a few pixels more for the pen and the letters' ink.
bool dimen_pixel_box(HDC dc, const PNT2D& p, const PNT2D& q, const char* text, const DLIST_DIMENSION_LOOK& look,
                     RECT& box)
{
    double tw = 0, th = 0;
    {
        // The text is measured just as draw_dimen_as does it, with the turned font, so both reach
        // the same form and anchor. The block puts the device's font back before going on.
        const DIMEN_LAYOUT l = layout_in(p.x, p.y, q.x, q.y, 0, 0, look.unit);
        const LOGFONTA turned = font_with_angle(dimen_text_font(look.text_height), l.angle);
        HFONT f = CreateFontIndirectA(&turned);
        if (!f)
            return false;
        HGDIOBJ old = SelectObject(dc, f);
        text_size(dc, text ? text : "", tw, th);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    const DIMEN_LAYOUT l = layout_in(p.x, p.y, q.x, q.y, tw, th, look.unit);
    const double reach = 2.5 * std::fabs(look.unit), text_reach = std::fabs(tw) + std::fabs(th);
    const double xmin = std::min({p.x - reach, q.x - reach, l.anchor.x - text_reach});
    const double xmax = std::max({p.x + reach, q.x + reach, l.anchor.x + text_reach});
    const double ymin = std::min({p.y - reach, q.y - reach, l.anchor.y - text_reach});
    const double ymax = std::max({p.y + reach, q.y + reach, l.anchor.y + text_reach});
    // Damaged coordinates or a failed measurement would make the pixel conversion meaningless, so
    // the caller is told that there is no box.
    if (!std::isfinite(xmin) || !std::isfinite(xmax) || !std::isfinite(ymin) || !std::isfinite(ymax))
        return false;
    const SCREEN_MAP map(view_window());
    if (!map.valid())
        return false;
    const POINT a = map.pixel(xmin, ymin), b = map.pixel(xmax, ymax);
    constexpr std::int64_t margin = 4;
    // Limits each side to half the 32-bit range. The widest box then measures 1073741823 +
    // 1073741824 = 2147483647, which still fits a LONG when a width is computed.
    auto held = [](std::int64_t v) {
        return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    // The corners are sorted again because the view may flip an axis. The extra 1 makes right and
    // bottom exclusive: pixels 10 to 20 give a box from 6 to 25.
    box = RECT{held(std::min<std::int64_t>(a.x, b.x) - margin), held(std::min<std::int64_t>(a.y, b.y) - margin),
               held(std::max<std::int64_t>(a.x, b.x) + margin + 1), held(std::max<std::int64_t>(a.y, b.y) + margin + 1)};
    return true;
}

}  // namespace

// Must run before recorded dimensions are replayed, since the display list reaches this drawing
// code only through these two functions.
void install_dimen_replay() { set_dlist_dimension_drawing(replay_dimen, dimen_pixel_box); }

void draw_note(HDC dc, const LOGFONTA& font, const DIMEN_REC& rec, int mode)
{
    if (!dc)
        return;
    const PNT2D p1{rec.x1, rec.y1, 0};
    const double a = pnt_bearing(p1, PNT2D{rec.x2, rec.y2, 0});
    const LOGFONTA turned = font_with_angle(font, a);
    ModeScope scope(dc, mode, &turned);
    char text[DIMEN_TEXT_LEN + 1] = {};
    copy_dimentext(text, rec.text, DK_NOTE);
    // Mode 6 draws the rectangle that the text would fill, without the text. The index wraps at 4
    // so that the last line returns to the first corner.
    if (mode == 6) {
        double w = 0, h = 0;
        text_size(dc, text, w, h);
        const PNT2D c[4] = {p1, at(p1, h, a + 90), at(at(p1, w, a), h, a + 90), at(p1, w, a)};
        world_moveto(dc, c[0].x, c[0].y);
        for (int i = 1; i <= 4; ++i)
            world_lineto(dc, c[i % 4].x, c[i % 4].y);
        return;
    }
    write_text(dc, p1, text, program_settings().note_textsize * U(), a);
}

void draw_arrow(HDC dc, double hx, double hy, double tx, double ty, int mode)
{
    if (!dc)
        return;
    // An arrow has no text, so no font is created.
    ModeScope scope(dc, mode, nullptr);
    const PNT2D head{hx, hy, 0}, tail{tx, ty, 0};
    PNT2D b1, b2;
    arrowhead_points(head, tail, b1, b2);
    line(dc, b1, head);
    line(dc, b2, head);
    line(dc, head, tail);
}

void draw_dimen_rec(HDC dc, const DIMEN_REC& rec, int mode)
{
    if (rec.kind == DK_ARROW) {
        draw_arrow(dc, rec.x1, rec.y1, rec.x2, rec.y2, mode);
        return;
    }
    // Arrows have already returned, so only kinds that need a font get here. If none can be made,
    // nothing is drawn.
    auto font = create_dimenfont(rec.kind == DK_NOTE ? 1 : 0);
    if (!font)
        return;
    if (rec.kind == DK_NOTE) {
        draw_note(dc, *font, rec, mode);
    } else {
        char text[DIMEN_TEXT_LEN + 1] = {};
        copy_dimentext(text, rec.text, DK_DIMENSION);
        draw_dimen(dc, *font, rec.x1, rec.y1, rec.x2, rec.y2, text, mode);
    }
}

namespace {

// One font serves the whole pass, because the drawing routines turn a copy of it for each record.
// Records that are not live are passed over. Mode 13 is neither 6 nor 16, so ModeScope gives a
// plain black or white pen, chosen to contrast with the background.
void draw_kind(HDC dc, int kind)
{
    if (!dc)
        return;
    std::unique_ptr<LOGFONTA> font;
    if (kind != DK_ARROW)
        font = create_dimenfont(kind == DK_NOTE ? 1 : 0);
    for (const DIMEN_REC& d : dimen_list()) {
        if (d.kind != kind || d.state != DIMEN_LIVE)
            continue;
        if (kind == DK_ARROW) {
            draw_arrow(dc, d.x1, d.y1, d.x2, d.y2, 13);
        } else if (kind == DK_NOTE) {
            draw_note(dc, *font, d, 13);
        } else {
            char text[DIMEN_TEXT_LEN + 1] = {};
            copy_dimentext(text, d.text, DK_DIMENSION);
            draw_dimen(dc, *font, d.x1, d.y1, d.x2, d.y2, text, 13);
        }
    }
}

}  // namespace

void draw_dimens(HDC dc) { draw_kind(dc, DK_DIMENSION); }
void draw_notes(HDC dc) { draw_kind(dc, DK_NOTE); }
void draw_arrows(HDC dc) { draw_kind(dc, DK_ARROW); }

// ---- Picking ----

int pick_segment(int px, int py, double x1, double y1, double x2, double y2)
{
    // Half the side of the pick box in pixels: a setting of 3 gives (12 + 8) / 2 = 10, so the box
    // reaches 10 pixels each way from the cursor.
    const int g = (program_settings().selectboxsize * 4 + 8) / 2;
    PNT2D c1, c2;
    screentoworld(px - g, py - g, c1.x, c1.y);
    screentoworld(px + g, py + g, c2.x, c2.y);
    // The converted corners are sorted because screen and world axes may run in opposite
    // directions.
    const PNT2D lo{std::min(c1.x, c2.x), std::min(c1.y, c2.y), 0};
    const PNT2D hi{std::max(c1.x, c2.x), std::max(c1.y, c2.y), 0};
    const PNT2D a{x1, y1, 0}, b{x2, y2, 0};
    auto inside = [&](const PNT2D& p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; };
    // Catches segments lying wholly inside the box, including those of no length, which would
    // cross none of its sides. Any other hit must cross a side, which the loop below tests.
    if (inside(a) || inside(b))
        return 1;
    const PNT2D corners[4] = {lo, PNT2D{hi.x, lo.y, 0}, hi, PNT2D{lo.x, hi.y, 0}};
    for (int i = 0; i < 4; ++i) {
        PNT2D x;
        if (seg_intersect(x, a, b, corners[i], corners[(i + 1) % 4]) == 1)
            return 1;
    }
    return 0;
}

namespace {

int pick_line_kind(int px, int py, int kind, DIMEN_REC& out)
{
    // The first match in list order wins, and out is left untouched when nothing is hit. Only the
    // line between the record's two points counts, not the text, barbs or end strokes.
    for (const DIMEN_REC& d : dimen_list())
        if (d.kind == kind && d.state == DIMEN_LIVE && pick_segment(px, py, d.x1, d.y1, d.x2, d.y2)) {
            out = d;
            return 1;
        }
    return 0;
}

}  // namespace

int pick_dimen(int px, int py, DIMEN_REC& out) { return pick_line_kind(px, py, DK_DIMENSION, out); }
int pick_arrow(int px, int py, DIMEN_REC& out) { return pick_line_kind(px, py, DK_ARROW, out); }

int pick_note(int px, int py, DIMEN_REC& out)
{
    auto font = create_dimenfont(1);
    if (!font)
        return 0;
    // Only the text's width and height are wanted here; each note's direction enters through its
    // own bearing when the corners are built.
    font->lfEscapement = font->lfOrientation = 0;
    HDC dc = GetDC(nullptr);
    HFONT f = CreateFontIndirectA(font.get());
    HGDIOBJ old = SelectObject(dc, f);
    int hit = 0;
    for (const DIMEN_REC& d : dimen_list()) {
        if (d.kind != DK_NOTE || d.state != DIMEN_LIVE)
            continue;
        char text[DIMEN_TEXT_LEN + 1] = {};
        copy_dimentext(text, d.text, DK_NOTE);
        double w = 0, h = 0;
        text_size(dc, text, w, h);
        const PNT2D p1{d.x1, d.y1, 0};
        const double a = pnt_bearing(p1, PNT2D{d.x2, d.y2, 0});
        // The same four corners as the mode 6 outline in draw_note; change both together, or notes
        // will be picked where they are not shown.
        const PNT2D c[4] = {p1, at(p1, h, a + 90), at(at(p1, w, a), h, a + 90), at(p1, w, a)};
        if (pick_polygon(px, py, c, 4)) {
            out = d;
            hit = 1;
            break;
        }
    }
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(nullptr, dc);
    return hit;
}

// ---- Records ----

int next_dimen_number()
{
    // Finds the lowest free number, so gaps are filled: with 0, 1 and 3 in use the result is 2.
    // Records of every kind and state count, so a record that is no longer live keeps its number
    // while it stays in the list.
    std::set<int> used;
    for (const DIMEN_REC& d : dimen_list())
        used.insert(d.index);
    int n = 0;
    while (used.count(n))
        ++n;
    return n;
}

// The new record is live at once, so the next drawing or pick finds it. For an arrow, a text that
// is not null must have DIMEN_TEXT_LEN readable bytes, because copy_dimentext copies them all.
int append_dimen(int kind, const PNT2D& p1, const PNT2D& p2, const char* text)
{
    DIMEN_REC rec;
    rec.kind = static_cast<std::int16_t>(kind);
    rec.state = DIMEN_LIVE;
    rec.index = static_cast<std::int16_t>(next_dimen_number());
    rec.x1 = p1.x;
    rec.y1 = p1.y;
    rec.x2 = p2.x;
    rec.y2 = p2.y;
    if (text)
        copy_dimentext(rec.text, text, kind);
    dimen_list().push_back(rec);
    return rec.index;
}

// ---- Dialogs ----

DIMEN_DIALOG_VALUES& dimen_dialog_values() { return g_dialog; }

namespace {

// These must match the dialog templates. The two dialogs use 100 and 101 for different controls,
// so an id has meaning only together with its dialog.
constexpr int ID_DIMEN_LENGTH = 100;
constexpr int ID_DIMEN_TEXT = 101;
constexpr int ID_NOTE_TEXT = 100;
constexpr int ID_NOTE_ANGLE = 101;
constexpr int ID_NOTE_MULTIPLE = 105;
constexpr int ID_NOTE_UNIT = 900;

std::string item_text(HWND dialog, int id, int limit)
{
    // The buffer starts zeroed, so a failed read gives an empty string.
    char buf[64] = {};
    GetDlgItemTextA(dialog, id, buf, sizeof buf);
    std::string s = buf;
    if (static_cast<int>(s.size()) > limit)
        s.resize(static_cast<std::size_t>(limit));
    return s;
}

void select_and_focus(HWND dialog, int id)
{
    SetFocus(GetDlgItem(dialog, id));
    SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
}

}  // namespace

INT_PTR DimenDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        const int unit = program_settings().dimen_unittype;
        char buf[64];
        // Only the unit label is chosen here; the number is not converted, so the caller must
        // store the length in the unit being shown. It is for display and is never read back.
        std::snprintf(buf, sizeof buf, unit >= 2 && unit <= 4 ? "%.4f m" : "%.4f ft", g_dialog.length);
        SetDlgItemTextA(dialog, ID_DIMEN_LENGTH, buf);
        SendDlgItemMessageA(dialog, ID_DIMEN_TEXT, EM_LIMITTEXT, DIMEN_TEXT_LEN - 1, 0);
        SetDlgItemTextA(dialog, ID_DIMEN_TEXT, g_dialog.dimen_text.c_str());
        select_and_focus(dialog, ID_DIMEN_TEXT);
        // FALSE tells Windows to keep the focus set just above instead of moving it to the default
        // control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            g_dialog.dimen_text = item_text(dialog, ID_DIMEN_TEXT, DIMEN_TEXT_LEN - 1);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR NoteDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Kept between messages because lparam carries the caller's parameter only in WM_INITDIALOG.
    static int change = 0;
    switch (msg) {
    case WM_INITDIALOG:
        change = lparam == 1 ? 1 : 0;
        center_window(dialog);
        SendDlgItemMessageA(dialog, ID_NOTE_TEXT, EM_LIMITTEXT, DIMEN_TEXT_LEN - 1, 0);
        SetDlgItemTextA(dialog, ID_NOTE_TEXT, g_dialog.note_text.c_str());
        set_dlg_value(dialog, ID_NOTE_ANGLE, g_dialog.note_angle, 6, 4, 0, UT_ANGLE);
        set_unit_label(GetDlgItem(dialog, ID_NOTE_UNIT), UT_ANGLE);
        // When an existing note is being changed, the box for placing several is hidden, and OK
        // then leaves the stored choice as it was.
        if (change)
            ShowWindow(GetDlgItem(dialog, ID_NOTE_MULTIPLE), SW_HIDE);
        else
            CheckDlgButton(dialog, ID_NOTE_MULTIPLE, g_dialog.note_multiple ? BST_CHECKED : BST_UNCHECKED);
        select_and_focus(dialog, ID_NOTE_TEXT);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            g_dialog.note_text = item_text(dialog, ID_NOTE_TEXT, DIMEN_TEXT_LEN - 1);
            // Normalized on the way in, so an angle typed outside the usual range is stored in its
            // standard form.
            g_dialog.note_angle = normalize_angle(get_dlg_value(dialog, ID_NOTE_ANGLE, 6, UT_ANGLE));
            if (!change)
                g_dialog.note_multiple = IsDlgButtonChecked(dialog, ID_NOTE_MULTIPLE) == BST_CHECKED ? 1 : 0;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// Keeps the plan window and world map disabled while the modal dialog runs, and enables them again
// however it ends, even if it could not be created. The result is 1 for OK and 0 for Cancel, as
// passed to EndDialog; param reaches the dialog as the lparam of WM_INITDIALOG.
INT_PTR run_annotation_dialog(HWND owner, const char* name, DLGPROC proc, LPARAM param)
{
    enable_planwindow(0);
    worldmap_enable(0);
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), name, owner, proc, param);
    enable_planwindow(1);
    worldmap_enable(1);
    return r;
}
