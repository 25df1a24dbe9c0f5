/*
 * Shows the whole plan in a small popup window with the plan view's window outlined, and turns
 * clicks there into pans and zooms of the plan view. The window procedure hands messages to the
 * on_ functions, whose clicks end in worldmap_center or worldmap_zoomrect; these compute a world
 * window, push it inside the map and make it active. worldmap_draw draws into a back bitmap from
 * the plan view's display list, and WM_PAINT copies that bitmap to the screen. The strip of two
 * buttons below sets the click mode in the program settings. One static state serves all of it,
 * and the shell reaches the map through installed hooks.
 */
#include "app/viewing/worldmap.h"
#include "app/shell/mainwnd.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cmath>

#include "planview/modes/appmsg.h"
#include "planview/draw/backbuffer.h"
#include "planview/draw/dlist.h"
#include "planview/draw/navigate.h"
#include "planview/draw/redraw.h"
#include "planview/hooks/plotstate.h"
#include "planview/bars/prompt.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "annotations/planrec.h"
#include "planview/draw/viewmap.h"
#include "model/gdiobjects.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/captionfit.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// What the map's picture is drawn from, besides the plan view's window:
// the plan's records, the map's size and scale, and the colours.
struct MAP_SKETCH_KEY {
    // Taken from dlist_content(); a different value means that the kept picture is out of date.
    std::uint64_t content = 0;
    int width = 0, height = 0;
    double scale = 0;
    std::array<int, 11> colours{};
    bool operator==(const MAP_SKETCH_KEY&) const = default;
};

// Gathers the values that decide whether the kept picture may be copied. A colour the map comes to
// depend on has to be added here, and the array size of eleven raised with it, or changing that
// colour would leave the old picture in place.
MAP_SKETCH_KEY map_sketch_key(int width, int height, double scale)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    return MAP_SKETCH_KEY{dlist_content(), width, height, scale,
                          {c.outline, c.panel, c.lowarea, c.letter, c.detail, c.screen, c.importdxf, c.nulledge,
                           c.helpline, c.blank, c.polyback}};
}

struct MAP_STATE {
    // Null while there is no map. It is set in on_create, not from the result of CreateWindowExA,
    // because WM_SIZE already arrives during creation and needs it.
    HWND window = nullptr;
    HWND strip = nullptr;
    // Owned here; the bitmap behind HDC_WORLDMAP, as large as the whole client area.
    HBITMAP back = nullptr;
    HMENU menu = nullptr;
    bool panning = false;
    // The first corner of a zoom rectangle is set and the rectangle is on the screen, from
    // `anchor` to `corner` in client pixels.
    bool rect_on = false;
    POINT anchor{};
    POINT corner{};
    // Sized while the plan view's drawing was not that of the project as
    // it is (none yet, or one of the planes before they were built again):
    // the map is drawn when it is first painted, or when the plan view
    // draws before. An opening that shows nothing (the regression run)
    // then draws no plan for it.
    bool draw_on_paint = false;
    // The map's picture without the plan view's outline, as drawn last
    // (`sketch`), with what it was drawn from: a zoom or a scroll of the plan
    // view only moves the outline, and the picture is then copied, not
    // drawn again from the plan's records.
    HBITMAP sketch = nullptr;
    MAP_SKETCH_KEY sketch_key;
    // Counts drawings made from the plan's records; copies of the kept picture do not count.
    std::size_t pictures_drawn = 0;
};

MAP_STATE& map()
{
    static MAP_STATE m;
    return m;
}

bool project_open() { return project_flags().project_open != 0; }

// The plan view's display list holds the drawing of the project as it is.
bool plan_drawing_current() { return !dlist_nodes().empty() && planview_dlist_current(); }

// The map area in screen coordinates, for the cursor clip.
RECT map_area_screen(HWND hwnd)
{
    RECT c{};
    GetClientRect(hwnd, &c);
    // The button strip at the bottom is left out; the max keeps the rectangle from turning over in
    // a window lower than the strip.
    c.bottom = std::max(c.top, c.bottom - WORLDMAP_STRIP);
    ClientToScreen(hwnd, reinterpret_cast<POINT*>(&c.left));
    ClientToScreen(hwnd, reinterpret_cast<POINT*>(&c.right));
    return c;
}

// Inverts the rectangle directly on the window, so a second call with unchanged corners removes
// it. Callers therefore call it before they change `corner` and again afterwards.
void rubber(HWND hwnd)
{
    MAP_STATE& m = map();
    HDC dc = GetDC(hwnd);
    int old_rop = SetROP2(dc, R2_NOT);
    HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Rectangle leaves out its right and bottom edge, so one is added to make the frame pass
    // through the corner pixel itself.
    Rectangle(dc, std::min(m.anchor.x, m.corner.x), std::min(m.anchor.y, m.corner.y),
              std::max(m.anchor.x, m.corner.x) + 1, std::max(m.anchor.y, m.corner.y) + 1);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    SetROP2(dc, old_rop);
    ReleaseDC(hwnd, dc);
}

// Undoes take_mouse; it also runs when the window is destroyed in the middle of a drag.
void free_mouse()
{
    ClipCursor(nullptr);
    ReleaseCapture();
}

// The clip keeps the cursor within the map area, so the points reported stay on the map, and the
// capture sends the mouse messages here until free_mouse.
void take_mouse(HWND hwnd)
{
    RECT area = map_area_screen(hwnd);
    ClipCursor(&area);
    SetCapture(hwnd);
}

void make_back(HWND hwnd, int width, int height)
{
    MAP_STATE& m = map();
    HBRUSH brush = color_brush(program_settings().colors.screen);
    HBITMAP fresh = create_filled_bitmap(
        hwnd, width, height, brush ? brush : reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The new bitmap becomes the surface before the old one is deleted, so the surface is not left
    // with a deleted bitmap.
    set_backbuffer_surface(HDC_WORLDMAP, hwnd, fresh);
    if (m.back)
        DeleteObject(m.back);
    m.back = fresh;
}

// The plan view's new window made active, the bars and the plan follow.
void apply_window(const WORLD_WINDOW& w)
{
    WORLD_WINDOW& pv = planview_window();
    // A pan held against the map's edge gives the same window at each mouse move; the plan is then
    // not drawn again.
    if (pv.xmax == w.xmax && pv.ymax == w.ymax && pv.xmin == w.xmin && pv.ymin == w.ymin)
        return;
    pv = w;
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
    update_scrollbars(1, 0);
    redraw_view(0, 1);
}

// The window moved back inside (0, 0)-(wx, wy) where it reaches beyond.
void keep_in(WORLD_WINDOW& w, double wx, double wy)
{
    // The far side is corrected first, by a shift that keeps the size: with wx 100, a window from
    // 70 to 110 becomes 60 to 100. One wider than the map, from -10 to 120, first becomes -30 to
    // 100 and then 0 to 130, so it starts at 0 and reaches beyond the far side.
    if (w.xmax > wx) {
        w.xmin -= w.xmax - wx;
        w.xmax = wx;
    }
    if (w.xmin < 0) {
        w.xmax -= w.xmin;
        w.xmin = 0;
    }
    if (w.ymax > wy) {
        w.ymin -= w.ymax - wy;
        w.ymax = wy;
    }
    if (w.ymin < 0) {
        w.ymax -= w.ymin;
        w.ymin = 0;
    }
}

// Serves both the popup menu and WM_COMMAND. The ids from the first corner up to the close command
// are corner numbers in sequence, so the close id has to follow the corner ids directly.
void map_command(HWND hwnd, int id)
{
    if (id >= WORLDMAP_CMD_FIRSTCORNER && id < WORLDMAP_CMD_CLOSE)
        move_to_plancorner(hwnd, id - WORLDMAP_CMD_FIRSTCORNER);
    else if (id == WORLDMAP_CMD_CLOSE)
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
}

void on_create(HWND hwnd)
{
    MAP_STATE& m = map();
    m.window = hwnd;
    // A small bitmap so that a surface exists at once; the WM_SIZE that follows replaces it with
    // one of the real size.
    make_back(hwnd, 10, 10);
    SetWindowTextA(hwnd, "Map");
    program_settings().windows.worldmap_show = 1;
    m.menu = create_plancorner_menu();
    // Created with no size; on_size gives the strip its place.
    m.strip = CreateWindowExA(0, "VANTREL:WORLDMAPBUTTONS", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd, nullptr,
                              nullptr, nullptr);
    activate_main_window();
}

void on_size(HWND hwnd, int width, int height)
{
    MAP_STATE& m = map();
    // One pixel of the strip lies outside the client area on the left, right and bottom: at width
    // 200 it runs from -1 to 201.
    if (m.strip)
        MoveWindow(m.strip, -1, height - WORLDMAP_STRIP, width + 2, WORLDMAP_STRIP + 1, TRUE);
    make_back(hwnd, width, height);
    // Set before the attempt to draw. worldmap_draw clears it once it has a drawing context; if it
    // returns earlier, the flag stays and the next paint draws the map.
    m.draw_on_paint = true;
    if (plan_drawing_current())
        worldmap_draw();
    activate_main_window();
}

// Before the map is painted: a map sized while the plan view's drawing was
// not current shows the plan view's drawing, made now if it was not made
// since.
void draw_before_paint()
{
    if (!map().draw_on_paint)
        return;
    if (plan_drawing_current())
        worldmap_draw();
    else
        redraw_view(0, 1);
    // Cleared whatever came of the drawing, so later paints do not each redraw the plan.
    map().draw_on_paint = false;
}

void on_destroy(HWND hwnd)
{
    MAP_STATE& m = map();
    free_mouse();
    m.panning = m.rect_on = false;
    // The surface is detached before its bitmap is deleted further down.
    set_backbuffer_surface(HDC_WORLDMAP, nullptr, nullptr);
    worldmap_forget_picture();
    if (m.back) {
        DeleteObject(m.back);
        m.back = nullptr;
    }
    WINDOW_SETTINGS& w = program_settings().windows;
    // The window still exists during WM_DESTROY, so its place can be read here and kept for the
    // next opening.
    get_window_place(hwnd, w.worldmap_x, w.worldmap_y, w.worldmap_width, w.worldmap_height);
    m.window = nullptr;
    m.strip = nullptr;
    // The menu is not attached to the window, so Windows does not destroy it along with it; the
    // strip is a child and needs no such call.
    if (m.menu) {
        DestroyMenu(m.menu);
        m.menu = nullptr;
    }
}

// In zoom mode the rectangle is made with two clicks, not with a drag; in pan mode the plan
// follows the cursor while the button is down. An open rectangle is finished first, whatever the
// mode is by now.
void on_lbuttondown(HWND hwnd, POINT p)
{
    MAP_STATE& m = map();
    if (m.rect_on) {
        m.rect_on = false;
        // Erased while `corner` still holds the point it was drawn with.
        rubber(hwnd);
        m.corner = p;
        worldmap_zoomrect(m.anchor.x, m.anchor.y, m.corner.x, m.corner.y);
        free_mouse();
        activate_main_window();
        return;
    }
    if (program_settings().windows.worldmap_mode == 1) {
        // The main window is activated when the button is released, not here.
        m.panning = true;
        take_mouse(hwnd);
        worldmap_center(p.x, p.y);
        return;
    }
    m.rect_on = true;
    m.anchor = m.corner = p;
    rubber(hwnd);
    take_mouse(hwnd);
    activate_main_window();
}

// Lets the keyboard stand in for the mouse: Enter is a left click, Escape a right click, and the
// arrow and paging keys move the cursor by one pixel, straight or diagonally. Clicks count only
// with the cursor inside the client area.
void on_keydown(HWND hwnd, int key)
{
    POINT p{};
    GetCursorPos(&p);
    POINT c = p;
    ScreenToClient(hwnd, &c);
    RECT client{};
    GetClientRect(hwnd, &client);
    bool in = c.x >= 0 && c.y >= 0 && c.x < client.right && c.y < client.bottom;
    LPARAM at = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
    switch (key) {
    case VK_RETURN:
        // Posted, so the click is handled as its own message after this one returns.
        if (in)
            PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        return;
    case VK_ESCAPE:
        if (in)
            PostMessageA(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, at);
        return;
    case VK_PRIOR: SetCursorPos(p.x + 1, p.y - 1); return;
    case VK_NEXT: SetCursorPos(p.x + 1, p.y + 1); return;
    case VK_END: SetCursorPos(p.x - 1, p.y + 1); return;
    case VK_HOME: SetCursorPos(p.x - 1, p.y - 1); return;
    case VK_LEFT: SetCursorPos(p.x - 1, p.y); return;
    case VK_UP: SetCursorPos(p.x, p.y - 1); return;
    case VK_RIGHT: SetCursorPos(p.x + 1, p.y); return;
    case VK_DOWN: SetCursorPos(p.x, p.y + 1); return;
    default: return;
    }
}


// Copies the map area (width x height) between the map's drawing context
// and a kept bitmap: into the bitmap when `keep`, from it otherwise.
bool copy_map_picture(HBITMAP bitmap, HDC dc, int width, int height, bool keep)
{
    // Returns false when no memory context could be made or the copy failed; the caller then draws
    // the picture again or drops the bitmap.
    HDC mem = CreateCompatibleDC(dc);
    if (!mem)
        return false;
    HGDIOBJ old = SelectObject(mem, bitmap);
    const bool done = keep ? BitBlt(mem, 0, 0, width, height, dc, 0, 0, SRCCOPY) != 0
                           : BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY) != 0;
    // The kept bitmap is taken out of the context first, since a bitmap still selected cannot be
    // deleted later.
    SelectObject(mem, old);
    DeleteDC(mem);
    return done;
}

}  // namespace

HWND worldmap_window() { return map().window; }

// Bitmap and key are cleared together, so a key cannot match without its picture. Calling it with
// no picture kept does no harm.
void worldmap_forget_picture()
{
    MAP_STATE& m = map();
    if (m.sketch)
        DeleteObject(m.sketch);
    m.sketch = nullptr;
    m.sketch_key = MAP_SKETCH_KEY{};
}

std::size_t worldmap_pictures_drawn() { return map().pictures_drawn; }

// Gives the map area in pixels and the world units per pixel, and false while there is no window,
// no area or no range. The outputs may already be changed when it returns false.
bool worldmap_geometry(int& width, int& height, double& scale)
{
    HWND hwnd = map().window;
    if (!hwnd || !IsWindow(hwnd))
        return false;
    RECT c{};
    GetClientRect(hwnd, &c);
    width = c.right;
    height = c.bottom - WORLDMAP_STRIP;
    if (width <= 0 || height <= 0)
        return false;
    const SCROLL_STATE& s = scroll_state();
    // The larger ratio lets the whole range fit both ways: a range of 1000 x 300 on 200 x 100
    // pixels gives 5 and 3, so the scale is 5 and the map covers 1000 x 500.
    scale = std::max(s.range_x / width, s.range_y / height);
    return scale > 0;
}

void worldmap_draw()
{
    MAP_STATE& m = map();
    if (!m.window || !IsWindow(m.window))
        return;
    RECT c{};
    GetClientRect(m.window, &c);
    int w = c.right, h = c.bottom - WORLDMAP_STRIP;
    if (w <= 0 || h <= 0)
        return;
    // Never inside another drawing: the plan view's own redraw tells the
    // map again when it is done.
    if (mem_hdc_open())
        return;
    HDC dc = init_mem_hdc(HDC_WORLDMAP, 4);
    if (!dc)
        return;
    // Cleared only after a context was obtained, so the early returns above leave a pending
    // drawing pending.
    m.draw_on_paint = false;
    RECT area{0, 0, w, h};
    HBRUSH bg = color_brush(program_settings().colors.screen);
    FillRect(dc, &area, bg ? bg : reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int mw = 0, mh = 0;
    double s = 0;
    if (project_open() && worldmap_geometry(mw, mh, s)) {
        // The pixel area and world window are shared with the plan view. They are copied here,
        // replaced by the map's and put back at the end; without that the plan view would go on
        // with the map's scale.
        const VIEW_WINDOW saved = view_window();
        const WORLD_WINDOW pv = planview_window();
        set_pixelarea(0, 0, w - 1, h - 1);
        set_worldwindow(w * s, h * s, 0.0, 0.0);
        set_outdev_kind(OUTDEV_SCREEN);
        // A plan image under the map is not kept: it changes with the
        // image's own settings.
        const bool image = planimage_shown() != 0;
        const MAP_SKETCH_KEY key = map_sketch_key(w, h, s);
        // The copy is tried last, only when a picture is kept and its key matches; if it fails,
        // the map is drawn from the records.
        if (image || !m.sketch || m.sketch_key != key || !copy_map_picture(m.sketch, dc, w, h, false)) {
            if (image) {
                paint_planbackground(dc);
            } else {
                draw_outsidelimit(dc);
                draw_drawinglimit(dc);
            }
            for (const DLIST_NODE& node : dlist_nodes()) {
                // Just lines of style 0 and arcs appear on the map; other records are left out.
                if (!((node.kind == DLIST_LINE && node.style == 0) || node.kind == DLIST_ARC))
                    continue;
                LOGPEN lp{};
                // Stays black when the record has no pen or the pen cannot be read.
                int index = CI_BLACK;
                if (node.pen && GetObjectA(node.pen, sizeof lp, &lp))
                    index = rgb_tocolorindex(lp.lopnColor);
                // A copy takes the thin pen, so the plan view's own record keeps its pen.
                DLIST_NODE thin = node;
                thin.pen = thin_pen(index) ? thin_pen(index) : node.pen;
                dlist_replay_node(dc, thin);
            }
            ++m.pictures_drawn;
            // The old picture is dropped in any case, also when a plan image is shown and no new
            // one is kept.
            worldmap_forget_picture();
            if (!image) {
                m.sketch = CreateCompatibleBitmap(dc, w, h);
                // The picture is kept before the outline is drawn below, so a later copy carries
                // no old outline. The key is stored only once the copy has succeeded.
                if (m.sketch && copy_map_picture(m.sketch, dc, w, h, true))
                    m.sketch_key = key;
                else
                    worldmap_forget_picture();
            }
        }
        mark_window_outline(dc, pv.xmax, pv.ymax, pv.xmin, pv.ymin);
        set_pixelarea(saved.area.left, saved.area.top, saved.area.right, saved.area.bottom);
        set_worldwindow(saved.world.xmax, saved.world.ymax, saved.world.xmin, saved.world.ymin);
    }
    release_mem_hdc(dc, HDC_WORLDMAP, 4);
}

// Moves the plan view's window, at its present size, to be centred on a map pixel.
void worldmap_center(int px, int py)
{
    int w = 0, h = 0;
    double s = 0;
    if (!worldmap_geometry(w, h, s))
        return;
    double wx = w * s, wy = h * s;
    // World x grows from right to left and y from top to bottom. On a map 200 pixels wide that
    // covers 1000 units, pixel 50 is x = 0.75 * 1000 = 750.
    double cx = (1.0 - static_cast<double>(px) / w) * wx;
    double cy = (static_cast<double>(py) / h) * wy;
    const WORLD_WINDOW& pv = planview_window();
    double hw = (pv.xmax - pv.xmin) / 2, hh = (pv.ymax - pv.ymin) / 2;
    WORLD_WINDOW n{cx + hw, cy + hh, cx - hw, cy - hh};
    keep_in(n, wx, wy);
    apply_window(n);
}

// Takes two opposite corners in any order, in map pixels, and makes the area between them the plan
// view's window.
void worldmap_zoomrect(int x1, int y1, int x2, int y2)
{
    int w = 0, h = 0;
    double s = 0;
    if (!worldmap_geometry(w, h, s))
        return;
    double wx = w * s, wy = h * s;
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    WORLD_WINDOW n;
    // As x runs leftwards, the right pixel gives xmin: with 200 pixels for 1000 units, pixels 40
    // to 100 become x from 500 to 800.
    n.xmin = (1.0 - static_cast<double>(right) / w) * wx;
    n.xmax = (1.0 - static_cast<double>(left) / w) * wx;
    n.ymin = (static_cast<double>(top) / h) * wy;
    n.ymax = (static_cast<double>(bottom) / h) * wy;
    fixaspect(n.xmax, n.ymax, n.xmin, n.ymin, 0);
    // Done after fixaspect, whose change of the sides could reach beyond the map.
    keep_in(n, wx, wy);
    apply_window(n);
}

namespace {

// True when a screen rectangle lies over one of the main window's tool
// window strips.
bool over_toolwindows(const RECT& r)
{
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0)) {
        RECT strip{}, over{};
        // Hidden strips do not count, and neither does a window that only touches a strip's edge,
        // since the intersection is then empty.
        if (tw.hwnd && IsWindowVisible(tw.hwnd) && GetWindowRect(tw.hwnd, &strip) && IntersectRect(&over, &r, &strip))
            return true;
    }
    return false;
}

// The plan area of the main window on the screen.
RECT plan_area_on_screen(HWND main)
{
    RECT plan = shell_state().plan_area;
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&plan), 2);
    return plan;
}

// A place x, y for a window of width x height that would lie over a tool
// window strip (a place kept from a larger screen, pushed onto this one,
// or from strips laid out otherwise): the nearest inside the plan area.
void keep_off_toolwindows(const RECT& plan, int& x, int& y, int width, int height)
{
    if (!over_toolwindows(RECT{x, y, x + width, y + height}))
        return;
    // The right limit is applied first and the left one last, so a window wider than the plan area
    // lines up with its left side. In an area from 100 to 900, a window 200 wide at 850 moves to
    // 700, and one 1000 wide to 100.
    x = std::max(std::min(x, static_cast<int>(plan.right) - width), static_cast<int>(plan.left));
    y = std::max(std::min(y, static_cast<int>(plan.bottom) - height), static_cast<int>(plan.top));
}

// worldmap_create (model/planview_hooks.h): the window when there is none,
// at its stored place moved onto the work area and off the tool window
// strips; the main window keeps the activation.
void create_map()
{
    MAP_STATE& m = map();
    HWND main = main_window();
    if (!m.window && main) {
        WINDOW_SETTINGS& ws = program_settings().windows;
        int x = ws.worldmap_x, y = ws.worldmap_y;
        // Widened for its title, it keeps its right edge (by default on the
        // plan area's right edge).
        const int width = std::max(ws.worldmap_width, caption_fit_width("Map") + 2 * GetSystemMetrics(SM_CXFRAME));
        // Widened from 120 to 150 at x 600, the window moves to 570 and its right edge stays at
        // 720.
        x -= width - ws.worldmap_width;
        fit_to_workarea(x, y, width, ws.worldmap_height);
        keep_off_toolwindows(plan_area_on_screen(main), x, y, width, ws.worldmap_height);
        CreateWindowExA(0, "VANTREL:WORLDMAP", "Map", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                        x, y, width, ws.worldmap_height, main, nullptr, nullptr, nullptr);
    }
    activate_main_window();
}

}  // namespace

// Hides or shows the window without closing it; the worldmap_show setting keeps its value.
// SW_SHOWNA leaves the activation where it is.
void worldmap_show(int on)
{
    HWND hwnd = map().window;
    if (!hwnd || !IsWindow(hwnd))
        return;
    if (on) {
        ShowWindow(hwnd, SW_SHOWNA);
        keep_window_onscreen(hwnd);
    } else {
        ShowWindow(hwnd, SW_HIDE);
    }
}

void worldmap_follow_main(const RECT& old_frame, const RECT& plan_area)
{
    HWND hwnd = map().window;
    RECT r{};
    if (!hwnd || !IsWindow(hwnd) || !GetWindowRect(hwnd, &r))
        return;
    RECT over{};
    const int w = r.right - r.left, h = r.bottom - r.top;
    int x = r.left, y = r.top;
    // A map that overlapped the old frame is brought into the new plan area; one lying elsewhere
    // moves only if it now covers a tool window strip.
    if (IntersectRect(&over, &r, &old_frame)) {
        x = std::max(std::min(x, static_cast<int>(plan_area.right) - w), static_cast<int>(plan_area.left));
        y = std::max(std::min(y, static_cast<int>(plan_area.bottom) - h), static_cast<int>(plan_area.top));
    } else {
        keep_off_toolwindows(plan_area, x, y, w, h);
    }
    if (x != r.left || y != r.top)
        SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    keep_window_onscreen(hwnd);
}

// The user may close the map at any time, so the hooks that act on the window test it at each
// call.
void install_worldmap_hooks()
{
    SHELL_VIEW_HOOKS h;
    h.update_scrollbars = compute_scrollbars;
    h.worldmap_exists = [] { return map().window && IsWindow(map().window) ? 1 : 0; };
    h.worldmap_create = create_map;
    // Unlike WM_CLOSE, this leaves the worldmap_show setting as it is, so the map does not count
    // as closed by the user.
    h.worldmap_destroy = [] {
        if (map().window && IsWindow(map().window))
            DestroyWindow(map().window);
    };
    h.worldmap_redrawtemp = [] {
        if (map().window && IsWindow(map().window))
            SendMessageA(map().window, UM_REDRAWTEMP, 0, 0);
    };
    h.worldmap_enable = [](int on) {
        if (map().window && IsWindow(map().window))
            EnableWindow(map().window, on ? TRUE : FALSE);
    };
    h.worldmap_show = worldmap_show;
    install_shell_view_hooks(h);
}

LRESULT WorldmapWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    MAP_STATE& m = map();
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd);
        return 0;
    case WM_SIZE:
        // Both sizes are unpacked from the one message parameter.
        on_size(hwnd, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
        return 0;
    case WM_PAINT:
        draw_before_paint();
        paint_backbuffer(hwnd, m.back, HDC_WORLDMAP);
        return 0;
    case WM_ERASEBKGND:
        // The back bitmap covers the whole client area, so erasing first would only flicker.
        return 1;
    case UM_REDRAWTEMP:
        if (program_settings().windows.worldmap_show)
            worldmap_draw();
        return 0;
    case WM_ACTIVATE:
        // An edit still open in the input line is accepted when the map takes the activation.
        if (LOWORD(wparam) != WA_INACTIVE && giline_state().edit_open) {
            if (HWND bar = giline_window())
                SendMessageA(bar, UM_GIACCEPT, 0, reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (project_open())
            on_lbuttondown(hwnd, lparam_point(lparam));
        return 0;
    case WM_MOUSEMOVE: {
        if (!project_open())
            return 0;
        POINT p = lparam_point(lparam);
        if (m.panning) {
            worldmap_center(p.x, p.y);
        } else if (m.rect_on) {
            // Erased at the old corner, then drawn at the new one.
            rubber(hwnd);
            m.corner = p;
            rubber(hwnd);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (m.panning) {
            m.panning = false;
            free_mouse();
            activate_main_window();
        }
        return 0;
    case WM_RBUTTONDOWN: {
        if (!project_open())
            return 0;
        // A right click first cancels an open rectangle; the corner menu appears only when none is
        // open and no pan is running.
        if (m.rect_on) {
            m.rect_on = false;
            rubber(hwnd);
            free_mouse();
        } else if (!m.panning && m.menu) {
            POINT p = lparam_point(lparam);
            ClientToScreen(hwnd, &p);
            // With TPM_RETURNCMD the chosen id comes back as the result and no WM_COMMAND is sent;
            // 0 means that nothing was chosen.
            int id = TrackPopupMenu(m.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr);
            if (id)
                map_command(hwnd, id);
        }
        if (!m.panning)
            activate_main_window();
        return 0;
    }
    case WM_COMMAND:
        map_command(hwnd, LOWORD(wparam));
        return 0;
    case WM_CLOSE:
        // on_destroy runs inside this call and stores the window's place; the setting is cleared
        // afterwards, so the map counts as closed.
        DestroyWindow(hwnd);
        program_settings().windows.worldmap_show = 0;
        return 0;
    case WM_KEYDOWN:
        on_keydown(hwnd, static_cast<int>(wparam));
        return 0;
    case WM_MOVE:
        activate_main_window();
        return 0;
    case WM_DESTROY:
        on_destroy(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

LRESULT WorldmapbuttonsWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT c{};
        GetClientRect(hwnd, &c);
        // The division rounds down, so an odd pixel goes to Pan: a width of 101 gives 50 to Zoom
        // and 51 to Pan. The click below divides the strip in the same way.
        int half = c.right / 2;
        int mode = program_settings().windows.worldmap_mode;
        const char* captions[2] = {"Zoom", "Pan"};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        HGDIOBJ of = standard_font() ? SelectObject(dc, standard_font()) : nullptr;
        for (int i = 0; i < 2; ++i) {
            RECT r{i == 0 ? c.left : half, c.top, i == 0 ? half : c.right, c.bottom};
            // True for Pan in mode 1 and for Zoom in any other mode, so exactly one button looks
            // pressed.
            bool pressed = (mode == 1) == (i == 1);
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(dc, &r, face);
            DeleteObject(face);
            RECT e = r;
            DrawEdge(dc, &e, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            RECT t = r;
            if (pressed)
                OffsetRect(&t, 1, 1);
            DrawTextA(dc, captions[i], -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        if (of)
            SelectObject(dc, of);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        giline_finish_edit(0);
        RECT c{};
        GetClientRect(hwnd, &c);
        short x = static_cast<short>(LOWORD(lparam));
        // Takes effect at the next click on the map, where on_lbuttondown reads it.
        program_settings().windows.worldmap_mode = x < c.right / 2 ? 0 : 1;
        InvalidateRect(hwnd, nullptr, TRUE);
        activate_main_window();
        return 0;
    }
    case WM_RBUTTONDOWN:
        giline_finish_edit(1);
        activate_main_window();
        return 0;
    case WM_MOUSEMOVE:
        if (HWND tip = hovertip_window(); tip && IsWindow(tip))
            SendMessageA(tip, UM_TIPHOVER, reinterpret_cast<WPARAM>(hwnd), lparam);
        if (HWND bar = giline_window(); bar && IsWindow(bar))
            SendMessageA(bar, UM_GIHOVEROFF, 0, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Has to run before a map is created, because on_create makes the strip from this class.
void register_worldmapbuttons()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = WorldmapbuttonsWndProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "VANTREL:WORLDMAPBUTTONS";
    RegisterClassA(&wc);
}
