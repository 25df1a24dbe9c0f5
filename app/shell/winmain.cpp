/*
 * Brings the program up, runs its message loop and takes it down again. WinMain calls
 * shell_startup, which checks for a running instance, installs the hooks that join the libraries
 * and creates the windows; message_loop_iteration then runs until WM_QUIT, and shell_shutdown
 * stops the helpers and frees the lock. The steps share the main window handle in shell_state, the
 * accelerator table and the digitizer buffer. The instance check must come before the shared state
 * is reset, and the classes must be registered before the windows are made. An open digitizer port
 * turns the loop from waiting to polling.
 */
#include "app/viewing/plandrawing.h"
#include "app/shell/winmain.h"

#include "annotations/helplines.h"
#include "app/shell/covervalid.h"
#include "app/plot/plotjob.h"
#include "planview/draw/dimenfont.h"
#include "estimating/exportreport.h"
#include "estimating/helplineplanes.h"
#include "output/plot/plotport.h"

#include "app/sections/addroof.h"
#include "app/sections/cutoutdetails.h"
#include "app/sections/cutoutwizard.h"
#include "geometry/outlinegeom.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "annotations/dxfunderlay.h"
#include "annotations/plancmds.h"
#include "app/shell/splash.h"
#include "app/shell/preview.h"
#include "app/shell/search.h"
#include "app/shell/digitizer.h"
#include "planview/bars/closepreview.h"
#include "planview/draw/drawoptions.h"
#include "planview/bars/quickmenu.h"
#include "app/shell/shortcuts.h"
#include "app/viewing/view3d.h"
#include "planview/modes/sectchoose.h"
#include "geometry/view3d.h"
#include "planview/bars/opendlg.h"
#include "planview/draw/drawmath.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/draw/navigate.h"
#include "app/viewing/scrollframes.h"
#include "app/viewing/smartmouse.h"
#include "app/viewing/viewmodes.h"
#include "app/viewing/worldmap.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "planview/modes/shellmodes.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/redraw.h"
#include "planview/draw/screendraw.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/appmsg.h"
#include "app/shell/regress.h"
#include "planview/draw/viewmap.h"
#include "annotations/planwindow.h"
#include "editing/addlow.h"
#include "editing/modetable.h"
#include "estimating/planepick.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "materials/ssgrid.h"
#include "model/dirs.h"
#include "model/jobthreads.h"
#include "model/savetx.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "objects/objentermode.h"
#include "objects/objfile.h"
#include "objects/objlists.h"
#include "objects/objnames.h"
#include "objects/objpick.h"
#include "output/printing.h"
#include "objects/objdraw.h"
#include "platform/backend.h"
#include "platform/serial.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Null until shell_startup builds it, after the windows exist; the loop skips key translation
// while it is null, and shell_shutdown destroys it.
HACCEL g_accel = nullptr;
// -1 while no lock is held. The descriptor stays open for the whole run, because the lock of flock
// lasts only as long as the open file.
int g_lock_fd = -1;
// A regression run was asked for and did not run.
bool g_regression_failed = false;

// Sets the flag that WinMain turns into exit code 1 and tells the user. shell_startup calls it
// when another instance is running, when the main window cannot be made and when the regression
// run returns 0.
void report_regression_not_run(const std::string& folder)
{
    g_regression_failed = true;
    std::string text = "ERROR(WinMain): The planes regression run over " + folder + " did not run.";
    MessageBoxA(nullptr, text.c_str(), "Vantrel", MB_OK | MB_TASKMODAL);
}

// Registers one window class with the values the shell's classes share. A null background, as the
// main window has, means Windows erases nothing and the procedure has to cover the area itself.
// The cursor is the arrow unless the caller names another, as the world map does.
void register_one(HINSTANCE instance, const char* name, WNDPROC proc, UINT style, HICON icon, HBRUSH background,
                  const char* menu, int window_extra, LPCSTR cursor = IDC_ARROW)
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = window_extra;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorA(nullptr, cursor);
    wc.hbrBackground = background;
    wc.lpszMenuName = menu;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

HBRUSH stock_brush(int which) { return reinterpret_cast<HBRUSH>(GetStockObject(which)); }

// Reads what the digitizer port holds, without blocking.
void read_digitizer_port()
{
    // The loop calls this only when a port is open and no message waits, so dig_handle is not -1
    // here.
    DIGITIZER_BUFFER& d = digitizer_buffer();
    HANDLE port = reinterpret_cast<HANDLE>(d.dig_handle);
    DWORD errors = 0;
    COMSTAT status;
    if (!ClearCommError(port, &errors, &status) || status.cbInQue == 0) {
        // Nothing waits: wait a moment for the port instead of spinning.
        serial_wait_readable(port, 10);
        return;
    }
    std::array<std::uint8_t, 1024> local{};
    DWORD got = 0;
    // Takes at most 1024 bytes, the size of local; what the port still holds is read on a later
    // pass of the loop.
    if (!ReadFile(port, local.data(), std::min<DWORD>(status.cbInQue, 1024), &got, nullptr)) {
        ClearCommError(port, &errors, nullptr);  // the bytes are lost, polling goes on
        return;
    }
    // New bytes go behind those already held, up to 1024 in total. With 1000 held and 40 read, 24
    // are stored and 16 are dropped.
    for (DWORD i = 0; i < got && d.dig_count < 1024; ++i)
        d.dig_buffer[static_cast<std::size_t>(d.dig_count++)] = local[i];
    // The message is posted, not sent, so the main window handles the report in its turn from the
    // loop and not inside this read.
    if (digitizer_report_ready())
        PostMessageA(shell_state().main, UM_DIGITIZER, 0, 0);
}

// The plan view's services of the libraries above it.
void install_view_hooks()
{
    VIEW_HOOKS& h = view_hooks();
    h.objects_pick = [](int px, int py, int& id, int& kind) { return objects_pick(px, py, id, kind); };
    h.objects_pick_point = [](int px, int py, int edges, PNT2D& a, PNT2D& b) {
        return objects_pick_point(px, py, edges, a, b);
    };
    h.pick_planevertex = pick_planevertex;
    h.pick_planeedge = pick_planeedge;
    h.set_currentobject = set_currentobject;
    h.get_currentobject = get_currentobject;
    h.refpoint_to_currentobject = refpoint_to_currentobject;
    h.fill_objectbox = giline_fill_objecttree;
    // id -1 and kind 0 are what the combo gets if get_currentobject leaves them as they are.
    h.select_objectbox = [](HWND combo) {
        int id = -1, kind = 0;
        get_currentobject(id, kind);
        objects_combo_select(combo, kind, id);
    };
    // Only a result of exactly 1 counts as an object chosen; other results become 0.
    h.objectbox_get = [](HWND combo, int& kind, int& id) { return objects_combo_get(combo, kind, id) == 1 ? 1 : 0; };
    h.objects_extents = [](double& x0, double& y0, double& x1, double& y1) {
        return objects_extents(x0, y0, x1, y1);
    };
    h.objects_current_extents = [](double& x0, double& y0, double& x1, double& y1) {
        return objects_current_extents(x0, y0, x1, y1);
    };
    // The argument order changes on the way: kind follows the coordinates in the hook but precedes
    // them in draw_objectlabel.
    h.draw_objectlabel = [](HDC hdc, const char* text, double x, double y, int kind, int code) {
        draw_objectlabel(hdc, text, kind, x, y, code);
    };
    // Repaints only when the 3D window exists and metaldata_to_view3d returns nonzero; the
    // background is not erased first.
    h.refresh_view3d = [] {
        HWND view = view3d_window();
        if (view && IsWindow(view) && metaldata_to_view3d(0))
            InvalidateRect(view, nullptr, FALSE);
    };
    // Only sets a flag; unlike refresh_view3d it neither converts data nor repaints.
    h.invalidate_view3d = [] { view3d_state().rebuild_requested = 1; };
    h.require_section_kind = require_section_kind;
    h.rightangle_closepnt = compute_rightangle_closepnt;
    h.drawing_templates = drawingtemplate_names;
    h.apply_drawingtemplate = [](const std::string& name) { apply_drawingtemplate(name); };
    // 0 selects show_importdxf, other numbers show_importplan. toggle_underlay uses the same
    // numbering and flips the setting through a reference, so the change shows here at once.
    h.underlay_shown = [](int which) {
        return which == 0 ? program_settings().show_importdxf : program_settings().show_importplan;
    };
    h.toggle_underlay = [](int which) {
        int& shown = which == 0 ? program_settings().show_importdxf : program_settings().show_importplan;
        shown = !shown;
    };
    set_objects_refpoint_setter([](double x, double y) { move_refpoint_marked(x, y); });
    install_view_upkeep(VIEW_UPKEEP{giline_refill, giline_fill_details, reset_refpoint});
}

}  // namespace

DIGITIZER_BUFFER& digitizer_buffer()
{
    static DIGITIZER_BUFFER d;
    return d;
}

REGRESSION_REQUEST& regression_request()
{
    static REGRESSION_REQUEST r;
    return r;
}

HACCEL shell_accelerators() { return g_accel; }
// The table in use is handed to create_shortcuts, and its result is what the loop translates with
// from the next message on.
void rebuild_shortcuts() { g_accel = create_shortcuts(g_accel); }

// Takes the lock with flock on a file that is created when absent. The lock belongs to the open
// descriptor and not to the file's existence, so a file left behind by a crashed run does not
// block the next start. Returns true at once when this process already holds it.
bool acquire_instance_lock()
{
    if (g_lock_fd >= 0)
        return true;
    std::string dir = program_dirs().program_dir;
    if (dir.empty())
        dir = program_dir();
    // No separator is added, so the directory has to end with one.
    std::string path = dir + "VANTREL.LCK";
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
    // the lock after this process ended.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;  // no lock possible: do not keep the user out
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for the other instance
    // to end.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_lock_fd = fd;
    return true;
}

void release_instance_lock()
{
    // Without a lock this does nothing, so it can be called after an acquire_instance_lock that
    // went on without one. The file itself stays on disk.
    if (g_lock_fd >= 0) {
        flock(g_lock_fd, LOCK_UN);
        ::close(g_lock_fd);
        g_lock_fd = -1;
    }
}

// Has to run before shell_startup creates its first window, since CreateWindowExA looks the
// classes up by name. It follows create_colorbrushes there, and the smart mouse's class takes its
// background from color_brush.
void register_shell_classes(HINSTANCE instance)
{
    HICON icon = LoadIconA(instance, "ICON_VANTREL");
    register_one(instance, MAIN_CLASS, MainWndProc, CS_DBLCLKS, icon, nullptr, "MainMenu", 0);
    register_one(instance, "VANTREL:CMDLINE", CmdlineWndProc, 0, nullptr, stock_brush(LTGRAY_BRUSH), nullptr, 0);
    register_one(instance, "VANTREL:UPCOORD", UpcoordWndProc, 0, nullptr, stock_brush(LTGRAY_BRUSH), nullptr, 0);
    register_one(instance, "VANTREL:LOWCOORD", LowcoordWndProc, 0, nullptr, stock_brush(LTGRAY_BRUSH), nullptr, 0);
    register_one(instance, "VANTREL:GILINE", GilineWndProc, 0, nullptr, stock_brush(LTGRAY_BRUSH), nullptr, 0);
    register_spreadsheet_class(instance);
    register_one(instance, "VANTREL:SMARTMOUSE", SmartmouseWndProc, 0, nullptr, color_brush(CI_YELLOW), nullptr, 0);
    register_one(instance, "VANTREL:HSCROLLBACK", HscrollbackWndProc, 0, nullptr, stock_brush(LTGRAY_BRUSH), nullptr,
                 0);
    register_one(instance, "VANTREL:VSCROLLBACK", VscrollbackWndProc, 0, nullptr, stock_brush(LTGRAY_BRUSH), nullptr,
                 0);
    register_one(instance, "VANTREL:WORLDMAP", WorldmapWndProc, 0, icon, stock_brush(WHITE_BRUSH), nullptr, 0,
                 IDC_CROSS);
    register_worldmapbuttons();
    register_planwindow(instance);
    register_view3d();
    register_view3d_toolbar();
    register_preview_class();
}

// Returns false when another instance runs or the main window cannot be made, and this process
// then holds no lock. A regression run returns true even when it failed, so the loop and the
// ordinary shutdown still follow.
bool shell_startup(HINSTANCE instance, const char* command_line)
{
    // The state of a running instance is left alone until the check below.
    DIGITIZER_BUFFER fresh_digitizer;
    REGRESSION_REQUEST request;
    char folder[MAX_PATH] = {};
    request.active = parse_regressionarg(command_line ? command_line : "", folder);
    request.folder = request.active ? folder : "";

    // acquire_instance_lock puts its file in this directory, so it is set before the check below.
    program_dirs().program_dir = program_dir();
    locate_ini_file();

    // The window search finds an instance that already shows its main window; the lock finds one
    // that holds the same program directory but has no window yet. The lock is tried only when no
    // window was found.
    if (FindWindowA(MAIN_CLASS, nullptr) || !acquire_instance_lock()) {
        // The running instance comes forward and the box stays above it.
        platform_raise_other_instance(MAIN_CLASS);
        MessageBoxA(nullptr, "Vantrel is already running.", "Vantrel",
                    MB_OK | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND);
        if (request.active)
            report_regression_not_run(request.folder);
        return false;
    }

    // Every change of the project asks for the coverage rebuild; every
    // project opened sets the plan scale values from its scale.
    install_coverage_rebuild();
    install_coverage_drawing();
    // Every project open checks the coverage of its sections and groups.
    install_coverage_validation();
    install_set_dpsqr(set_dpsqr);
    // Printing tests the printer settings as they load, and reports where
    // each printed document went.
    output_install();
    install_plot_job();
    // The store's erasing draws on the plan view; the current section is
    // highlighted there.
    install_planview_drawing();
    install_planview_redraw();
    // The scroll bars and the world map follow every change of the view.
    install_worldmap_hooks();
    install_view_modes();
    install_object_highlight(highlight_currentobject);
    // The roof objects join the project's stores, names and settings, and
    // pick through the plan view's mapping.
    objects_install();
    set_objects_viewmap(screentoworld, convert_toworld);
    install_view_hooks();
    install_shellmodes();
    // The drawing modes the shell owns.
    install_addroof_mode();
    install_cutoutwizard_mode();
    install_cutoutdetails();
    install_drawoptions();
    // Dimensions, notes, arrows and help lines: their stores, drawing,
    // picking and modes; the help lines snap to the roof planes.
    annotations_install();
    install_helpline_planes();
    install_dimenfont_plotter([] { return plotport_settings().hpgl_size == 0 ? 0 : 1; });
    set_settings_hook(HOOK_CLOSEPREVIEW, closepreview_read_settings, closepreview_write_settings);
    set_settings_hook(HOOK_FILELISTSORT, load_filelist_sort, save_filelist_sort);
    set_settings_hook(HOOK_SEARCH, search_read_settings, search_write_settings);
    set_settings_hook(HOOK_EXPORTREPORT, exportreport_read_settings, exportreport_write_settings);
    install_project_chooser(run_opendlg_dialog);
    install_title_dialog(run_titledlg);
    // Opening and creating projects set the plan view's window.
    install_plan_window([](double& xmax, double& ymax, double& xmin, double& ymin, bool initial) {
        // An initial window covers the middle of the world, from 10 to 90 percent of the corner on
        // each axis: a corner at x 1000 gives 100 to 900. Otherwise the caller's four values are
        // used.
        if (initial) {
            xmax = 0.9 * world_corner_x();
            ymax = 0.9 * world_corner_y();
            xmin = 0.1 * world_corner_x();
            ymin = 0.1 * world_corner_y();
        }
        fixaspect(xmax, ymax, xmin, ymin, 1);
        // The stored window and the one given to set_worldwindow get the same four values, after
        // fixaspect, so the two agree.
        planview_window() = WORLD_WINDOW{xmax, ymax, xmin, ymin};
        set_worldwindow(xmax, ymax, xmin, ymin);
    });
    install_planview_window_getter([](double& xmax, double& ymax, double& xmin, double& ymin) {
        const WORLD_WINDOW& w = planview_window();
        xmax = w.xmax;
        ymax = w.ymax;
        xmin = w.xmin;
        ymin = w.ymin;
    });

    // The DXF underlay joins the project life cycle, the plan view and the
    // mode table.
    dxf_install();
    // The plan image likewise.
    planimage_install();
    // The editing modes, for every number of the table not installed above.
    install_editing_modes();
    // The tablet's closing buttons reach Add Low Area while it takes points.
    digitizer_mode_hooks().addlow_entering = [] {
        // 1 only while Add Low Area has a state and that state is at step 1; a null state gives 0.
        const ADDLOW_STATE* s = addlow_state();
        return s && s->step == 1 ? 1 : 0;
    };
    digitizer_mode_hooks().addlow_setcode = [](int code) {
        if (ADDLOW_STATE* s = addlow_state())
            s->close_code = code;
    };
    // And Add Object its closing, arc and back-up buttons.
    digitizer_mode_hooks().enterobject_digbutton = enterobject_digbutton;

    // s refers to the shared state, so the reset clears what it held before and the handles stored
    // below are seen by the other modules at once.
    SHELL_STATE& s = shell_state();
    s = SHELL_STATE{};
    s.instance = instance;
    digitizer_buffer() = fresh_digitizer;
    REGRESSION_REQUEST& rq = regression_request();
    rq = request;

    if (!rq.active)
        show_splash();

    create_colorbrushes();
    register_shell_classes(instance);

    int show = SW_SHOW;
    RECT r{};
    read_windowplacement(show, r);
    // CW_USEDEFAULT asks Windows to choose and must pass through unchanged; taking left from it
    // would give a meaningless width. Other rectangles are turned into sizes: left 100 and right
    // 900 give 800.
    int width = r.right == CW_USEDEFAULT ? CW_USEDEFAULT : r.right - r.left;
    int height = r.bottom == CW_USEDEFAULT ? CW_USEDEFAULT : r.bottom - r.top;
    HWND main = CreateWindowExA(0, MAIN_CLASS, "VANTREL", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, r.left, r.top,
                                width, height, nullptr, nullptr, instance, nullptr);
    if (!main) {
        // WinMain skips shell_shutdown when start-up fails, so the lock has to be freed here.
        release_instance_lock();
        if (rq.active)
            report_regression_not_run(rq.folder);
        return false;
    }
    // Messages sent while CreateWindowExA runs reach MainWndProc before this assignment.
    s.main = main;

    // The bars are created with no size and get one from the main window's layout, so they have to
    // exist before ShowWindow below.
    const DWORD bar = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    s.cmdline = CreateWindowExA(0, "VANTREL:CMDLINE", "", bar | WS_CLIPCHILDREN | WS_BORDER, 0, 0, 0, 0, main,
                                nullptr, instance, nullptr);
    s.upcoord = CreateWindowExA(0, "VANTREL:UPCOORD", "", bar | WS_BORDER, 0, 0, 0, 0, main, nullptr, instance,
                                nullptr);
    s.lowcoord = CreateWindowExA(0, "VANTREL:LOWCOORD", "", bar | WS_BORDER, 0, 0, 0, 0, main, nullptr, instance,
                                 nullptr);
    s.giline = CreateWindowExA(0, "VANTREL:GILINE", "", bar | WS_BORDER, 0, 0, 0, 0, main, nullptr, instance,
                               nullptr);
    // A popup owned by the main window and not a child, so it can reach beyond the main window's
    // edges. Without WS_VISIBLE it stays hidden until it is shown.
    s.smartmouse = CreateWindowExA(0, "VANTREL:SMARTMOUSE", "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, main, nullptr,
                                   instance, nullptr);
    set_hovertip_window(s.smartmouse);
    s.hscrollback = CreateWindowExA(0, "VANTREL:HSCROLLBACK", "", bar, 0, 0, 0, 0, main, nullptr, instance,
                                    nullptr);
    s.vscrollback = CreateWindowExA(0, "VANTREL:VSCROLLBACK", "", bar, 0, 0, 0, 0, main, nullptr, instance,
                                    nullptr);

    // If the count is the same after ShowWindow, no layout took place and a WM_SIZE is sent by
    // hand.
    int layouts = s.layouts;
    ShowWindow(main, show);
    if (s.layouts == layouts) {
        // The first show lays the window out even when its size did not
        // change.
        RECT c{};
        GetClientRect(main, &c);
        SendMessageA(main, WM_SIZE, IsZoomed(main) ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    }

    init_recentcmds();
    g_accel = create_shortcuts(nullptr);

    if (rq.active) {
        if (!do_regressiontests(main, rq.folder.c_str()))
            report_regression_not_run(rq.folder);
        // Sent whether or not the tests ran, so a regression start does not leave the window
        // waiting for a user.
        SendMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return true;
}

// Takes one message and offers it to the accelerators before its window. Without a digitizer it
// sleeps in GetMessageA; with one it polls, so the port is read whenever the queue is empty.
bool message_loop_iteration()
{
    MSG msg{};
    DIGITIZER_BUFFER& d = digitizer_buffer();
    if (d.dig_handle == -1) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0)
            return false;
        // -1 reports an error and leaves no valid message, so nothing is dispatched and the loop
        // goes on.
        if (got == -1)
            return true;
    } else {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            read_digitizer_port();
            return true;
        }
        // PeekMessageA does not tell WM_QUIT apart in its result as GetMessageA does, so the
        // message itself is tested.
        if (msg.message == WM_QUIT)
            return false;
    }
    HWND main = shell_state().main;
    // A translated key has already reached the main window as a command; dispatching it as well
    // would handle it twice.
    if (main && g_accel && TranslateAcceleratorA(main, g_accel, &msg))
        return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void shell_shutdown()
{
    // Nothing of the program's runs on after it: the undo's links (a job
    // of the helpers') made, every helper stopped.
    finish_snapshot_links(project_tmp_path());
    job_threads::stop_helpers();
    if (g_accel) {
        DestroyAcceleratorTable(g_accel);
        g_accel = nullptr;
    }
    // Freed after the helpers have stopped, so a new instance cannot take the program directory
    // while they still run.
    release_instance_lock();
    shell_state().main = nullptr;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int)
{
    // Cleared at each call, so the result of an earlier call in the same process does not count.
    g_regression_failed = false;
    if (!shell_startup(instance, command_line))
        return g_regression_failed ? 1 : 0;
    while (message_loop_iteration()) {
    }
    // A loop that ended with nothing left to wait for (no display) still
    // closes the main window properly, so the settings are written.
    if (HWND main = shell_state().main; main && IsWindow(main))
        DestroyWindow(main);
    // The main window is gone by now, so its closing work ran while the helpers and the lock were
    // still there.
    shell_shutdown();
    return g_regression_failed ? 1 : 0;
}
