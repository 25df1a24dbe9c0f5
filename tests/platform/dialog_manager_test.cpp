// Dialog templates, the dialog manager's keys and the standard controls,
// driven through the tests' driver as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/ctl_internal.h"
#include "platform/dialog.h"
#include "platform/resource.h"
#include "tests/support/driver.h"

namespace {

// The tests rely on the order and the gaps in these templates. Items are checked by their index,
// the first tab stop receives the focus, and NoCancelDlg has no button with id IDCANCEL. The same
// ids occur in several dialogs, so an id means something only together with its dialog.
const char* kTemplates = R"(
SampleDlg DIALOG 0, 0, 200, 120
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Sample"
FONT 8, "MS Sans Serif"
BEGIN
    LTEXT "&Name:", -1, 5, 5, 40, 10
    EDITTEXT 101, 50, 5, 100, 12, ES_AUTOHSCROLL
    AUTOCHECKBOX "&Enabled", 102, 5, 20, 80, 10
    AUTORADIOBUTTON "&One", 103, 5, 35, 40, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "&Two", 104, 50, 35, 40, 10
    LISTBOX 105, 5, 50, 80, 40, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP
    COMBOBOX 106, 100, 50, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    DEFPUSHBUTTON "OK", IDOK, 40, 100, 50, 14
    PUSHBUTTON "Apply", 107, 100, 100, 50, 14
END

NoCancelDlg DIALOG 0, 0, 100, 40
STYLE WS_POPUP | WS_BORDER
BEGIN
    EDITTEXT 102, 5, 22, 40, 12
    PUSHBUTTON "Go", 100, 5, 5, 40, 14
    DEFPUSHBUTTON "Stop", 101, 50, 5, 40, 14
END

NotesDlg DIALOG 0, 0, 150, 80
STYLE WS_POPUP | WS_CAPTION
CAPTION "Notes"
BEGIN
    EDITTEXT 100, 5, 5, 140, 50, ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL
    DEFPUSHBUTTON "OK", 1, 5, 60, 40, 14
    PUSHBUTTON "Cancel", 2, 50, 60, 40, 14
END

OwnerDrawDlg DIALOG 0, 0, 150, 100
STYLE WS_POPUP | WS_CAPTION
CAPTION "Owner Draw"
BEGIN
    LISTBOX 100, 5, 5, 60, 60, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY
    COMBOBOX 101, 70, 5, 70, 80, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
    DEFPUSHBUTTON "OK", 1, 5, 80, 40, 14
END

SpinDlg DIALOG 0, 0, 100, 40
STYLE WS_POPUP | WS_CAPTION
CAPTION "Spin"
BEGIN
    EDITTEXT 100, 5, 5, 40, 12
    CONTROL "", 101, "msctls_updown32", UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 10, 12
    DEFPUSHBUTTON "OK", 1, 5, 20, 40, 14
END

PageOneDlg DIALOG 0, 0, 120, 60
STYLE WS_CHILD | WS_CAPTION
CAPTION "One"
BEGIN
    EDITTEXT 100, 5, 5, 60, 12
    PUSHBUTTON "Close sheet", 101, 5, 25, 60, 14
END

PageTwoDlg DIALOG 0, 0, 120, 60
STYLE WS_CHILD
BEGIN
    AUTOCHECKBOX "Check", 200, 5, 5, 60, 10
END
)";

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};
// Messages pile up here over a whole test. A test clears the list just before the step it wants to
// look at, which drops the messages sent while the dialog was being made.
std::vector<Seen> g_seen;
// Stands in for the default answers of CALLBACK_recording while it is set. Some tests store
// lambdas that refer to their own local variables.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_handler;

// The dialog procedure shared by most of these tests. A dialog procedure is a plain function
// pointer and can't carry captures, so the test's own behaviour comes in through g_handler.
INT_PTR CALLBACK_recording(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Recorded before the handler runs, so a message that ends the dialog or opens another one is
    // still in the list, and in its place.
    g_seen.push_back({hwnd, msg, wparam, lparam});
    if (g_handler)
        return g_handler(hwnd, msg, wparam, lparam);
    if (msg == WM_INITDIALOG)
        return TRUE;
    // Without a handler OK and Cancel end the dialog with their own id, so a simple test needs no
    // procedure of its own.
    if (msg == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(hwnd, LOWORD(wparam));
        return TRUE;
    }
    // FALSE leaves the message to the dialog manager's default handling.
    return FALSE;
}

// WM_COMMAND carries the control id in the low word of wparam and the notification code in the
// high word. The codes are returned in the order they arrived, so tests can compare whole
// sequences.
std::vector<WORD> commands(int id)
{
    std::vector<WORD> out;
    for (const Seen& s : g_seen)
        if (s.msg == WM_COMMAND && LOWORD(s.wparam) == id)
            out.push_back(HIWORD(s.wparam));
    return out;
}

long count_of(int id, WORD code)
{
    std::vector<WORD> c = commands(id);
    return std::count(c.begin(), c.end(), code);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Templates added by an earlier test are removed first, since every test adds the same
        // names again.
        dialog::clear_added_templates();
        std::vector<std::string> errors = dialog::add_templates(kTemplates, "test.rc");
        // front() is evaluated only when the assertion fails, and then the list has an entry. A
        // failure here also keeps the test body from running.
        ASSERT_TRUE(errors.empty()) << errors.front();
        g_seen.clear();
        g_handler = {};
        InitCommonControls();
    }
    // The handler may refer to variables of the test that has just ended, so it must not stay set.
    void TearDown() override { g_handler = {}; }
    test::Driver& drv = test::driver();
};

TEST_F(DialogTest, TemplateParsesControlsWithTheirDefaultStyles)
{
    // The template is called SampleDlg; it is found whatever the case of the name asked for.
    const dialog::Template* t = dialog::find_template("sampledlg");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, "Sample");
    // Items keep the order of the script: 0 is the label, 1 the edit, 3 the first radio button and
    // 7 the OK button.
    ASSERT_EQ(t->items.size(), 9u);
    EXPECT_EQ(t->items[1].class_name, "EDIT");
    // The script gives this edit only ES_AUTOHSCROLL. The tab stop and the border are defaults of
    // the EDITTEXT keyword.
    EXPECT_TRUE(t->items[1].style & WS_TABSTOP);
    EXPECT_TRUE(t->items[1].style & WS_BORDER);
    EXPECT_EQ(t->items[7].id, IDOK);
    // The button type is a number in the low bits, not a set of flags, so it is masked out and
    // compared as a whole.
    EXPECT_EQ(t->items[7].style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(t->items[3].style & WS_GROUP);

    // A combo box's kind given replaces the default simple one.
    rc::Resources combos;
    rc::parse("C DIALOG 0, 0, 10, 10\nBEGIN\n  COMBOBOX 1, 0, 0, 9, 9\n  COMBOBOX 2, 0, 0, 9, 9, CBS_DROPDOWN\n"
              "  COMBOBOX 3, 0, 0, 9, 9, CBS_DROPDOWNLIST\n  COMBOBOX 4, 0, 0, 9, 9, WS_VSCROLL\nEND\n",
              "combos.rc", combos);
    ASSERT_EQ(combos.dialogs.size(), 1u);
    const auto& items = combos.dialogs.begin()->second.items;
    ASSERT_EQ(items.size(), 4u);
    // The kinds are the numbers 1 (simple), 2 (drop-down) and 3 (drop-down list), so
    // CBS_DROPDOWNLIST also serves as the mask. Adding CBS_DROPDOWN to the default instead of
    // replacing it would give 1 | 2 = 3, the wrong kind.
    EXPECT_EQ(items[0].style & CBS_DROPDOWNLIST, CBS_SIMPLE);
    EXPECT_EQ(items[1].style & CBS_DROPDOWNLIST, CBS_DROPDOWN);
    EXPECT_EQ(items[2].style & CBS_DROPDOWNLIST, CBS_DROPDOWNLIST);
    EXPECT_EQ(items[3].style & CBS_DROPDOWNLIST, CBS_SIMPLE);
    // Another style given in the script leaves the default tab stop in place.
    EXPECT_TRUE(items[3].style & WS_TABSTOP);

    rc::Resources bad;
    // The first control line lacks most of its coordinates and the second has an unknown keyword.
    // Two errors show that parsing goes on after the first.
    rc::parse("X DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"a\", 1, 2\n  FOOBAR 1, 2\nEND\n", "bad.rc", bad);
    EXPECT_GE(bad.errors.size(), 2u);
}

TEST_F(DialogTest, EscapeWithoutCancelButtonSendsIdCancelAndEnterPressesDefault)
{
    // Any button ends the dialog with its own id, so the result tells which command arrived.
    g_handler = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            return TRUE;
        if (msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
            EndDialog(hwnd, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    };
    // No control has the id IDCANCEL, yet the command arrives. Its high word is 0, which equals
    // BN_CLICKED, so the handler accepts it like a click.
    drv.expect_dialog("NoCancelDlg", [](test::DialogModal& d) { d.press(VK_ESCAPE); });
    EXPECT_EQ(DialogBoxParamA(nullptr, "NoCancelDlg", nullptr, CALLBACK_recording, 0), IDCANCEL);
    // The focus starts in edit 102, the first tab stop, not on a button, so Enter goes to the
    // default button 101.
    drv.expect_dialog("NoCancelDlg", [](test::DialogModal& d) { d.press(VK_RETURN); });
    EXPECT_EQ(DialogBoxParamA(nullptr, "NoCancelDlg", nullptr, CALLBACK_recording, 0), 101);
    // DM_SETDEFID moves the default.
    g_handler = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // Set while the dialog starts up, so the Enter pressed later finds 100 as the default
            // instead of the template's 101.
            SendMessageA(hwnd, DM_SETDEFID, 100, 0);
            return TRUE;
        }
        if (msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
            EndDialog(hwnd, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("NoCancelDlg", [](test::DialogModal& d) { d.press(VK_RETURN); });
    EXPECT_EQ(DialogBoxParamA(nullptr, "NoCancelDlg", nullptr, CALLBACK_recording, 0), 100);
}

TEST_F(DialogTest, InitDialogGetsParamAndFocusGoesToFirstTabStop)
{
    LPARAM got = 0;
    HWND focus = nullptr;
    g_handler = [&](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            got = lparam;
            // The text is set before the focus arrives, so the selection made on focusing covers
            // it.
            SetDlgItemTextA(hwnd, 101, "abc");
            // TRUE asks the dialog manager to set the first focus itself. FALSE would mean that
            // the handler had already done so.
            return TRUE;
        }
        if (msg == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("Sample", [&](test::DialogModal& d) {
        focus = GetFocus();
        EXPECT_EQ(focus, d.item(101));
        DWORD a = 0, b = 0;
        // EM_GETSEL writes the start and end of the selection through the two pointers. For "abc"
        // a full selection is 0 to 3.
        SendMessageA(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 3u);  // selected and focused
        d.press(VK_TAB);
        EXPECT_EQ(GetFocus(), d.item(102));
        d.press(VK_TAB, test::Shift);
        EXPECT_EQ(GetFocus(), d.item(101));
        d.press('T', test::Alt);  // mnemonic of radio "Two"
        EXPECT_TRUE(d.checked(104));
        // From Two the arrow goes back to One and checks it; being automatic radio buttons, they
        // clear each other.
        d.press(VK_LEFT);         // arrows move inside the radio group
        EXPECT_TRUE(d.checked(103));
        EXPECT_FALSE(d.checked(104));
        d.press('N', test::Alt);  // a label's mnemonic focuses the next control
        EXPECT_EQ(GetFocus(), d.item(101));
        d.cancel();
    });
    // The last argument, 42, arrives as the lparam of WM_INITDIALOG.
    EXPECT_EQ(DialogBoxParamA(nullptr, "SampleDlg", nullptr, CALLBACK_recording, 42), IDCANCEL);
    EXPECT_EQ(got, 42);
}

TEST_F(DialogTest, SetWindowTextOnSingleLineEditSendsEnChangeButNotOnMultiLine)
{
    g_handler = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            return TRUE;
        if (msg == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("Sample", [](test::DialogModal& d) {
        g_seen.clear();
        // Setting the text as a whole gives a single pair of notifications, EN_UPDATE before
        // EN_CHANGE.
        SetWindowTextA(d.item(101), "12");
        EXPECT_EQ(commands(101), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
        d.set_text(101, "Hello");
        EXPECT_EQ(d.text(101), "Hello");
        // Five typed letters give at least five changes. The list wasn't cleared, so the change
        // from SetWindowTextA above is counted too, and the check is a lower bound.
        EXPECT_GE(count_of(101, EN_CHANGE), 5);
        // The limit stops typing after three characters: of "abcdef" only "abc" gets in.
        SendMessageA(d.item(101), EM_LIMITTEXT, 3, 0);
        d.set_text(101, "abcdef");
        EXPECT_EQ(d.text(101), "abc");
        d.cancel();
    });
    DialogBoxParamA(nullptr, "SampleDlg", nullptr, CALLBACK_recording, 0);

    drv.expect_dialog("Notes", [](test::DialogModal& d) {
        g_seen.clear();
        // The multi-line edit breaks lines at a carriage return and line feed pair. Its parent
        // gets no notification for text set this way.
        SetWindowTextA(d.item(100), "line one\r\nline two");
        EXPECT_TRUE(commands(100).empty());
        EXPECT_EQ(SendMessageA(d.item(100), EM_GETLINECOUNT, 0, 0), 2);
        // EM_GETLINE reads the buffer size from the buffer's first word and doesn't end the copied
        // line with a NUL, so the string is built from the returned length.
        char buf[64];
        *reinterpret_cast<WORD*>(buf) = sizeof buf;
        LRESULT n = SendMessageA(d.item(100), EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf));
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "line two");
        d.focus(100);
        // The caret goes to the end of the text first, so the Enter that follows adds a third line
        // there.
        d.press(VK_END, test::Ctrl);
        d.press(VK_RETURN);  // ES_WANTRETURN: a new line, not OK
        EXPECT_EQ(SendMessageA(d.item(100), EM_GETLINECOUNT, 0, 0), 3);
        EXPECT_FALSE(d.ended());
        d.press(VK_ESCAPE);  // Escape in a multi-line edit is Cancel to the parent
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "NotesDlg", nullptr, CALLBACK_recording, 0), IDCANCEL);
}

TEST_F(DialogTest, SortedListBoxAndComboSelections)
{
    g_handler = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // Added out of order and in mixed case, so that the sorting of the list box shows.
            for (const char* s : {"Toolwindow 2", "toolwindow 10", "Alpha"})
                SendDlgItemMessageA(hwnd, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            for (const char* s : {"Red", "Green", "Blue"})
                SendDlgItemMessageA(hwnd, 106, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            return TRUE;
        }
        if (msg == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            EndDialog(hwnd, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("Sample", [](test::DialogModal& d) {
        // The order ignores case and compares character by character: "toolwindow 10" comes before
        // "Toolwindow 2" because '1' sorts before '2', whatever the numbers say.
        EXPECT_EQ(d.items(105), (std::vector<std::string>{"Alpha", "toolwindow 10", "Toolwindow 2"}));
        g_seen.clear();
        d.select(105, "Toolwindow 2");
        EXPECT_EQ(d.selection(105), 2);
        EXPECT_EQ(count_of(105, LBN_SELCHANGE), 1);
        d.double_click_item(105, 0);
        EXPECT_EQ(commands(105).back(), LBN_DBLCLK);
        g_seen.clear();
        d.select(106, "Green");
        EXPECT_EQ(d.selection(106), 1);  // the combo list is unsorted
        EXPECT_EQ(d.text(106), "Green");
        std::vector<WORD> c = commands(106);
        // The whole life of one choice: the focus arrives, the list drops, the selection changes,
        // it is confirmed, and the list closes.
        EXPECT_EQ(c, (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
        // On the closed combo the arrow moves the choice itself, from Green at index 1 to Blue at
        // index 2.
        d.press(VK_DOWN);
        EXPECT_EQ(d.text(106), "Blue");
        // A click outside a dropped list (here on the dialog's surface,
        // which takes no focus) closes it as cancelled.
        d.click(106);
        ASSERT_TRUE(SendDlgItemMessageA(d.hwnd(), 106, CB_GETDROPPEDSTATE, 0, 0));
        g_seen.clear();
        // The point (2, 2) is free of controls, since the template places them from 5, 5 on.
        d.click(d.hwnd(), 2, 2);
        EXPECT_FALSE(SendDlgItemMessageA(d.hwnd(), 106, CB_GETDROPPEDSTATE, 0, 0));
        // CBN_SELENDCANCEL takes the place of CBN_SELENDOK, and the text stays Blue.
        EXPECT_EQ(commands(106), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
        EXPECT_EQ(d.text(106), "Blue");
        d.ok();
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "SampleDlg", nullptr, CALLBACK_recording, 0), IDOK);
}

// The wheel scrolls the list under the pointer though another control has
// the focus, and a drop-down's open list; a closed drop-down keeps its
// choice.
TEST_F(DialogTest, TheWheelScrollsTheListsItIsOver)
{
    g_handler = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // Thirty items are more than either list can show, so there is room to scroll.
            // Starting at 100 gives every number three digits, so the sorted list keeps the order
            // of adding.
            for (int i = 0; i < 30; ++i) {
                const std::string item = "Item " + std::to_string(100 + i);
                SendDlgItemMessageA(hwnd, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
                SendDlgItemMessageA(hwnd, 106, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
            }
            SendDlgItemMessageA(hwnd, 106, CB_SETCURSEL, 0, 0);
            return TRUE;
        }
        if (msg == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            EndDialog(hwnd, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("Sample", [this](test::DialogModal& d) {
        HWND list = GetDlgItem(d.hwnd(), 105);
        HWND combo = GetDlgItem(d.hwnd(), 106);
        // The focus goes to the edit, so only the pointer can lead the wheel to the list.
        SetFocus(GetDlgItem(d.hwnd(), 101));
        auto top = [](HWND lb) { return SendMessageA(lb, LB_GETTOPINDEX, 0, 0); };
        drv.mouse_move(list, 5, 5);
        drv.wheel(-WHEEL_DELTA);
        // One notch scrolls three lines. From 0 the top item goes to 3, two notches more take it
        // to 9, and one notch back gives 6.
        EXPECT_EQ(top(list), 3);
        drv.wheel(-2 * WHEEL_DELTA);
        EXPECT_EQ(top(list), 9);
        drv.wheel(WHEEL_DELTA);
        EXPECT_EQ(top(list), 6);
        EXPECT_EQ(GetFocus(), GetDlgItem(d.hwnd(), 101));

        // A closed drop-down under the pointer and focused: its choice stays.
        SetFocus(combo);
        // The combo has both the focus and the pointer here, and the choice at index 0 must still
        // not move.
        drv.mouse_move(combo, 5, 5);
        drv.wheel(-WHEEL_DELTA);
        EXPECT_EQ(d.selection(106), 0);
        // Open: its list scrolls, with the pointer on the box or on the list.
        d.click(106);
        ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        // The open list is a window of its own, so it is fetched from the combo and not by a
        // dialog id.
        HWND dropped = controls::combo_list(combo);
        ASSERT_EQ(top(dropped), 0);
        // The pointer is still on the box; the same notch is repeated below with the pointer on
        // the list.
        drv.wheel(-WHEEL_DELTA);
        EXPECT_EQ(top(dropped), 3);
        drv.mouse_move(dropped, 5, 5);
        drv.wheel(-WHEEL_DELTA);
        EXPECT_EQ(top(dropped), 6);
        EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(d.selection(106), 0);
        // Escape closes only the open list. The dialog goes on, so the following OK can end it
        // with IDOK.
        d.press(VK_ESCAPE);
        d.ok();
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "SampleDlg", nullptr, CALLBACK_recording, 0), IDOK);
}

TEST_F(DialogTest, CheckBoxesAndButtonsByClick)
{
    drv.expect_dialog("Sample", [](test::DialogModal& d) {
        g_seen.clear();
        d.check(102);
        EXPECT_TRUE(d.checked(102));
        EXPECT_EQ(IsDlgButtonChecked(d.hwnd(), 102), BST_CHECKED);
        d.check(102, false);
        // Checking and clearing each went through a click, so the parent heard of both.
        EXPECT_EQ(commands(102), (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
        // The range 103 to 104 names the group and the last argument the button to check. This
        // sets the state directly, without a click.
        CheckRadioButton(d.hwnd(), 103, 104, 104);
        EXPECT_TRUE(d.checked(104));
        EnableWindow(d.item(107), FALSE);
        EXPECT_FALSE(d.enabled(107));
        d.click(IDOK);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "SampleDlg", nullptr, CALLBACK_recording, 0), IDOK);
}

TEST_F(DialogTest, OwnerDrawListAndComboAreMeasuredAndDrawn)
{
    // The structures are copied because the pointers in lparam are good only while the message is
    // being handled.
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    g_handler = [&](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> INT_PTR {
        if (msg == WM_MEASUREITEM) {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
            // The handler answers by writing into the control's structure. The height is set
            // before the copy is taken.
            mi->itemHeight = 15;
            measured.push_back(*mi);
            return TRUE;
        }
        if (msg == WM_DRAWITEM) {
            // The copy's device context is of no use after the message, so the checks read only
            // the plain fields.
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        }
        if (msg == WM_INITDIALOG) {
            SendDlgItemMessageA(hwnd, 100, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
            SendDlgItemMessageA(hwnd, 100, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
            SendDlgItemMessageA(hwnd, 101, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("c"));
            return TRUE;
        }
        if (msg == WM_COMMAND && LOWORD(wparam) == IDOK) {
            EndDialog(hwnd, IDOK);
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("Owner Draw", [&](test::DialogModal& d) {
        // Painting waits in the message queue. Without this the list of drawn items could still be
        // empty.
        d.pump();
        EXPECT_EQ(SendMessageA(d.item(100), LB_GETITEMHEIGHT, 0, 0), 15);
        bool list_item = false, combo_face = false;
        for (const DRAWITEMSTRUCT& di : drawn) {
            if (di.CtlType == ODT_LISTBOX && di.CtlID == 100 && di.itemID == 1)
                list_item = true;
            // The closed part of a combo is drawn with ODS_COMBOBOXEDIT. Nothing is selected in
            // this one, so its item number is -1.
            if (di.CtlType == ODT_COMBOBOX && di.CtlID == 101 && (di.itemState & ODS_COMBOBOXEDIT) &&
                di.itemID == static_cast<UINT>(-1))
                combo_face = true;
        }
        EXPECT_TRUE(list_item);
        EXPECT_TRUE(combo_face);
        d.ok();
    });
    DialogBoxParamA(nullptr, "OwnerDrawDlg", nullptr, CALLBACK_recording, 0);
    bool face = false, items = false;
    // Looked at after the dialog has ended; measuring was recorded all along. A combo asks
    // separately for the height of its closed part, again with item -1.
    for (const MEASUREITEMSTRUCT& mi : measured) {
        if (mi.CtlType == ODT_COMBOBOX && mi.itemID == static_cast<UINT>(-1))
            face = true;
        if (mi.CtlType == ODT_LISTBOX && mi.CtlID == 100)
            items = true;
    }
    EXPECT_TRUE(face);
    EXPECT_TRUE(items);
}

TEST_F(DialogTest, UpDownUpdatesItsBuddyEdit)
{
    g_handler = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // The low word is the upper limit and the high word the lower one, so this range runs
            // from 5 to 20.
            SendDlgItemMessageA(hwnd, 101, UDM_SETRANGE, 0, MAKELPARAM(20, 5));
            // One below the upper limit, so the first click reaches 20 and the second has nowhere
            // to go.
            SendDlgItemMessageA(hwnd, 101, UDM_SETPOS, 0, MAKELPARAM(19, 0));
            return TRUE;
        }
        if (msg == WM_COMMAND && LOWORD(wparam) == IDOK) {
            EndDialog(hwnd, IDOK);
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("Spin", [](test::DialogModal& d) {
        // UDS_AUTOBUDDY takes the control just before the spin control in the template, edit 100,
        // and UDS_SETBUDDYINT writes the position into it.
        EXPECT_EQ(d.text(100), "19");
        HWND spin = d.item(101);
        RECT r;
        GetClientRect(spin, &r);
        d.click(spin, r.right / 2, 2);  // upper half: up
        EXPECT_EQ(d.text(100), "20");
        d.click(spin, r.right / 2, 2);  // limited to the range
        EXPECT_EQ(d.text(100), "20");
        EXPECT_TRUE(count_of(100, EN_CHANGE) >= 1);
        d.focus(100);
        // UDS_ARROWKEYS lets the edit's arrow keys drive the spin control, so Down takes 20 back
        // to 19.
        d.press(VK_DOWN);  // arrow keys on the buddy
        EXPECT_EQ(d.text(100), "19");
        d.ok();
    });
    DialogBoxParamA(nullptr, "SpinDlg", nullptr, CALLBACK_recording, 0);
}

TEST_F(DialogTest, DialogOpenedFromInsideAnotherDialogsHandler)
{
    INT_PTR inner = 0;
    g_handler = [&](HWND hwnd, UINT msg, WPARAM wparam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            return TRUE;
        if (msg == WM_COMMAND && LOWORD(wparam) == 107) {
            // The inner dialog has a procedure of its own without captures. It converts to a plain
            // function pointer and leaves g_seen and g_handler to the outer dialog. Passing hwnd
            // as the owner is what gets the outer dialog disabled.
            inner = DialogBoxParamA(nullptr, "NoCancelDlg", hwnd, [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
                    EndDialog(h, LOWORD(w));
                    return TRUE;
                }
                return m == WM_INITDIALOG;
            }, 0);
            return TRUE;
        }
        if (msg == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            EndDialog(hwnd, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    };
    drv.expect_dialog("Sample", [](test::DialogModal& d) {
        // Queued before button 107 is clicked, because that click returns only after the inner
        // dialog has ended. For the same reason the inner script may refer to d.
        test::driver().expect_dialog("NoCancelDlg", [&](test::DialogModal& n) {
            EXPECT_FALSE(IsWindowEnabled(d.hwnd()));  // the owner is disabled
            n.click(100);
        });
        d.click(107);
        EXPECT_TRUE(IsWindowEnabled(d.hwnd()));
        d.click(IDOK);  // Enter would press the focused button 107 again
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, "SampleDlg", nullptr, CALLBACK_recording, 0), IDOK);
    EXPECT_EQ(inner, 100);
}

// ---- Property sheets ----------------------------------------------------------------------

std::vector<std::pair<int, UINT>> g_page_events;  // page lParam, notification

// The dialog procedure for all pages of the test sheets. It logs which page got which
// notification, so the tests can check the order across pages.
INT_PTR CALLBACK_page(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_INITDIALOG) {
        // A page's WM_INITDIALOG brings a pointer to its PROPSHEETPAGEA, not the lParam value
        // itself.
        auto* psp = reinterpret_cast<PROPSHEETPAGEA*>(lparam);
        // Later notifications no longer carry the page structure, so the page number is kept in
        // the window.
        SetWindowLongPtrA(hwnd, DWLP_USER, psp->lParam);
        g_page_events.push_back({static_cast<int>(psp->lParam), WM_INITDIALOG});
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        auto* n = reinterpret_cast<NMHDR*>(lparam);
        g_page_events.push_back({static_cast<int>(GetWindowLongPtrA(hwnd, DWLP_USER)), n->code});
        // A dialog procedure gives its answer to WM_NOTIFY through DWLP_MSGRESULT; returning TRUE
        // only says that it has one. FALSE lets the page be left and the values be applied.
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, FALSE);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wparam) == 101) {
        // The page asks its parent, the sheet, to press OK, so the sheet closes by its usual path
        // and applies the pages.
        SendMessageA(GetParent(hwnd), PSM_PRESSBUTTON, PSBTN_OK, 0);
        return TRUE;
    }
    return FALSE;
}

int g_precreate_calls = 0;
DWORD g_style_seen = 0;
// The sheet calls this before its window is made and passes the dialog template, which may still
// be changed.
int CALLBACK_sheet(HWND, UINT msg, LPARAM lparam)
{
    if (msg == PSCB_PRECREATE) {
        ++g_precreate_calls;
        auto* t = reinterpret_cast<DLGTEMPLATE*>(lparam);
        // The style is kept as it arrived, before the next line clears a bit, so the test can
        // check that the bit was set.
        g_style_seen = t->style;
        t->style &= ~0x2000u;
    }
    return 0;
}

// Builds a sheet of up to three pages and runs it until it closes. The page array can live on the
// stack because PropertySheetA doesn't return before then. OK gives 1 and Cancel 0.
INT_PTR run_sheet(int pages)
{
    PROPSHEETPAGEA psp[3]{};
    const char* tpl[3] = {"PageOneDlg", "PageTwoDlg", "PageTwoDlg"};
    // PSP_USETITLE puts this title in place of the template's caption. The blanks around "One"
    // show that it is kept as given.
    const char* titles[3] = {"  One  ", "Two", "Three"};
    for (int i = 0; i < pages; ++i) {
        psp[i].dwSize = sizeof(PROPSHEETPAGEA);
        psp[i].dwFlags = PSP_USETITLE;
        psp[i].pszTemplate = tpl[i];
        psp[i].pszTitle = titles[i];
        psp[i].pfnDlgProc = CALLBACK_page;
        // Pages are numbered from 1 in the log, while the sheet's own functions count from 0.
        psp[i].lParam = i + 1;
    }
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    h.pszCaption = "Settings Sheet";
    h.nPages = static_cast<UINT>(pages);
    h.ppsp = psp;
    h.pfnCallback = CALLBACK_sheet;
    return PropertySheetA(&h);
}

TEST_F(DialogTest, PropertySheetCreatesPagesLazilyAndAppliesOnlyToCreatedPages)
{
    g_page_events.clear();
    g_precreate_calls = 0;
    drv.expect_dialog("Settings Sheet", [](test::DialogModal& d) {
        EXPECT_EQ(d.kind(), user::ModalKind::PropertySheet);
        EXPECT_EQ(propsheet::page_count(d.hwnd()), 3);
        EXPECT_NE(propsheet::page_window(d.hwnd(), 0), nullptr);
        // Only the first page has a window at the start. The others are made when they are first
        // shown.
        EXPECT_EQ(propsheet::page_window(d.hwnd(), 1), nullptr);
        EXPECT_EQ(propsheet::page_title(d.hwnd(), 0), "  One  ");
        EXPECT_EQ(GetParent(d.page()), d.hwnd());
        // Showing index 1 makes the second page, which the log calls page 2.
        d.show_page(1);
        EXPECT_EQ(d.page_index(), 1);
        d.check(200);
        d.ok();  // Enter in a page is OK
    });
    EXPECT_EQ(run_sheet(3), 1);
    EXPECT_EQ(g_precreate_calls, 1);
    EXPECT_TRUE(g_style_seen & 0x2000u);
    // Page 1 is left when page 2 is shown, and page 2, the one in front, gets its PSN_KILLACTIVE
    // at OK. Only after that is PSN_APPLY sent, to the pages that exist, in page order.
    std::vector<std::pair<int, UINT>> want{{1, WM_INITDIALOG}, {1, PSN_SETACTIVE}, {1, PSN_KILLACTIVE},
                                           {2, WM_INITDIALOG}, {2, PSN_SETACTIVE}, {2, PSN_KILLACTIVE},
                                           {1, PSN_APPLY},     {2, PSN_APPLY}};
    EXPECT_EQ(g_page_events, want);  // page 3 was never made
}

TEST_F(DialogTest, PropertySheetClosesOnPressButtonAndResetsOnCancel)
{
    g_page_events.clear();
    // Button 101 sits on page one, whose procedure passes the click on as PSM_PRESSBUTTON.
    drv.expect_dialog("Settings Sheet", [](test::DialogModal& d) { d.click(101); });
    EXPECT_EQ(run_sheet(2), 1);
    EXPECT_EQ(g_page_events.back(), (std::pair<int, UINT>{1, PSN_APPLY}));

    g_page_events.clear();
    drv.expect_dialog("Settings Sheet", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(run_sheet(2), 0);
    // Cancel sends PSN_RESET in place of PSN_APPLY. Page 2 was never shown, so page 1 has the last
    // event.
    EXPECT_EQ(g_page_events.back(), (std::pair<int, UINT>{1, PSN_RESET}));

    PROPSHEETPAGEA missing{};
    missing.pszTemplate = "NoSuchPage";
    PROPSHEETHEADERA h{};
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.nPages = 1;
    h.ppsp = &missing;
    // Any result below 1 will do, since 1 is what a sheet closed with OK returns.
    EXPECT_LT(PropertySheetA(&h), 1);
}

// ---- Every template of the program opens ---------------------------------------------------

TEST(DialogTemplates, EveryResourceTemplateOpens)
{
    InitCommonControls();
    for (const std::string& name : dialog::template_names()) {
        const dialog::Template* t = dialog::find_template(name.c_str());
        ASSERT_NE(t, nullptr) << name;
        if (t->style & WS_CHILD) {
            // A property-sheet page: made inside a plain parent window.
            HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
            // The page gets no dialog procedure; it is enough that its window and controls can be
            // made.
            EXPECT_NE(CreateDialogParamA(nullptr, name.c_str(), host, nullptr, 0), nullptr) << name;
            // Destroying the parent takes the page inside it along.
            DestroyWindow(host);
            continue;
        }
        // The script ends the dialog with 7, a number that neither OK, Cancel nor a failed start
        // returns, so the result shows that the dialog really opened.
        test::driver().expect_dialog(name, [](test::DialogModal& d) { EndDialog(d.hwnd(), 7); });
        EXPECT_EQ(DialogBoxParamA(nullptr, name.c_str(), nullptr,
                                  [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0),
                  7)
            << name;
    }
}

}  // namespace
