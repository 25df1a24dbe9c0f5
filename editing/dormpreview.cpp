// The preview sketch of the dormer wizards' dialog.
#include "editing/dormpreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editing/dormerdlg.h"
#include "model/gdiobjects.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

constexpr COLORREF WALL_GREY = RGB(144, 144, 144);
constexpr int WALL_INSET = 20;  // pixels between a roof outline and its walls
constexpr int BOX_MARGIN = 4;   // pixels around a highlighted line

// A GDI object made for one drawing and deleted after it.
class OwnedObject {
public:
    // Takes any GDI handle type, such as a pen, brush or font. GDI will not delete an object still
    // selected into a device context, so the drawing code must select the old object back before
    // this one goes out of scope.
    template <typename Handle>
    explicit OwnedObject(Handle obj) : obj_(reinterpret_cast<HGDIOBJ>(obj)) {}
    ~OwnedObject()
    {
        if (obj_)
            DeleteObject(obj_);
    }
    OwnedObject(const OwnedObject&) = delete;
    OwnedObject& operator=(const OwnedObject&) = delete;
    HGDIOBJ get() const { return obj_; }

private:
    HGDIOBJ obj_;
};

void line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// The sketch's points: P(a, b) = (X0 + a x, Y0 + b x).
struct Sketch {
    // Only a reference is held, so the layout must outlive the sketch. Both axes scale by l.x,
    // half the sketch's width, which keeps 45 degree lines true: with x0 at 45 and x at 70,
    // px(1.5) is 150.
    const DORMPREVIEW_LAYOUT& l;
    int px(double a) const { return l.x0 + static_cast<int>(std::lround(a * l.x)); }
    int py(double b) const { return l.y0 + static_cast<int>(std::lround(b * l.x)); }
    POINT p(double a, double b) const { return POINT{px(a), py(b)}; }
    void polyline(HDC dc, std::initializer_list<POINT> pts) const
    {
        // Reads the first point without a check, so the list must not be empty.
        const POINT* first = pts.begin();
        MoveToEx(dc, first->x, first->y, nullptr);
        for (const POINT* q = first + 1; q != pts.end(); ++q)
            LineTo(dc, q->x, q->y);
    }
    void segment(HDC dc, POINT a, POINT b) const { line(dc, a.x, a.y, b.x, b.y); }
};

// What the focused field marks: a box around a line of the sketch and a
// dimension line.
struct HIGHLIGHT {
    // A default-made mark is not shown, which is how the functions below say that a field has
    // nothing to point at. from and to are y values when vertical is set and x values otherwise.
    bool shown = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the box's line
    int vertical = 0, from = 0, to = 0, labelled = 0;
};

HIGHLIGHT vertical_mark(int x, int from, int to, int labelled)
{
    return HIGHLIGHT{true, x, from, x, to, 1, from, to, labelled};
}
HIGHLIGHT horizontal_mark(int y, int from, int to, int labelled)
{
    return HIGHLIGHT{true, from, y, to, y, 0, from, to, labelled};
}

// The direct child of the dialog that holds the focus; 0 when none.
int focused_control(HWND dialog)
{
    HWND f = GetFocus();
    // The focus may sit in a window inside a control, such as the edit field of a combo box, so
    // the walk climbs until the parent is the dialog itself. A focus outside the dialog climbs to
    // a window without a parent and gives 0.
    while (f && GetParent(f) && GetParent(f) != dialog)
        f = GetParent(f);
    return f && GetParent(f) == dialog ? GetDlgCtrlID(f) : 0;
}

int combo_selection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

HIGHLIGHT dormer_highlight(const Sketch& s, int focus, int style, int specify, int widthtype)
{
    const int x = s.l.x, x0 = s.l.x0, y0 = s.l.y0;
    if (focus == DD_VALUE) {
        // A shed has no ridge, so both choices mark its full depth, and only choice 2 is labelled
        // as measured on the slope. For the other styles, choice 1 marks the side eave and choice
        // 2 the ridge, which on a hip stops at 2 of 3 units. Any other selection, also -1 for
        // none, marks nothing.
        if (style == DS_SHED && (specify == 1 || specify == 2))
            return vertical_mark(x0, y0, y0 + 3 * x, specify == 2);
        if (specify == 1)
            return vertical_mark(x0, y0 + x, y0 + 3 * x, 0);
        if (specify == 2 && style == DS_HIP)
            return vertical_mark(x0 + x, y0, y0 + 2 * x, 0);
        if (specify == 2)
            return vertical_mark(x0 + x, y0, y0 + 3 * x, 0);
        return {};
    }
    if (focus == DD_WIDTH) {
        // Width type 1 marks half the width, from the side to the ridge, and labels it as measured
        // on the slope; on a hip the box is moved up from the front edge to the side plane.
        if (widthtype == 1) {
            HIGHLIGHT h = horizontal_mark(style == DS_HIP ? s.py(1.5) : y0 + 3 * x, x0, x0 + x, 1);
            h.from = x0;
            h.to = x0 + x;
            return h;
        }
        return horizontal_mark(y0 + 3 * x, x0, x0 + 2 * x, 0);
    }
    // The barrel sketch has no wall lines, so there is no overhang to point at.
    if (style == DS_BARREL)
        return {};
    if (focus == DD_SIDE) {
        HIGHLIGHT h = horizontal_mark(s.py(1.5), x0, x0 + WALL_INSET, 0);
        return h;
    }
    if (focus == DD_FRONT)
        return vertical_mark(x0 + x, y0 + 3 * x - WALL_INSET, y0 + 3 * x, 0);
    return {};
}

HIGHLIGHT dutchgable_highlight(const Sketch& s, int focus, int position)
{
    const int x = s.l.x, x0 = s.l.x0;
    const int face = s.py(2.5), eave = s.py(3);
    if (focus == DD_VALUE) {
        // Positions 0 and 1 mark the gable's face across, whole or from one end to the ridge; 2
        // and 3 mark the distance up from the eave, to the face or to the wall behind it. The odd
        // ones carry the slope label.
        switch (position) {
        case 0: return horizontal_mark(face, s.px(0.5), s.px(1.5), 0);
        case 1: return horizontal_mark(face, s.px(0.5), x0 + x, 1);
        case 2: return vertical_mark(x0 + x, face, eave, 0);
        case 3: return vertical_mark(x0 + x, face - WALL_INSET, eave, 1);
        default: return {};
        }
    }
    if (focus == DD_FRONT)
        return vertical_mark(x0 + x, face - WALL_INSET, face, 0);
    return {};
}

HIGHLIGHT eaveextension_highlight(const Sketch& s, int focus, int specify)
{
    if (focus == DD_VALUE)
        return vertical_mark(s.px(0.5), s.py(2.5), s.py(3), specify == 1);
    if (focus == DD_WIDTH)
        return horizontal_mark(s.py(3), s.px(0.5), s.px(1.5), 0);
    return {};
}

void draw_highlight(HDC dc, const DORMPREVIEW_LAYOUT& l, const HIGHLIGHT& h)
{
    if (!h.shown)
        return;
    {
        OwnedObject pen(CreatePen(PS_SOLID, 1, colorindex_torgb(CI_YELLOW)));
        OwnedObject brush(CreateSolidBrush(colorindex_torgb(CI_YELLOW)));
        HGDIOBJ old_pen = SelectObject(dc, pen.get());
        HGDIOBJ old_brush = SelectObject(dc, brush.get());
        // Rectangle leaves out its right and bottom edge, hence the extra pixel there to keep the
        // margin equal on all sides. min and max allow the marked line to run either way.
        Rectangle(dc, std::min(h.x1, h.x2) - BOX_MARGIN, std::min(h.y1, h.y2) - BOX_MARGIN,
                  std::max(h.x1, h.x2) + BOX_MARGIN + 1, std::max(h.y1, h.y2) + BOX_MARGIN + 1);
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
    }
    draw_dimarrow(dc, h.vertical, h.vertical ? l.vertical_at : l.horizontal_at, h.from, h.to, h.labelled);
}

void draw_dormer(HDC dc, const Sketch& s, int style)
{
    switch (style) {
    case DS_HIP:
        s.polyline(dc, {s.p(1, 0), s.p(2, 1), s.p(2, 3), s.p(0, 3), s.p(0, 1), s.p(1, 0)});
        s.segment(dc, s.p(1, 0), s.p(1, 2));
        s.segment(dc, s.p(1, 2), s.p(0, 3));
        s.segment(dc, s.p(1, 2), s.p(2, 3));
        break;
    case DS_SHED: s.polyline(dc, {s.p(0, 0), s.p(2, 0), s.p(2, 3), s.p(0, 3), s.p(0, 0)}); break;
    case DS_BARREL:
        s.polyline(dc, {s.p(2, 1), s.p(2, 3), s.p(0, 3), s.p(0, 1)});
        // GDI draws the arc counter-clockwise, from the right end over the top to the left end. At
        // x = 0 both ends would coincide and GDI would draw a whole ellipse, so a size of 0 or
        // less gets no arc.
        if (s.l.x > 0)
            Arc(dc, s.px(0), s.py(0), s.px(2), s.py(2), s.px(2), s.py(1), s.px(0), s.py(1));
        break;
    default:
        s.polyline(dc, {s.p(1, 0), s.p(2, 1), s.p(2, 3), s.p(0, 3), s.p(0, 1), s.p(1, 0)});
        s.segment(dc, s.p(1, 0), s.p(1, 3));
        break;
    }
}

void draw_dormer_walls(HDC dc, const Sketch& s, int style)
{
    const int left = s.px(0) + WALL_INSET, right = s.px(2) - WALL_INSET, front = s.py(3) - WALL_INSET;
    // On a gable or hip the roof edge rises at 45 degrees from the side, so 20 pixels in from the
    // side it is also 20 pixels higher; the wall ends exactly on it. A shed's walls run to the
    // back edge.
    const int top = style == DS_SHED ? s.py(0) : s.py(1) - WALL_INSET;
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, left, front);
    LineTo(dc, right, front);
    LineTo(dc, right, top);
}

void draw_dutchgable(HDC dc, const Sketch& s)
{
    s.polyline(dc, {s.p(0, 0), s.p(2, 0), s.p(2, 3), s.p(0, 3), s.p(0, 0)});
    s.segment(dc, s.p(1, 0), s.p(1, 2.5));
    s.segment(dc, s.p(0, 3), s.p(0.5, 2.5));
    s.segment(dc, s.p(2, 3), s.p(1.5, 2.5));
    s.segment(dc, s.p(0.5, 2.5), s.p(1.5, 2.5));
}

void draw_dutchgable_wall(HDC dc, const Sketch& s)
{
    const int wall = s.py(2.5) - WALL_INSET;
    const int left = s.px(0.5) + WALL_INSET, right = s.px(1.5) - WALL_INSET;
    MoveToEx(dc, s.px(0.5), s.py(2.5), nullptr);
    LineTo(dc, left, wall);
    LineTo(dc, right, wall);
    LineTo(dc, s.px(1.5), s.py(2.5));
}

void draw_eaveextension(HDC dc, const Sketch& s)
{
    s.polyline(dc, {s.p(0, 0), s.p(2, 0), s.p(2, 2.5), s.p(1.5, 2.5), s.p(1.5, 3), s.p(0.5, 3), s.p(0.5, 2.5),
                    s.p(0, 2.5), s.p(0, 0)});
    s.segment(dc, s.p(1, 0), s.p(1, 1.25));
    s.segment(dc, s.p(0, 2.5), s.p(1, 1.25));
    s.segment(dc, s.p(2, 2.5), s.p(1, 1.25));
}

}  // namespace

// Fits a sketch 2 units wide and 3 high, first by width. For a client area 330 high and a label at
// 230, the frame is 200 by 300, x is 70 and margin_y 45. At a height of 230, margin_y would be -5,
// so the height decides: x becomes 46, margin_x 54 and margin_y 30. The dimension lines run midway
// in the margins.
DORMPREVIEW_LAYOUT dormpreview_layout(const RECT& client, int label_left)
{
    DORMPREVIEW_LAYOUT l;
    l.c = client.left + 15;
    l.t = client.top + 15;
    l.r = label_left - 15;
    l.b = client.bottom - 15;
    l.margin_x = 30;
    l.x = (l.r - l.c - 60) / 2;
    l.margin_y = (l.b - 3 * l.x - l.t) / 2;
    if (l.margin_y < 30) {
        l.x = (l.b - l.t - 60) / 3;
        l.margin_x = (l.r - 2 * l.x - l.c) / 2;
        l.margin_y = 30;
    }
    l.x0 = l.c + l.margin_x;
    l.y0 = l.t + l.margin_y;
    l.vertical_at = l.c + l.margin_x / 2;
    l.horizontal_at = l.b - l.margin_y / 2;
    return l;
}

void draw_dimarrow(HDC dc, int vertical, int position, int from, int to, int labelled)
{
    // The heads are offset inward from each end, which only works with from as the smaller value.
    if (from > to)
        std::swap(from, to);
    // Points along the line: (along, across) to device points.
    auto at = [&](int along, int across) {
        return vertical ? POINT{position + across, along} : POINT{along, position + across};
    };
    OwnedObject pen(CreatePen(PS_SOLID, 1, colorindex_torgb(CI_DARKGRAY)));
    OwnedObject brush(CreateSolidBrush(colorindex_torgb(CI_DARKGRAY)));
    HGDIOBJ old_pen = SelectObject(dc, pen.get());
    HGDIOBJ old_brush = SelectObject(dc, brush.get());
    // LineTo does not draw its last pixel, so the line is carried one further to cover the end
    // itself.
    POINT a = at(from, 0), b = at(to + 1, 0);
    line(dc, a.x, a.y, b.x, b.y);
    for (int end : {from, to}) {
        POINT t1 = at(end, -5), t2 = at(end, 5);
        line(dc, t1.x, t1.y, t2.x, t2.y);
    }
    // The heads: tip 1 pixel inside each end, base 4 pixels inside, 6
    // pixels wide.
    POINT head1[3] = {at(from + 1, 0), at(from + 4, -3), at(from + 4, 3)};
    POINT head2[3] = {at(to - 1, 0), at(to - 4, -3), at(to - 4, 3)};
    Polygon(dc, head1, 3);
    Polygon(dc, head2, 3);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    if (!labelled)
        return;

    LOGFONTA lf{};
    // A negative height asks for the character height without the internal leading. 8 points at 96
    // dots per inch become 11 pixels.
    lf.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = FW_NORMAL;
    // Angles are in tenths of a degree, so 900 makes the text read upward along a vertical line.
    lf.lfEscapement = vertical ? 900 : 0;
    lf.lfOrientation = lf.lfEscapement;
    std::strncpy(lf.lfFaceName, "Arial", sizeof lf.lfFaceName - 1);
    OwnedObject font(CreateFontIndirectA(&lf));
    HGDIOBJ old_font = SelectObject(dc, font.get());
    COLORREF old_colour = SetTextColor(dc, WALL_GREY);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    static constexpr char TEXT[] = "on slope";
    SIZE size{};
    GetTextExtentPoint32A(dc, TEXT, static_cast<int>(std::strlen(TEXT)), &size);
    // Upward text starts at its lower end, so half its length is added, not subtracted. Between 40
    // and 240 with text 50 long, the middle is 140 and the text runs from 165 up to 115.
    int middle = (from + to) / 2;
    if (vertical)
        TextOutA(dc, position, middle + size.cx / 2, TEXT, static_cast<int>(std::strlen(TEXT)));
    else
        TextOutA(dc, middle - size.cx / 2, position, TEXT, static_cast<int>(std::strlen(TEXT)));
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    SelectObject(dc, old_font);
}

void draw_dormpreview(HWND dialog)
{
    HDC dc = GetDC(dialog);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(dialog, &client);
    RECT label{};
    GetWindowRect(GetDlgItem(dialog, DD_STYLE_LABEL), &label);
    // The label's rectangle comes in screen coordinates, while the layout needs its left edge in
    // the dialog's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&label), 2);
    const DORMPREVIEW_LAYOUT l = dormpreview_layout(client, label.left);
    const Sketch s{l};

    OwnedObject black(CreatePen(PS_SOLID, 1, colorindex_torgb(CI_BLACK)));
    OwnedObject white(CreateSolidBrush(colorindex_torgb(CI_WHITE)));
    HGDIOBJ old_pen = SelectObject(dc, black.get());
    HGDIOBJ old_brush = SelectObject(dc, white.get());
    int old_mode = SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, l.c, l.t, l.r, l.b);

    const int kind = dormerdlg_kind(), style = dormerdlg_style();
    const int focus = focused_control(dialog);
    const int specify = combo_selection(dialog, DD_SPECIFY);
    HIGHLIGHT h;
    if (kind == DK_DUTCHGABLE)
        h = dutchgable_highlight(s, focus, specify);
    else if (kind == DK_EAVEEXTENSION)
        h = eaveextension_highlight(s, focus, specify);
    else
        h = dormer_highlight(s, focus, style, specify, combo_selection(dialog, DD_WIDTHTYPE));
    // The highlight is painted before the outlines, so its filled box lies beneath the line it
    // marks and does not cover it.
    draw_highlight(dc, l, h);

    SelectObject(dc, black.get());
    if (kind == DK_DUTCHGABLE)
        draw_dutchgable(dc, s);
    else if (kind == DK_EAVEEXTENSION)
        draw_eaveextension(dc, s);
    else
        draw_dormer(dc, s, style);

    OwnedObject dotted(CreatePen(PS_DOT, 1, WALL_GREY));
    SelectObject(dc, dotted.get());
    if (kind == DK_DUTCHGABLE)
        draw_dutchgable_wall(dc, s);
    else if (kind == DK_DORMER && style != DS_BARREL)
        draw_dormer_walls(dc, s, style);

    // The old objects go back while the device context is still held; the pens and the brush are
    // deleted only when the function returns, by which time none of them is selected.
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    ReleaseDC(dialog, dc);
}
