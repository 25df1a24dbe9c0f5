/*
 * Drives the list of recent projects through the global settings and directories, and checks its
 * order, limit, labels and the File menu items made from it. The fixture starts each test with an
 * empty list and a limit of nine, and puts both globals back afterwards. Tests fill the list
 * through calls or by writing its slots, and read it with entries(). Adding and removing take no
 * window, yet the File menu must follow them once build_recent_menu() has been given the window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/recent.h"
#include "model/settings.h"
#include "platform/menu.h"

namespace {

class RecentList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both globals are copied whole, because the tests and the calls they make change them and
        // a later test would start from what is left.
        saved_ = program_settings();
        saved_dirs_ = program_dirs();
        program_settings().recent_projects = {};
        program_settings().max_pp = 9;
    }
    void TearDown() override
    {
        program_settings() = saved_;
        program_dirs() = saved_dirs_;
    }
    static std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (const std::string& e : program_settings().recent_projects)
            out.push_back(e);
        // Only empty slots at the end are dropped. One between two entries stays in the result, so
        // a list with a gap fails the comparison.
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    }
    void open(const std::string& name)
    {
        program_dirs().projects_dir = "/data/Roofs/";
        program_dirs().project_name = name;
        add_recent_project();
    }

private:
    PROGRAM_SETTINGS saved_;
    PROGRAM_DIRS saved_dirs_;
};

}  // namespace

TEST_F(RecentList, KeepsItsOrderAndLimit)
{
    program_settings().max_pp = 3;
    open("P");
    open("Q");
    open("R");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/R", "/data/Roofs/Q", "/data/Roofs/P"}));
    open("p");  // the same project, another case
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/P", "/data/Roofs/R", "/data/Roofs/Q"}));
    // With three entries held and a limit of three, S pushes out Q, the one opened longest ago.
    open("S");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/S", "/data/Roofs/P", "/data/Roofs/R"}));
    open("S");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/S", "/data/Roofs/P", "/data/Roofs/R"}));
}

TEST_F(RecentList, DirectoriesKeepTheirCaseAndOnlyNamesAreUpperCased)
{
    add_recent_path("/data/Roofs/smith");
    add_recent_path("/data/roofs/SMITH");
    // Both names become SMITH, but Roofs and roofs are different directories, so the second path
    // is a new entry and does not replace the first.
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/roofs/SMITH", "/data/Roofs/SMITH"}));
    EXPECT_TRUE(same_recent_entry("/data/Roofs/SMITH", "/data/Roofs/smith"));
    EXPECT_FALSE(same_recent_entry("/data/Roofs/SMITH", "/data/roofs/SMITH"));
}

TEST_F(RecentList, ZeroSwitchesTheListOff)
{
    program_settings().max_pp = 0;
    open("Q");
    EXPECT_TRUE(entries().empty());
}

TEST_F(RecentList, RemovingAnEntryClosesTheGap)
{
    open("P");
    open("Q");
    open("R");
    remove_recent_project("/data/Roofs/q");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/data/Roofs/R", "/data/Roofs/P"}));
    remove_recent_project("/data/Roofs/NONE");
    EXPECT_EQ(entries().size(), 2u);
    remove_recent_project("/data/Roofs/R");
    remove_recent_project("/data/Roofs/P");
    EXPECT_TRUE(entries().empty());
}

TEST_F(RecentList, CompactionAndLabels)
{
    // Slots 0, 2 and 3 stay empty, leaving gaps that the build must close even without a window.
    program_settings().recent_projects[1] = "/x/A&B";
    program_settings().recent_projects[4] = "/x/c";
    build_recent_menu(nullptr);
    EXPECT_EQ(entries(), (std::vector<std::string>{"/x/A&B", "/x/C"}));
    // The first ampersand marks the digit as the access key; the one in the name is doubled so
    // that the menu shows it as a character.
    EXPECT_EQ(recent_menu_label(0), "&1 /x/A&&B");
    EXPECT_EQ(recent_menu_label(1), "&2 /x/C");
    EXPECT_EQ(recent_menu_label(9), "");
}

namespace {

// The labels of the File menu's items from position first on ("-" for a
// separator).
std::vector<std::string> file_items(HMENU file, int first)
{
    std::vector<std::string> out;
    for (int i = first; i < GetMenuItemCount(file); ++i) {
        if (GetMenuState(file, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out.push_back("-");
            continue;
        }
        char text[300] = {};
        GetMenuStringA(file, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.push_back(std::to_string(GetMenuItemID(file, i)) + " " + text);
    }
    return out;
}

}  // namespace

TEST_F(RecentList, TheFileMenuFollowsTheList)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RecentMenuMain";
    RegisterClassA(&wc);
    HWND main = CreateWindowExA(0, "RecentMenuMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1000, "&Open Project...");
    AppendMenuA(file, MF_STRING, 1500, "E&xit");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    SetMenu(main, bar);

    program_settings().max_pp = 3;
    build_recent_menu(main);
    EXPECT_EQ(GetMenuItemCount(file), 2);  // an empty list adds nothing
    open("P");
    open("R&D");
    EXPECT_EQ(file_items(file, 2), (std::vector<std::string>{"-", "1501 &1 /data/Roofs/R&&D", "1502 &2 /data/Roofs/P"}));
    open("P");
    // P was moved up first, so the order is Q, P, R&D before S arrives, and the limit of three
    // costs R&D its place.
    open("Q");
    open("S");  // R&D drops out
    EXPECT_EQ(file_items(file, 2), (std::vector<std::string>{"-", "1501 &1 /data/Roofs/S", "1502 &2 /data/Roofs/Q",
                                                             "1503 &3 /data/Roofs/P"}));
    remove_recent_project("/data/Roofs/Q");
    EXPECT_EQ(file_items(file, 2),
              (std::vector<std::string>{"-", "1501 &1 /data/Roofs/S", "1502 &2 /data/Roofs/P"}));
    // The settings dialog takes the items out and builds them again.
    remove_recent_menu(main);
    EXPECT_EQ(GetMenuItemCount(file), 2);
    build_recent_menu(main);
    // A second build must replace the items: one separator and two entries make 3, where appending
    // again would give 6.
    build_recent_menu(main);
    EXPECT_EQ(file_items(file, 2).size(), 3u);
    // Removing the last entries removes their items and the separator.
    remove_recent_project("/data/Roofs/S");
    remove_recent_project("/data/Roofs/P");
    EXPECT_EQ(GetMenuItemCount(file), 2);
    remove_recent_menu(nullptr);
    // The window's menu bar is destroyed with it, and the File menu with the bar, so neither
    // handle is destroyed separately.
    DestroyWindow(main);
}
