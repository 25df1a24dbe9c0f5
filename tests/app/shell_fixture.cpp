/*
 * Runs the application's shell inside a test process and records what its modes and tool buttons
 * do. A test goes through prepare, start and finish in that order; ShellTest calls the first and
 * last from SetUp and TearDown, and the test itself calls start once its settings are in place.
 * Messages sent to a mode end in record, which files them and runs the reaction set for that mode,
 * while the watched tool strips report button changes when they repaint. The records and much of
 * the program's state are shared by the whole process, so they are reset at both ends of a test.
 */
#include "tests/app/shell_fixture.h"

#include "app/shell/help.h"
#include "materials/metpan.h"
#include "app/shell/winmain.h"
#include "app/viewing/worldmap.h"
#include "model/storehooks.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/undo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/crt.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "tests/geometry/generated_project.h"

namespace modetest {

namespace {

std::map<int, Reaction>& reactions()
{
    static std::map<int, Reaction> r;
    return r;
}

// Files the message under the mode that is current on arrival, before the reaction runs. A
// reaction thus finds its own message already recorded, and messages it sends itself come after
// it.
LRESULT record(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    int mode = current_mode();
    messages().push_back(Message{mode, msg, wparam, lparam});
    auto it = reactions().find(mode);
    // An empty reaction is skipped, as calling an empty std::function would throw; react with {}
    // therefore turns a reaction off.
    if (it != reactions().end() && it->second)
        it->second(main, msg, wparam, lparam);
    return 0;
}

}  // namespace

std::vector<Message>& messages()
{
    static std::vector<Message> m;
    return m;
}

void react(int mode, Reaction reaction) { reactions()[mode] = std::move(reaction); }

MODEPROC recorder() { return record; }

// Also drops the reactions, so react has to be called after SetUp.
void install()
{
    messages().clear();
    reactions().clear();
    for (int mode = 1; mode <= MODE_LAST; ++mode)
        register_modeproc(mode, record);
}

void remove()
{
    for (int mode = 1; mode <= MODE_LAST; ++mode)
        register_modeproc(mode, nullptr);
    messages().clear();
    reactions().clear();
}

}  // namespace modetest

namespace buttontest {

namespace {

struct Watch {
    std::map<HWND, WNDPROC> procs;     // each watched strip's own procedure
    std::map<int, int> states;         // the states last seen, by command
};

Watch& watch_state()
{
    static Watch w;
    return w;
}

// Compares the whole button table with the states last seen. A command met for the first time is
// only remembered. Going from 0 to 1 between two repaints notes one change; going to 1 and back to
// 0 notes none.
void note_changes()
{
    Watch& w = watch_state();
    for (const TOOL_BUTTON& b : toolbutton_table()) {
        auto [it, added] = w.states.emplace(b.command, b.state);
        if (!added && it->second != b.state) {
            it->second = b.state;
            changes().emplace_back(b.command, b.state);
        }
    }
}

LRESULT watching_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Watch& w = watch_state();
    auto it = w.procs.find(hwnd);
    if (it == w.procs.end())
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    WNDPROC own = it->second;
    // Forgotten before the message is passed on, since this is the last one the window gets and
    // its handle may be used again. The procedure was copied out first because erasing ends the
    // life of it.
    if (msg == WM_NCDESTROY)
        w.procs.erase(it);
    LRESULT result = CallWindowProcA(own, hwnd, msg, wparam, lparam);
    // Looked at after the strip's own procedure has run, so a change counts once it has been
    // painted.
    if (msg == WM_PAINT)
        note_changes();
    return result;
}

}  // namespace

std::vector<std::pair<int, int>>& changes()
{
    static std::vector<std::pair<int, int>> c;
    return c;
}

void clear()
{
    Watch& w = watch_state();
    w.states.clear();
    for (const TOOL_BUTTON& b : toolbutton_table())
        w.states[b.command] = b.state;
    changes().clear();
}

void watch()
{
    // Restores the strips first. Otherwise a second call would store watching_proc as a strip's
    // own procedure, and it would then call itself without end.
    unwatch();
    Watch& w = watch_state();
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0))
        if (tw.hwnd && IsWindow(tw.hwnd) && !w.procs.count(tw.hwnd))
            w.procs[tw.hwnd] = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(tw.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watching_proc)));
    clear();
}

void unwatch()
{
    Watch& w = watch_state();
    // Strips destroyed in the meantime are passed over; only live windows get their own procedure
    // back.
    for (auto [hwnd, own] : w.procs)
        if (IsWindow(hwnd))
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    w.procs.clear();
    w.states.clear();
    changes().clear();
}

}  // namespace buttontest

namespace shelltest {

void prepare()
{
    modetest::install();
    mode_state() = MODE_STATE{};
    set_selectmode_flag(0);
    set_selectdetail_flag(0);
    shell::clear_calls();
    clear_helptopic();
    project_flags() = PROJECT_FLAGS{};
    program_dirs().project_name.clear();
    // The ini values are written here because the shell reads them while it starts. A test that
    // wants others, such as set_placement, must write them between SetUp and start.
    ini_put_bool(INI_SECTION, "window_show", 1);
    // Not a first start: the unit system is known.
    ini_put_double(INI_SECTION, "snapval", 12.0);
    // The default tool windows, whatever an earlier start left.
    ini_clear_section("TOOLBARS");
}

namespace {

// Message boxes expected during the start are scripted before it, and only when the file concerned
// is missing, so later starts in the same process expect none.
HWND start_shell(const char* command_line, bool record_modes)
{
    // The materials' detail list is made at the first start of a process.
    if (crt::access(resolve_ci(auxfiles_path("DETAIL.M72")).c_str(), 0) != 0)
        msgbox_script::expect(IDOK, "Doesn't Exist");
    // prepare has already registered the recorder for every mode; it is taken out so that the
    // shell's own procedures are the ones in place.
    if (!record_modes)
        modetest::remove();
    EXPECT_TRUE(shell_startup(nullptr, command_line));
    if (record_modes) {
        // The recording procedures stand for the modes and sub-modes the
        // shell installed; a test of a real mode registers it again.
        for (int mode = 1; mode <= MODE_LAST; ++mode)
            register_modeproc(mode, modetest::recorder());
        for (SUBMODE s : {SUBMODE_SELECTDETAIL, SUBMODE_SELECT, SUBMODE_OBJECTWALK})
            register_submode(s, nullptr);
    }
    // The plan drawing reads the metal panels: made at the first start too.
    if (crt::access(resolve_ci(auxfiles_path("METPAN.M73")).c_str(), 0) != 0) {
        msgbox_script::expect(IDOK, "Creating Default");
        crt_metpan();
        cls_metpan();
    }
    test::Driver& drv = test::driver();
    // Gives the accelerators first try at each message; true means it has been used up. The main
    // window is looked up every time, because the filter remains set while that window is being
    // closed.
    drv.set_message_filter([](MSG& m) {
        HWND w = shell_state().main;
        return w && shell_accelerators() && TranslateAcceleratorA(w, shell_accelerators(), &m) != 0;
    });
    // The order matters: the messages left from the start are handled first, then the boxes shown
    // so far are forgotten, and the strips are watched last, so the start itself leaves no button
    // changes.
    drv.pump();
    msgbox_script::clear_shown();
    buttontest::watch();
    return shell_state().main;
}

}  // namespace

HWND start(const char* command_line) { return start_shell(command_line, true); }

HWND start_real(const char* command_line) { return start_shell(command_line, false); }

void finish(HWND main)
{
    test::Driver& drv = test::driver();
    // Done while the strips still exist, so that closing them runs through their own procedures.
    buttontest::unwatch();
    // A project still open is discarded before WM_CLOSE, so the window closes without one. A null
    // or already destroyed main skips both steps.
    if (project_flags().project_open && main && IsWindow(main))
        closeproj(main, CLOSE_DISCARD);
    project_flags() = PROJECT_FLAGS{};
    if (main && IsWindow(main)) {
        SendMessageA(main, WM_CLOSE, 0, 0);
        drv.pump();
    }
    shell_shutdown();
    drv.set_message_filter({});
    modetest::remove();
    mode_state() = MODE_STATE{};
    set_selectmode_flag(0);
    set_selectdetail_flag(0);
}

}  // namespace shelltest

void ShellTest::SetUp() { shelltest::prepare(); }

void ShellTest::start(const char* command_line) { main = shelltest::start(command_line); }

void ShellTest::open_new_project(const std::string& dir)
{
    program_dirs().projects_dir = dir;
    program_dirs().project_name = "JOB";
    // A new project shows its title first.
    test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(openproj(main), 1);
    ASSERT_EQ(project_flags().project_open, 1);
    // As the program's loop does after the opening: the map painted (it
    // draws the plan then, the plan view not having drawn it).
    if (HWND map = worldmap_window())
        UpdateWindow(map);
}

void ShellTest::save_generated_project(const std::string& dir, int sections)
{
    open_new_project(dir);
    ASSERT_EQ(generated::add_generated_sections(sections), 1);
    project_changed();
    ASSERT_EQ(project_checkpoint(0), 1);
    // Discarding loses nothing here, as project_checkpoint has just written the sections.
    ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);
}

void ShellTest::TearDown() { shelltest::finish(main); }

void ShellTest::set_placement(int x, int y, int width, int height)
{
    ini_put_bool(INI_SECTION, "window_show", 0);
    ini_put_int(INI_SECTION, "window_x", x);
    ini_put_int(INI_SECTION, "window_y", y);
    ini_put_int(INI_SECTION, "window_width", width);
    ini_put_int(INI_SECTION, "window_height", height);
}

RECT ShellTest::client_rect_of(HWND hwnd) const
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    // A null source window means screen coordinates. The RECT is passed as two points, its top
    // left and bottom right corners.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

namespace {
int g_fake_plan_drawings = 0;
}

int ShellTest::fake_plan_drawings() { return g_fake_plan_drawings; }

void ShellTest::open_fake_project(const std::string& dir, const std::string& name)
{
    // A project without sections: its plan drawing draws nothing.
    g_fake_plan_drawings = 0;
    // Stands in for the real drawing: it counts the call and reports success with 1. The counter
    // lies outside the class so that the lambda needs no capture.
    set_coverage_rebuild([](int) {
        ++g_fake_plan_drawings;
        return 1;
    });
    project_flags().project_open = 1;
    program_dirs().projects_dir = dir;
    program_dirs().project_name = name;
}
