// Every item of the main menu and every key of its accelerator table, tried
// with a project open (two roof sections, a group of two planes with a
// detail) as a new user would: chosen in the menu bar, or the key pressed
// on the plan. Each must show something (a dialog or window, a message
// box, a mode with its prompt, a redrawn plan, a help or web page, a
// toolbar button toggled, the focus moved, a picture on the clipboard) or
// be greyed in the menu; none may be silent.
#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell/commands.h"
#include "app/shell/mainwnd.h"
#include "app/shell/winmain.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/bars/toolwindows.h"
#include "estimating/coverdraw.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/sections.h"
#include "model/sectnames.h"
#include "model/settings.h"
#include "model/undo.h"
#include "objects/objfile.h"
#include "platform/kernel.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "tests/app/objmodes_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/message_boxes.h"
#include "tests/support/temp_dir.h"

namespace {

// What a command shows.
enum Shows : unsigned {
    DIALOG = 1u << 0,     // a modal dialog, property sheet or popup menu
    BOX = 1u << 1,        // a message box
    MODE = 1u << 2,       // a mode runs, with its prompt
    PLAN = 1u << 3,       // the plan is drawn again
    WINDOW = 1u << 4,     // a window of its own opens
    PAGE = 1u << 5,       // a help topic or a web page opens
    BUTTON = 1u << 6,     // an option button of the toolbar toggles
    FOCUS = 1u << 7,      // the keyboard focus moves to the selection bar
    CLIPBOARD = 1u << 8,  // a picture goes onto the clipboard
    GREYED = 1u << 9,     // the item is greyed at that moment
    SAVED = 1u << 10,     // the project's files are written again
};

std::string describe(unsigned shows)
{
    static const char* const NAMES[] = {"dialog", "box",   "mode",      "plan",   "window", "page",
                                        "button", "focus", "clipboard", "greyed", "saved"};
    std::string out;
    for (int i = 0; i < 11; ++i)
        if (shows & (1u << i))
            out += (out.empty() ? "" : "+") + std::string(NAMES[i]);
    return out.empty() ? "nothing" : out;
}

// What each command shows with the walk's project open and nothing to undo.
// clang-format off
const std::map<int, unsigned> EXPECTED = {
    // File
    {1000, DIALOG}, {1100, SAVED}, {1200, DIALOG}, {1300, DIALOG}, {1400, BOX}, {1425, DIALOG},
    // Add
    {2000, DIALOG}, {3015, DIALOG}, {3019, DIALOG}, {3020, DIALOG}, {2020, DIALOG}, {2104, BOX}, {2400, DIALOG},
    // Change: the roof outline
    {3000, MODE}, {3001, MODE}, {3002, MODE}, {3016, MODE}, {3003, MODE}, {3004, MODE}, {3005, DIALOG},
    {3008, DIALOG}, {3009, MODE}, {3010, DIALOG}, {3011, DIALOG}, {3012, DIALOG}, {3013, BOX}, {3021, MODE},
    {3017, BOX}, {3018, BOX}, {3014, DIALOG},
    // Change: the low area, details, stretch; undo and redo with nothing to undo
    {3100, MODE}, {3101, MODE}, {3107, MODE}, {3108, MODE}, {3113, MODE}, {3114, DIALOG}, {3111, MODE},
    {3115, BOX}, {3112, MODE}, {3300, BOX}, {3301, BOX}, {3302, BOX}, {3303, BOX}, {3400, MODE},
    {3405, GREYED}, {3406, GREYED},
    // Erase
    {4000, BOX}, {4500, DIALOG}, {4300, BOX}, {4400, DIALOG},
    // Object
    {2500, DIALOG}, {2501, BOX}, {2502, DIALOG}, {2503, MODE}, {2504, MODE}, {2505, MODE}, {2506, MODE},
    {2507, MODE}, {2508, MODE}, {2509, MODE}, {2510, DIALOG}, {2511, DIALOG},
    // Project
    {5000, DIALOG}, {5100, DIALOG}, {5103, DIALOG}, {5101, DIALOG}, {5106, DIALOG}, {5200, DIALOG},
    {5300, DIALOG}, {5400, DIALOG}, {5700, DIALOG}, {5600, DIALOG},
    // View
    {6000, DIALOG}, {10004, PLAN}, {6900, PLAN}, {6100, MODE}, {6200, PLAN}, {6300, PLAN}, {6700, MODE},
    {6950, WINDOW},
    {6400, MODE}, {6402, MODE}, {6403, BOX}, {6404, MODE}, {6920, MODE}, {6405, MODE}, {6406, DIALOG},
    {6500, MODE}, {6501, MODE}, {6502, MODE}, {6503, BOX}, {6504, MODE},
    {6600, DIALOG}, {6601, BOX}, {6602, MODE}, {6603, MODE}, {6604, BOX},
    {6650, MODE}, {6651, MODE}, {6652, MODE}, {6653, MODE},
    {6910, DIALOG}, {6911, BOX}, {6923, BOX}, {6921, BOX}, {6912, DIALOG}, {6914, BOX}, {6913, BOX}, {6922, BOX},
    {6800, DIALOG},
    // Output
    {7000, DIALOG}, {8000, DIALOG}, {8500, DIALOG}, {8600, DIALOG}, {8400, CLIPBOARD},
    // Setup
    {9100, DIALOG}, {9101, DIALOG}, {9102, DIALOG}, {9201, DIALOG}, {9200, DIALOG}, {9202, DIALOG},
    {9350, DIALOG}, {9300, DIALOG},
    // Help
    {10000, PAGE}, {10400, DIALOG}, {10600, BOX}, {10200, DIALOG},
    // Keys without a menu item: Attach, Ortho, Snap, Reference Point, the
    // selection bar's section and detail boxes, Settings
    {11004, BUTTON}, {11008, BUTTON}, {11005, BUTTON}, {11009, BUTTON}, {11006, DIALOG}, {11007, MODE},
    {11000, FOCUS}, {11001, FOCUS}, {11003, DIALOG},
};
// clang-format on

struct Item {
    int id = 0;
    int top = 0;  // the index of its top-level menu
    std::string caption;
};

void collect(HMENU menu, int top, const std::string& path, std::vector<Item>& out)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string caption = path.empty() ? text : path + " > " + text;
        if (HMENU sub = GetSubMenu(menu, i)) {
            collect(sub, path.empty() ? i : top, caption, out);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;  // a separator
        out.push_back(Item{static_cast<int>(id), top, caption});
    }
}

std::set<HWND> shown_windows(HWND main)
{
    std::set<HWND> out;
    // The top-level windows are the main window's siblings.
    for (HWND w = GetWindow(main, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != main && IsWindowVisible(w))
            out.insert(w);
    return out;
}

std::string text_of(HWND w)
{
    char text[128] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

int g_plan_drawings = 0;

class MenuWalk : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The walk's project is drawn on the plan view of a placed window.
        set_placement(0, 0, 1000, 700);
        ini_put_bool(INI_SECTION, "worldmap_show", 0);
        main = shelltest::start_real();
        ASSERT_TRUE(main);
        open_new_project(dir_.path().string() + "/");
        store_roof_section("NORTH", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {6, 6, 6, 6});
        store_roof_section("SOUTH", SK_REGULAR, {{0, 30}, {40, 30}, {40, 50}, {0, 50}}, {6, 6, 6, 6});
        west_ = objmodes_script::build_west();
        ASSERT_EQ(save_project_cmd(main), 1);
        // Each drawing of the plan counted.
        PLAN_DRAWING draw = plan_drawing();
        install_plan_drawing([draw](const DRAW_OPTIONS& options) {
            ++g_plan_drawings;
            if (draw)
                draw(options);
        });
        // Whatever modal a command opens is noted and cancelled as a user
        // who only looks would.
        drv.set_fallback([this](test::Modal& m) {
            modals_.push_back(m.name().empty() ? m.caption() : m.name());
            if (m.kind() == user::ModalKind::Menu)
                static_cast<test::MenuModal&>(m).cancel();
            else
                m.key(VK_ESCAPE);
            if (!m.ended() && m.loop().cancel) {
                m.loop().cancel();
                m.loop().ended = true;
            }
        });
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    }
    void TearDown() override
    {
        drv.set_fallback({});
        test::fail_unexpected_boxes();
        ShellTest::TearDown();
    }

    // The project as saved, no mode running, no window of a command open.
    void reset()
    {
        if (current_mode() != 0)
            end_running_modes(main);
        drv.pump();
        for (HWND w : shown_windows(main))
            if (!before_windows_.count(w))
                SendMessageA(w, WM_CLOSE, 0, 0);
        drv.pump();
        for (HWND w : shown_windows(main))
            if (!before_windows_.count(w))
                DestroyWindow(w);
        drv.pump();
        if (project_flags().project_open)
            closeproj(main, CLOSE_DISCARD);
        program_dirs().projects_dir = dir_.path().string() + "/";
        program_dirs().project_name = "JOB";
        ASSERT_EQ(openproj(main), 1);
        drv.pump();
        // The user picked a roof section and the group on the plan.
        set_current_section(sect_node_named("NORTH"));
        set_currentobject(west_.group, OBJ_GROUP);
        set_prompt("");
        SetFocus(main);
        modals_.clear();
        msgbox_script::clear_shown();
        shell::clear_calls();
        g_plan_drawings = 0;
        OpenClipboard(main);
        EmptyClipboard();
        CloseClipboard();
        ortho_ = program_settings().orthomode;
        attach_ = program_settings().attachmode;
        focus_ = GetFocus();
        files_ = project_files();
    }

    // The project's files with their times of writing.
    std::map<std::string, std::filesystem::file_time_type> project_files() const
    {
        std::map<std::string, std::filesystem::file_time_type> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path(), ec))
            if (e.is_regular_file())
                out[e.path().string()] = e.last_write_time();
        return out;
    }

    unsigned observed(bool greyed) const
    {
        unsigned shows = greyed ? unsigned{GREYED} : 0u;
        if (!modals_.empty())
            shows |= DIALOG;
        if (!msgbox_script::shown().empty())
            shows |= BOX;
        if (current_mode() != 0 && !prompt_text().empty())
            shows |= MODE;
        if (g_plan_drawings > 0)
            shows |= PLAN;
        for (HWND w : shown_windows(main))
            if (!before_windows_.count(w))
                shows |= WINDOW;
        if (!shell::calls().empty())
            shows |= PAGE;
        if (program_settings().orthomode != ortho_ || program_settings().attachmode != attach_)
            shows |= BUTTON;
        if (GetFocus() != focus_ && GetFocus() != main && GetFocus())
            shows |= FOCUS;
        if (clipboard::contents().bitmap)
            shows |= CLIPBOARD;
        if (project_files() != files_)
            shows |= SAVED;
        return shows;
    }

    std::string what_was_seen() const
    {
        std::string out;
        for (const std::string& m : modals_)
            out += " [" + m + "]";
        for (const auto& b : msgbox_script::shown())
            out += " box \"" + b.text + "\"";
        if (current_mode() != 0)
            out += " mode " + std::to_string(current_mode()) + " prompt \"" + prompt_text() + "\"";
        for (HWND w : shown_windows(main))
            if (!before_windows_.count(w))
                out += " window \"" + text_of(w) + "\"";
        return out;
    }

    void check(int id, const std::string& how, unsigned shows)
    {
        auto it = EXPECTED.find(id);
        if (it == EXPECTED.end()) {
            ADD_FAILURE() << id << " " << how << ": not in the table; it showed " << describe(shows)
                          << what_was_seen();
            return;
        }
        EXPECT_NE(shows, 0u) << id << " " << how << " is silent";
        EXPECT_EQ(shows & it->second, it->second)
            << id << " " << how << ": expected " << describe(it->second) << ", it showed " << describe(shows)
            << what_was_seen();
    }

    TempDir dir_;
    std::set<HWND> before_windows_;
    std::vector<std::string> modals_;
    int ortho_ = 0, attach_ = 0;
    HWND focus_ = nullptr;
    std::map<std::string, std::filesystem::file_time_type> files_;
    objmodes_script::West west_;
};

TEST_F(MenuWalk, EveryItemAndKeyShowsSomethingOrIsGreyed)
{
    before_windows_ = shown_windows(main);
    std::vector<Item> items;
    collect(GetMenu(main), 0, "", items);
    ASSERT_GT(items.size(), 100u);

    for (const Item& item : items) {
        if (item.id == 1500)
            continue;  // Exit, tried last
        reset();
        bool greyed = false;
        drv.expect_menu([&](test::MenuModal& m) {
            m.highlight(static_cast<UINT>(item.id));
            greyed = (GetMenuState(GetMenu(main), static_cast<UINT>(item.id), MF_BYCOMMAND) & MF_GRAYED) != 0;
            if (greyed)
                m.cancel();
            else
                m.key(VK_RETURN);
        });
        user::track_menubar(main, item.top);
        drv.pump();
        check(item.id, "\"" + item.caption + "\"", observed(greyed));
    }

    // The keys, pressed on the plan.
    HACCEL table = shell_accelerators();
    ASSERT_TRUE(table);
    std::vector<ACCEL> keys(static_cast<std::size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
    CopyAcceleratorTableA(table, keys.data(), static_cast<int>(keys.size()));
    ASSERT_FALSE(keys.empty());
    for (const ACCEL& a : keys) {
        reset();
        unsigned mods = test::NoMods;
        if (a.fVirt & FCONTROL)
            mods |= test::Ctrl;
        if (a.fVirt & FALT)
            mods |= test::Alt;
        if (a.fVirt & FSHIFT)
            mods |= test::Shift;
        drv.key(a.key, mods);
        drv.pump();
        char how[32];
        std::snprintf(how, sizeof how, "key %s%s%d", (mods & test::Ctrl) ? "Ctrl+" : "",
                      (mods & test::Alt) ? "Alt+" : "", a.key);
        // A key whose menu item is greyed does nothing, as the item.
        UINT state = GetMenuState(GetMenu(main), a.cmd, MF_BYCOMMAND);
        bool greyed = state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
        check(a.cmd, how, observed(greyed));
    }

    // Exit closes the program.
    reset();
    drv.expect_menu([](test::MenuModal& m) { m.choose(1500); });
    user::track_menubar(main, 0);
    drv.pump();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(drv.quit_posted());
}

}  // namespace

namespace {

// With a change to undo, Undo and Redo are live in the menu and by their
// keys, and each brings the plan back to the other state.
TEST_F(MenuWalk, UndoAndRedoAreLiveWithAChangeToUndo)
{
    before_windows_ = shown_windows(main);
    reset();
    store_roof_section("EAST", SK_REGULAR, {{60, 0}, {100, 0}, {100, 20}, {60, 20}}, {6, 6, 6, 6});
    project_changed();
    ASSERT_EQ(project_checkpoint(2000), 1);
    ASSERT_TRUE(sect_node_named("EAST"));

    bool greyed = true;
    drv.expect_menu([&](test::MenuModal& m) {
        m.highlight(3405);
        greyed = (GetMenuState(GetMenu(main), 3405, MF_BYCOMMAND) & MF_GRAYED) != 0;
        m.key(VK_RETURN);
    });
    g_plan_drawings = 0;
    user::track_menubar(main, 2);
    drv.pump();
    EXPECT_FALSE(greyed);
    EXPECT_FALSE(sect_node_named("EAST"));
    EXPECT_GT(g_plan_drawings, 0);

    g_plan_drawings = 0;
    drv.key('Y', test::Ctrl);
    EXPECT_TRUE(sect_node_named("EAST"));
    EXPECT_GT(g_plan_drawings, 0);

    g_plan_drawings = 0;
    drv.key('Z', test::Ctrl);
    EXPECT_FALSE(sect_node_named("EAST"));
    EXPECT_GT(g_plan_drawings, 0);
}

}  // namespace
