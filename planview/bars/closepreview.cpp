/*
 * Draws an open polygon closed in up to five ways, side by side in one small popup window.
 * closepreview_update copies the points and close kinds into a single shared state, creates the
 * window if there is none and repaints it at once. Painting splits the client area into panes, and
 * for each pane works out its own closed points, points the program's shared view mapping at that
 * pane, draws, then puts the mapping back. Closing the window by hand hides it;
 * closepreview_destroy ends it and writes its placement to the settings.
 */
#include "planview/bars/closepreview.h"
#include "planview/draw/navigate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "planview/draw/drawobjects.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/captionfit.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"

namespace {

constexpr const char* CLASS_NAME = "VANTREL:CLOSEPREVIEW";
constexpr const char* CAPTION = "Close Preview";
// Pixels between a pane's top-left corner and its label, and below the label.
constexpr int LABEL_GAP = 5;

// The placement here is what was read from the settings or taken from the window at WM_DESTROY; it
// does not follow the window while it is being moved or sized.
struct Preview {
    int show = 1;
    int x = 0, y = 0, width = 250, height = 250;
    int panes = 0;
    std::array<int, CLOSEPREVIEW_MAX_PANES> kinds{};
    std::vector<PNT2D> points;
    HWND hwnd = nullptr;
    HMENU menu = nullptr;
};

Preview& preview()
{
    static Preview p;
    return p;
}

// The points of a pane's close kind, and how many edges at the end are
// drawn thick (the closing edge, and for a right angle the one into the
// added point).
std::vector<PNT2D> pane_points(int kind, int& thick)
{
    // Work on a copy, because the kinds below move an end point and the other panes still need the
    // points as drawn.
    std::vector<PNT2D> pts = preview().points;
    thick = 1;
    if (pts.empty())
        return pts;
    switch (kind) {
    // With a first point (0,0) and a last point (10,8), the first becomes (0,8), so the closing
    // edge runs level. The first edge of the polygon tilts with it.
    case CK_HORIZONTAL: pts.front().y = pts.back().y; break;
    case CK_VERTICAL: pts.front().x = pts.back().x; break;
    case CK_RIGHTANGLE: {
        PNT2D corner;
        const auto& hook = view_hooks().rightangle_closepnt;
        // The hook may be unset or may find no corner, and a full list of 500 points has no room
        // for one. In these cases the pane falls back to the sloped closing with one thick edge.
        if (hook && hook(pts.data(), static_cast<int>(pts.size()), corner, CLOSEPREVIEW_MAX_POINTS) == 1 &&
            static_cast<int>(pts.size()) < CLOSEPREVIEW_MAX_POINTS) {
            pts.push_back(corner);
            thick = 2;
        }
        break;
    }
    default: break;
    }
    return pts;
}

// A chevron at an open end: two 10-pixel strokes back from the end.
void draw_chevron(HDC dc, const PNT2D& end, double direction)
{
    double length = 0;
    // Turns 10 pixels into a world length under the current mapping, so the chevron keeps its size
    // at any scale. The pane's world window must be set before this runs.
    convert_toworld(10, length);
    std::int32_t ex = 0, ey = 0;
    worldtoscreen(end.x, end.y, ex, ey);
    for (double turn : {30.0, 330.0}) {
        PNT2D tip;
        // Adding 180 points the stroke back along the line, and the two turns spread it 30 degrees
        // to either side: a direction of 0 gives 210 and 510, which is 150 after a full turn.
        pnt_at_bearing(tip, end, length, normalize_angle(direction + 180.0 + turn));
        std::int32_t tx = 0, ty = 0;
        worldtoscreen(tip.x, tip.y, tx, ty);
        MoveToEx(dc, ex, ey, nullptr);
        LineTo(dc, tx, ty);
    }
}

void draw_polygon(HDC dc, const std::vector<PNT2D>& pts, int kind, int thick, HPEN thin, HPEN wide)
{
    int n = static_cast<int>(pts.size());
    bool mansard = kind == CK_MANSARD;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        bool closing = i == n - 1;
        // A mansard stays open, and a single point has no edge to itself. As a mansard has thick
        // 1, its one heavy edge is the one skipped here, so its drawn edges are all thin.
        if (closing && (mansard || n < 2))
            continue;
        // With 5 points and thick 2, edges 3 and 4 are heavy: the one into the added corner and
        // the one from it back to the start.
        bool heavy = i >= n - thick;
        SelectObject(dc, heavy ? wide : thin);
        std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
        worldtoscreen(pts[static_cast<std::size_t>(i)].x, pts[static_cast<std::size_t>(i)].y, ax, ay);
        worldtoscreen(pts[static_cast<std::size_t>(j)].x, pts[static_cast<std::size_t>(j)].y, bx, by);
        MoveToEx(dc, ax, ay, nullptr);
        LineTo(dc, bx, by);
    }
    if (mansard && n > 0) {
        SelectObject(dc, wide);
        // Bearings run from the neighbouring point towards the end, so both chevrons point
        // outwards. A lone point gets two opposite directions instead.
        double first = n > 1 ? pnt_bearing(pts[1], pts[0]) : 180.0;
        double last = n > 1 ? pnt_bearing(pts[static_cast<std::size_t>(n - 2)], pts[static_cast<std::size_t>(n - 1)]) : 0.0;
        draw_chevron(dc, pts.front(), first);
        draw_chevron(dc, pts.back(), last);
    }
}

void paint_pane(HDC dc, const RECT& pane, int kind)
{
    if (pane.right <= pane.left || pane.bottom <= pane.top)
        return;
    const PROGRAM_SETTINGS& s = program_settings();
    bool dark = s.colors.screen == CI_BLACK;
    // The mapping is shared with the rest of the program, so it is kept here and must be restored
    // before returning.
    VIEW_WINDOW saved = view_window();
    // The label keeps a band of its own across the pane's top, so that no
    // line of the sketch runs through it.
    const char* label = closepreview_label(kind);
    SIZE text{};
    GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &text);
    // A 13-pixel label in a pane starting at 0 puts the sketch at 23. In a very low pane the limit
    // keeps the sketch's top above the pane's bottom.
    const int sketch_top = std::min<int>(pane.top + LABEL_GAP + text.cy + LABEL_GAP, pane.bottom - 1);
    set_pixelarea(pane.left, sketch_top, pane.right, pane.bottom);
    int thick = 1;
    std::vector<PNT2D> pts = pane_points(kind, thick);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    pnts_extents(static_cast<int>(pts.size()), pts.data(), xmin, ymin, xmax, ymax);
    // The margin is a tenth of the larger extent on all four sides: a 100 x 40 polygon is shown in
    // 120 x 60. A level line also gains height this way, so the window is degenerate only when all
    // the points coincide or there are none.
    double m = std::max((xmax - xmin) / 10.0, (ymax - ymin) / 10.0);
    WORLD_WINDOW w{xmax + m, ymax + m, xmin - m, ymin - m};
    bool degenerate = w.xmax == w.xmin || w.ymax == w.ymin;
    if (!degenerate)
        fit_proportions(w.xmax, w.ymax, w.xmin, w.ymin);
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);

    HGDIOBJ old_pen = SelectObject(dc, thin_pen(dark ? CI_WHITE : CI_BLACK));
    HGDIOBJ old_brush = SelectObject(dc, color_brush(s.colors.screen));
    // Rectangle leaves out its right and bottom edges, so 1 is added to reach the inclusive pane
    // edges; neighbouring panes then share one border line. It also fills the background, so it
    // must come before the sketch.
    Rectangle(dc, pane.left, pane.top, pane.right + 1, pane.bottom + 1);
    if (!degenerate) {
        COLORREF colour = colorindex_torgb(s.colors.outline);
        HPEN wide = CreatePen(PS_SOLID, 3, colour);
        draw_polygon(dc, pts, kind, thick, thin_pen(s.colors.outline), wide);
        // GDI cannot delete a pen that is still selected, so another one takes its place first.
        SelectObject(dc, thin_pen(CI_BLACK));
        DeleteObject(wide);
    }
    SetTextColor(dc, dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
    TextOutA(dc, pane.left + LABEL_GAP, pane.top + LABEL_GAP, label, static_cast<int>(std::strlen(label)));
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    view_window() = saved;
    set_worldwindow(planview_window().xmax, planview_window().ymax, planview_window().xmin, planview_window().ymin);
}

void paint(HWND hwnd)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c{};
    GetClientRect(hwnd, &c);
    HDC mem = CreateCompatibleDC(dc);
    // At least one pixel each way, as a client area can shrink to nothing.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(c.right, 1), std::max<LONG>(c.bottom, 1));
    HGDIOBJ old_bitmap = SelectObject(mem, bitmap);
    FillRect(mem, &c, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old_font = SelectObject(mem, standard_font());
    SetBkMode(mem, TRANSPARENT);
    SetTextAlign(mem, TA_LEFT | TA_TOP);
    const Preview& p = preview();
    // At most five panes come back, so the index stays inside the kinds array.
    std::vector<RECT> panes = closepreview_panes(p.panes, c.right, c.bottom);
    for (std::size_t i = 0; i < panes.size(); ++i)
        paint_pane(mem, panes[i], p.kinds[i]);
    BitBlt(dc, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old_font);
    SelectObject(mem, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
}

LRESULT closepreview_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Preview& p = preview();
    switch (msg) {
    case WM_CREATE: {
        // Stored here, while CreateWindowExA is still running; create_window ignores the returned
        // handle and closepreview_update checks this one.
        p.hwnd = hwnd;
        p.menu = create_plancorner_menu();
        return 0;
    }
    case WM_DESTROY: {
        // The placement has to be read while the window still exists; closepreview_destroy writes
        // it out afterwards.
        get_window_place(hwnd, p.x, p.y, p.width, p.height);
        if (p.menu)
            DestroyMenu(p.menu);
        p.menu = nullptr;
        if (p.hwnd == hwnd)
            p.hwnd = nullptr;
        return 0;
    }
    case WM_SIZE:
        // A new size moves the pane borders, so the whole area is redrawn. No erase is needed,
        // because the bitmap covers all of it.
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if (id >= 100 && id <= 103)
            move_to_plancorner(hwnd, id - 100);
        else if (id == 104)
            ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    case WM_CLOSE:
        // The handle, the menu and the copied points survive, and the next update shows the same
        // window again.
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case WM_RBUTTONDOWN: {
        // The cast keeps the sign: a low word of 0xFFFF means -1, not 65535. The menu wants screen
        // coordinates, hence the conversion.
        POINT at{static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam))};
        ClientToScreen(hwnd, &at);
        TrackPopupMenu(p.menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, hwnd, nullptr);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

bool register_class()
{
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, CLASS_NAME, &wc))
        return true;
    wc.lpfnWndProc = closepreview_proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, "ICON_VANTREL");
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = CLASS_NAME;
    return RegisterClassA(&wc) != 0;
}

void create_window()
{
    Preview& p = preview();
    if (!register_class())
        return;
    // Copies, so that fitting to the work area leaves the stored position alone.
    int x = p.x, y = p.y;
    // Never so narrow that its title is cut (a width kept from before).
    const int width = std::max(p.width, caption_fit_width(CAPTION) + 2 * GetSystemMetrics(SM_CXFRAME));
    fit_to_workarea(x, y, width, p.height);
    CreateWindowExA(0, CLASS_NAME, CAPTION, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_DLGFRAME | WS_THICKFRAME, x, y,
                    width, p.height, main_window(), nullptr, nullptr, nullptr);
}

}  // namespace

void closepreview_read_settings()
{
    Preview& p = preview();
    ini_get_bool(INI_SECTION, "closepreview_show", 1, p.show);
    ini_get_int(INI_SECTION, "closepreview_width", 250, p.width);
    ini_get_int(INI_SECTION, "closepreview_height", 250, p.height);
    // By default the window stands on the plan area's lower-left corner.
    const PIXEL_AREA& a = view_window().area;
    POINT corner{a.left, a.bottom};
    if (HWND main = main_window())
        ClientToScreen(main, &corner);
    ini_get_int(INI_SECTION, "closepreview_x", corner.x, p.x);
    // The height must already be read, as the default depends on it: a corner at y 900 and a
    // height of 250 give 651, so the window's last row is 900.
    ini_get_int(INI_SECTION, "closepreview_y", corner.y - p.height + 1, p.y);
}

void closepreview_write_settings()
{
    const Preview& p = preview();
    ini_put_bool(INI_SECTION, "closepreview_show", p.show);
    ini_put_int(INI_SECTION, "closepreview_x", p.x);
    ini_put_int(INI_SECTION, "closepreview_y", p.y);
    ini_put_int(INI_SECTION, "closepreview_width", p.width);
    ini_put_int(INI_SECTION, "closepreview_height", p.height);
}

// Takes effect at the next update; a window already on screen stays there.
void closepreview_setshow(int show) { preview().show = show ? 1 : 0; }
int closepreview_getshow() { return preview().show; }

int closepreview_update(int n, const int* kinds, int count, const PNT2D* points)
{
    Preview& p = preview();
    if (!p.show || n <= 0)
        return 1;
    p.panes = std::min(n, CLOSEPREVIEW_MAX_PANES);
    // Null kinds give sloped panes; otherwise the array must hold at least as many entries as
    // there are panes.
    for (int i = 0; i < p.panes; ++i)
        p.kinds[static_cast<std::size_t>(i)] = kinds ? kinds[i] : CK_SLOPED;
    count = std::clamp(count, 0, CLOSEPREVIEW_MAX_POINTS);
    // Null points empty the list whatever the count says. Points beyond the first 500 are dropped.
    p.points.assign(points, points ? points + count : points);
    if (!p.hwnd)
        create_window();
    if (!p.hwnd)
        return 1;
    ShowWindow(p.hwnd, SW_SHOWNOACTIVATE);
    keep_window_onscreen(p.hwnd);
    InvalidateRect(p.hwnd, nullptr, FALSE);
    // Paints now instead of waiting for the message loop to become idle.
    UpdateWindow(p.hwnd);
    return 1;
}

void closepreview_destroy()
{
    Preview& p = preview();
    if (!p.hwnd)
        return;
    ShowWindow(p.hwnd, SW_HIDE);
    // WM_DESTROY is handled before this returns, refreshing the placement and clearing the handle,
    // so the settings must be written after it.
    DestroyWindow(p.hwnd);
    closepreview_write_settings();
}

// Also returns the handle while the window is merely hidden.
HWND closepreview_window() { return preview().hwnd; }

// Neighbours share their border pixel. For n = 3 in 300 x 200 the thirds fall at 100 and 200,
// giving panes 0-100, 100-200 and 200-299. Five panes there are two halves above three thirds; in
// portrait, two on the left and three on the right. A square counts as landscape, and n of 0 or
// less gives an empty list.
std::vector<RECT> closepreview_panes(int n, int width, int height)
{
    std::vector<RECT> r;
    int c = width / 2, d = height / 2, e = width - 1, f = height - 1;
    bool portrait = width < height;
    int longer = portrait ? height : width;
    int t1 = longer / 3, t2 = 2 * longer / 3;
    auto add = [&](int l, int t, int rr, int b) { r.push_back(RECT{l, t, rr, b}); };
    switch (std::min(n, CLOSEPREVIEW_MAX_PANES)) {
    case 1: add(0, 0, e, f); break;
    case 2:
        if (portrait) {
            add(0, 0, e, d);
            add(0, d, e, f);
        } else {
            add(0, 0, c, f);
            add(c, 0, e, f);
        }
        break;
    case 3:
        if (portrait) {
            add(0, 0, e, t1);
            add(0, t1, e, t2);
            add(0, t2, e, f);
        } else {
            add(0, 0, t1, f);
            add(t1, 0, t2, f);
            add(t2, 0, e, f);
        }
        break;
    case 4:
        add(0, 0, c, d);
        add(c, 0, e, d);
        add(0, d, c, f);
        add(c, d, e, f);
        break;
    case 5:
        if (portrait) {
            add(0, 0, c, d);
            add(0, d, c, f);
            add(c, 0, e, t1);
            add(c, t1, e, t2);
            add(c, t2, e, f);
        } else {
            add(0, 0, c, d);
            add(c, 0, e, d);
            add(0, d, t1, f);
            add(t1, d, t2, f);
            add(t2, d, e, f);
        }
        break;
    default: break;
    }
    return r;
}

const char* closepreview_label(int kind)
{
    switch (kind) {
    case CK_HORIZONTAL: return "Horizontal";
    case CK_VERTICAL: return "Vertical";
    case CK_RIGHTANGLE: return "Right Angle";
    case CK_MANSARD: return "Mansard";
    // Unknown kinds are labelled as sloped, matching pane_points, which leaves their points
    // unchanged.
    default: return "Sloped";
    }
}
