/*
 * Keeps a list of drawn figures in world coordinates and draws them again through the current
 * view, so a replay after a zoom or pan lands in the right place. dlist_record(1) empties the list
 * and starts recording; until it is switched off, the dlist_add functions append a node with the
 * DC's current pen or text colour. dlist_replay walks the list with recording off, and
 * dlist_replay_node draws one node. They share one static state. Pens are held as bare handles
 * that belong to others, while the fonts made for scaled text are owned here.
 */
#include "app/view/dlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/view/drawmath.h"
#include "app/view/screendraw.h"
#include "app/view/viewhooks.h"
#include "app/view/viewmap.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"

namespace {

// A font a scaled text was drawn in, kept for the next redraw: the replay
// draws the same labels at the same sizes again and again.
struct KEPT_FONT {
    // The key the font was made from, compared byte for byte in kept_font.
    LOGFONTA lf{};
    HFONT font = nullptr;
};

struct DLIST_STATE {
    bool recording = false;
    std::vector<DLIST_NODE> nodes;
    std::vector<KEPT_FONT> fonts;
};

DLIST_STATE& state()
{
    static DLIST_STATE s;
    return s;
}

// Without a DC the node gets a null pen, and the replay then uses the DC's own pen.
HPEN current_pen(HDC hdc) { return hdc ? reinterpret_cast<HPEN>(GetCurrentObject(hdc, OBJ_PEN)) : nullptr; }

COLORREF pen_colour(HPEN pen)
{
    LOGPEN lp{};
    if (pen && GetObjectA(pen, sizeof lp, &lp))
        return lp.lopnColor;
    return RGB(0, 0, 0);
}

void append(DLIST_NODE&& node)
{
    try {
        state().nodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        // Left out: the replay lacks it until the next full redraw.
    }
}

POINT pixel(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return POINT{sx, sy};
}

// LineTo leaves out the end pixel, so callers pass one past the last pixel wanted: from 98 to 103
// draws 98 to 102.
void pixel_run(HDC hdc, int x1, int y1, int x2, int y2)
{
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

void replay_point(HDC hdc, const DLIST_NODE& n)
{
    POINT p = pixel(n.p.x, n.p.y);
    if (n.style == 1) {
        // A five-pixel cross.
        pixel_run(hdc, p.x - 2, p.y, p.x + 3, p.y);
        pixel_run(hdc, p.x, p.y - 2, p.x, p.y + 3);
        return;
    }
    draw_dot(hdc, n.p.x, n.p.y);
    // Arms from 2 to 4 pixels right, left, below and above.
    pixel_run(hdc, p.x + 2, p.y, p.x + 5, p.y);
    pixel_run(hdc, p.x - 2, p.y, p.x - 5, p.y);
    pixel_run(hdc, p.x, p.y + 2, p.x, p.y + 5);
    pixel_run(hdc, p.x, p.y - 2, p.x, p.y - 5);
}

void replay_line(HDC hdc, const DLIST_NODE& n)
{
    // Style 1 is dotted in the recorded pen's colour, style -1 in the program's screen colour.
    // Other styles are solid lines with the pen already selected.
    if (n.style == 1) {
        draw_dottedworldline(hdc, n.p, n.q, rgb_tocolorindex(pen_colour(n.pen)));
    } else if (n.style == -1) {
        draw_dottedworldline(hdc, n.p, n.q, program_settings().colors.screen);
    } else {
        world_moveto(hdc, n.p.x, n.p.y);
        world_lineto(hdc, n.q.x, n.q.y);
    }
}

void replay_arc(HDC hdc, const DLIST_NODE& n)
{
    // The radius comes from the start point alone; the end point gives just an angle. Centre (0,0)
    // and start (3,4) make a radius of 5 wherever the end lies.
    double radius = std::hypot(n.p.x - n.c.x, n.p.y - n.c.y);
    draw_arc(hdc, n.c.x, n.c.y, radius, vector_angle(n.c, n.p), vector_angle(n.c, n.q));
}

void replay_text(HDC hdc, const DLIST_NODE& n)
{
    COLORREF old_colour = SetTextColor(hdc, n.colour);
    // Codes 6 to 11 go to the object label hook and draw nothing when it is not set: 6, 7 and 8
    // are kind 3, then 9, 10 and 11 are kinds 0, 1 and 2. Codes 12 to 20 are label texts.
    if (n.style >= 6 && n.style <= 11) {
        static constexpr int kinds[] = {3, 3, 3, 0, 1, 2};
        if (view_hooks().draw_objectlabel)
            view_hooks().draw_objectlabel(hdc, n.text.c_str(), n.p.x, n.p.y, kinds[n.style - 6], n.style);
    } else if (n.style >= 12 && n.style <= 20) {
        draw_labeltext(hdc, n.text.c_str(), n.p.x, n.p.y, n.style);
    } else {
        static constexpr UINT aligns[] = {TA_BOTTOM | TA_LEFT,     TA_TOP | TA_CENTER,    TA_BASELINE | TA_CENTER,
                                          TA_TOP | TA_LEFT,        TA_BOTTOM | TA_CENTER, TA_TOP | TA_LEFT};
        // Codes left over are forced into the alignment table: a negative one draws as 0, one
        // above 20 as 5.
        int code = std::clamp<int>(n.style, 0, 5);
        bool label = code == 1 || code == 4 || code == 5;
        HGDIOBJ old_font = nullptr;
        if (label && label_font())
            old_font = SelectObject(hdc, label_font());
        UINT old_align = SetTextAlign(hdc, aligns[code]);
        draw_worldtext(hdc, n.text.c_str(), n.p.x, n.p.y, code);
        SetTextAlign(hdc, old_align);
        if (old_font)
            SelectObject(hdc, old_font);
    }
    SetTextColor(hdc, old_colour);
}

// None of these fonts may still be selected in a DC, since DeleteObject fails on a selected font.
// replay_scaledtext puts the old font back before it returns.
void forget_fonts()
{
    for (const KEPT_FONT& k : state().fonts)
        DeleteObject(k.font);
    state().fonts.clear();
}

// The font of a logical font, made once (until the list of kept fonts
// is full) and never selected when another one is made.
HFONT kept_font(const LOGFONTA& lf)
{
    constexpr std::size_t kKept = 64;
    // Compares the whole structure, including the bytes behind the face name's end. A difference
    // there costs no more than another font.
    for (const KEPT_FONT& k : state().fonts)
        if (std::memcmp(&k.lf, &lf, sizeof lf) == 0)
            return k.font;
    // A full list is emptied as a whole, so the 65th different font starts a new list and the
    // others are made again when needed.
    if (state().fonts.size() >= kKept)
        forget_fonts();
    HFONT font = CreateFontIndirectA(&lf);
    if (font)
        state().fonts.push_back(KEPT_FONT{lf, font});
    return font;
}

void replay_scaledtext(HDC hdc, const DLIST_NODE& n)
{
    const VIEW_WINDOW& v = view_window();
    const PROGRAM_SETTINGS& s = program_settings();
    double ww = std::fabs(v.world.xmax - v.world.xmin);
    // Pixels per world unit times the text height: an area 800 pixels wide showing 400 units turns
    // a height of 12 into 24 pixels. A view without width gives 0, which the limits below raise to
    // at least 1.
    double h = ww == 0.0 ? 0.0 : (v.area.right - v.area.left) / ww * n.height;
    int fh = 0, fw = 0;
    // Centred text follows the letter scale and size limits. With h 24, scale 1 and limits 8 to
    // 20, the height 24 becomes 20 and the width 14 becomes 12. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp does not allow.
    if (n.centred) {
        fh = std::max(1, static_cast<int>(h * s.letter_scale));
        fw = std::max(1, static_cast<int>(0.6 * h * s.letter_scale));
        fh = std::max(1, std::clamp(fh, s.min_lettersize, std::max(s.min_lettersize, s.max_lettersize)));
        int wmin = static_cast<int>(0.6 * s.min_lettersize), wmax = static_cast<int>(0.6 * s.max_lettersize);
        fw = std::max(1, std::clamp(fw, wmin, std::max(wmin, wmax)));
    } else {
        fh = fw = std::max(1, static_cast<int>(h));
    }
    LOGFONTA lf;
    init_logfont(lf);
    lf.lfHeight = fh;
    lf.lfWidth = fw;
    // Angles are in tenths of a degree, as GDI expects; the geometry below multiplies by 0.1 to
    // get degrees.
    lf.lfEscapement = lf.lfOrientation = n.angle;
    HFONT font = kept_font(lf);
    HGDIOBJ old_font = SelectObject(hdc, font);
    int old_rop = SetROP2(hdc, R2_COPYPEN);
    int old_bk = SetBkMode(hdc, TRANSPARENT);
    UINT old_align = SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
    COLORREF old_colour = SetTextColor(hdc, n.colour);
    int len = static_cast<int>(n.text.size());
    PNT2D at = n.p;
    // Finds the bottom-left start that puts the text's middle on the anchor: half the height along
    // angle + 270, then half the width against the text direction. At angle 0 those bearings are
    // 270 and 180. The extent is measured unrotated and needs the font selected first.
    if (n.centred) {
        SIZE ext{0, 0};
        GetTextExtentPoint32A(hdc, n.text.c_str(), len, &ext);
        double tw = 0, th = 0;
        convert_toworld(ext.cx, tw);
        convert_toworld(ext.cy, th);
        double angle = n.angle * 0.1;
        PNT2D mid{};
        pnt_at_bearing(mid, n.p, th / 2.0, normalize_angle(angle + 270.0));
        pnt_at_bearing(at, mid, tw / 2.0, opposite_angle(normalize_angle(angle)));
    }
    POINT p = pixel(at.x, at.y);
    TextOutA(hdc, p.x, p.y, n.text.c_str(), len);
    SetTextColor(hdc, old_colour);
    SetTextAlign(hdc, old_align);
    SetBkMode(hdc, old_bk);
    SetROP2(hdc, old_rop);
    SelectObject(hdc, old_font);
}

}  // namespace

// Switching off keeps the nodes for the replay; switching on discards them.
void dlist_record(int on)
{
    if (on) {
        // The new list is mostly as long as the old one: it is written over
        // the old one's room (already in memory) rather than grown anew.
        state().nodes.clear();
    }
    state().recording = on != 0;
}

int dlist_recording() { return state().recording ? 1 : 0; }

void dlist_add_point(HDC hdc, const PNT2D& point, int style)
{
    if (!state().recording)
        return;
    DLIST_NODE n;
    n.kind = DLIST_POINT;
    // Just the handle is stored. The pen must outlive the list to be used again, and dlist_replay
    // falls back to the DC's own pen if selecting it fails.
    n.pen = current_pen(hdc);
    n.p = point;
    n.style = style;
    append(std::move(n));
}

void dlist_add_line(HDC hdc, const PNT2D& p, const PNT2D& q, int style)
{
    if (!state().recording)
        return;
    DLIST_NODE n;
    n.kind = DLIST_LINE;
    n.pen = current_pen(hdc);
    n.p = p;
    n.q = q;
    n.style = style;
    append(std::move(n));
}

void dlist_add_arc(HDC hdc, const PNT2D& start, const PNT2D& end, const PNT2D& centre)
{
    if (!state().recording)
        return;
    DLIST_NODE n;
    n.kind = DLIST_ARC;
    n.pen = current_pen(hdc);
    n.p = start;
    n.q = end;
    n.c = centre;
    append(std::move(n));
}

void dlist_add_text(HDC hdc, const PNT2D& point, const char* text, int code)
{
    // Null and empty texts are not recorded. Text nodes keep the DC's text colour and no pen.
    if (!state().recording || !text || !*text)
        return;
    DLIST_NODE n;
    n.kind = DLIST_TEXT;
    n.colour = hdc ? GetTextColor(hdc) : RGB(0, 0, 0);
    n.style = code;
    n.text = text;
    n.p = point;
    append(std::move(n));
}

void dlist_add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, double height, int angle, int centred)
{
    if (!state().recording || !text || !*text)
        return;
    DLIST_NODE n;
    n.kind = DLIST_SCALEDTEXT;
    n.colour = hdc ? GetTextColor(hdc) : RGB(0, 0, 0);
    n.centred = centred;
    n.angle = angle;
    // Kept in world units and turned into pixels at replay, so the text grows and shrinks with the
    // view.
    n.height = height;
    n.text = text;
    n.p = anchor;
    append(std::move(n));
}

void dlist_free()
{
    // Swapping with an empty vector gives the memory back, which clear() would not. The recording
    // flag stays as it was.
    std::vector<DLIST_NODE>().swap(state().nodes);
    forget_fonts();
}

// The reference shows the live list, so adding or clearing nodes can invalidate iterators and
// pointers into it.
const std::vector<DLIST_NODE>& dlist_nodes() { return state().nodes; }

namespace {

// Draws a record with the pen already in place.
void replay_figure(HDC hdc, const DLIST_NODE& node)
{
    switch (node.kind) {
    case DLIST_POINT: replay_point(hdc, node); break;
    case DLIST_LINE: replay_line(hdc, node); break;
    case DLIST_ARC: replay_arc(hdc, node); break;
    case DLIST_TEXT: replay_text(hdc, node); break;
    case DLIST_SCALEDTEXT: replay_scaledtext(hdc, node); break;
    default: break;
    }
}

bool draws_with_pen(const DLIST_NODE& node) { return node.kind != DLIST_TEXT && node.kind != DLIST_SCALEDTEXT; }

}  // namespace

void dlist_replay_node(HDC hdc, const DLIST_NODE& node)
{
    if (!hdc)
        return;
    // Texts and nodes without a pen draw under whatever pen the DC has; old_pen is then null and
    // nothing is put back.
    HGDIOBJ old_pen = draws_with_pen(node) && node.pen ? SelectObject(hdc, node.pen) : nullptr;
    replay_figure(hdc, node);
    if (old_pen)
        SelectObject(hdc, old_pen);
}

void dlist_replay(HDC hdc)
{
    if (!hdc)
        return;
    // Replaying draws through the recording primitives: nothing may be
    // appended to the list being walked.
    bool was = state().recording;
    state().recording = false;
    // Each record draws as dlist_replay_node draws it alone, its pen in
    // place and texts under the DC's own pen; the pen is changed only
    // where that differs from the record before.
    const HGDIOBJ own_pen = GetCurrentObject(hdc, OBJ_PEN);
    HGDIOBJ current = own_pen;
    for (const DLIST_NODE& n : state().nodes) {
        // Texts ask for the DC's own pen too, so a pen from the figure before does not stay
        // selected for them.
        HGDIOBJ wanted = draws_with_pen(n) && n.pen ? reinterpret_cast<HGDIOBJ>(n.pen) : own_pen;
        if (wanted != current) {
            if (SelectObject(hdc, wanted))
                current = wanted;
            else if (current != own_pen && SelectObject(hdc, own_pen))
                current = own_pen;  // a pen deleted since: the DC's own
        }
        replay_figure(hdc, n);
        // A figure that leaves another pen selected is followed.
        current = GetCurrentObject(hdc, OBJ_PEN);
    }
    // The DC goes back to the caller with the pen it came with.
    if (current != own_pen)
        SelectObject(hdc, own_pen);
    state().recording = was;
}
