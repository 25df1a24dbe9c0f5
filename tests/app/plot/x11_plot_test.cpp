// The Plot command on a real X server (VANTREL_X11_TESTS=1 with Xvfb), tried
// as a new user would: Ctrl+P opens the preview with the sheet drawn in its
// pixels; a right click on the preview offers the Move popup, "Move
// &Headers" drags the headers with the mouse and a click puts them down;
// "Export DXF and &Exit" writes the drawing with the headers moved.
#include <X11/keysym.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/plot/plotjob.h"
#include "app/shell/winmain.h"
#include "app/viewing/worldmap.h"
#include "model/points.h"
#include "model/settings.h"
#include "output/borders.h"
#include "output/plot/preview.h"
#include "planview/hooks/plotstate.h"
#include "platform/menu.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/plot_project.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"
#include "tests/support/x11_layout.h"

namespace {

using x11test::pump_until;

class X11Plot : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        // The program directory is the process's: the next test finds it
        // without the border files this one wrote, as a new user has it.
        for (int size = 0; size < PLOT_SIZE_COUNT; ++size)
            std::filesystem::remove(border_file_path(size));
        X11ShellTest::TearDown();
    }
    void ctrl_key(KeySym sym)
    {
        Display* d = server_->display();
        unsigned ctrl = XKeysymToKeycode(d, XK_Control_L), key = XKeysymToKeycode(d, sym);
        xtest_.key(d, ctrl, True, 0);
        xtest_.key(d, key, True, 0);
        xtest_.key(d, key, False, 0);
        xtest_.key(d, ctrl, False, 0);
        XFlush(d);
    }
    // Pixels of the preview window that are not white as the server shows
    // them.
    int drawn_pixels(HWND preview)
    {
        RECT r{};
        GetWindowRect(preview, &r);
        return (r.right - r.left) * (r.bottom - r.top) - count_screen_pixels(r, RGB(255, 255, 255));
    }

    // A printer plot of sheet A with its border on "PDF File".
    static void plot_on_pdf_printer(const PrintEnvironment& printing)
    {
        PROGRAM_SETTINGS& s = program_settings();
        s.plot_printer = "PDF File,PDF," + printing.documents();
        s.plot_plottype = PLOT_TYPE_PRINTER;
        s.printer_plotsize = 0;
        s.plot_border = 1;
    }
    // Runs the Plot command. The dialog runs its own message loop, as in the
    // program: a timer waits until the first pass has run and the screen
    // shows the dialog as the program painted it, with no paint pending,
    // lets `look` look at the preview there, and closes the dialog.
    void plot_and_look(const std::function<void(HWND preview)>& look)
    {
        static std::function<void(HWND)> looking;
        static X11Plot* self = nullptr;
        static int ticks = 0;
        looking = look;
        self = this;
        ticks = 0;
        SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
            HWND preview = pp_window();
            HWND dialog = preview ? GetParent(preview) : nullptr;
            const bool settled = dialog && pp_passdone() && !GetUpdateRect(dialog, nullptr, FALSE) &&
                                 !GetUpdateRect(preview, nullptr, FALSE) && self->differing_pixels(dialog) == 0;
            if (!settled && ++ticks < 500)
                return;
            KillTimer(nullptr, id);
            if (settled)
                looking(preview);
            if (dialog)
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        plot_fn(main);
        looking = nullptr;
    }
    // The preview as the server shows it against the printed part of the
    // sheet; kept as a picture when VANTREL_X11_SHOTS names a folder.
    plot_project::BandCheck bands_of(HWND preview, const plot_project::PrintedPart& part, const std::string& name)
    {
        RECT c{};
        GetClientRect(preview, &c);
        POINT o{0, 0};
        ClientToScreen(preview, &o);
        const RECT r{o.x, o.y, o.x + c.right, o.y + c.bottom};
        const x11test::Shot shot(server_->display(), r, screen_);
        x11test::keep_shot(shot, r, name);
        return plot_project::check_bands(part, c.right, c.bottom,
                                         [&](int x, int y) { return shot.at(o.x + x, o.y + y); });
    }
};

TEST_F(X11Plot, CtrlPPreviewMoveHeadersAndExportDxfAndExit)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    open_project();
    plot_project::hip_for_dxf_a();
    // Where the drawing went is said once the file is written.
    msgbox_script::expect(IDOK, "The drawing has been exported to:\n\n" + dir.file("JOB.DXF"));

    bool preview_drawn = false, popup_shown = false, dragging = false, moved = false, prompt_shown = false;
    HMENU move_menu = nullptr;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu) {
            auto* tracker = static_cast<user::MenuTracker*>(loop.data);
            move_menu = tracker ? tracker->menu() : nullptr;
            popup_shown = pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            RECT r{};
            // "Move &Headers": after 700..702, a separator and 703.
            ASSERT_TRUE(GetMenuItemRect(loop.owner, move_menu, 5, &r));
            click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return;
        }
        HWND dlg = loop.window;
        if (loop.name == "PlotPreviewDlg") {
            ASSERT_TRUE(pump_until([&] { return x11::window_of(dlg) != 0; }));
            HWND preview = pp_window();
            ASSERT_NE(preview, nullptr);
            // The first pass runs from the timer; the sheet appears.
            preview_drawn = pump_until([&] {
                return !pp_items(PP_BORDER).empty() && differing_pixels(dlg) == 0 && drawn_pixels(preview) > 500;
            });
            RECT pr{};
            GetWindowRect(preview, &pr);
            const POINT mid{(pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2};
            click(mid, 3);  // right click: the Move popup
            dragging = pump_until([&] { return pp_dragging() != 0; });
            POINT cursor{};
            GetCursorPos(&cursor);
            click(POINT{cursor.x - 40, cursor.y + 20});  // put the headers down
            moved = pump_until([&] { return pp_dragging() == 0 && pp_blockoffset(PP_HEADERS).x != 0; });
            click(x11test::Session::center_of(GetDlgItem(dlg, 120)));  // "Ex&port DXF"
        } else if (loop.name == "PlotPromptDlg") {
            prompt_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            click(x11test::Session::center_of(GetDlgItem(dlg, 100)));  // "Export DXF and &Exit"
        }
    });
    // A new user clicks into the plan and presses Ctrl+P; the shell's own
    // message loop turns the keys into the command.
    RECT plan = shell_state().plan_area;
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&plan), 2);
    click(POINT{plan.right - 5, plan.bottom - 5});
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    ctrl_key(XK_p);
    const std::string dxf = dir.file("JOB.DXF");
    bool done = false;
    for (int i = 0; i < 500 && !done; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (!TranslateAcceleratorA(main, shell_accelerators(), &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        x11::sync();
        done = std::filesystem::exists(dxf) && plotpreview_isopen() == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_TRUE(preview_drawn);
    EXPECT_TRUE(popup_shown);
    EXPECT_TRUE(dragging);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(prompt_shown);
    // The headers went where they were put down: 40 pixels to the left.
    const std::string read = plot_project::read_dxf(dxf, dir.path().string());
    EXPECT_EQ(read.rfind("AUDIT 0 0", 0), 0u) << read;
    const std::vector<std::string> project = plot_project::lines_of(read, "TEXT HEADER PROJECT:");
    ASSERT_EQ(project.size(), 1u) << read;
    std::istringstream in(project[0].substr(std::string("TEXT HEADER PROJECT: ").size()));
    double x = 0, y = 0;
    in >> x >> y;
    EXPECT_LT(x, 1.0 - 0.1) << read;  // at x 1 in before the move
    EXPECT_EQ(plotpreview_isopen(), 0);
    EXPECT_EQ(pp_window(), nullptr);
}

// A new user's first plot: a printer plot on a program directory without
// border files. The preview shows the sheet as soon as the dialog opens,
// under the box that says the sheet has no border, without Update Preview.
TEST_F(X11Plot, PrinterPreviewShowsTheSheetWhenItOpens)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    PrintEnvironment printing;
    ASSERT_FALSE(std::filesystem::exists(border_file_path(0)));
    open_project();
    const double s6 = six_in_twelve();
    store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s6, s6, s6, s6});
    put_mem_org(0, 6250, 4525);
    put_mem_org(1, 5250, 4025);
    project_flags().planes_dirty = 1;
    plot_on_pdf_printer(printing);
    plot_scaleratio() = 1.0;
    worldmap_show(1);  // as a new user has it: the dialog hides it while open
    bool told = false;
    test::pass_missing_file_boxes([&](const msgbox_script::Box& box) {
        if (box.text.rfind("The plot of sheet A has no border", 0) != 0)
            return false;
        told = true;
        return true;
    });
    user::set_modal_hook([](user::ModalLoop&) {});
    int ink = -1;
    plot_and_look([&](HWND preview) { ink = drawn_pixels(preview); });
    EXPECT_TRUE(told);
    // The roof's outline and panels and the shaded bands beyond the
    // printable area.
    EXPECT_GT(ink, 2000);
}

// At a quarter inch a foot a roof larger than the sheet runs into the bands
// the printer cannot print: on Letter and on A4 the preview shows those
// bands in their grey alone, as the printed page shows nothing there, and
// the roof up to them.
TEST_F(X11Plot, PreviewAtAQuarterInchCutsTheRoofAtTheUnprintableBands)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    PrintEnvironment printing;
    open_project();
    const double s6 = six_in_twelve();
    store_roof_section("BARN", SK_REGULAR, {{0, 0}, {80, 0}, {80, 80}, {0, 80}}, {s6, s6, s6, s6});
    put_mem_org(0, store_world_x(70), store_world_y(70));
    put_mem_org(1, store_world_x(10), store_world_y(10));
    project_flags().planes_dirty = 1;
    plot_on_pdf_printer(printing);
    program_settings().plot_autocenter = 1;
    plot_scaleratio() = 0.25 / project_scale();
    test::pass_missing_file_boxes([](const msgbox_script::Box& box) {
        return box.text.rfind("The plot of sheet A has no border", 0) == 0;
    });
    user::set_modal_hook([](user::ModalLoop&) {});
    plot_project::expect_bands_cut([&](const plot_project::PrintedPart& part, const std::string& paper) {
        plot_project::BandCheck seen;
        plot_and_look([&](HWND preview) { seen = bands_of(preview, part, "plot-preview-quarter-" + paper); });
        return seen;
    });
}

}  // namespace
