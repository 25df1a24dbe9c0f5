// Start-up order, the single-instance guard, the message loop and its
// digitizer reading.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "planview/bars/toolwindows.h"
#include "planview/modes/appmsg.h"
#include "app/shell/help.h"
#include "app/shell/winmain.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/namelist.h"
#include "model/settings.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/undo.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/generated_project.h"
#include "tests/support/temp_dir.h"
#include "app/shell/digitizer.h"
#include "app/shell/regress.h"
#include "planview/bars/previewlist.h"
#include "planview/hooks/viewhooks.h"
#include "model/planview_hooks.h"

namespace {

using StartUp = ShellTest;

std::string class_of(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

TEST_F(StartUp, BuildsTheShellInOrder)
{
    // The port settings are read when the main window is made.
    ini_put_int(INI_SECTION, "digwidth", 48);
    ini_put_int(INI_SECTION, "digheight", 36);
    // The report name lists start empty with the main window.
    for (int list = 0; list < 3; ++list)
        namelist_add("LEFT OVER", list);
    start();
    for (int list = 0; list < 3; ++list)
        EXPECT_TRUE(namelist_is_empty(list)) << list;
    EXPECT_DOUBLE_EQ(world_corner_x(), 4800.0);
    EXPECT_DOUBLE_EQ(world_corner_y(), 3600.0);
    ini_put_int(INI_SECTION, "digwidth", 60);
    ini_put_int(INI_SECTION, "digheight", 44);
    ASSERT_TRUE(IsWindow(main));
    for (const char* cls : {"VANTREL:MAIN", "VANTREL:CMDLINE", "VANTREL:UPCOORD", "VANTREL:LOWCOORD", "VANTREL:GILINE",
                            "VANTREL:SPREADSHEET", "VANTREL:SMARTMOUSE", "VANTREL:HSCROLLBACK", "VANTREL:VSCROLLBACK",
                            "VANTREL:WORLDMAP"}) {
        WNDCLASSA wc{};
        EXPECT_TRUE(GetClassInfoA(nullptr, cls, &wc)) << cls;
    }
    WNDCLASSA wc{};
    GetClassInfoA(nullptr, "VANTREL:SPREADSHEET", &wc);
    EXPECT_EQ(wc.cbWndExtra, 8);
    GetClassInfoA(nullptr, "VANTREL:MAIN", &wc);
    EXPECT_EQ(wc.style & CS_DBLCLKS, static_cast<UINT>(CS_DBLCLKS));

    const SHELL_STATE& s = shell_state();
    EXPECT_EQ(class_of(s.cmdline), "VANTREL:CMDLINE");
    EXPECT_EQ(class_of(s.upcoord), "VANTREL:UPCOORD");
    EXPECT_EQ(class_of(s.lowcoord), "VANTREL:LOWCOORD");
    EXPECT_EQ(class_of(s.giline), "VANTREL:GILINE");
    EXPECT_EQ(class_of(s.hscrollback), "VANTREL:HSCROLLBACK");
    EXPECT_EQ(class_of(s.vscrollback), "VANTREL:VSCROLLBACK");
    EXPECT_EQ(GetParent(s.cmdline), main);
    EXPECT_FALSE(IsWindowVisible(s.smartmouse));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(IsZoomed(main));  // window_show 1: maximised

    // The menu, with the About item renamed, and the accelerators.
    HMENU bar = GetMenu(main);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 10);
    char text[64];
    GetMenuStringA(GetSubMenu(bar, 9), 10200, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&About Vantrel");
    EXPECT_NE(shell_accelerators(), nullptr);
    EXPECT_NE(f1_hook(), nullptr);

    // Without shortcuts the table in use is "AccelTable" as it stands.
    HACCEL base = LoadAcceleratorsA(nullptr, "AccelTable");
    EXPECT_EQ(CopyAcceleratorTableA(shell_accelerators(), nullptr, 0), CopyAcceleratorTableA(base, nullptr, 0));
    DestroyAcceleratorTable(base);
    // The tool windows are there when the shortcuts are made.
    EXPECT_EQ(toolwindow_list(0).size(), 4u);
    EXPECT_EQ(program_dirs().program_dir, program_dir());

    // Opening a project sets the plan scale values through the shell.
    double saved_units = world_units_per_foot();
    double saved_scale = project_scale();
    set_project_scale(0.25);
    project_set_dpsqr();
    EXPECT_DOUBLE_EQ(world_units_per_foot(), 25.0);
    set_project_scale(saved_scale);
    set_world_units_per_foot(saved_units);
}

TEST_F(StartUp, AcceleratorTableHasTheShellKeys)
{
    start();
    ACCEL entries[32];
    int n = CopyAcceleratorTableA(shell_accelerators(), entries, 32);
    EXPECT_EQ(n, 18);
    auto cmd_of = [&](int key, int virt) {
        for (int i = 0; i < n; ++i)
            if (entries[i].key == key && (entries[i].fVirt & (FCONTROL | FALT)) == virt)
                return static_cast<int>(entries[i].cmd);
        return 0;
    };
    EXPECT_EQ(cmd_of('Z', FCONTROL), 3405);
    EXPECT_EQ(cmd_of('Y', FCONTROL), 3406);
    EXPECT_EQ(cmd_of('S', FCONTROL), 11006);
    EXPECT_EQ(cmd_of('S', FALT), 11003);
    EXPECT_EQ(cmd_of(VK_F3, 0), 6950);
    EXPECT_EQ(cmd_of(VK_F12, 0), 11009);
}

TEST_F(StartUp, SecondInstanceInTheSameSessionIsRefused)
{
    start();
    clear_records();
    // A splash is asked for; none shows before the check (an unexpected
    // dialog would fail the test).
    write_file(program_dir() + "SPLASH.TXT", "\n");
    msgbox_script::expect(IDOK, "Vantrel is already running.");
    EXPECT_FALSE(shell_startup(nullptr, ""));
    ASSERT_EQ(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(msgbox_script::shown()[0].caption, "Vantrel");
    EXPECT_NE(msgbox_script::shown()[0].type & MB_TASKMODAL, 0u);
    EXPECT_EQ(shell_state().main, main);           // the running one is untouched
    EXPECT_TRUE(IsWindow(main));
}

TEST_F(StartUp, AnotherProcessHoldingTheLockRefusesTheStart)
{
    // Another process's lock: a separate open file description.
    std::string lock = program_dir() + "VANTREL.LCK";
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    write_file(program_dir() + "SPLASH.TXT", "\n");  // no splash shows: none is expected
    msgbox_script::expect(IDOK, "Vantrel is already running.");
    EXPECT_EQ(WinMain(nullptr, nullptr, const_cast<char*>(""), 0), 0);
    EXPECT_EQ(FindWindowA("VANTREL:MAIN", nullptr), nullptr);
    flock(fd, LOCK_UN);
    ::close(fd);
}

TEST_F(StartUp, ExitEndsTheLoopAndFreesTheLock)
{
    start();
    PostMessageA(main, WM_COMMAND, 1500, 0);
    int iterations = 0;
    while (message_loop_iteration() && iterations < 1000)
        ++iterations;
    EXPECT_LT(iterations, 1000);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(digitizer_buffer().dig_handle, -1);
    EXPECT_EQ(f1_hook(), nullptr);
    shell_shutdown();
    EXPECT_TRUE(acquire_instance_lock());  // free again
    release_instance_lock();
}

TEST_F(StartUp, AcceleratorsPassTheLoopForEveryWindow)
{
    start();
    SetFocus(main);
    // At the base state the Undo item is greyed, and so is its key.
    clear_records();
    drv.key('Z', test::Ctrl);
    EXPECT_TRUE(buttontest::changes().empty());
    // Once there is something to undo, the key reaches the command: its
    // button goes down and up around the undo.
    undo_list().position = 1;
    undo_list().top = 1;
    clear_records();
    msgbox_script::expect(IDOK, "No Project is currently open.");  // the undo's own check
    drv.key('Z', test::Ctrl);
    reset_undo_list();
    ASSERT_FALSE(buttontest::changes().empty());
    EXPECT_EQ(buttontest::changes().front(), std::make_pair(3405, 1));
    EXPECT_EQ(buttontest::changes().back(), std::make_pair(3405, 0));
    // Zoom Current on no project says so.
    msgbox_script::expect(IDOK, "No Project is currently open.");
    drv.key(VK_F6);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

}  // namespace

namespace {

TEST_F(StartUp, EveryHookTheShellOwnsIsInstalled)
{
    start();
    const VIEW_HOOKS& v = view_hooks();
    const std::pair<const char*, bool> view[] = {
        {"objects_pick", bool(v.objects_pick)},
        {"set_currentobject", bool(v.set_currentobject)},
        {"objectwalk_setflag", bool(v.objectwalk_setflag)},
        {"objects_pick_point", bool(v.objects_pick_point)},
        {"draw_objectlabel", bool(v.draw_objectlabel)},
        {"objects_extents", bool(v.objects_extents)},
        {"objects_current_extents", bool(v.objects_current_extents)},
        {"get_currentobject", bool(v.get_currentobject)},
        {"refpoint_to_currentobject", bool(v.refpoint_to_currentobject)},
        {"fill_objectbox", bool(v.fill_objectbox)},
        {"select_objectbox", bool(v.select_objectbox)},
        {"objectbox_get", bool(v.objectbox_get)},
        {"refresh_view3d", bool(v.refresh_view3d)},
        {"invalidate_view3d", bool(v.invalidate_view3d)},
        {"pick_planevertex", bool(v.pick_planevertex)},
        {"pick_planeedge", bool(v.pick_planeedge)},
        {"drawing_templates", bool(v.drawing_templates)},
        {"apply_drawingtemplate", bool(v.apply_drawingtemplate)},
        {"underlay_shown", bool(v.underlay_shown)},
        {"toggle_underlay", bool(v.toggle_underlay)},
        {"update_planwindow", bool(v.update_planwindow)},
        {"require_section_kind", bool(v.require_section_kind)},
        {"rightangle_closepnt", bool(v.rightangle_closepnt)},
    };
    for (const auto& [name, installed] : view)
        EXPECT_TRUE(installed) << name;
    const SHELL_VIEW_HOOKS& s = shell_view_hooks();
    EXPECT_TRUE(s.update_scrollbars && s.worldmap_exists && s.worldmap_create && s.worldmap_destroy &&
                s.worldmap_redrawtemp && s.worldmap_enable && s.worldmap_show);
    const TOOLWINDOW_HOOKS& t = toolwindow_hooks();
    EXPECT_TRUE(t.run_command && t.undo_text && t.command_help && t.layout_main);
    const FILEPREVIEW_HOOKS& f = filepreview_hooks();
    EXPECT_TRUE(f.create && f.show && f.destroy);
    // Add Roof, Add Low Area and the object entry take the tablet's buttons.
    const DIGITIZER_MODE_HOOKS& d = digitizer_mode_hooks();
    EXPECT_TRUE(d.addroof_entering && d.addroof_setcode && d.addlow_entering && d.addlow_setcode &&
                d.enterobject_digbutton);
    const REGRESS_HOOKS& r = regress_hooks();
    EXPECT_TRUE(r.open_project && r.rebuild_planes && r.section_planes && r.close_project);
}

}  // namespace

namespace {

// A new installation: a folder of auxiliary files of its own, empty.
class FirstStart : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ini_put_bool(INI_SECTION, "auxiliaryfiles_usepath", 1);
        ini_put_string(INI_SECTION, "auxiliaryfiles_path", aux.path().string().c_str());
    }
    void TearDown() override
    {
        // Later starts of this process use the program directory again.
        program_settings().auxiliaryfiles_usepath = 0;
        ShellTest::TearDown();
        ini_put_bool(INI_SECTION, "auxiliaryfiles_usepath", 0);
    }
    // The texts of the boxes shown since the last call.
    static std::vector<std::string> boxes()
    {
        std::vector<std::string> texts;
        for (const msgbox_script::Box& b : msgbox_script::shown())
            texts.push_back(b.text);
        msgbox_script::clear_shown();
        return texts;
    }
    TempDir aux, projects;
};

// What the first start tells, and what the first project then tells (the
// README says so under "The first start"): the start makes the detail
// materials; the new project makes nothing; its first roof section, drawn,
// makes the metal panels.
TEST_F(FirstStart, TheStartMakesTheDetailsTheFirstSectionTheMetalPanels)
{
    using Texts = std::vector<std::string>;
    const Texts at_start{"Detail File Doesn't Exist.  Creating Default."};
    const Texts at_first_section{"Metal Panel File Doesn't Exist.  Creating Default."};
    msgbox_script::clear_shown();
    for (const std::string& t : at_start)
        drv.expect_msgbox(IDOK, t);
    ASSERT_TRUE(shell_startup(nullptr, ""));
    main = shell_state().main;
    drv.pump();
    EXPECT_EQ(boxes(), at_start);
    open_new_project(projects.path().string() + "/");
    drv.pump();
    EXPECT_EQ(boxes(), Texts{});
    for (const std::string& t : at_first_section)
        drv.expect_msgbox(IDOK, t);
    ASSERT_EQ(generated::add_generated_sections(1), 1);
    project_changed();
    redraw_view(1, 1);
    drv.pump();
    EXPECT_EQ(boxes(), at_first_section);
    EXPECT_EQ(drv.pending(), 0u);
}

}  // namespace
