/*
 * Runs the 3D view window, with its toolbar, printing and clipboard copy, around one shared
 * VIEW3D_STATE. Keys, mouse drags, menu items and toolbar buttons mostly just change the angles,
 * zoom or options there and set redraw_pending. A timer tick then rebuilds the scene if its data
 * changed, renders one frame into the back buffer and invalidates what changed, and WM_PAINT
 * copies that part to the screen. Both window classes must be registered before open_view3d is
 * called, since creating the view also creates its toolbar. Destroying the view releases the
 * timer, palette, buffer and toolbar and saves the placement.
 */
#include "app/viewing/view3d.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "planview/modes/appmsg.h"
#include "planview/draw/backbuffer.h"
#include "planview/draw/view3d_render.h"
#include "estimating/panels.h"
#include "estimating/sectlist.h"
#include "estimating/view3d_scene.h"
#include "geometry/bsptree.h"
#include "geometry/planecut.h"
#include "geometry/view3d.h"
#include "model/message.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "output/printing.h"
#include "platform/gdi.h"
#include "platform/controls.h"
#include "platform/kernel.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/user.h"
#include "platform/winspool.h"

namespace {

constexpr const char* VIEW3D_CLASS = "VIEW3D";
constexpr const char* TOOLBAR_CLASS = "VIEW3DTOOLBAR";
constexpr int MIN_WIDTH = 287, MIN_HEIGHT = 320;

// The toolbar's buttons: text, id, height.
struct ButtonDef {
    const char* text;
    int id;
    int height;
    const char* glyph;
};
// The position in this table is also the index into ToolbarBitmaps::up and pressed and into the
// state's buttons, so the arrays of nine must grow with it. The first text becomes the button
// window's caption, while the last is the short label drawn into its bitmaps.
constexpr std::array<ButtonDef, 9> BUTTONS{{
    {"View Top", V3D_CMD_TOP, 15, "Top"},
    {"View Oblique", V3D_CMD_OBLIQUE, 15, "Obl"},
    {"View Front", V3D_CMD_FRONT, 15, "Frt"},
    {"View Back", V3D_CMD_BACK, 15, "Bck"},
    {"View Left", V3D_CMD_LEFT, 15, "Lft"},
    {"View Right", V3D_CMD_RIGHT, 15, "Rgt"},
    {"Snap", V3D_CMD_CLIPBOARD, 31, "Snap"},
    {"Print", V3D_CMD_PRINT, 31, "Print"},
    {"Done", V3D_CMD_CLOSE, 31, "Done"},
}};

// The bitmaps of the toolbar: per button up and pressed; the tilt/pan
// control at rest and held 1..4, the zoom control at rest and held 5, 6.
struct ToolbarBitmaps {
    std::array<HBITMAP, 9> up{}, pressed{};
    std::array<HBITMAP, 5> tiltpan{};
    std::array<HBITMAP, 3> zoom{};
};
ToolbarBitmaps& bitmaps()
{
    static ToolbarBitmaps b;
    return b;
}

struct Preset {
    double tilt, pan;
};
// The default covers the right view, so an id that is not a preset would also give 0, 0; the
// callers pass preset ids alone.
Preset preset_of(int command)
{
    switch (command) {
    case V3D_CMD_TOP: return {90, 270};
    case V3D_CMD_OBLIQUE: return {45, 315};
    case V3D_CMD_FRONT: return {0, 270};
    case V3D_CMD_BACK: return {0, 90};
    case V3D_CMD_LEFT: return {0, 180};
    default: return {0, 0};
    }
}

// Changes the angles without drawing; the next on_tick renders them.
void set_preset(int command)
{
    VIEW3D_STATE& v = view3d_state();
    Preset p = preset_of(command);
    v.tilt = p.tilt;
    v.pan = p.pan;
    v.redraw_pending = 1;
}


// Draws a bitmap of w x h: a raised (or sunken) face with a label or glyph.
HBITMAP make_bitmap(int w, int h, bool pressed, const char* text, int arrow)
{
    // The bitmap is made compatible with the screen DC, because a fresh memory DC holds a
    // monochrome bitmap and would give one without colours. The caller owns the result and must
    // delete it.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r{0, 0, w, h};
    HBRUSH face = CreateSolidBrush(pressed ? RGB(160, 160, 160) : RGB(192, 192, 192));
    FillRect(mem, &r, face);
    DeleteObject(face);
    // Swapping the light and dark pens is what makes the face look sunken when pressed.
    HPEN light = CreatePen(PS_SOLID, 1, pressed ? RGB(64, 64, 64) : RGB(255, 255, 255));
    HPEN dark = CreatePen(PS_SOLID, 1, pressed ? RGB(255, 255, 255) : RGB(64, 64, 64));
    HGDIOBJ op = SelectObject(mem, light);
    MoveToEx(mem, 0, h - 1, nullptr);
    LineTo(mem, 0, 0);
    LineTo(mem, w - 1, 0);
    // The pen changes without moving the position, so the dark edge carries on from the top right
    // corner. LineTo leaves out its end pixel, so that corner turns dark while the bottom left one
    // keeps the first pen's colour.
    SelectObject(mem, dark);
    LineTo(mem, w - 1, h - 1);
    LineTo(mem, 0, h - 1);
    // A pen still selected into a DC can't be deleted, so the original goes back first. It also
    // draws the outlines of the arrows below.
    SelectObject(mem, op);
    DeleteObject(light);
    DeleteObject(dark);
    // A height of 15 gives a font of min(11, 9) = 9 pixels, and a height of 31 gives 11. The minus
    // sign asks for character height rather than cell height.
    if (text) {
        // A face small enough to leave the label clear of the bevel on a
        // button 15 pixels high.
        HFONT font = CreateFontA(-std::min(11, h - 6), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0,
                                 "MS Sans Serif");
        HGDIOBJ old_font = SelectObject(mem, font);
        SetBkMode(mem, TRANSPARENT);
        RECT t{2, 2, w - 2, h - 2};
        DrawTextA(mem, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(mem, old_font);
        DeleteObject(font);
    }
    // Arrows of the drawn controls: bit 1 up, 2 down, 4 right, 8 left;
    // 16 a filled one (held).
    const int cx = w / 2, cy = h / 2;
    // The null brush leaves just the outline of an arrow at rest; the stock brushes need no
    // deleting.
    auto triangle = [&](POINT a, POINT b, POINT c, bool filled) {
        POINT pts[3] = {a, b, c};
        HGDIOBJ ob = SelectObject(mem, filled ? GetStockObject(BLACK_BRUSH) : GetStockObject(NULL_BRUSH));
        Polygon(mem, pts, 3);
        SelectObject(mem, ob);
    };
    const bool held = (arrow & 16) != 0;
    if (arrow & 1)
        triangle({cx, 3}, {cx - 5, cy - 3}, {cx + 5, cy - 3}, held);
    if (arrow & 2)
        triangle({cx, h - 4}, {cx - 5, cy + 3}, {cx + 5, cy + 3}, held);
    if (arrow & 4)
        triangle({w - 4, cy}, {cx + 4, cy - 5}, {cx + 4, cy + 5}, held);
    if (arrow & 8)
        triangle({3, cy}, {cx - 4, cy - 5}, {cx - 4, cy + 5}, held);
    // The bitmap must leave this DC before it is returned, since blit selects it into another one
    // and a bitmap can be selected into just one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    return bmp;
}

void load_toolbar_bitmaps()
{
    ToolbarBitmaps& b = bitmaps();
    for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
        b.up[i] = make_bitmap(36, BUTTONS[i].height, false, BUTTONS[i].glyph, 0);
        b.pressed[i] = make_bitmap(36, BUTTONS[i].height, true, BUTTONS[i].glyph, 0);
    }
    // Index 0 is the control at rest with its four arrows; 1 to 4 follow the held_button values
    // up, down, right, left. The sizes here must match the rectangles set in layout_toolbar, as
    // blit copies without stretching.
    b.tiltpan[0] = make_bitmap(36, 31, false, nullptr, 1 | 2 | 4 | 8);
    b.tiltpan[1] = make_bitmap(36, 31, true, nullptr, 1 | 16);
    b.tiltpan[2] = make_bitmap(36, 31, true, nullptr, 2 | 16);
    b.tiltpan[3] = make_bitmap(36, 31, true, nullptr, 4 | 16);
    b.tiltpan[4] = make_bitmap(36, 31, true, nullptr, 8 | 16);
    // Held values 5 and 6 map to indexes 1 and 2 here, which paint_controls works out.
    b.zoom[0] = make_bitmap(19, 31, false, nullptr, 1 | 2);
    b.zoom[1] = make_bitmap(19, 31, true, nullptr, 1 | 16);
    b.zoom[2] = make_bitmap(19, 31, true, nullptr, 2 | 16);
}

// Clears each handle after deleting it, so a later paint finds null and blit skips it.
void delete_toolbar_bitmaps()
{
    ToolbarBitmaps& b = bitmaps();
    auto drop = [](HBITMAP& h) {
        if (h)
            DeleteObject(h);
        h = nullptr;
    };
    for (auto& h : b.up) drop(h);
    for (auto& h : b.pressed) drop(h);
    for (auto& h : b.tiltpan) drop(h);
    for (auto& h : b.zoom) drop(h);
}

void blit(HDC dc, HBITMAP bmp, int x, int y, int w, int h)
{
    if (!bmp)
        return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void paint_controls(HWND toolbar, HDC dc)
{
    const VIEW3D_STATE& v = view3d_state();
    const RECT& t = v.tiltpan_rect;
    const RECT& z = v.zoom_rect;
    int held = v.held_button;
    // A held value that belongs to the other control, or to none, falls back to the picture at
    // rest, so at most one of the two is drawn pressed.
    blit(dc, bitmaps().tiltpan[held >= 1 && held <= 4 ? held : 0], t.left, t.top, t.right - t.left,
         t.bottom - t.top);
    blit(dc, bitmaps().zoom[held == 5 ? 1 : held == 6 ? 2 : 0], z.left, z.top, z.right - z.left,
         z.bottom - z.top);
}

// Draws at once through its own DC, so that a press or release shows without waiting for WM_PAINT.
void repaint_controls(HWND toolbar)
{
    HDC dc = GetDC(toolbar);
    paint_controls(toolbar, dc);
    ReleaseDC(toolbar, dc);
}

void layout_toolbar(HWND toolbar, int width)
{
    VIEW3D_STATE& v = view3d_state();
    // The three groups take 111 + 56 + 110 = 277 pixels, and the rest is split into the two gaps
    // between them, each at least 1. At width 400 the gap is 61: the tilt/pan control spans 172 to
    // 208, the zoom control 209 to 228, and the view buttons run from 289 to 399.
    const int a = std::max((width - 277) / 2, 1);
    auto place = [&](int id, int x, int y, int w, int h) {
        if (HWND b = GetDlgItem(toolbar, id))
            MoveWindow(b, x, y, w, h, TRUE);
    };
    place(V3D_CMD_CLOSE, 1, 2, 36, 31);
    place(V3D_CMD_CLIPBOARD, 38, 2, 36, 31);
    place(V3D_CMD_PRINT, 75, 2, 36, 31);
    const int x = 111 + a;
    // These two controls are not child windows. Their rectangles are kept in the state because
    // both paint_controls and the toolbar's mouse handling work from them.
    v.tiltpan_rect = RECT{x, 2, x + 36, 33};
    v.zoom_rect = RECT{x + 37, 2, x + 56, 33};
    const int xv = x + a + 56;
    place(V3D_CMD_TOP, xv, 2, 36, 15);
    place(V3D_CMD_OBLIQUE, xv, 18, 36, 15);
    place(V3D_CMD_FRONT, xv + 37, 2, 36, 15);
    place(V3D_CMD_BACK, xv + 37, 18, 36, 15);
    place(V3D_CMD_RIGHT, xv + 74, 2, 36, 15);
    place(V3D_CMD_LEFT, xv + 74, 18, 36, 15);
}

void set_title(HWND hwnd)
{
    SetWindowTextA(hwnd, view3d_state().panel_view ? "3D View - Panel View" : "3D View - Underlay View");
}

// Switches between the panel and underlay scenes and asks for the new scene data at once.
// rebuild_requested is left for on_tick, which then also calls view3d_set_limits.
void toggle_panel_view(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    v.panel_view = v.panel_view ? 0 : 1;
    set_title(hwnd);
    v.rebuild_requested = 1;
    view3d_rebuild_request() = 1;
    metaldata_to_view3d(0);
    v.redraw_pending = 1;
}

// The buffer must not be selected into the memory DC at this point, or DeleteObject would fail; so
// this may not be called between init_view3d_hdcs and release_view3d_hdcs.
void recreate_back_buffer(HWND hwnd, int width, int height)
{
    VIEW3D_STATE& v = view3d_state();
    HBITMAP fresh = create_filled_bitmap(hwnd, width, height, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (v.back_buffer)
        DeleteObject(v.back_buffer);
    v.back_buffer = fresh;
}

void realise_window_palette(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    SHADE_TABLE& t = shade_table();
    if (!t.palette_mode)
        return;
    HPALETTE fresh = create_view3d_palette();
    if (!fresh) {
        // Turning the mode off keeps later calls and frames from trying to create a palette again.
        t.palette_mode = 0;
        return;
    }
    HDC dc = GetDC(hwnd);
    HPALETTE previous = SelectPalette(dc, fresh, FALSE);
    RealizePalette(dc);
    ReleaseDC(hwnd, dc);
    // The new palette is selected before the old one is deleted. Only the first call stores what
    // was selected before, so old_palette remains the palette that on_destroy has to put back, not
    // one of those made here.
    if (v.palette) {
        DeleteObject(v.palette);
    } else {
        v.old_palette = previous;
    }
    v.palette = fresh;
}

void save_placement(HWND hwnd)
{
    // The rectangle of a maximised or minimised window is not its normal placement, so just the
    // flag is written and the position and size stored earlier stay as they were.
    if (IsZoomed(hwnd) || IsIconic(hwnd)) {
        ini_put_int("VIEW3D", "window_show", 1);
        return;
    }
    RECT r;
    GetWindowRect(hwnd, &r);
    ini_put_int("VIEW3D", "window_show", 0);
    ini_put_int("VIEW3D", "window_x", r.left);
    ini_put_int("VIEW3D", "window_y", r.top);
    ini_put_int("VIEW3D", "window_width", std::max<int>(r.right - r.left, MIN_WIDTH));
    ini_put_int("VIEW3D", "window_height", std::max<int>(r.bottom - r.top, MIN_HEIGHT));
}

void on_tick(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    // If a call below dispatches messages, another WM_TIMER can arrive before this one is done. It
    // must not start a second frame, because the DCs and the back buffer are shared. Each way out
    // after this point has to clear busy again.
    if (v.busy)
        return;
    v.busy = 1;
    // New scene data comes first, since the limits must be taken from it before the frame is
    // drawn. A rebuild also sets redraw_pending, which holds back a held button's step for this
    // tick.
    if (project_flags().planes_dirty || v.rebuild_requested) {
        if (v.rebuild_requested)
            view3d_rebuild_request() = 1;
        metaldata_to_view3d(0);
        v.rebuild_requested = 0;
        view3d_set_limits();
        v.redraw_pending = 1;
    }
    // The display mode turns the view by 1 per tick. At 110 ms a tick, a full turn of 360 takes
    // about 40 seconds or longer.
    if (v.display_mode) {
        v.pan += 1.0;
        v.redraw_pending = 1;
    } else if (!v.redraw_pending) {
        // Repeats the step of a toolbar control while it is held. This is skipped when a frame is
        // already pending, so a press, which makes its first step itself, is drawn once before the
        // repeats begin.
        switch (v.held_button) {
        case 1: v.tilt += 5; break;
        case 2: v.tilt -= 5; break;
        case 3: v.pan += 5; break;
        case 4: v.pan -= 5; break;
        case 5: view3d_zoom(1); break;
        case 6: view3d_zoom(0); break;
        default:
            // An unknown value is reset, and with nothing changed the tick ends without drawing.
            if (v.held_button != 0)
                v.held_button = 0;
            v.busy = 0;
            return;
        }
        v.redraw_pending = 1;
    }
    redraw_view3d(hwnd);
    v.redraw_pending = 0;
    v.busy = 0;
}

void on_key(HWND hwnd, int key)
{
    VIEW3D_STATE& v = view3d_state();
    // Other keys stop the turning display, but 'D' toggles it below and so needs to see its old
    // value.
    if (key != 'D')
        v.display_mode = 0;
    // While a frame waits to be drawn, turning, preset and zoom keys are dropped. Key repeat is
    // often faster than the timer, and without this the view would jump several steps between two
    // frames.
    const bool pending = v.redraw_pending != 0;
    switch (key) {
    case VK_ESCAPE:
        DestroyWindow(hwnd);
        return;
    case VK_LEFT:
    case VK_RIGHT:
        if (!pending) {
            v.pan += key == VK_LEFT ? -5 : 5;
            v.redraw_pending = 1;
        }
        return;
    case VK_UP:
    case VK_DOWN:
        if (!pending) {
            v.tilt += key == VK_UP ? 5 : -5;
            v.redraw_pending = 1;
        }
        return;
    // WM_KEYDOWN carries virtual key codes, which for letters equal the capitals, so these match
    // with or without Shift.
    case 'T': case 'O': case 'F': case 'B': case 'L': case 'R': {
        static const std::array<std::pair<int, int>, 6> keys{
            {{'T', V3D_CMD_TOP}, {'O', V3D_CMD_OBLIQUE}, {'F', V3D_CMD_FRONT}, {'B', V3D_CMD_BACK},
             {'L', V3D_CMD_LEFT}, {'R', V3D_CMD_RIGHT}}};
        if (!pending)
            for (auto [k, cmd] : keys)
                if (k == key)
                    set_preset(cmd);
        return;
    }
    case 'M':
    case 'N':
        if (!pending) {
            view3d_zoom(key == 'N' ? 1 : 0);
            v.redraw_pending = 1;
        }
        return;
    case 'A':
        open_palette_dialog(hwnd);
        return;
    case 'C':
        copy_view3d_to_clipboard(hwnd);
        return;
    case 'P':
        print_view3d(hwnd);
        return;
    case 'D':
        v.display_mode = v.display_mode ? 0 : 1;
        return;
    // The toggles from here on ignore the pending frame, since dropping one would lose a
    // deliberate switch; the waiting frame simply draws the new setting.
    case 'G':
        v.grid = !v.grid;
        v.redraw_pending = 1;
        return;
    case 'S':
        v.panel_lines = !v.panel_lines;
        v.redraw_pending = 1;
        return;
    case 'U':
        v.full_rotation = !v.full_rotation;
        v.redraw_pending = 1;
        return;
    case 'X':
        toggle_panel_view(hwnd);
        return;
    default:
        return;
    }
}

// Turns mouse movement into changes of the view: the left button turns it, the right one zooms and
// the middle one moves the light. Where several are down, left goes before right and right before
// middle.
void on_mouse(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    VIEW3D_STATE& v = view3d_state();
    const int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN)
        v.display_mode = 0;
    if (msg == WM_MOUSEMOVE && !v.display_mode) {
        const double dx = x - v.last_mouse_x, dy = y - v.last_mouse_y;
        if (wparam & MK_LBUTTON) {
            // Half the distance is added, so a drag of 10 pixels down and 10 right raises tilt by
            // 5 and lowers pan by 5.
            v.tilt += dy / 2;
            v.pan -= dx / 2;
            v.redraw_pending = 1;
        } else if (wparam & MK_RBUTTON) {
            const int height = std::max<int>(v.view_rect.bottom - v.view_rect.top, 1);
            // The zoom is scaled by the share of the view's height dragged. In a view 400 high, 40
            // pixels up gives a factor of 1.1 and 40 down gives 0.9, and the result is kept within
            // 0.5 to 2.0. The minimum height of 1 guards the division.
            v.zoom = std::clamp((1.0 + static_cast<double>(v.last_mouse_y - y) / height) * v.zoom, 0.5, 2.0);
            view3d_set_distance(v.base_distance * v.zoom);
            v.redraw_pending = 1;
        } else if (wparam & MK_MBUTTON) {
            v.light_elevation += dy / 2;
            v.light_azimuth -= dx / 2;
            v.redraw_pending = 1;
        }
    }
    // Stored on button presses and on moves without a button too, so a drag starts from the point
    // pressed and does not jump.
    v.last_mouse_x = x;
    v.last_mouse_y = y;
}

void on_size(HWND hwnd, int width, int height)
{
    VIEW3D_STATE& v = view3d_state();
    RECT w;
    GetWindowRect(hwnd, &w);
    // Enlarging the window brings another WM_SIZE, which does the layout, so this one stops here.
    // A minimised window is let through, since it is small by nature and must not be resized.
    if (!IsIconic(hwnd) && (w.right - w.left < MIN_WIDTH || w.bottom - w.top < MIN_HEIGHT)) {
        SetWindowPos(hwnd, nullptr, 0, 0, std::max<int>(w.right - w.left, MIN_WIDTH),
                     std::max<int>(w.bottom - w.top, MIN_HEIGHT), SWP_NOMOVE | SWP_NOZORDER);
        return;
    }
    v.view_rect = RECT{0, 0, width, std::max(height - VIEW3D_TOOLBAR_HEIGHT, 0)};
    // The new buffer has nothing from the last frame in it, so the area to clear starts again as
    // the whole view rather than the last drawn part.
    v.clear_rect = v.view_rect;
    recreate_back_buffer(hwnd, width, v.view_rect.bottom);
    if (v.toolbar) {
        MoveWindow(v.toolbar, 0, v.view_rect.bottom, width, VIEW3D_TOOLBAR_HEIGHT, TRUE);
        layout_toolbar(v.toolbar, width);
    }
    v.redraw_pending = 1;
}

// Runs inside CreateWindowExA, so the window handle is stored here and is already set when
// open_view3d goes on.
void on_create(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    v.window = hwnd;
    RECT client;
    GetClientRect(hwnd, &client);
    v.toolbar = CreateWindowExA(0, TOOLBAR_CLASS, "3D View Toolbar", WS_CHILD | WS_VISIBLE, 0,
                                std::max<int>(client.bottom - VIEW3D_TOOLBAR_HEIGHT, 0), client.right,
                                VIEW3D_TOOLBAR_HEIGHT, hwnd, nullptr, nullptr, nullptr);
    // redraw_view3d below does nothing without a buffer, so a small one is made first; on_size
    // replaces it with one of the view's size.
    recreate_back_buffer(hwnd, 10, 10);
    realise_window_palette(hwnd);
    view3d_set_limits();
    set_title(hwnd);
    redraw_view3d(hwnd);
}

// Runs on WM_DESTROY, while the window handle is still valid; the palette, timer and placement
// steps depend on that.
void on_destroy(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    if (v.palette) {
        HDC dc = GetDC(hwnd);
        // The palette must be out of the DC before it is deleted.
        SelectPalette(dc, v.old_palette, FALSE);
        ReleaseDC(hwnd, dc);
        DeleteObject(v.palette);
        v.palette = v.old_palette = nullptr;
    }
    if (v.timer_id) {
        KillTimer(hwnd, VIEW3D_TIMER);
        // A zero id makes open_view3d start a new timer for the next window.
        v.timer_id = 0;
    }
    save_placement(hwnd);
    if (v.toolbar) {
        // The toolbar's own WM_DESTROY frees its bitmaps and lifts any cursor clipping.
        DestroyWindow(v.toolbar);
        v.toolbar = nullptr;
    }
    if (v.back_buffer) {
        DeleteObject(v.back_buffer);
        v.back_buffer = nullptr;
    }
    // From here on open_view3d creates a new window instead of showing this one.
    v.window = nullptr;
    if (HWND main = main_window()) {
        SetActiveWindow(main);
        SetFocus(main);
    }
}

}  // namespace

// ---- The window ----------------------------------------------------------------------

HWND view3d_window() { return view3d_state().window; }

// Does nothing when no view is open; otherwise the clean-up is done by on_destroy, which also
// clears the stored handle.
void close_view3d_window()
{
    if (HWND w = view3d_state().window)
        DestroyWindow(w);
}

void init_view3d_shading(HDC screen)
{
    SHADE_TABLE& t = shade_table();
    t.palette_mode = 0;
    t.palette_size = MAX_SHADES;
    if (screen && (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) {
        // Colours reserved by the system can't be used for shades. A 256 colour display with 20
        // reserved leaves 236, cut to MAX_SHADES if that is less. A null screen or one without a
        // palette keeps the full MAX_SHADES.
        int n = GetDeviceCaps(screen, SIZEPALETTE) - GetDeviceCaps(screen, NUMRESERVED);
        if (n > 0) {
            t.palette_mode = 1;
            t.palette_size = std::min(n, MAX_SHADES);
        }
    }
    // Both calls come last because the palette mode and size have to be settled before the colours
    // and brushes are made.
    make_palette_colors();
    create_palette_brushes();
}

void register_view3d()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = View3DWndProc;
    wc.hIcon = LoadIconA(reinterpret_cast<HINSTANCE>(1), "ICON_VANTREL");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = "3DViewMenu";
    wc.lpszClassName = VIEW3D_CLASS;
    RegisterClassA(&wc);
}

void register_view3d_toolbar()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = View3DToolbarWndProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The toolbar paints just its two drawn controls itself, so this brush fills the gaps around
    // them and the buttons.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = TOOLBAR_CLASS;
    RegisterClassA(&wc);
}

// Opens the view, or brings up the one already open with its angles and zoom unchanged. Returns 1
// when a window is there and 0 when it could not be created.
int open_view3d(HWND owner, int display_mode)
{
    VIEW3D_STATE& v = view3d_state();
    bool maximised = false;
    if (!v.window) {
        v.timer_id = 0;
        constexpr int NOT_STORED = -32768;
        int show = 0, x = 0, y = 0, w = 200, h = 200;
        ini_get_int("VIEW3D", "window_show", 0, show);
        ini_get_int("VIEW3D", "window_x", NOT_STORED, x);
        ini_get_int("VIEW3D", "window_y", NOT_STORED, y);
        ini_get_int("VIEW3D", "window_width", 200, w);
        ini_get_int("VIEW3D", "window_height", 200, h);
        maximised = show == 1;
        RECT work{};
        get_workarea(work);
        const int work_w = work.right - work.left, work_h = work.bottom - work.top;
        // A position missing in either direction counts as not stored. On a work area of 1920 x
        // 1040 at 0, 0 the window becomes 1280 x 693 and is placed at 320, 173.
        if ((x == NOT_STORED || y == NOT_STORED) && work_w > 0 && work_h > 0) {
            // The first time: two thirds of the work area, in its middle.
            w = std::max(w, work_w * 2 / 3);
            h = std::max(h, work_h * 2 / 3);
            x = work.left + (work_w - std::min(w, work_w)) / 2;
            y = work.top + (work_h - std::min(h, work_h)) / 2;
        } else if (x == NOT_STORED || y == NOT_STORED) {
            x = y = 0;
        }
        w = std::max(w, MIN_WIDTH);
        h = std::max(h, MIN_HEIGHT);
        // The work area limits the size, but the minimum wins if the work area is smaller still,
        // as on_size would enlarge the window again anyway.
        if (work_w > 0 && work_h > 0) {
            w = std::min(w, std::max(work_w, MIN_WIDTH));
            h = std::min(h, std::max(work_h, MIN_HEIGHT));
        }
        if (!maximised)
            fit_to_workarea(x, y, w, h);
        v.light_elevation = 45;
        v.light_azimuth = 270;
        // Set before the window is created, because on_create already draws a frame. 90 and 270
        // are the angles of the top view.
        view3d_set_view(display_mode ? 45 : 90, 270, 1, 1, 1);
        HWND hwnd = CreateWindowExA(0, VIEW3D_CLASS, "3D View", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                    x, y, w, h, owner, nullptr, nullptr, nullptr);
        if (!hwnd)
            return 0;
    } else {
        // Remembered so that ShowWindow below does not shrink a maximised window; a minimised one
        // is restored.
        maximised = IsZoomed(v.window) != 0;
    }
    // Also tries again when an earlier SetTimer failed, since the id is then still 0.
    if (!v.timer_id)
        v.timer_id = SetTimer(v.window, VIEW3D_TIMER, 110, nullptr) ? VIEW3D_TIMER : 0;
    v.display_mode = display_mode;
    v.redraw_pending = 1;
    ShowWindow(v.window, maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    SetActiveWindow(v.window);
    SetFocus(v.window);
    return 1;
}

LRESULT View3DWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    VIEW3D_STATE& v = view3d_state();
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd);
        return 0;
    case WM_SIZE:
        on_size(hwnd, LOWORD(lparam), HIWORD(lparam));
        return 0;
    // Reports the background as erased. WM_PAINT covers the area from the back buffer, and erasing
    // it to white first would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (v.back_buffer) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, v.back_buffer);
            // Buffer and client area share their origin, so the update rectangle serves as both
            // source and target.
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wparam == VIEW3D_TIMER)
            on_tick(hwnd);
        return 0;
    case WM_KEYDOWN:
        on_key(hwnd, static_cast<int>(wparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEMOVE:
        on_mouse(hwnd, msg, wparam, lparam);
        return 0;
    // Menu commands go to the toolbar's handler, so menu items and buttons share one
    // implementation.
    case WM_COMMAND:
        if (v.toolbar)
            SendMessageA(v.toolbar, WM_COMMAND, wparam, lparam);
        return 0;
    case WM_INITMENUPOPUP: {
        HMENU menu = reinterpret_cast<HMENU>(wparam);
        auto check = [&](int id, int on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
        // Sent for each popup of the menu; -1 means this one does not contain the grid item, and
        // its contents are left alone.
        if (GetMenuState(menu, V3D_CMD_GRID, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
            check(V3D_CMD_GRID, v.grid);
            check(V3D_CMD_FULL_ROTATION, v.full_rotation);
            check(V3D_CMD_PANEL_LINES, v.panel_lines);
            // The text names the view that the item switches to, not the one shown.
            ModifyMenuA(menu, V3D_CMD_PANEL_VIEW, MF_BYCOMMAND | MF_STRING, V3D_CMD_PANEL_VIEW,
                        v.panel_view ? "Underlay &View\tX" : "Panel &View\tX");
        }
        return 0;
    }
    case WM_QUERYNEWPALETTE:
        realise_window_palette(hwnd);
        create_palette_brushes();
        v.redraw_pending = 1;
        return 1;
    case UM_REDRAWTEMP:
        v.redraw_pending = 1;
        return 0;
    case WM_DESTROY:
        on_destroy(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

LRESULT View3DToolbarWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    VIEW3D_STATE& v = view3d_state();
    switch (msg) {
    case WM_CREATE:
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            // Created at 0, 0; layout_toolbar moves them into place when the view gets its size.
            HWND b = CreateWindowExA(0, "BUTTON", BUTTONS[i].text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 36,
                                     BUTTONS[i].height, hwnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(BUTTONS[i].id)), nullptr, nullptr);
            v.buttons[i] = b;
        }
        load_toolbar_bitmaps();
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        for (std::size_t i = 0; i < BUTTONS.size(); ++i)
            if (static_cast<int>(item->CtlID) == BUTTONS[i].id) {
                HBITMAP bmp = (item->itemState & ODS_SELECTED) ? bitmaps().pressed[i] : bitmaps().up[i];
                blit(item->hDC, bmp, item->rcItem.left, item->rcItem.top, item->rcItem.right - item->rcItem.left,
                     item->rcItem.bottom - item->rcItem.top);
            }
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint_controls(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        const RECT& t = v.tiltpan_rect;
        const RECT& z = v.zoom_rect;
        // Points on the edge do not count, so a press there does nothing.
        auto strictly = [&](const RECT& r) { return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom; };
        // Capturing the mouse makes sure the release arrives here, and clipping keeps the cursor
        // on the control while it is held. ClipCursor wants screen coordinates, hence the mapping
        // of the rectangle's two corners.
        auto capture = [&](const RECT& r) {
            SetCapture(hwnd);
            RECT screen = r;
            MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
            ClipCursor(&screen);
        };
        if (strictly(t)) {
            capture(t);
            const int dx = p.x - (t.left + (t.right - t.left) / 2);
            const int dy = p.y - (t.top + (t.bottom - t.top) / 2);
            // The two diagonals through the centre split the control into up, down, right and
            // left. With the control at 172 to 208 and 2 to 33 the centre is 190, 17; a press at
            // 192, 6 gives dx 2 and dy -11, which is up. A press exactly on a diagonal fits no
            // case and turns nothing.
            if (dy < dx && dx < -dy) {
                v.tilt += 5;
                v.held_button = 1;
            } else if (dx < dy && -dy < dx) {
                v.tilt -= 5;
                v.held_button = 2;
            } else if (dy < dx && -dx < dy) {
                v.pan += 5;
                v.held_button = 3;
            } else if (dx < dy && dy < -dx) {
                v.pan -= 5;
                v.held_button = 4;
            }
            v.display_mode = 0;
            v.redraw_pending = 1;
            repaint_controls(hwnd);
        } else if (strictly(z)) {
            capture(z);
            // Of the rows 3 to 32 that count, 3 to 16 form the upper half and 17 to 32 the lower.
            const bool upper = p.y < z.top + (z.bottom - z.top) / 2;
            view3d_zoom(upper ? 1 : 0);
            v.held_button = upper ? 5 : 6;
            v.display_mode = 0;
            v.redraw_pending = 1;
            repaint_controls(hwnd);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        // Ends the repeating in on_tick and undoes the capture and clipping of the press.
        v.held_button = 0;
        ReleaseCapture();
        ClipCursor(nullptr);
        repaint_controls(hwnd);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        HWND view = GetParent(hwnd);
        // A command stops the turning display; the case for V3D_CMD_DISPLAY_MODE sets it again
        // below, so it switches on where the 'D' key toggles.
        v.display_mode = 0;
        switch (id) {
        case V3D_CMD_TOP: case V3D_CMD_OBLIQUE: case V3D_CMD_FRONT:
        case V3D_CMD_BACK: case V3D_CMD_LEFT: case V3D_CMD_RIGHT:
            set_preset(id);
            break;
        case V3D_CMD_CLIPBOARD: copy_view3d_to_clipboard(view); break;
        case V3D_CMD_PRINT: print_view3d(view); break;
        // Returns at once, because destroying the view has destroyed this toolbar too.
        case V3D_CMD_CLOSE: DestroyWindow(view); return 0;
        case V3D_CMD_PALETTE: open_palette_dialog(view); break;
        case V3D_CMD_GRID: v.grid = !v.grid; v.redraw_pending = 1; break;
        case V3D_CMD_PANEL_LINES: v.panel_lines = !v.panel_lines; v.redraw_pending = 1; break;
        case V3D_CMD_FULL_ROTATION: v.full_rotation = !v.full_rotation; v.redraw_pending = 1; break;
        case V3D_CMD_PANEL_VIEW: toggle_panel_view(view); break;
        case V3D_CMD_DISPLAY_MODE: v.display_mode = 1; break;
        default: break;
        }
        // A click on a button takes the keyboard focus, and the view needs it back for its keys to
        // work.
        if (IsWindow(view))
            SetFocus(view);
        return 0;
    }
    case WM_DESTROY:
        // The window can go while a control is held, for example by Escape, and then no button
        // release would arrive to free the mouse.
        if (GetCapture() == hwnd)
            ReleaseCapture();
        ClipCursor(nullptr);
        delete_toolbar_bitmaps();
        v.buttons.fill(nullptr);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

// ---- Frames, printing and the clipboard ----------------------------------------------------

void init_view3d_hdcs(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    // One pair of DCs is shared by the whole view, so a second call before release_view3d_hdcs is
    // refused with a message rather than overwriting handles still in use.
    if (v.dc_in_use) {
        show_stringmsg(508, "init_view3d_hdcs");
        return;
    }
    v.window_dc = GetDC(hwnd);
    v.memory_dc = CreateCompatibleDC(v.window_dc);
    v.old_bitmap = reinterpret_cast<HBITMAP>(SelectObject(v.memory_dc, v.back_buffer));
    v.dc_in_use = 1;
}

void release_view3d_hdcs(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    if (!v.dc_in_use) {
        show_stringmsg(508, "release_view3d_hdcs");
        return;
    }
    // Takes the back buffer out of the memory DC, so that WM_PAINT can select it and on_size can
    // delete it.
    SelectObject(v.memory_dc, v.old_bitmap);
    DeleteDC(v.memory_dc);
    ReleaseDC(hwnd, v.window_dc);
    v.memory_dc = v.window_dc = nullptr;
    v.dc_in_use = 0;
}

// Renders a frame into the back buffer, clearing and invalidating no more than needed. Without a
// scene tree it just clears the last drawn area.
void redraw_view3d(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    if (!v.back_buffer)
        return;
    init_view3d_hdcs(hwnd);
    FillRect(v.memory_dc, &v.clear_rect, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    v.invalid_rect = v.clear_rect;
    if (bsp_tree_exists()) {
        SHADE_TABLE& t = shade_table();
        HPALETTE palette = nullptr, previous = nullptr;
        if (t.palette_mode) {
            palette = create_view3d_palette();
            if (palette) {
                previous = SelectPalette(v.memory_dc, palette, FALSE);
                RealizePalette(v.memory_dc);
            } else {
                t.palette_mode = 0;
            }
        }
        const RECT& r = v.view_rect;
        render_view3d(v.memory_dc, VIEW3D_SCREEN, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                      std::min(r.right - r.left, r.bottom - r.top), 1);
        // The screen must lose the old image and gain the new one. If the last one spanned 100 to
        // 200 and this one spans 150 to 250, then 100 to 250 is repainted, and the next frame
        // clears 150 to 250.
        UnionRect(&v.invalid_rect, &v.clear_rect, &v.drawn_rect);
        v.clear_rect = v.drawn_rect;
        if (palette) {
            // The temporary palette is taken out of the DC before it is deleted.
            SelectPalette(v.memory_dc, previous, FALSE);
            DeleteObject(palette);
        }
    }
    release_view3d_hdcs(hwnd);
    InvalidateRect(hwnd, &v.invalid_rect, FALSE);
}

// Asks first, then renders the scene anew at the printer's resolution instead of copying the
// screen image. Cancelling, or getting no printer DC, ends it without a message.
void print_view3d(HWND hwnd)
{
    if (MessageBoxA(hwnd, "Print 3D Image?", "Print", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return;
    HDC dc = GetMyPrinterDC(1, 0);
    if (!dc)
        return;
    const int scale = printer_pixel_scale(dc);
    HPALETTE palette = nullptr, previous = nullptr;
    if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
        palette = create_view3d_palette();
        if (palette) {
            previous = SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
        }
    }
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    DOCINFOA doc{sizeof doc, "Vantrel Document", nullptr, nullptr, 0};
    // StartDocA returns a value above 0 on success. On failure no page is started, but the palette
    // and the DC are still released below.
    if (StartDocA(dc, &doc) > 0) {
        StartPage(dc);
        render_view3d(dc, VIEW3D_PRINTER, w / 2, h / 2, std::min(w, h), scale);
        EndPage(dc);
        EndDoc(dc);
    }
    if (palette) {
        SelectPalette(dc, previous, FALSE);
        DeleteObject(palette);
    }
    DeleteDC(dc);
}

// Copies from the back buffer rather than the window, so windows lying over the view do not appear
// in the picture.
void copy_view3d_to_clipboard(HWND hwnd)
{
    VIEW3D_STATE& v = view3d_state();
    RECT client;
    GetClientRect(hwnd, &client);
    // 35 rows are left off the bottom of the client area, and at least one row remains because a
    // bitmap needs a height.
    const int w = client.right, h = std::max<int>(client.bottom - 35, 1);
    HDC dc = GetDC(hwnd);
    HBITMAP copy = CreateCompatibleBitmap(dc, w, h);
    HDC dst = CreateCompatibleDC(dc), src = CreateCompatibleDC(dc);
    HGDIOBJ od = SelectObject(dst, copy);
    HGDIOBJ os = SelectObject(src, v.back_buffer);
    BitBlt(dst, 0, 0, w, h, src, 0, 0, SRCCOPY);
    // The copy must not be selected into a DC when it is handed to the clipboard.
    SelectObject(dst, od);
    SelectObject(src, os);
    DeleteDC(dst);
    DeleteDC(src);
    ReleaseDC(hwnd, dc);
    if (!OpenClipboard(hwnd)) {
        show_stringmsg(610, "");
        // The bitmap still belongs to this function here. Once SetClipboardData accepts it the
        // system owns it, so it is not deleted after that.
        DeleteObject(copy);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, copy);
    CloseClipboard();
    show_stringmsg(609, "Screen Image");
}

