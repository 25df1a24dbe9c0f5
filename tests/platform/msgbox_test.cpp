/*
 * Checks message boxes answered from a script, left unattended and shown as real dialogs, and the
 * parsing and loading of string resources. The script is a queue of expected answers shared by the
 * whole program, so a test that ends it begins it again before it finishes. Boxes that were shown
 * stay on a list, which the tests read back for text, caption, type and owner. The ownership tests
 * use two real windows, one owned by the other, and vary which of them is active.
 */
#include <gtest/gtest.h>

#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/user_internal.h"
#include "tests/platform/window_fixture.h"

TEST(MessageBoxes, ScriptedAnswersAreTakenInOrderAndRecorded)
{
    // The text is matched as a part of the box's text, so "Save changes" accepts "Save changes to
    // X?". Without a text, as in the next call, the answer fits whatever box comes.
    msgbox_script::expect(IDNO, "Save changes");
    msgbox_script::expect(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Save changes to X?", "Vantrel", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Vantrel", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    ASSERT_EQ(msgbox_script::shown().size(), 2u);
    EXPECT_EQ(msgbox_script::shown()[1].caption, "Vantrel");
    EXPECT_EQ(msgbox_script::shown()[1].type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST(MessageBoxes, UnexpectedBoxIsReportedAndTakesItsDefaultButton)
{
    std::vector<std::string> unexpected;
    msgbox_script::set_unexpected_handler([&](const msgbox_script::Box& b) { unexpected.push_back(b.text); });
    // An answer whose text does not match stays in the queue: "Delete?" gets its default button,
    // and this IDOK is still there for the box after it. The third box then finds the queue empty
    // and is the second one reported.
    msgbox_script::expect(IDOK, "other text");
    EXPECT_EQ(MessageBoxA(nullptr, "Delete?", "Vantrel", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(unexpected, std::vector<std::string>{"Delete?"});
    EXPECT_EQ(MessageBoxA(nullptr, "other text here", "Vantrel", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "third", "Vantrel", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(unexpected.size(), 2u);
}

TEST(MessageBoxes, UnattendedBoxesTakeTheDefaultButton)
{
    // MB_DEFBUTTON flags count positions in the button row, so the third of Yes, No, Cancel is
    // IDCANCEL. With no flag the first button is taken.
    struct Case {
        UINT type;
        int result;
    } cases[] = {{MB_OK, IDOK},           {MB_OKCANCEL, IDOK},          {MB_YESNO | MB_DEFBUTTON2, IDNO},
                 {MB_YESNOCANCEL, IDYES}, {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}};
    msgbox_script::end();
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "unattended", "Vantrel", c.type), c.result) << c.type;
    msgbox_script::begin();
}

TEST(Resources, AllResourceTextsParseWithoutErrors)
{
    EXPECT_TRUE(rc::resources().errors.empty()) << rc::resources().errors.front();
}

TEST(Resources, StringTableSyntaxAndLoadString)
{
    rc::Resources res;
    // The doubled backslashes leave the escapes for the parser to decode. A doubled quote gives
    // one quote, and the comma after the number may be missing, as in entry 2.
    rc::parse("// c\nSTRINGTABLE\nBEGIN\n 1, \"a \"\"q\"\" \\n b\\xB0\"\n 2 \"two\"\nEND\n", "t.rc", res);
    ASSERT_TRUE(res.errors.empty()) << res.errors.front();
    EXPECT_EQ(res.strings[1], "a \"q\" \n b\xB0");
    EXPECT_EQ(res.strings[2], "two");

    char buf[80];
    EXPECT_EQ(LoadStringA(nullptr, 500, buf, sizeof buf), 29);
    EXPECT_STREQ(buf, "No Project is currently open.");
    EXPECT_EQ(LoadStringA(nullptr, 99999, buf, sizeof buf), 0);
    char small[5];
    // The result counts the characters copied, without the terminator: five bytes hold "No P" and
    // its zero, hence 4.
    EXPECT_EQ(LoadStringA(nullptr, 500, small, sizeof small), 4);
    EXPECT_STREQ(small, "No P");
}

namespace {

using namespace wintest;

class BoxOwners : public WindowTest {
protected:
    // The main window and a small captioned window it owns that, like the
    // plan image's window, hands the activation back to the main window
    // whenever it moves.
    void SetUp() override
    {
        WindowTest::SetUp();
        main_ = top(20, 20, 500, 400);
        floating_ = top(300, 60, 150, 120, WS_POPUP | WS_CAPTION | WS_VISIBLE, "TestWnd", main_);
        // Installed once both windows exist, since it compares against floating_. It returns no
        // result for WM_MOVE either, so it only adds the activation.
        set_handler([this](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h == floating_ && msg == WM_MOVE)
                SetActiveWindow(main_);
            return std::nullopt;
        });
        SetActiveWindow(main_);
    }
    // Position from the front among the top-level windows: 0 is the frontmost, so a smaller number
    // means nearer the viewer. Gives -1 for a window not in the list.
    int z_of(HWND h)
    {
        int i = 0;
        for (HWND t = GetTopWindow(nullptr); t; t = GetWindow(t, GW_HWNDNEXT), ++i)
            if (t == h)
                return i;
        return -1;
    }
    HWND main_ = nullptr, floating_ = nullptr;
};

// Whom a box belongs to: the top-level window of the one given, else the
// active window, else the main window.
TEST_F(BoxOwners, ABoxBelongsToItsWindowOrTheActiveOrMainOne)
{
    HWND field = child(main_, 7, 10, 10, 80, 20);
    HWND dialog_like = top(100, 100, 200, 100, WS_POPUP | WS_CAPTION | WS_VISIBLE, "TestWnd", main_);
    SetActiveWindow(main_);
    struct Case {
        const char* what;
        HWND given;
        HWND active;
        HWND owner;
    } cases[] = {
        {"none given, the main window active", nullptr, main_, main_},
        {"a child given", field, main_, main_},
        {"an owned window given", dialog_like, main_, dialog_like},
        {"none given, the owned window active", nullptr, dialog_like, dialog_like},
        {"a window gone given", reinterpret_cast<HWND>(0x7FFF0), main_, main_},
        {"none given, nothing active", nullptr, nullptr, main_},
    };
    for (const Case& c : cases) {
        if (c.active)
            SetActiveWindow(c.active);
        else
            user::activate(nullptr, WA_INACTIVE);  // the program in the background
        // Cleared for each case, so that entry 0 is this case's box.
        msgbox_script::clear_shown();
        msgbox_script::expect(IDOK);
        MessageBoxA(c.given, "The PDF has no pages: there is nothing in it to draw.", "Vantrel", MB_OK);
        ASSERT_EQ(msgbox_script::shown().size(), 1u) << c.what;
        EXPECT_EQ(msgbox_script::shown()[0].owner, c.owner) << c.what;
    }
}

// A box shown as a dialog is owned by the main window, keeps it disabled,
// and stays in front of it and of the windows it owns, also when one of
// them hands the activation back to the main window while the box is up.
TEST_F(BoxOwners, TheBoxStaysAboveItsOwnerWhileItIsUp)
{
    msgbox_script::end();
    msgbox_use_dialogs();
    bool checked = false;
    // Registered before the call, because MessageBoxA does not return until d.ok() closes the
    // dialog.
    drv.expect_dialog("MessageBoxDlg", [&](test::DialogModal& d) {
        HWND box = d.hwnd();
        EXPECT_EQ(GetWindow(box, GW_OWNER), main_);
        EXPECT_FALSE(IsWindowEnabled(main_));
        // The move sends WM_MOVE, whose handler activates main_. SWP_NOACTIVATE keeps the move
        // itself from changing the activation.
        SetWindowPos(floating_, nullptr, 310, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(GetActiveWindow(), box);
        EXPECT_LT(z_of(box), z_of(main_));
        EXPECT_LT(z_of(box), z_of(floating_));
        checked = true;
        d.ok();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "The PDF has no pages: there is nothing in it to draw.", "Vantrel",
                          MB_OK | MB_TASKMODAL),
              IDOK);
    // The presenter and the script outlive this test, so both are put back before the last checks.
    msgbox::set_presenter({});
    msgbox_script::begin();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_EQ(GetActiveWindow(), main_);
}

}  // namespace
