// The main menu, its prompt hints and the command table agree.
#include <gtest/gtest.h>

#include <set>

#include "app/shell/commands.h"
#include "platform/menu.h"
#include "platform/resource.h"

namespace {

// Gathers the ids of a menu and, by recursion, of its popups. The popup test comes first because
// GetMenuItemID gives -1 for an item that opens one; separators have id 0 and are left out.
void collect(HMENU menu, std::set<UINT>& ids)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i))
            collect(sub, ids);
        else if (UINT id = GetMenuItemID(menu, i); id != 0)
            ids.insert(id);
    }
}

TEST(MainMenu, EveryItemIsACommandWithAHint)
{
    EXPECT_TRUE(rc::resources().errors.empty());
    HMENU bar = LoadMenuA(nullptr, "MainMenu");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 10);
    std::set<UINT> ids;
    collect(bar, ids);
    // From the menu to the table: an item needs an entry there, with 1500 as the one exception,
    // and a hint that is not empty.
    for (UINT id : ids) {
        COMMAND_INFO info;
        EXPECT_TRUE(command_info(static_cast<int>(id), info) || id == 1500) << id;
        char hint[128] = {};
        EXPECT_GT(LoadStringA(nullptr, id, hint, sizeof hint), 0) << id;
    }
    // Every command of the table that is not a key-only command has an item.
    for (int id = 1000; id < 10700; ++id) {
        COMMAND_INFO info;
        if (command_info(id, info)) {
            EXPECT_TRUE(ids.count(static_cast<UINT>(id))) << id;
        }
    }
    char hint[128];
    LoadStringA(nullptr, 1505, hint, sizeof hint);
    // LoadStringA returns the text as stored, so the %s is still unfilled.
    EXPECT_STREQ(hint, "Open Project %s");
    LoadStringA(nullptr, 8400, hint, sizeof hint);
    EXPECT_STREQ(hint, "Copy Drawing Area to the Windows Clipboard");
    DestroyMenu(bar);
}

}  // namespace
