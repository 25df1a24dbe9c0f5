/*
 * Runs a single popup window that magnifies nothing but follows one marker pixel of the plan
 * image. Its handle, menu and marker live in one shared state, which WM_CREATE fills and
 * WM_DESTROY clears except for the marker. The class must be registered before the window is
 * created; closing by the user only hides it. A cursor move goes through update_planwindow, which
 * stores the marker and forces a WM_PAINT, and that builds the picture in a memory bitmap before
 * copying it to the screen.
 */
#include "annotations/planwindow.h"

#include "annotations/planimg.h"
#include "annotations/planrec.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/navigate.h"
#include "planview/bars/selbar.h"
#include "model/gdiobjects.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// The colour index of the cross-hair's pen.
constexpr int CROSSHAIR_COLOUR = 8;

struct PLAN_WINDOW {
    HWND window = nullptr;
    HMENU menu = nullptr;
    // Image pixel drawn at the centre of the window. It outlives the window, as on_destroy leaves
    // it alone.
    std::int32_t column = 0, row = 0;
};

PLAN_WINDOW& state()
{
    static PLAN_WINDOW w;
    return w;
}

// IsWindow is asked as well, so that a handle whose window has gone does not count.
bool exists() { return state().window && IsWindow(state().window); }

// Hides without destroying. The cleared setting makes later show_planwindow(1) calls do nothing
// until it is 1 again.
void close_window(HWND hwnd)
{
    program_settings().windows.planwindow_show = 0;
    ShowWindow(hwnd, SW_HIDE);
}

// Takes ids from both the popup menu and WM_COMMAND. 100..103 become corners 0..3, 104 closes, and
// other ids are ignored.
void run_command(HWND hwnd, int id)
{
    if (id >= PLANWINDOW_CMD_FIRSTCORNER && id < PLANWINDOW_CMD_CLOSE)
        move_to_plancorner(hwnd, id - PLANWINDOW_CMD_FIRSTCORNER);
    else if (id == PLANWINDOW_CMD_CLOSE)
        close_window(hwnd);
}

// Runs inside CreateWindowExA, so the handle is in the shared state before that call returns.
void on_create(HWND hwnd)
{
    PLAN_WINDOW& w = state();
    w.window = hwnd;
    w.menu = create_plancorner_menu();
    activate_main_window();
}

void on_destroy(HWND hwnd)
{
    PLAN_WINDOW& w = state();
    WINDOW_SETTINGS& ws = program_settings().windows;
    // The place has to be read here, while the window still exists.
    get_window_place(hwnd, ws.planwindow_x, ws.planwindow_y, ws.planwindow_width, ws.planwindow_height);
    w.window = nullptr;
    // The popup menu is not attached to the window, so Windows would not free it along with the
    // window.
    if (w.menu) {
        DestroyMenu(w.menu);
        w.menu = nullptr;
    }
}

void on_rbuttondown(HWND hwnd, LPARAM lparam)
{
    PLAN_WINDOW& w = state();
    if (project_flags().project_open && w.menu) {
        POINT p = lparam_point(lparam);
        ClientToScreen(hwnd, &p);
        // TPM_RETURNCMD hands the chosen id back instead of sending WM_COMMAND; 0 means nothing
        // was chosen. The point must be in screen coordinates, hence the conversion before.
        const int id = TrackPopupMenu(w.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr);
        if (id)
            run_command(hwnd, id);
    }
    activate_main_window();
}

// The part of each tile inside the visible pixel rectangle, one screen
// pixel an image pixel, with the marker pixel at (cx, cy).
void paint_tiles(HDC dc, int cx, int cy, int width, int height, std::int32_t column, std::int32_t row)
{
    const PLAN_REC& rec = plan_rec();
    // Image coordinates of the client area's top left pixel, negative when the marker is near the
    // page's edge. Marker column 500 with cx = 100 and width 201 shows columns 400..600.
    const std::int64_t left = static_cast<std::int64_t>(column) - cx;
    const std::int64_t top = static_cast<std::int64_t>(row) - cy;
    const std::int64_t right = left + width - 1, bottom = top + height - 1;
    HDC src = CreateCompatibleDC(dc);
    if (!src)
        return;
    // When a monochrome bitmap is copied to a colour surface, 0 bits take the text colour and 1
    // bits the background colour, so black and white are set for the copy and put back later.
    const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF old_bk = SetBkColor(dc, RGB(255, 255, 255));
    for (const PLAN_TILE& t : rec.tiles) {
        // Both ranges include their ends. A tile over columns 0..499 seen through 400..600 gives
        // 400..499: 100 pixels from source x 400, drawn at x 0.
        const std::int64_t x0 = std::max<std::int64_t>(t.x0, left), x1 = std::min<std::int64_t>(t.x1, right);
        const std::int64_t y0 = std::max<std::int64_t>(t.y0, top), y1 = std::min<std::int64_t>(t.y1, bottom);
        if (x0 > x1 || y0 > y1 || !t.bitmap)
            continue;
        HGDIOBJ old = SelectObject(src, t.bitmap);
        BitBlt(dc, static_cast<int>(x0 - left), static_cast<int>(y0 - top), static_cast<int>(x1 - x0 + 1),
               static_cast<int>(y1 - y0 + 1), src, static_cast<int>(x0 - t.x0), static_cast<int>(y0 - t.y0),
               rec.invert_colors ? NOTSRCCOPY : SRCCOPY);
        // A bitmap can be selected into only one device context at a time, so each tile is
        // released straight after its copy.
        SelectObject(src, old);
    }
    SetBkColor(dc, old_bk);
    SetTextColor(dc, old_text);
    DeleteDC(src);
}

}  // namespace

HWND planwindow_handle() { return exists() ? state().window : nullptr; }

void planwindow_marker(std::int32_t& column, std::int32_t& row)
{
    column = state().column;
    row = state().row;
}

void register_planwindow(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlanWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "ICON_VANTREL");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = PLANWINDOW_CLASS;
    RegisterClassA(&wc);
}

void create_planwindow()
{
    HWND main = main_window();
    if (exists() || !main)
        return;
    const WINDOW_SETTINGS& ws = program_settings().windows;
    int x = ws.planwindow_x, y = ws.planwindow_y, width = ws.planwindow_width, height = ws.planwindow_height;
    // A size kept from a larger screen that does not fit this one becomes
    // half of it, as a window kept off every monitor does (a window manager
    // adds its frame around the window).
    RECT work{};
    get_workarea(work);
    const int work_w = work.right - work.left, work_h = work.bottom - work.top;
    if (work_w > 0 && work_h > 0) {
        // A width of 1200 on a work area of 1000 becomes 500. This comes before fit_to_workarea,
        // which then works with the reduced size.
        if (width > work_w)
            width = work_w / 2;
        if (height > work_h)
            height = work_h / 2;
    }
    fit_to_workarea(x, y, width, height);
    // Without WS_VISIBLE the window starts hidden; show_planwindow brings it up.
    CreateWindowExA(0, PLANWINDOW_CLASS, "Plan Image", WS_POPUPWINDOW | WS_DLGFRAME | WS_THICKFRAME, x, y, width,
                    height, main, nullptr, nullptr, nullptr);
    activate_main_window();
}

void destroy_planwindow()
{
    if (exists())
        DestroyWindow(state().window);
}

// Hiding here leaves the planwindow_show setting alone, unlike close_window, so a later call with
// 1 can bring the window back.
void show_planwindow(int show)
{
    if (!exists())
        return;
    HWND hwnd = state().window;
    if (!show) {
        ShowWindow(hwnd, SW_HIDE);
        return;
    }
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    if (program_settings().windows.planwindow_show == 1 && plan_getextents(&xmax, &ymax, &xmin, &ymin)) {
        ShowWindow(hwnd, SW_SHOWNA);
        keep_window_onscreen(hwnd);
    }
}

void planwindow_enable(int enable)
{
    if (exists())
        EnableWindow(state().window, enable ? TRUE : FALSE);
}

int update_planwindow(double x, double y)
{
    if (!exists())
        return 0;
    PLAN_WINDOW& w = state();
    std::int32_t column = 0, row = 0;
    // Without a pixel for the point the old marker stays, yet the window is still repainted and 1
    // returned.
    if (plan_markerpixel(x, y, column, row)) {
        w.column = column;
        w.row = row;
    }
    InvalidateRect(w.window, nullptr, FALSE);
    UpdateWindow(w.window);
    return 1;
}

void paint_planwindow(HWND hwnd, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP surface = mem ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!surface) {
        if (mem)
            DeleteDC(mem);
        return;
    }
    HGDIOBJ old_surface = SelectObject(mem, surface);
    const int screen = program_settings().colors.screen;
    // Brush and pen share the screen colour so that Rectangle leaves no visible border; stock
    // white stands in when there is none.
    HGDIOBJ old_brush = SelectObject(mem, color_brush(screen) ? reinterpret_cast<HGDIOBJ>(color_brush(screen))
                                                               : GetStockObject(WHITE_BRUSH));
    HGDIOBJ old_pen = SelectObject(mem, thin_pen(screen) ? reinterpret_cast<HGDIOBJ>(thin_pen(screen))
                                                          : GetStockObject(WHITE_PEN));
    Rectangle(mem, 0, 0, width, height);
    SelectObject(mem, old_brush);

    // The centre rounds down: width 201 gives 100, width 200 gives 99.
    const int cx = (width - 1) / 2, cy = (height - 1) / 2;
    const PLAN_WINDOW& w = state();
    if (image_isloaded())
        image_draw_unscaled(mem, cx - w.column, cy - w.row);
    else if (plan_isloaded())
        paint_tiles(mem, cx, cy, width, height, w.column, w.row);

    // The cross-hair: where its lines cross, the marker pixel shows as it is.
    SelectObject(mem, thin_pen(CROSSHAIR_COLOUR) ? reinterpret_cast<HGDIOBJ>(thin_pen(CROSSHAIR_COLOUR))
                                                 : GetStockObject(BLACK_PEN));
    // Applying this mode twice with the same pen restores the pixel, which is why the crossing
    // keeps its own colour.
    const int old_rop = SetROP2(mem, R2_NOTXORPEN);
    MoveToEx(mem, 0, cy, nullptr);
    LineTo(mem, width, cy);
    MoveToEx(mem, cx, 0, nullptr);
    LineTo(mem, cx, height);
    SetROP2(mem, old_rop);
    SelectObject(mem, old_pen);

    BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
    // The surface must be deselected before it can be deleted.
    SelectObject(mem, old_surface);
    DeleteObject(surface);
    DeleteDC(mem);
}

LRESULT PlanWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd);
        return 0;
    case WM_RBUTTONDOWN:
        on_rbuttondown(hwnd, lparam);
        return 0;
    case WM_COMMAND:
        run_command(hwnd, LOWORD(wparam));
        return 0;
    case WM_CLOSE:
        close_window(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOVE:
        activate_main_window();
        return 0;
    // Activating this window while the edit is open sends UM_GIACCEPT to the bar, and SendMessageA
    // returns only once it is handled.
    case WM_ACTIVATE:
        if ((LOWORD(wparam) == WA_ACTIVE || LOWORD(wparam) == WA_CLICKACTIVE) && giline_state().edit_open) {
            if (HWND bar = giline_window())
                SendMessageA(bar, UM_GIACCEPT, 0, reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    // The marker sits at the centre, so a new size moves the whole picture, not just the uncovered
    // edge.
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    // Reports the background as erased: painting covers the whole client area, and erasing first
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint_planwindow(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        on_destroy(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}
