/*
 * Runs the main window: it builds the program's shared resources at creation, lays out bars,
 * scroll bars and plan view on each size change, and routes input to the running mode. MainWndProc
 * handles panning, wheel zoom, menus and help itself and passes other mouse and key input to
 * dispatch_modeproc. Window handles, the plan area, the back buffer and pan state live in the one
 * SHELL_STATE. on_create and on_destroy mirror each other, and the order inside both matters,
 * since settings come before the pens and are saved before the stores are freed.
 */
#include "app/shell/mainwnd.h"

#include "annotations/planrec.h"
#include "annotations/planwindow.h"
#include "app/plot/plotjob.h"
#include "planview/bars/quickmenu.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "planview/modes/appmsg.h"
#include "planview/draw/backbuffer.h"
#include "annotations/dxfunderlay.h"
#include "annotations/plancmds.h"
#include "annotations/planimg.h"
#include "app/shell/search.h"
#include "planview/bars/toolwindows.h"
#include "planview/draw/dlist.h"
#include "app/shell/digitizer.h"
#include "planview/bars/closepreview.h"
#include "planview/modes/inputpnt.h"
#include "planview/draw/navigate.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "app/shell/commands.h"
#include "planview/draw/drawobjects.h"
#include "app/shell/help.h"
#include "app/viewing/view3d.h"
#include "app/viewing/worldmap.h"
#include "materials/details.h"
#include "estimating/reportheaders.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "geometry/bsptree.h"
#include "geometry/view3d.h"
#include "model/namelist.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/shellhooks.h"
#include "model/recent.h"
#include "model/undo.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "output/plot/plotport.h"
#include "platform/crt.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/mousepos.h"
#include "platform/paths.h"
#include "platform/user.h"

// Built on first use and shared by the whole shell, so code running before WM_CREATE sees the
// default values.
SHELL_STATE& shell_state()
{
    static SHELL_STATE s;
    return s;
}

bool project_is_open() { return project_flags().project_open != 0; }

namespace {

// Bars and tips may not exist yet, or may be gone during shutdown; such a message is dropped.
void send_to(HWND hwnd, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    if (hwnd && IsWindow(hwnd))
        SendMessageA(hwnd, msg, wparam, lparam);
}

LRESULT forward(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return dispatch_modeproc(hwnd, msg, wparam, lparam);
}

// The font's height plus 17 pixels of margin; without a font or its metrics 14 is assumed, giving
// a row of 31.
int standard_row_height()
{
    int height = 14;
    if (HFONT font = standard_font()) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm))
            height = tm.tmHeight;
        // The old font goes back before the release, since a device context must not be returned
        // with our font selected.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    return height + 17;
}

// The project's extents on the plan, in world units; false when empty.
bool project_extents(WORLD_WINDOW& w)
{
    // The limits start reversed, so the first point taken sets both ends of each axis.
    double xmin = std::numeric_limits<double>::max(), ymin = xmin;
    double xmax = std::numeric_limits<double>::lowest(), ymax = xmax;
    bool any = false;
    auto take = [&](double x, double y) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        any = true;
    };
    for (auto& node : sec_list()) {
        // Deleted sections and number 0 do not count towards the extents.
        if (!node || node->rec.deleted() || node->rec.number == 0)
            continue;
        const auto& outline = node->points[0];
        // Regular sections and dormers are measured by their outline, which needs three points to
        // be one; other kinds, and shorter outlines, use the stored box.
        bool polygon = (node->rec.kind == SK_REGULAR || node->rec.kind == SK_DORMER) && outline.size() >= 3;
        if (polygon) {
            for (const POINT_REC& p : outline)
                take(p.x, p.y);
        } else if (node->rec.xmax >= node->rec.xmin && node->rec.xmin >= 0) {
            take(node->rec.xmin, node->rec.ymin);
            take(node->rec.xmax, node->rec.ymax);
        }
    }
    if (!any)
        return false;
    // The fields go maxima first. Swapping them would still compile and turn the view inside out.
    w = WORLD_WINDOW{xmax, ymax, xmin, ymin};
    return true;
}

}  // namespace

// Asks the drawing layer instead of reading shell_state().backbuffer, which is null between a
// layout and the first use of the new buffer.
HBITMAP plan_backbuffer() { return backbuffer_bitmap(HDC_PLANVIEW); }

namespace {

// The plan view's new back buffer, filled with the screen colour, is made
// when it is first drawn into, painted or copied.
void replace_backbuffer(HWND hwnd, int width, int height)
{
    SHELL_STATE& s = shell_state();
    if (s.backbuffer)
        DeleteObject(s.backbuffer);
    s.backbuffer = nullptr;
    // Window and size are captured by value because the maker runs after this function has
    // returned. It stores the bitmap in the shell state, so that the next layout or on_destroy can
    // delete it.
    set_backbuffer_maker(HDC_PLANVIEW, hwnd, [hwnd, width, height] {
        HBRUSH background = color_brush(program_settings().colors.screen);
        HBITMAP fresh = create_filled_bitmap(
            hwnd, width, height, background ? background : reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        shell_state().backbuffer = fresh;
        return fresh;
    });
}

void on_create(HWND hwnd)
{
    SHELL_STATE& s = shell_state();
    // The handle is published first, since later steps and the hooks installed here work on the
    // main window.
    s.main = hwnd;
    set_main_window_handle(hwnd);
    install_shell_title(update_maintitle);
    install_help_context(set_helptopic);
    install_view3d_hooks({close_view3d_window, set_shading_scheme, free_view3d_sections});
    install_view3d_strip_hooks();
    set_view3d_busy_step(prompt_busy_tick);
    // The hook covers this thread only, so F1 in other programs is untouched.
    set_f1_hook(SetWindowsHookExA(WH_KEYBOARD, f1_hookproc, nullptr, GetCurrentThreadId()));

    HDC dc = GetDC(hwnd);
    // A small placeholder, so that the plan view has a surface before the first layout replaces it
    // with one of the real size.
    s.backbuffer = CreateCompatibleBitmap(dc, 10, 10);
    set_backbuffer_surface(HDC_PLANVIEW, hwnd, s.backbuffer);
    init_view3d_shading(dc);
    ReleaseDC(hwnd, dc);

    create_fonts();
    s.windowtext_color = GetSysColor(COLOR_WINDOWTEXT);
    s.btnface_color = GetSysColor(COLOR_BTNFACE);
    s.btnface_brush = CreateSolidBrush(s.btnface_color);

    // Files opened without a stated mode are then read and written byte for byte, with no line-end
    // translation.
    crt::set_fmode(crt::O_BINARY_);

    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // Platform id 2 is the NT family of Windows.
    s.is_nt = GetVersionExA(&version) && version.dwPlatformId == 2;

    // Settings and colours are loaded before the pens are made from them.
    load_program_settings();
    load_plotport_settings();
    get_projects_dir();
    load_color_settings();
    create_thinpens();
    create_linepens();

    // Opens the digitizer if it is enabled, and replaces the plotter settings loaded above with
    // its own reading of them.
    reload_portsettings();
    build_recent_menu(hwnd);

    // Position 9 is the tenth top-level menu. Command 10200 keeps its id and only gets a new text.
    if (HMENU help = GetSubMenu(GetMenu(hwnd), 9))
        ModifyMenuA(help, 10200, MF_BYCOMMAND | MF_STRING, 10200, "&About Vantrel");

    // The hooks are filled before the tool windows are created, so the windows can use them from
    // the start.
    TOOLWINDOW_HOOKS& tools = toolwindow_hooks();
    tools.run_command = [hwnd](int command) { open_pp(hwnd, static_cast<WPARAM>(command)); };
    tools.undo_text = undo_redo_text;
    tools.command_help = [](int command) { menu_help(command); };
    tools.layout_main = [hwnd] { layout_mainwindow(hwnd, 0); };
    create_toolwindows(hwnd);
    read_quickmenu();
    init_plandata();
    build_detailcolor_list();
    namelists_clear();
}

void on_destroy(HWND hwnd)
{
    SHELL_STATE& s = shell_state();
    s.destroying = 1;
    closepreview_destroy();
    destroy_quickmenu();
    dlist_release();
    free_view3d_sections();
    close_view3d();
    if (worldmap_exists()) {
        worldmap_destroy();
        // Set after the map is destroyed but before the settings are saved below, so that an open
        // map is remembered for the next start.
        program_settings().windows.worldmap_show = 1;
    }
    // The plan image window keeps its place for the settings written below.
    destroy_planwindow();
    if (f1_hook()) {
        UnhookWindowsHookEx(f1_hook());
        set_f1_hook(nullptr);
    }
    close_digitizer();
    // The drawing layer lets go of the bitmap before it is deleted.
    set_backbuffer_surface(HDC_PLANVIEW, nullptr, nullptr);
    if (s.backbuffer) {
        DeleteObject(s.backbuffer);
        s.backbuffer = nullptr;
    }
    free_bsp_tree();
    delete_palette_brushes();
    delete_linepens();
    delete_thinpens();
    delete_colorbrushes();
    delete_fonts();
    if (s.btnface_brush) {
        DeleteObject(s.btnface_brush);
        s.btnface_brush = nullptr;
    }
    free_dxfimage();
    close_planimage();
    free_planbackground();
    {
        // The settings file is written once, with every key.
        SettingsBatch batch(SettingsBatch::AtExit::Yes);
        save_program_settings();
        save_plotport_settings();
        // Works here because the window still exists during WM_DESTROY, so its rectangle can be
        // read.
        write_windowplacement(hwnd);
        worldmap_write_settings();
    }
    ReleaseCapture();
    ClipCursor(nullptr);
    destroy_toolwindows();
    free_plandata();
    image_shutdown();
    pdf_shutdown();
    free_detailcolor_list();
    namelist_free_all();
    // The handle and the hooks are cleared so that later calls from the model do not reach the
    // destroyed window.
    set_main_window_handle(nullptr);
    install_shell_title({});
    install_help_context({});
    PostQuitMessage(0);
}

void on_paint(HWND hwnd) { paint_backbuffer(hwnd, plan_backbuffer(), HDC_PLANVIEW); }

// Keeps the frame at least 250 pixels each way by moving the dragged edge and leaving the opposite
// one still. Dragging the left edge to 100 with the right at 300 puts the left at 50.
void on_sizing(WPARAM edge, RECT* r)
{
    if (!r)
        return;
    if (r->right - r->left < 250) {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            r->left = r->right - 250;
        else if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
            r->right = r->left + 250;
    }
    if (r->bottom - r->top < 250) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            r->top = r->bottom - 250;
        else if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
            r->bottom = r->top + 250;
    }
}

void start_pan(HWND hwnd, LPARAM lparam)
{
    SHELL_STATE& s = shell_state();
    // Mode 11 has its own view, so neither panning nor the wheel acts on the plan there.
    if (!project_is_open() || current_mode() == 11 || s.panning)
        return;
    s.panning = true;
    // The starting view and pointer are kept, and pan_to works from them on each move, so rounding
    // errors do not add up along the drag.
    s.pan_window = planview_window();
    POINT p = lparam_point(lparam);
    s.pan_x0 = static_cast<std::int16_t>(p.x);
    s.pan_y0 = static_cast<std::int16_t>(p.y);
    SetCapture(hwnd);
}

void pan_to(LPARAM lparam)
{
    SHELL_STATE& s = shell_state();
    POINT p = lparam_point(lparam);
    double dx = 0.0, dy = 0.0;
    // The vertical difference is taken the other way round: a pointer going from (100, 100) to
    // (110, 95) converts 10 and 5 pixels, both positive.
    convert_toworld(p.x - s.pan_x0, dx);
    convert_toworld(s.pan_y0 - p.y, dy);
    WORLD_WINDOW w = s.pan_window;
    w.xmax += dx;
    w.xmin += dx;
    w.ymax += dy;
    w.ymin += dy;
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 0);
    planview_window() = w;
    update_scrollbars(1, 0);
    redraw_view(0, 1);
}

void end_pan()
{
    SHELL_STATE& s = shell_state();
    // A button release without a pan, for instance one started while no project was open, must not
    // touch the capture.
    if (!s.panning)
        return;
    s.panning = false;
    // A running submode may still need the mouse capture, so it is left in place then.
    if (!submode_active())
        ReleaseCapture();
    refresh_mousemove(s.main);
}

void on_wheel(HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    SHELL_STATE& s = shell_state();
    if (!project_is_open() || current_mode() == 11 || s.panning)
        return;
    // The high word is signed; without the cast a notch of -120 would read as 65416.
    int accum = s.wheel_accum + static_cast<std::int16_t>(HIWORD(wparam));
    POINT p = lparam_point(lparam);
    // Wheel messages carry screen coordinates, unlike the other mouse messages handled here.
    ScreenToClient(hwnd, &p);
    const RECT& a = s.plan_area;
    int inside = p.x >= a.left && p.x <= a.right && p.y >= a.top && p.y <= a.bottom;
    int steps = 0;
    // One zoom step is taken per 120 units and the rest is kept for the next message: 50 left over
    // plus 100 makes one step and leaves 30, which suits wheels that report fractions of a notch.
    while (accum >= WHEEL_DELTA || accum <= -WHEEL_DELTA) {
        int inwards = accum > 0;
        accum += inwards ? -WHEEL_DELTA : WHEEL_DELTA;
        zoom_step(inwards, inside, p.x, p.y);
        ++steps;
    }
    s.wheel_accum = static_cast<std::int16_t>(accum);
    if (steps > 0)
        refresh_mousemove(hwnd);
}

void on_enteridle(HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    SHELL_STATE& s = shell_state();
    if (wparam == MSGF_MENU) {
        if ((GetKeyState(VK_F1) & 0x8000) && !s.f1_on_menu) {
            // Return picks the highlighted item, and the flag makes the following WM_COMMAND show
            // its help instead of running it. The flag also stops a held F1 from posting Return
            // again.
            s.f1_on_menu = 1;
            PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
        }
    } else if (wparam == MSGF_DIALOGBOX) {
        project_search_idle(reinterpret_cast<HWND>(lparam));
    }
}

void on_initmenupopup(HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(lparam))
        return;  // the window menu
    HMENU popup = reinterpret_cast<HMENU>(wparam);
    // Position 2 is the third top-level menu, which gets texts with mnemonics and shortcut keys;
    // the right-click menu gets plain ones.
    if (popup && popup == GetSubMenu(GetMenu(hwnd), 2))
        set_undo_redo_items(popup, 0);
    else if (popup && popup == rightclick_popup_menu())
        set_undo_redo_items(popup, 1);
}

}  // namespace

// The position names the entry that undo would take back, and the one after it is what redo would
// restore. With position 2 and top 3, undo shows label 2 and redo label 3; position 0 leaves
// nothing to undo.
int undo_index() { return undo_list().position; }
int undo_count() { return undo_list().top; }
std::string undo_label(int entry)
{
    const auto& entries = undo_list().entries;
    // An index outside the list gives an empty label, so callers need not check it.
    return entry >= 0 && entry < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(entry)].label
                                                                  : std::string();
}

void set_undo_redo_items(HMENU menu, int popup)
{
    if (!menu)
        return;
    int i = undo_index();
    int n = undo_count();
    char text[160];
    if (i >= 1) {
        // snprintf cuts a long label to fit the 160 bytes, ending zero included.
        std::snprintf(text, sizeof text, popup ? "Undo %s" : "&Undo %s\tCtrl-Z", undo_label(i).c_str());
        ModifyMenuA(menu, 3405, MF_BYCOMMAND | MF_STRING | MF_ENABLED, 3405, text);
    } else {
        ModifyMenuA(menu, 3405, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 3405, popup ? "Undo" : "&Undo\tCtrl-Z");
    }
    if (i < n) {
        std::snprintf(text, sizeof text, popup ? "Redo %s" : "&Redo %s\tCtrl-Y", undo_label(i + 1).c_str());
        ModifyMenuA(menu, 3406, MF_BYCOMMAND | MF_STRING | MF_ENABLED, 3406, text);
    } else {
        ModifyMenuA(menu, 3406, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 3406, popup ? "Redo" : "&Redo\tCtrl-Y");
    }
}

void undo_redo_text(int kind, std::string& out)
{
    int i = undo_index();
    int n = undo_count();
    if (kind == 1)
        out = i > 0 ? "Undo: " + undo_label(i) : "Undo: (Nothing)";
    else
        out = i < n ? "Redo: " + undo_label(i + 1) : "Redo: (Nothing)";
}

std::string main_title_text()
{
    std::string title = PRODUCT_NAME;
    if (program_settings().show_versioninfo == 1) {
        char build[32];
        // The build number is padded to five digits, so 42 appears as 00042.
        std::snprintf(build, sizeof build, " (Build %05d)", BUILD_NUMBER);
        title += " ";
        title += VERSION_TEXT;
        title += build;
    }
    if (project_is_open()) {
        const PROGRAM_DIRS& d = program_dirs();
        // Directories keep their case on Linux; the name is upper case.
        title += "    Project [" + d.projects_dir + to_upper(d.project_name) + "]";
    }
    return title;
}

void update_maintitle()
{
    if (HWND main = shell_state().main; main && IsWindow(main))
        SetWindowTextA(main, main_title_text().c_str());
}

// Fixes the geometry first, then replaces the back buffer, then repaints bars and plan. The order
// matters: fixaspect and the redraw depend on the pixel area set from the new plan area.
void layout_mainwindow(HWND hwnd, int size_type)
{
    SHELL_STATE& s = shell_state();
    if (s.plot_preview_open)
        return;
    ++s.layouts;
    int h = standard_row_height();
    RECT client{};
    GetClientRect(hwnd, &client);
    int W = client.right, H = client.bottom;

    int l = 0, t = 0, r = 0, b = 0;
    // The tool windows take their share between the two rows of bars and hand back what is left in
    // l, t, r and b.
    layout_toolwindows(0, W, h - 2, H - h + 1, l, t, r, b);

    int sh = GetSystemMetrics(SM_CYHSCROLL);
    int sv = GetSystemMetrics(SM_CXVSCROLL);
    auto place = [](HWND w, int x, int y, int cx, int cy) {
        if (w && IsWindow(w))
            MoveWindow(w, x, y, cx, cy, TRUE);
    };
    // Bars start one pixel outside the client area and overlap by one, so neighbouring borders
    // merge. With W at 1000 the left bar ends after pixel 849, where the right one begins, and
    // that one runs to 1001.
    place(s.giline, -1, -1, W - 149, h);
    place(s.upcoord, W - 151, -1, 152, h);
    place(s.cmdline, -1, H - h + 1, W - 149, h);
    place(s.lowcoord, W - 151, H - h + 1, 152, h);
    cmdline_follow_prompt();
    place(s.hscrollback, l + 1, b - sh, r - l - 1, sh);
    place(s.vscrollback, r - sv, t + 1, sv, b - t - sh - 1);

    // Right and bottom are the last pixels before the scroll bars; the hit tests on this area
    // count them as inside.
    s.plan_area = RECT{l + 1, t + 1, r - sv - 1, b - sh - 1};
    set_pixelarea(s.plan_area.left, s.plan_area.top, s.plan_area.right, s.plan_area.bottom);
    // The map goes with the main window when that is made smaller.
    RECT frame{};
    if (size_type != static_cast<int>(SIZE_MINIMIZED) && GetWindowRect(hwnd, &frame)) {
        RECT plan = s.plan_area;
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&plan), 2);
        // Gets the frame of the previous layout, so laid_frame may be updated only afterwards. A
        // minimized window leaves it unchanged.
        worldmap_follow_main(s.laid_frame, plan);
        s.laid_frame = frame;
    }

    replace_backbuffer(hwnd, W, H);

    repaint_toolwindows();
    for (HWND bar : {s.giline, s.upcoord, s.cmdline, s.lowcoord, s.hscrollback, s.vscrollback}) {
        if (bar && IsWindow(bar)) {
            InvalidateRect(bar, nullptr, TRUE);
            UpdateWindow(bar);
        }
    }

    if (project_is_open()) {
        UpdateWindow(hwnd);
        WORLD_WINDOW w{};
        // With an empty project the current view stays as it is; otherwise it is refitted to the
        // sections with 3.2 feet of margin on each side.
        if (project_extents(w)) {
            double margin = 3.2 * world_units_per_foot();
            w.xmax += margin;
            w.ymax += margin;
            w.xmin -= margin;
            w.ymin -= margin;
            // A minimized window has no useful pixel shape to fit the view to.
            if (size_type != static_cast<int>(SIZE_MINIMIZED))
                fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 0);
            planview_window() = w;
        }
        // Mode 11 redraws its own view, so the plan redraw and the scroll bars are skipped.
        if (current_mode() == 11) {
            SendMessageA(hwnd, UM_REDRAWTEMP, 0, 0);
            return;
        }
        redraw_view(1, 1);
    }
    update_scrollbars(1, 0);
}

void read_windowplacement(int& show, RECT& rect)
{
    int window_show = 1;
    ini_get_bool(INI_SECTION, "window_show", 1, window_show);
    if (window_show == 1) {
        show = SW_MAXIMIZE;
        rect = RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
        return;
    }
    int x = 0, y = 0, width = 640, height = 480;
    ini_get_int(INI_SECTION, "window_x", 0, x);
    ini_get_int(INI_SECTION, "window_y", 0, y);
    ini_get_int(INI_SECTION, "window_width", 640, width);
    ini_get_int(INI_SECTION, "window_height", 480, height);
    // Position and size are fitted to a monitor before right and bottom are worked out from them.
    fit_windowtomonitor(x, y, width, height);
    show = SW_SHOW;
    rect = RECT{x, y, x + width, y + height};
}

void write_windowplacement(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return;
    // Both states are stored as maximized, and the stored position and size stay untouched; a
    // minimized window's rectangle would be useless at the next start.
    if (IsZoomed(hwnd) || IsIconic(hwnd)) {
        ini_put_bool(INI_SECTION, "window_show", 1);
        return;
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    ini_put_bool(INI_SECTION, "window_show", 0);
    ini_put_int(INI_SECTION, "window_x", r.left);
    ini_put_int(INI_SECTION, "window_y", r.top);
    ini_put_int(INI_SECTION, "window_width", r.right - r.left);
    ini_put_int(INI_SECTION, "window_height", r.bottom - r.top);
}


LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    SHELL_STATE& s = shell_state();
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd);
        return 0;
    case WM_SIZE:
        update_maintitle();
        // The plot preview stretches over the work area; the main window
        // keeps its layout under it.
        if (!plotpreview_isopen())
            layout_mainwindow(hwnd, static_cast<int>(wparam));
        // Runs on the first size message only, because the saved window places need the laid-out
        // plan area, converted here to screen coordinates.
        if (s.window_settings_due) {
            s.window_settings_due = 0;
            RECT plan = s.plan_area;
            ClientToScreen(hwnd, reinterpret_cast<POINT*>(&plan.left));
            ClientToScreen(hwnd, reinterpret_cast<POINT*>(&plan.right));
            load_window_settings(plan);
            create_planwindow();
        }
        return 0;
    case WM_MOVE:
        cmdline_follow_prompt();
        return 0;
    case WM_SIZING:
        on_sizing(wparam, reinterpret_cast<RECT*>(lparam));
        return 1;
    case WM_PAINT:
        on_paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since painting from the back buffer covers it; erasing
        // first would flicker.
        return 1;
    case WM_MOUSEMOVE:
        if (s.panning) {
            pan_to(lparam);
            return 0;
        }
        send_to(s.smartmouse, UM_TIPHOVER, reinterpret_cast<WPARAM>(hwnd), lparam);
        send_to(s.giline, UM_GIHOVEROFF);
        forward(hwnd, msg, wparam, lparam);
        return 0;
    case WM_LBUTTONDOWN:
        // An edit in progress in the bar is finished first; if that does not succeed, the click
        // goes no further.
        if (!giline_finish_edit(0))
            return 0;
        forward(hwnd, msg, wparam, lparam);
        return 0;
    case WM_LBUTTONDBLCLK:
        // Only the idle state gets a real double click. Elsewhere it becomes a second press, so
        // that two quick clicks while entering points both count.
        if (current_mode() == 0 && !submode_active())
            forward(hwnd, WM_LBUTTONDBLCLK, wparam, lparam);
        else
            forward(hwnd, WM_LBUTTONDOWN, wparam, lparam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (!giline_finish_edit(1))
            return 0;
        forward(hwnd, WM_RBUTTONDOWN, wparam, lparam);
        return 0;
    case WM_MBUTTONDOWN:
        start_pan(hwnd, lparam);
        return 0;
    case WM_MBUTTONUP:
        end_pan();
        return 0;
    case WM_MBUTTONDBLCLK:
        // The second press of a quick pair arrives as a double click and must start a pan like the
        // first.
        SendMessageA(hwnd, WM_MBUTTONDOWN, wparam, lparam);
        return 0;
    case WM_MOUSEWHEEL:
        if (GetFocus() == hwnd)
            on_wheel(hwnd, wparam, lparam);
        return 0;
    case WM_KEYDOWN:
        if (wparam != VK_F1)
            forward(hwnd, msg, wparam, lparam);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lparam) != HTCLIENT) {
            send_to(s.smartmouse, UM_TIPHIDE);
            send_to(s.giline, UM_GIHOVEROFF);
        }
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_MENUSELECT:
        send_to(s.giline, UM_GIACCEPT, 0, reinterpret_cast<LPARAM>(hwnd));
        send_to(s.smartmouse, UM_TIPHIDE);
        send_to(s.giline, UM_GIHOVEROFF);
        if (current_mode() == 0)
            prompt_menuhint(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HMENU>(lparam));
        return 0;
    case WM_ENTERIDLE:
        on_enteridle(hwnd, wparam, lparam);
        return 0;
    case WM_COMMAND:
        // Set by on_enteridle when F1 was pressed on an open menu; cleared before the help opens
        // so that the next command runs normally.
        if (s.f1_on_menu) {
            s.f1_on_menu = 0;
            menu_help(LOWORD(wparam));
            return 0;
        }
        open_pp(hwnd, wparam);
        return 0;
    case WM_INITMENUPOPUP:
        on_initmenupopup(hwnd, wparam, lparam);
        return 0;
    case WM_SYSCOLORCHANGE:
        if (s.btnface_brush)
            DeleteObject(s.btnface_brush);
        s.windowtext_color = GetSysColor(COLOR_WINDOWTEXT);
        s.btnface_color = GetSysColor(COLOR_BTNFACE);
        s.btnface_brush = CreateSolidBrush(s.btnface_color);
        return 0;
    case UM_STARTMODE:
        modes_on_startmode(hwnd, wparam, lparam);
        return 0;
    case UM_ENDMODE:
        modes_on_endmode(hwnd, wparam, lparam);
        return 0;
    case UM_RESETCURSOR:
    case UM_REFPOINTENTER:
    case UM_REFPOINTLEAVE:
    case UM_WALKLIST:
    case UM_WALKDONE:
    case UM_SELDETAIL:
    case UM_SELDONE:
    case UM_SELDETAILEND:
    case UM_REDRAWTEMP:
        forward(hwnd, msg, wparam, lparam);
        return 0;
    case UM_DIGITIZER:
        digitizer_dispatch(hwnd);
        return 0;
    case WM_CLOSE:
        // The mode is ended by a direct call, not a posted message, so it has finished before the
        // project is closed.
        if (current_mode() != 0)
            dispatch_modeproc(hwnd, UM_ENDMODE, 0, 0);
        if (project_is_open())
            closeproj(hwnd, CLOSE_ASK);
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        on_destroy(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}
