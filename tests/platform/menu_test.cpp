// Menus, menu tracking, accelerators and the MENU/ACCELERATORS resources.
#include <gtest/gtest-spi.h>

#include <cstring>

#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "tests/platform/window_fixture.h"

using namespace wintest;

namespace {

constexpr UINT ID_UNDO = 3405, ID_REDO = 3406, ID_OPEN = 1002, ID_EXIT = 1009, ID_ZOOM = 11000;

// Fixture for the menu tests. Positions in the bar matter to them: File is 0, Edit is 1, and More
// is item 2 of Edit.
class Menus : public WindowTest {
protected:
    // File (Open, separator, Exit), Edit (Undo, Redo, More > Zoom).
    HMENU make_bar()
    {
        // Once appended with MF_POPUP, a popup belongs to the menu that holds it, so destroying
        // the bar destroys File, Edit and More too.
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, ID_OPEN, "&Open...\tCtrl-O");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, ID_EXIT, "E&xit");
        HMENU edit = CreatePopupMenu();
        AppendMenuA(edit, MF_STRING, ID_UNDO, "&Undo\tAlt-Z");
        AppendMenuA(edit, MF_STRING, ID_REDO, "&Redo\tAlt-Y");
        HMENU more = CreatePopupMenu();
        AppendMenuA(more, MF_STRING, 777, "&Zoom");
        AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        return bar;
    }
    // Gives the command ids w has received, oldest first. The high word is dropped here; it tells
    // a menu choice (0) from an accelerator (1), and tests that care read it from the log.
    std::vector<UINT> commands(HWND w)
    {
        std::vector<UINT> ids;
        for (const Seen& s : of(w, WM_COMMAND))
            ids.push_back(LOWORD(s.wparam));
        return ids;
    }
};

TEST_F(Menus, ItemsStatesAndEditing)
{
    HMENU bar = make_bar();
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetMenuItemID(file, 0), ID_OPEN);
    // A separator has id 0, while an item that opens a popup has no id and gives 0xFFFFFFFF.
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);
    char text[64];
    GetMenuStringA(bar, ID_UNDO, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Undo\tAlt-Z");
    // The return value is the state before the call, so the first greying gives MF_ENABLED. By
    // command, the search goes down into the popups: Undo is found from the bar though it sits in
    // Edit. An id found nowhere gives -1.
    EXPECT_EQ(EnableMenuItem(bar, ID_UNDO, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(bar, ID_UNDO, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);  // the whole Edit popup
    EXPECT_EQ(EnableMenuItem(bar, 4711, MF_BYCOMMAND), -1);
    EXPECT_EQ(CheckMenuItem(bar, ID_REDO, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(bar, ID_REDO, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // For a popup item the high byte of the low word holds the number of items: Undo, Redo and
    // More make 3.
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) >> 8, 3u);  // a popup reports its item count

    // Recent-file items after the separator, renamed and removed.
    InsertMenuA(file, 2, MF_BYPOSITION | MF_STRING, 1501, "&1 C:\\A&&B.PRJ");
    EXPECT_EQ(GetMenuItemID(file, 2), 1501u);
    // Position 2 in File and command 1501 from the bar name the same item.
    ModifyMenuA(bar, 1501, MF_BYCOMMAND | MF_STRING, 1501, "&1 OTHER.PRJ");
    GetMenuStringA(file, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&1 OTHER.PRJ");
    EXPECT_TRUE(DeleteMenu(bar, 1501, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(file), 3);
    // Quick menu: inserted at the top.
    HMENU quick = CreatePopupMenu();
    AppendMenuA(quick, MF_STRING, 1, "b");
    InsertMenuA(quick, 0, MF_BYPOSITION | MF_STRING, 2, "a");
    EXPECT_EQ(GetMenuItemID(quick, 0), 2u);
    EXPECT_TRUE(DestroyMenu(quick));
    EXPECT_FALSE(IsMenu(quick));
    EXPECT_EQ(GetMenuItemCount(quick), -1);
    // Removing keeps a popup, deleting or replacing it destroys it;
    // renaming a popup item with its own popup keeps it.
    HMENU edit = GetSubMenu(bar, 1);
    HMENU more = GetSubMenu(edit, 2);
    EXPECT_TRUE(ModifyMenuA(edit, 2, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(more), "M&ore"));
    EXPECT_TRUE(IsMenu(more));
    EXPECT_TRUE(RemoveMenu(edit, 2, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(more));
    EXPECT_TRUE(AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More"));
    // Removing More left two items in Edit, so appending put it back at position 2, the one
    // replaced here.
    EXPECT_TRUE(ModifyMenuA(edit, 2, MF_BYPOSITION | MF_STRING, 778, "&Plain"));
    EXPECT_FALSE(IsMenu(more));
    EXPECT_EQ(GetMenuItemID(edit, 2), 778u);
    DestroyMenu(bar);
    EXPECT_FALSE(IsMenu(file));
}

TEST_F(Menus, MenuBarShrinksTheClientArea)
{
    HWND w = top(0, 0, 300, 200);
    RECT before, after;
    GetClientRect(w, &before);
    SetMenu(w, make_bar());
    GetClientRect(w, &after);
    // The window keeps its outer size, so the bar's height comes off the client area. WM_SIZE must
    // carry the new client size, and must have been sent by the time SetMenu returns, as nothing
    // is pumped in between.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(of(w, WM_SIZE).back().lparam, MAKELPARAM(after.right, after.bottom));
    EXPECT_TRUE(DrawMenuBar(w));
}

TEST_F(Menus, TrackPopupMenuSendsSelectionsAndPostsTheChoice)
{
    HWND w = top(0, 0, 300, 300);
    HMENU popup = CreatePopupMenu();
    for (UINT id = 100; id <= 104; ++id)
        AppendMenuA(popup, MF_STRING, id, ("Corner " + std::to_string(id)).c_str());
    EnableMenuItem(popup, 103, MF_BYCOMMAND | MF_GRAYED);
    // Messages from creating the window are delivered and dropped first, so the counts below
    // belong to the tracking alone.
    drv.pump();
    log().clear();
    // TrackPopupMenu does not return until the menu has closed, so what is to happen in the menu
    // is queued beforehand and run from inside that call. The captured locals are still alive
    // then.
    drv.expect_menu([&](test::MenuModal& m) {
        EXPECT_EQ(m.menu(), popup);
        EXPECT_EQ(m.owner(), w);
        m.highlight(102);
        EXPECT_EQ(m.highlighted(), 102u);
        m.choose(101);
    });
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, 40, 50, 0, w, nullptr));
    EXPECT_TRUE(commands(w).empty());  // posted, arrives after the loop
    ASSERT_EQ(count(w, WM_INITMENUPOPUP), 1);
    EXPECT_EQ(of(w, WM_INITMENUPOPUP)[0].wparam, reinterpret_cast<WPARAM>(popup));
    auto selects = of(w, WM_MENUSELECT);
    // At least three: one for highlighting 102, one on the way to choosing 101, and one for
    // closing.
    ASSERT_GE(selects.size(), 3u);
    EXPECT_EQ(LOWORD(selects[0].wparam), 102);
    EXPECT_EQ(selects[0].lparam, reinterpret_cast<LPARAM>(popup));
    EXPECT_EQ(HIWORD(selects.back().wparam), 0xFFFF);  // closing
    EXPECT_EQ(selects.back().lparam, 0);
    drv.pump();
    EXPECT_EQ(commands(w), std::vector<UINT>{101});
    EXPECT_EQ(HIWORD(of(w, WM_COMMAND)[0].wparam), 0);

    // Return-command form; a greyed item gives nothing.
    drv.expect_menu([](test::MenuModal& m) { m.choose(103); });
    // 0 means that nothing was chosen, so an item with id 0 could not be told from a cancelled
    // menu.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 40, 50, 0, w, nullptr), 0);
    drv.expect_menu([](test::MenuModal& m) { m.choose(104); });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 40, 50, 0, w, nullptr), 104);
    drv.expect_menu([](test::MenuModal& m) { m.cancel(); });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 40, 50, 0, w, nullptr), 0);
    drv.pump();
    // With TPM_RETURNCMD the choice is the return value and no WM_COMMAND is posted. The 101 from
    // the first menu is still the only command in the log.
    EXPECT_EQ(commands(w), std::vector<UINT>{101});
}

TEST_F(Menus, DestroyingTheOwnerEndsTheMenu)
{
    // Destroyed before the popup shows (WM_INITMENUPOPUP) or while it is
    // open (WM_ENTERIDLE): the tracking ends with no choice.
    for (UINT when : {static_cast<UINT>(WM_INITMENUPOPUP), static_cast<UINT>(WM_ENTERIDLE)}) {
        HWND w = top(0, 0, 300, 300);
        HMENU popup = CreatePopupMenu();
        AppendMenuA(popup, MF_STRING, 100, "A");
        // Returning nullopt lets the message go on to its normal handling. The handler captures a
        // copy of when, and the next round replaces it.
        set_handler([when](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == when)
                DestroyWindow(h);
            return std::nullopt;
        });
        // No script is queued here, so the tracking has to end through the loss of its owner. A
        // null current_modal shows that the modal state was taken down as well.
        EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0);
        EXPECT_FALSE(IsWindow(w));
        EXPECT_EQ(user::current_modal(), nullptr);
        // The popup was never part of the window's menu bar, so it outlives the window and is
        // destroyed here.
        DestroyMenu(popup);
    }
}

TEST_F(Menus, AMenuDestroyedBeforeItShowsEndsTheTracking)
{
    HWND w = top(0, 0, 300, 300);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 100, "A");
    // The wparam of WM_INITMENUPOPUP is the popup about to show. Destroying it from there pulls it
    // away between the call and its first appearance; the owner must survive that.
    set_handler([](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_INITMENUPOPUP)
            DestroyMenu(reinterpret_cast<HMENU>(wp));
        return std::nullopt;
    });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0);
    EXPECT_EQ(user::current_modal(), nullptr);
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(Menus, ClickingAnItemChoosesItAndClickingOutsideCancels)
{
    HWND w = top(0, 0, 300, 300);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 600, "First");
    AppendMenuA(popup, MF_STRING, 601, "Second");
    // The point is 19 + 8 = 27 down from the top of the menu window and has to fall inside the
    // second row, so this test depends on the row height.
    drv.expect_menu([](test::MenuModal& m) {
        // The second item of the menu window, a real click.
        m.click(m.hwnd(), 10, 19 + 8);
    });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 601);
    // The point is given in the owner's client area, to the right of and below where the short
    // popup opens.
    drv.expect_menu([&](test::MenuModal& m) { m.click(w, 250, 250); });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 0);
}

TEST_F(Menus, SubmenusOpenOnTheWayToAnItem)
{
    HWND w = top(0, 0, 300, 300);
    HMENU bar = make_bar();
    HMENU edit = GetSubMenu(bar, 1);
    // 777 is not in Edit itself but in More, so choosing it opens More first. That gives the
    // second WM_INITMENUPOPUP, whose lparam holds More's position in Edit, 2.
    drv.expect_menu([](test::MenuModal& m) { m.choose(777); });
    EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 777);
    auto inits = of(w, WM_INITMENUPOPUP);
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[1].wparam, reinterpret_cast<WPARAM>(GetSubMenu(edit, 2)));
    EXPECT_EQ(LOWORD(inits[1].lparam), 2);
}

// Resting the pointer on an item with a submenu opens it after the menu
// show delay; resting it on a plain item of the same menu closes it again.
TEST_F(Menus, PointingAtASubmenuItemOpensItAfterTheDelay)
{
    HWND w = top(0, 0, 300, 300);
    HMENU edit = GetSubMenu(make_bar(), 1);
    HMENU more = GetSubMenu(edit, 2);
    // Gives the middle of an item in screen coordinates. It uses EXPECT because the ASSERT macros
    // return without a value, which a lambda that returns a POINT does not allow.
    auto centre = [&](HMENU menu, int index) {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(w, menu, static_cast<UINT>(index), &r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // GetMenuItemRect fails for a popup that is not on the screen, which makes it a test for
    // whether a submenu is open.
    auto shown = [&](HMENU menu) {
        RECT r{};
        return GetMenuItemRect(w, menu, 0, &r) != FALSE;
    };
    drv.expect_menu([&](test::MenuModal& m) {
        drv.mouse_move_screen(centre(edit, 2));
        EXPECT_FALSE(shown(more));
        // Moves the menu's time on without really waiting. 450 has to be longer than the menu show
        // delay, or the submenu would still be closed here.
        m.advance_time(450);
        ASSERT_TRUE(shown(more));
        // On to Undo: the submenu closes after the delay, not at once.
        drv.mouse_move_screen(centre(edit, 0));
        EXPECT_TRUE(shown(more));
        m.advance_time(450);
        EXPECT_FALSE(shown(more));
        // Back on More, then into the submenu before the delay ends (over
        // Redo on the way): the submenu stays, and its item is chosen.
        drv.mouse_move_screen(centre(edit, 2));
        m.advance_time(450);
        ASSERT_TRUE(shown(more));
        // Passing over Redo starts the delay for closing More. Entering the submenu must call that
        // off, or the 450 that follow would close it under the pointer.
        drv.mouse_move_screen(centre(edit, 1));
        const POINT zoom = centre(more, 0);
        drv.mouse_move_screen(zoom);
        m.advance_time(450);
        ASSERT_TRUE(shown(more));
        // The submenu is a window of its own, not m.hwnd(), so it is looked up from the point. The
        // click takes coordinates relative to that window.
        HWND sub = WindowFromPoint(zoom);
        POINT at = zoom;
        ScreenToClient(sub, &at);
        m.click(sub, at.x, at.y);
    });
    EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 777);
}

TEST_F(Menus, F1HeldOnAMenuAndEnterPostedToTheOwner)
{
    // The owner notices F1 while the menu is idle and asks for the
    // highlighted item with a posted Enter key.
    HWND w = top(0, 0, 300, 300);
    SetFocus(w);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 200, "One");
    AppendMenuA(popup, MF_STRING, 201, "Two");
    bool f1_seen = false;
    set_handler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        // GetKeyState is negative while the key is down. The flag lets Enter be posted just once,
        // though the owner may be told of an idle menu many times.
        if (m == WM_ENTERIDLE && wp == MSGF_MENU && GetKeyState(VK_F1) < 0 && !f1_seen) {
            f1_seen = true;
            // Posted to the owner and not to the menu. The menu's loop must pick it up and treat
            // it as its own Enter, which chooses the highlighted item, 201.
            PostMessageA(h, WM_KEYDOWN, VK_RETURN, 0);
        }
        return std::nullopt;
    });
    drv.expect_menu([](test::MenuModal& m) {
        m.highlight(201);
        m.hold_key(VK_F1);
        // Tells the owner that the menu is idle, which is when the handler looks at the key; so
        // the key must be held before this.
        m.idle();
    });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 201);
    EXPECT_TRUE(f1_seen);
    EXPECT_EQ(of(w, WM_ENTERIDLE).back().lparam != 0, true);  // the menu window
    drv.pump();
    EXPECT_GE(GetKeyState(VK_F1), 0);  // released after the handler
}

TEST_F(Menus, MenuBarOpensByClickAndByAltMnemonic)
{
    HWND w = top(0, 0, 300, 300);
    SetMenu(w, make_bar());
    SetFocus(w);
    RECT item;
    ASSERT_TRUE(user::menubar_item_rect(w, 1, &item));
    drv.expect_menu([](test::MenuModal& m) { m.choose(ID_REDO); });
    // The rectangle is in screen coordinates and the bar lies above the client area, so y comes
    // out negative after ScreenToClient.
    POINT pt{item.left + 3, item.top + 3};
    ScreenToClient(w, &pt);
    drv.click(w, pt.x, pt.y);  // a click on the bar (non-client area)
    EXPECT_EQ(commands(w), std::vector<UINT>{ID_REDO});
    // Alt+F opens File with Open highlighted. Down skips the separator and lands on Exit, which
    // Enter chooses.
    drv.expect_menu([](test::MenuModal& m) {
        m.key(VK_DOWN);
        m.key(VK_RETURN);
    });
    drv.key('F', test::Alt);
    EXPECT_EQ(commands(w), (std::vector<UINT>{ID_REDO, ID_EXIT}));
}

// A menu opened from the keyboard opens with its first enabled item
// highlighted, so Enter chooses it; the arrows go on from there. Alt or F10
// alone highlights the bar, and a letter, Down or Enter opens a menu. A
// menu opened with the mouse highlights nothing.
TEST_F(Menus, AMenuOpenedFromTheKeyboardHighlightsItsFirstItem)
{
    // One way of opening a menu, and what follows. A highlighted of 0 means that no item is
    // highlighted, and a chosen of 0 that no command arrives. For example, Alt+E, Right, Enter
    // starts on Undo, moves past the last popup round to File, whose first item Open is
    // highlighted, and chooses that. F10, Right, Enter, Enter moves along the bar to Edit, opens
    // it with the first Enter and chooses Undo with the second.
    struct Case {
        const char* what;
        std::vector<std::pair<int, unsigned>> open;  // keys that open the menu
        bool open_greyed;                            // "Open" greyed
        UINT highlighted;                            // once it is open
        std::vector<int> then;                       // keys in the menu after
        UINT chosen;
    } cases[] = {
        {"Alt+F, Enter", {{'F', test::Alt}}, false, ID_OPEN, {VK_RETURN}, ID_OPEN},
        {"Alt+F with Open greyed, Enter", {{'F', test::Alt}}, true, ID_EXIT, {VK_RETURN}, ID_EXIT},
        {"Alt+E, Down, Enter", {{'E', test::Alt}}, false, ID_UNDO, {VK_DOWN, VK_RETURN}, ID_REDO},
        {"Alt+E, Right, Enter", {{'E', test::Alt}}, false, ID_UNDO, {VK_RIGHT, VK_RETURN}, ID_OPEN},
        {"Alt+E, M (submenu), Enter", {{'E', test::Alt}}, false, ID_UNDO, {'M', VK_RETURN}, 777},
        {"Alt, E, Enter", {{VK_MENU, test::NoMods}}, false, 0, {'E', VK_RETURN}, ID_UNDO},
        {"F10, Down, Enter", {{VK_F10, test::NoMods}}, false, 0, {VK_DOWN, VK_RETURN}, ID_OPEN},
        {"F10, Right, Enter, Enter", {{VK_F10, test::NoMods}}, false, 0, {VK_RIGHT, VK_RETURN, VK_RETURN}, ID_UNDO},
        {"Alt, Escape", {{VK_MENU, test::NoMods}}, false, 0, {VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        HWND w = top(0, 0, 300, 300);
        SetMenu(w, make_bar());
        // Greyed before the menu opens, so the first highlight has to pass over both Open and the
        // separator to reach Exit.
        if (c.open_greyed)
            EnableMenuItem(GetMenu(w), ID_OPEN, MF_BYCOMMAND | MF_GRAYED);
        SetFocus(w);
        // Starts at a value no case expects, so a script that never ran is not taken for "nothing
        // highlighted", which is 0.
        UINT seen = 0xFFFF;
        drv.expect_menu([&](test::MenuModal& m) {
            // Read before any further key, as the keys below move the highlight.
            seen = m.highlighted();
            for (int vk : c.then)
                m.key(vk);
        });
        for (auto [vk, mods] : c.open)
            drv.key(vk, mods);
        drv.pump();
        EXPECT_EQ(seen, c.highlighted) << c.what;
        EXPECT_EQ(commands(w), c.chosen ? std::vector<UINT>{c.chosen} : std::vector<UINT>{}) << c.what;
        // A script still waiting would mean that the keys did not open a menu, and it would be run
        // by the next case's menu instead.
        EXPECT_EQ(drv.pending(), 0u) << c.what;
        DestroyWindow(w);
    }
}

// Alt with another key, or a click, between its press and its release
// leaves the menu bar alone; so does an Alt or F10 that closed a menu.
TEST_F(Menus, AltUsedWithAnotherKeyDoesNotOpenTheBar)
{
    HWND w = top(0, 0, 300, 300);
    SetMenu(w, make_bar());
    SetFocus(w);
    // No script is queued for these first steps, so a menu that opened would be reported as an
    // unexpected one.
    drv.key('Q', test::Alt);  // no menu has the letter
    drv.key_down(VK_MENU);
    drv.click(w, 20, 20);
    drv.key_up(VK_MENU);
    drv.key(VK_SHIFT, test::Alt);
    // F10 opens the bar and Alt closes it from inside. Letting go of that Alt must not open it
    // again; the second script does the same with the two keys' parts changed over.
    drv.expect_menu([](test::MenuModal& m) { m.key(VK_MENU); });
    drv.key(VK_F10);
    drv.expect_menu([](test::MenuModal& m) { m.key(VK_F10); });
    drv.key('E', test::Alt);
    // Both scripts have run, and neither closing key opened a third menu.
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_TRUE(commands(w).empty());
}

TEST_F(Menus, LettersChooseByMnemonicInAnOpenMenu)
{
    HWND w = top(0, 0, 300, 300);
    SetMenu(w, make_bar());
    SetFocus(w);
    // Alt+F, then X: Exit.
    drv.expect_menu([](test::MenuModal& m) { m.key('X'); });
    drv.key('F', test::Alt);
    EXPECT_EQ(commands(w), std::vector<UINT>{ID_EXIT});
    // The letter of a submenu opens it.
    drv.expect_menu([](test::MenuModal& m) {
        // M opens More without choosing anything, so Z is then looked up in More and not in Edit.
        m.key('M');
        m.key('Z');
    });
    drv.key('E', test::Alt);
    EXPECT_EQ(commands(w), (std::vector<UINT>{ID_EXIT, 777}));
    // A popup menu too.
    drv.expect_menu([](test::MenuModal& m) { m.key('R'); });
    // Without TPM_RETURNCMD the choice is posted, so the queue must be pumped before the command
    // shows up in the log.
    TrackPopupMenu(GetSubMenu(GetMenu(w), 1), TPM_LEFTALIGN, 10, 10, 0, w, nullptr);
    drv.pump();
    EXPECT_EQ(commands(w), (std::vector<UINT>{ID_EXIT, 777, ID_REDO}));
}

TEST_F(Menus, ItemRectanglesOfTheBarAndOfAnOpenPopup)
{
    HWND w = top(0, 0, 300, 300);
    HMENU bar = make_bar();
    SetMenu(w, bar);
    RECT bar_item{}, expected{};
    ASSERT_TRUE(GetMenuItemRect(w, bar, 1, &bar_item));
    ASSERT_TRUE(user::menubar_item_rect(w, 1, &expected));
    EXPECT_TRUE(EqualRect(&bar_item, &expected));
    HMENU file = GetSubMenu(bar, 0);
    RECT closed{};
    EXPECT_FALSE(GetMenuItemRect(w, file, 0, &closed));  // not on show
    // The rectangles of File's items exist only while it is open, so they are asked for from
    // inside the script.
    drv.expect_menu([&](test::MenuModal& m) {
        RECT exit_item{};
        ASSERT_TRUE(GetMenuItemRect(w, file, 2, &exit_item));
        // File has items 0 to 2, so 3 is just past the end. The rectangle is fetched again
        // afterwards, so the click does not depend on what a failed call leaves in it.
        EXPECT_FALSE(GetMenuItemRect(w, file, 3, &exit_item));
        ASSERT_TRUE(GetMenuItemRect(w, file, 2, &exit_item));
        // A click in the middle of the rectangle chooses the item.
        POINT p{(exit_item.left + exit_item.right) / 2, (exit_item.top + exit_item.bottom) / 2};
        ScreenToClient(m.hwnd(), &p);
        m.click(m.hwnd(), p.x, p.y);
    });
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 40, 40, 0, w, nullptr), static_cast<BOOL>(ID_EXIT));
}

TEST_F(Menus, MenuBarItemsAreTheirVisibleTextPlusAnEvenMargin)
{
    // Mnemonic marks, a doubled '&' and a tab part must not widen an item:
    // each item is its shown text in the bar's font plus the same margin.
    HWND w = top(0, 0, 600, 300);
    HMENU bar = CreateMenu();
    // The two arrays go together by index. "&Notes && Arrows" shows as "Notes & Arrows", as a
    // single '&' marks the mnemonic and a doubled one is a real '&'. "&Help\tF1" shows as "Help",
    // since the bar leaves out the part after the tab.
    const char* texts[] = {"&File", "&Project", "&Output", "&Notes && Arrows", "&Help\tF1", "Wi&de"};
    const char* shown[] = {"File", "Project", "Output", "Notes & Arrows", "Help", "Wide"};
    for (const char* t : texts)
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), t);
    SetMenu(w, bar);
    HDC dc = GetDC(w);
    // The text has to be measured in the font the bar is laid out with; in another font the
    // margins would come out uneven.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int right = -1;
    // -1 means not known yet. The first item sets the margin, and the later ones must have the
    // same; right works in the same way for the edge where the next item has to begin.
    int margin = -1;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(texts[i]);
        RECT r{};
        ASSERT_TRUE(user::menubar_item_rect(w, i, &r));
        SIZE sz{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, shown[i], static_cast<int>(std::strlen(shown[i])), &sz));
        int m = (r.right - r.left) - sz.cx;
        EXPECT_GT(m, 0);
        if (margin < 0)
            margin = m;
        EXPECT_EQ(m, margin);
        if (right >= 0) {
            EXPECT_EQ(r.left, right);  // items follow one another without gaps
        }
        right = r.right;
    }
    RECT none{};
    // There are six items, 0 to 5, so 6 is the first position without one.
    EXPECT_FALSE(user::menubar_item_rect(w, 6, &none));
    // The old font goes back in before the DC is released, so that the DC is not handed back with
    // a changed font.
    SelectObject(dc, old);
    ReleaseDC(w, dc);
}

TEST_F(Menus, AnUnexpectedMenuFailsTheTest)
{
    HWND w = top(0, 0, 300, 300);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 1, "x");
    // Neither a result for "nothing chosen" nor an item id, so the 0 below must come from the call
    // itself.
    BOOL r = -1;
    // The failure raised inside the call is caught and compared with the text, so it does not fail
    // this test. With no script waiting, the menu must also end by itself, or the call would never
    // return.
    EXPECT_NONFATAL_FAILURE(r = TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, w, nullptr), "unexpected menu");
    EXPECT_EQ(r, 0);
    // A script that names an item not in the menu is reported too, and not passed over in silence.
    drv.expect_menu([](test::MenuModal& m) { m.choose(99); });
    EXPECT_NONFATAL_FAILURE(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, w, nullptr), "menu item 99 is not in the menu");
}

// Adds to the menu fixture a focused window with the bar and an accelerator table. Each test then
// presses keys and looks at what reaches the window.
class Accelerators : public Menus {
protected:
    void SetUp() override
    {
        // Must come first, as the base fixture sets up what top and drv need.
        Menus::SetUp();
        main = top(0, 0, 400, 300);
        SetMenu(main, make_bar());
        SetFocus(main);
        // 11000 and 11003 are in no menu, so the tests also cover shortcuts without a menu item.
        // The menu's own Zoom item is 777, not ID_ZOOM.
        const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'Z', static_cast<WORD>(ID_UNDO)},
                                 {FVIRTKEY | FCONTROL, 'Y', static_cast<WORD>(ID_REDO)},
                                 {FVIRTKEY | FCONTROL, 'O', static_cast<WORD>(ID_OPEN)},
                                 {FVIRTKEY, VK_F8, static_cast<WORD>(ID_ZOOM)},
                                 {FVIRTKEY | FALT, 'S', 11003},
                                 {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 'Q', static_cast<WORD>(ID_EXIT)}};
        table = CreateAcceleratorTableA(entries, 6);
        // Offers each message to the table first, as a program's message loop does; true means the
        // key was used and goes no further. The table member is read anew for each message, so a
        // test that swaps the table changes what the filter uses.
        drv.set_message_filter([this](MSG& m) { return TranslateAcceleratorA(main, table, &m) != 0; });
        drv.pump();
        // Cleared last, so that messages from creating and focusing the window are not counted in
        // the tests.
        log().clear();
    }
    HWND main = nullptr;
    HACCEL table = nullptr;
};

TEST_F(Accelerators, SendCommandsWithHighWordOne)
{
    drv.key('O', test::Ctrl);
    drv.key(VK_F8);
    drv.key('S', test::Alt);
    drv.key('Q', test::Ctrl | test::Shift);
    // The entry for Q asks for Ctrl and Shift together, and the modifiers must match exactly.
    drv.key('Q', test::Ctrl);  // Ctrl alone is another key
    EXPECT_EQ(commands(main), (std::vector<UINT>{ID_OPEN, ID_ZOOM, 11003, ID_EXIT}));
    for (const Seen& s : of(main, WM_COMMAND))
        EXPECT_EQ(HIWORD(s.wparam), 1);
    // Only the modifiers and the unmatched Ctrl+Q reach the window.
    EXPECT_EQ(count(main, WM_KEYDOWN), 1 + 2 + 2);
}

TEST_F(Accelerators, ItemGreyedByInitMenuPopupIsSwallowedWithoutCommand)
{
    set_handler([this](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        // Before a shortcut's command is sent, the owner gets WM_INITMENUPOPUP for the popup that
        // holds the item. Undo is still enabled until then, so its state has to be read after this
        // message and not before.
        if (m == WM_INITMENUPOPUP)
            EnableMenuItem(GetMenu(main), ID_UNDO, MF_BYCOMMAND | MF_GRAYED);
        return std::nullopt;
    });
    drv.key('Z', test::Ctrl);
    EXPECT_TRUE(commands(main).empty());
    ASSERT_EQ(count(main, WM_INITMENUPOPUP), 1);
    EXPECT_EQ(of(main, WM_INITMENUPOPUP)[0].wparam, reinterpret_cast<WPARAM>(GetSubMenu(GetMenu(main), 1)));
    EXPECT_EQ(count(main, WM_CHAR), 0);  // the key was used up
    // Only the item's own state counts: a greyed top-level popup does not stop it.
    EnableMenuItem(GetMenu(main), 1, MF_BYPOSITION | MF_GRAYED);
    // The handler is still in place but greys only Undo, so Redo stays enabled inside the greyed
    // Edit popup.
    drv.key('Y', test::Ctrl);
    EXPECT_EQ(commands(main), std::vector<UINT>{ID_REDO});
}

TEST_F(Accelerators, IgnoredWhileTheMouseIsCaptured)
{
    SetCapture(main);
    // While the mouse is captured the key is not turned into a command; the same key works again
    // once the capture is released.
    drv.key(VK_F8);
    EXPECT_TRUE(commands(main).empty());
    ReleaseCapture();
    drv.key(VK_F8);
    EXPECT_EQ(commands(main), std::vector<UINT>{ID_ZOOM});
}

TEST_F(Accelerators, TablesCopyAndAppendUserShortcuts)
{
    // With no buffer the call returns the number of entries, which gives the size for the second
    // call.
    int n = CopyAcceleratorTableA(table, nullptr, 0);
    EXPECT_EQ(n, 6);
    std::vector<ACCEL> entries(n);
    EXPECT_EQ(CopyAcceleratorTableA(table, entries.data(), n), n);
    // 15 is FVIRTKEY (1) + FNOINVERT (2) + FSHIFT (4) + FCONTROL (8).
    entries.push_back(ACCEL{15, 'K', 1501});
    HACCEL bigger = CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
    // The new table holds its own copy of the entries, so it outlives the old table destroyed
    // next.
    EXPECT_EQ(CopyAcceleratorTableA(bigger, nullptr, 0), 7);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    MSG m{main, WM_KEYDOWN, 'O', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(main, table, &m), 0);
    EXPECT_EQ(TranslateAcceleratorA(nullptr, bigger, &m), 0);
    // The message filter uses this member, so it must not be left holding the destroyed table.
    table = bigger;
}

TEST(MenuResources, ParsesMenusAcceleratorsAndFileReferences)
{
    rc::Resources res;
    rc::parse(R"(
// A window's menu.
MainMenu MENU DISCARDABLE
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...\tCtrl-O", 1002
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 1009, GRAYED
    END
    POPUP "&Help", HELP
    {
        MENUITEM "&Contents", 10200, CHECKED, INACTIVE
    }
END
3DViewMenu MENU
BEGIN
    MENUITEM "&Close", 222
END
AccelTable ACCELERATORS
BEGIN
    "A", 11004, VIRTKEY, CONTROL
    VK_F10, 11008, VIRTKEY
    "^C", 300
    "z", 3405, VIRTKEY, CONTROL, NOINVERT
    65, 12, VIRTKEY, SHIFT, ALT
END
CrossCursor CURSOR "cursors/cross.cur"
ICON_VANTREL ICON "icons/vantrel.ico"
)",
              "test.rc", res);
    // The part after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(res.errors.empty()) << res.errors.front();
    // Names are stored in capitals whatever their case in the source, so a lookup must use
    // capitals too.
    ASSERT_EQ(res.menus.count("MAINMENU"), 1u);
    const auto& main = res.menus["MAINMENU"];
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].flags, MF_POPUP);
    ASSERT_EQ(main[0].popup.size(), 3u);
    EXPECT_EQ(main[0].popup[0].text, "&Open...\tCtrl-O");
    EXPECT_EQ(main[0].popup[1].flags, MF_SEPARATOR);
    EXPECT_EQ(main[0].popup[2].flags, MF_GRAYED);
    EXPECT_EQ(main[1].flags, MF_POPUP | MF_HELP);
    // INACTIVE becomes MF_DISABLED, which is kept apart from the MF_GRAYED that GRAYED gives.
    EXPECT_EQ(main[1].popup[0].flags, MF_CHECKED | MF_DISABLED);
    EXPECT_EQ(res.menus.count("3DVIEWMENU"), 1u);
    const auto& acc = res.accelerators["ACCELTABLE"];
    ASSERT_EQ(acc.size(), 5u);
    EXPECT_EQ(acc[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(acc[0].key, 'A');
    EXPECT_EQ(acc[1].key, VK_F10);
    // Without VIRTKEY the entry is a character code and has no flags. "^C" stands for Control-C,
    // which is 67 - 64 = 3.
    EXPECT_EQ(acc[2].fVirt, 0);
    EXPECT_EQ(acc[2].key, 3);
    // Virtual key codes for letters are those of the capitals, so "z" with VIRTKEY is stored as
    // 'Z'.
    EXPECT_EQ(acc[3].key, 'Z');
    EXPECT_EQ(acc[4].fVirt, FVIRTKEY | FSHIFT | FALT);
    EXPECT_EQ(res.files["CURSOR"]["CROSSCURSOR"], "cursors/cross.cur");
    EXPECT_EQ(res.files["ICON"]["ICON_VANTREL"], "icons/vantrel.ico");
}

TEST(MenuResources, ReportsErrorsWithLines)
{
    rc::Resources res;
    rc::parse("M MENU\nBEGIN\n  MENUITEM \"x\"\n  BOGUS\nEND\nA ACCELERATORS\nBEGIN\n  VK_NOPE, 1\nEND\n", "bad.rc", res);
    ASSERT_EQ(res.errors.size(), 2u);
    // rfind with position 0 looks only at the start of the string, so this is a test for a prefix.
    EXPECT_EQ(res.errors[0].rfind("bad.rc:4: menu item id expected", 0), 0u) << res.errors[0];
    EXPECT_NE(res.errors[1].find("bad.rc:8: bad accelerator key"), std::string::npos) << res.errors[1];
}

TEST(MenuResources, EveryNamedResourceLoads)
{
    const rc::Resources& all = rc::resources();
    EXPECT_TRUE(all.errors.empty()) << all.errors.front();
    for (const auto& [name, items] : all.menus) {
        HMENU m = LoadMenuA(reinterpret_cast<HINSTANCE>(1), name.c_str());
        EXPECT_TRUE(m) << name;
        // GetMenuItemCount counts the items of the top level alone, just as items.size() does;
        // what is inside the popups is not compared.
        EXPECT_EQ(GetMenuItemCount(m), static_cast<int>(items.size())) << name;
        DestroyMenu(m);
    }
    for (const auto& [name, entries] : all.accelerators) {
        HACCEL a = LoadAcceleratorsA(reinterpret_cast<HINSTANCE>(1), name.c_str());
        EXPECT_TRUE(a) << name;
        EXPECT_EQ(CopyAcceleratorTableA(a, nullptr, 0), static_cast<int>(entries.size())) << name;
        DestroyAcceleratorTable(a);
    }
    // The resources are const, so the map is read with at(), which throws for a missing key; hence
    // the check for "CURSOR" first.
    if (all.files.count("CURSOR")) {
        for (const auto& [name, file] : all.files.at("CURSOR"))
            EXPECT_TRUE(LoadCursorA(reinterpret_cast<HINSTANCE>(1), name.c_str())) << name;
    }
    EXPECT_EQ(LoadMenuA(reinterpret_cast<HINSTANCE>(1), "NoSuchMenu"), nullptr);
}

}  // namespace
