// The common dialogs (file names, colour, font) and the message box as a
// dialog, driven through the tests' driver as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/msgbox.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace cdlg;

// Each test gets its own directory with three files and a subdirectory. The name buffer passes the
// proposed file name in and the chosen path out.
class CommonDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        // The names differ in case so that tests can tell the spelling on disk from the spelling
        // typed.
        write_file(dir.file("ALPHA.QUO"), "a");
        write_file(dir.file("beta.quo"), "b");
        write_file(dir.file("notes.txt"), "c");
        std::filesystem::create_directory(dir.path() / "Sub");
        std::memset(name, 0, sizeof name);
    }

    // The structure returned points into the fixture's name and dir_path, so it is good only while
    // the fixture lives.
    OPENFILENAMEA quote_dialog(DWORD flags)
    {
        OPENFILENAMEA ofn;
        // The filter is a run of label and pattern pairs, each string ended by a NUL and the whole
        // list by an empty string. This one holds two pairs.
        ofn.lpstrFilter = "Quote Template (*.QUO)\0*.QUO\0All Files (*.*)\0*.*\0\0";
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        ofn.lpstrInitialDir = dir_path.c_str();
        ofn.lpstrDefExt = "QUO";
        ofn.Flags = flags;
        return ofn;
    }

    test::Driver& drv = test::driver();
    TempDir dir;
    // Declared after dir because it is initialised from it. Keeping the string as a member keeps
    // the c_str() pointer in the structure valid after quote_dialog returns.
    std::string dir_path = dir.path().string();
    char name[MAX_PATH];
};

TEST_F(CommonDialogTest, OpenListsFilteredFilesAndDirectoriesAndReturnsThePath)
{
    OPENFILENAMEA ofn = quote_dialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
    // The script is queued before the call, since GetOpenFileNameA returns only when the dialog
    // has ended; the lambda runs in between. A dialog is found by its caption, as here, or by its
    // template name, as in the next test.
    drv.expect_dialog("Open", [&](test::DialogModal& d) {
        EXPECT_EQ(d.name(), "OpenFileDlg");
        EXPECT_EQ(d.items(kFileList), (std::vector<std::string>{"ALPHA.QUO", "beta.quo"}));
        EXPECT_EQ(d.items(kDirList), (std::vector<std::string>{"[..]", "[Sub]"}));
        EXPECT_EQ(d.items(kFilterCombo), (std::vector<std::string>{"Quote Template (*.QUO)", "All Files (*.*)"}));
        EXPECT_FALSE(d.exists(kReadOnly));
        // Another filter lists every file.
        d.select(kFilterCombo, 1);
        // The three files of the fixture; the subdirectory belongs to the other list and isn't
        // counted.
        EXPECT_EQ(d.items(kFileList).size(), 3u);
        d.select(kFilterCombo, 0);
        // A click on a file names it; OK takes it.
        d.select(kFileList, "beta.quo");
        EXPECT_EQ(d.text(kFileName), "beta.quo");
        d.ok();
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(name), dir.file("beta.quo"));
    // Both offsets count from the start of the full path: one to the file name, the other to the
    // character after the dot.
    EXPECT_EQ(std::string(name + ofn.nFileOffset), "beta.quo");
    EXPECT_EQ(std::string(name + ofn.nFileExtension), "quo");
    // Filters count from 1, and the script went back to the first one before choosing.
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

TEST_F(CommonDialogTest, OpenTakesTypedNamesWithDefaultExtensionIgnoringCaseAndRefusesMissingFiles)
{
    OPENFILENAMEA ofn = quote_dialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
    drv.expect_dialog("OpenFileDlg", [&](test::DialogModal& d) {
        // A missing file is refused with a message; the dialog stays.
        drv.expect_msgbox(IDOK, "File not found");
        // Neither "gamma" nor "gamma.QUO" exists. The message answer is queued before OK because
        // the box comes up while d.ok() is still running.
        d.set_text(kFileName, "gamma");
        d.ok();
        EXPECT_FALSE(d.ended());
        // A subdirectory typed in is entered.
        d.set_text(kFileName, "sub");
        d.ok();
        EXPECT_NE(d.text(kDirLabel).find("Sub"), std::string::npos);
        EXPECT_TRUE(d.items(kFileList).empty());
        d.double_click_item(kDirList, 0);  // [..]
        // Back in the upper directory the *.QUO filter still applies, so notes.txt is missing from
        // the count.
        EXPECT_EQ(d.items(kFileList).size(), 2u);
        // Enter on a directory of the list opens it.
        d.select(kDirList, "[Sub]");
        d.ok();
        EXPECT_FALSE(d.ended());
        EXPECT_NE(d.text(kDirLabel).find("Sub"), std::string::npos);
        d.double_click_item(kDirList, 0);
        // A pattern lists by it.
        d.set_text(kFileName, "*.txt");
        d.ok();
        // The typed pattern takes the place of the filter, which had hidden this file.
        EXPECT_EQ(d.items(kFileList), std::vector<std::string>{"notes.txt"});
        // "alpha" gets the default extension and is found whatever its case.
        d.set_text(kFileName, "alpha");
        d.ok();
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    // The result has the spelling found on disk, not the "alpha" that was typed.
    EXPECT_EQ(std::string(name), dir.file("ALPHA.QUO"));

    drv.expect_dialog("Open", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    // Cancel and failure both return FALSE. An extended error of 0 marks it as a cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogTest, SaveAsksBeforeReplacingAndReportsATooSmallBuffer)
{
    OPENFILENAMEA ofn = quote_dialog(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
    ofn.lpstrTitle = "Save Quote Template";
    // Text already in the buffer is offered as the file name.
    std::strcpy(name, "beta");
    drv.expect_dialog("Save Quote Template", [&](test::DialogModal& d) {
        EXPECT_EQ(d.text(kFileName), "beta");
        // Each answer is queued just before the OK that needs it. No returns to the dialog, and
        // Yes lets the second OK end it.
        drv.expect_msgbox(IDNO, "already exists");
        d.ok();
        EXPECT_FALSE(d.ended());
        drv.expect_msgbox(IDYES, "beta.quo already exists");
        d.ok();
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(name), dir.file("beta.quo"));

    // A new name needs no question and gets the default extension.
    drv.expect_dialog("Save Quote Template", [&](test::DialogModal& d) {
        d.set_text(kFileName, "new");
        d.ok();
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    // The extension is added in the case given by lpstrDefExt. The earlier "beta.quo" kept its
    // small letters because that file existed.
    EXPECT_EQ(std::string(name), dir.file("new.QUO"));

    // "x.QUO" with its NUL needs 6 bytes and would fit into 8, but the result is the full path,
    // and the directory in front makes it too long.
    char tiny[8] = "x";
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    drv.expect_dialog("SaveFileDlg", [&](test::DialogModal& d) { d.ok(); });
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

TEST(ChooseColorTest, PicksBasicColoursEditsValuesAndKeepsCustomColours)
{
    InitCommonControls();
    auto& drv = test::driver();
    // The array belongs to the caller and the dialog writes changed cells back into it. Each cell
    // i starts as RGB(i, i, i), so its values tell which cell was read.
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(i, i, i);
    CHOOSECOLORA cc;
    cc.rgbResult = RGB(1, 2, 3);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_SOLIDCOLOR | CC_PREVENTFULLOPEN;
    drv.expect_dialog("Color", [](test::DialogModal& d) {
        EXPECT_EQ(d.name(), "ChooseColorDlg");
        EXPECT_FALSE(d.exists(kRed));  // no definition part
        // The ids of the colour cells are consecutive, so kBasic + 9 is the cell for
        // basic_colors()[9].
        d.click(kBasic + 9);
        d.ok();
    });
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, basic_colors()[9]);

    // The definition part: values typed, then added to the custom colours.
    cc.Flags = CC_RGBINIT;
    drv.expect_dialog("ChooseColorDlg", [](test::DialogModal& d) {
        // CC_RGBINIT starts the dialog from rgbResult, which still holds the colour picked in the
        // first run.
        EXPECT_EQ(d.text(kRed), std::to_string(GetRValue(basic_colors()[9])));
        d.click(kCustom + 3);
        // A click on a custom cell loads its values into the edits. Cell 3 holds RGB(3, 3, 3), so
        // green reads 3.
        EXPECT_EQ(d.text(kGreen), "3");
        d.set_text(kRed, "10");
        d.set_text(kGreen, "300");  // clamped
        d.set_text(kBlue, "30");
        // The colour goes into the cell clicked last, number 3. Cell 4 is checked afterwards to
        // show that its neighbour wasn't touched.
        d.click(kAddCustom);
        d.click(IDOK);
    });
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(10, 255, 30));
    EXPECT_EQ(custom[3], RGB(10, 255, 30));
    EXPECT_EQ(custom[4], RGB(4, 4, 4));

    drv.expect_dialog("Color", [](test::DialogModal& d) {
        d.click(kBasic);
        d.cancel();
    });
    EXPECT_FALSE(ChooseColorA(&cc));
    // The basic colour clicked before Cancel must not reach the caller's structure.
    EXPECT_EQ(cc.rgbResult, RGB(10, 255, 30));
}

TEST(ChooseFontTest, ListsFacesAndFillsTheLogfont)
{
    InitCommonControls();
    auto& drv = test::driver();
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    LOGFONTA lf{};
    std::strcpy(lf.lfFaceName, "Arial");
    // A negative lfHeight gives the character height in pixels, and a point is 1/72 inch. At 96
    // dpi, 12 points come to -16.
    lf.lfHeight = -MulDiv(12, dpi, 72);
    lf.lfItalic = 1;
    CHOOSEFONTA cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_SCALABLEONLY | CF_WYSIWYG | CF_FIXEDPITCHONLY;
    drv.expect_dialog("Font", [](test::DialogModal& d) {
        EXPECT_EQ(d.name(), "ChooseFontDlg");
        // Arial, the face passed in, has no fixed pitch, so the filter leaves it out of the list.
        EXPECT_EQ(d.items(kFace), std::vector<std::string>{"Courier New"});
        EXPECT_EQ(d.text(kSize), "12");
        EXPECT_EQ(d.selection(kStyle), 1);  // Italic
        d.select(kFace, "Courier New");
        d.select(kStyle, "Bold");
        d.set_text(kSize, "14");
        d.ok();
    });
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // Style is a single choice, so picking Bold also clears the italic flag that was passed in.
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfHeight, -MulDiv(14, dpi, 72));
    // iPointSize is in tenths of a point, so 14 points read 140.
    EXPECT_EQ(cf.iPointSize, 140);
    EXPECT_TRUE(cf.nFontType & BOLD_FONTTYPE);

    // Every face without the filter; a bad size and an unknown face are refused.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST;
    drv.expect_dialog("Font", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(kFace).size(), 4u);
        // A refused OK leaves the dialog open, so one script can go through both errors and then
        // correct them.
        d.set_text(kSize, "big");
        drv.expect_msgbox(IDOK, "Size must be a number");
        d.ok();
        d.set_text(kSize, "10");
        d.set_text(kFace, "Nofont");
        drv.expect_msgbox(IDOK, "no font with that name");
        d.ok();
        d.set_text(kFace, "times new roman");
        d.ok();
    });
    ASSERT_TRUE(ChooseFontA(&cf));
    // The face was typed in small letters; the structure receives the font's own spelling.
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    EXPECT_EQ(cf.iPointSize, 100);

    drv.expect_dialog("Font", [](test::DialogModal& d) {
        d.set_text(kSize, "30");
        d.cancel();
    });
    EXPECT_FALSE(ChooseFontA(&cf));
    // The 30 points typed before Cancel are dropped, and the height from the run before, 10
    // points, stays.
    EXPECT_EQ(lf.lfHeight, -MulDiv(10, dpi, 72));
}

// The message box as a dialog: scripting is off, the driver meets the box.
class MessageBoxDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        // Scripting has to stop so that a box is shown as a dialog instead of being answered from
        // the queue.
        msgbox_script::end();
        msgbox_use_dialogs();
    }
    void TearDown() override
    {
        // The presenter is removed and scripting is turned on again, so later tests can go back to
        // queued box answers.
        msgbox::set_presenter({});
        msgbox_script::begin();
    }
    test::Driver& drv = test::driver();
};

TEST_F(MessageBoxDialogTest, ShowsTextAndButtonsOfTheTypeWithTheDefaultAndEscape)
{
    drv.expect_dialog("Delete Header", [](test::DialogModal& d) {
        EXPECT_EQ(d.name(), "MessageBoxDlg");
        EXPECT_EQ(d.text(IDYES), "&Yes");
        EXPECT_EQ(d.text(IDNO), "&No");
        EXPECT_FALSE(d.exists(IDCANCEL));
        // MB_DEFBUTTON2 makes the second button, No, the default, and it has the focus from the
        // start.
        EXPECT_EQ(GetFocus(), d.item(IDNO));
        d.cancel();  // no Cancel button: Escape does nothing
        EXPECT_FALSE(d.ended());
        d.ok();  // the default button, No
    });
    EXPECT_EQ(MessageBoxA(nullptr, "About to delete header from all plot sizes.  OK?", "Delete Header",
                          MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION),
              IDNO);

    struct Case {
        UINT type;
        int key;
        int expected;
    };
    // Escape answers Cancel where there is such a button, and OK when OK is the only one. Enter
    // presses the default, which is the first button unless the type says otherwise.
    for (const Case& c : {Case{MB_OK, VK_ESCAPE, IDOK}, Case{MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
                          Case{MB_YESNOCANCEL | MB_ICONEXCLAMATION, VK_ESCAPE, IDCANCEL},
                          Case{MB_YESNOCANCEL, VK_RETURN, IDYES}, Case{MB_RETRYCANCEL | MB_ICONHAND, VK_RETURN, IDRETRY}}) {
        // The lambda may hold c by reference because it runs inside the MessageBoxA call of the
        // same turn of the loop.
        drv.expect_dialog("Box", [&](test::DialogModal& d) { d.press(c.key); });
        EXPECT_EQ(MessageBoxA(nullptr, "Some text\nover two lines", "Box", c.type), c.expected) << c.type;
    }

    // A click on a button answers with it; the text is shown as written.
    drv.expect_dialog("Box", [](test::DialogModal& d) {
        // In a button label such as "&Yes" the ampersand marks the mnemonic. In the box's text it
        // has to stay a plain character.
        EXPECT_EQ(d.text(0xFFFF - 1), "Save A&B?");
        d.click(IDIGNORE);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Save A&B?", "Box", MB_ABORTRETRYIGNORE), IDIGNORE);
    // The box grows with its text; the buttons stay below it, inside.
    std::string long_text(300, 'x');
    // Blanks at 10, 21, 32 and so on cut the text into words of ten letters, which gives the box
    // places to break lines.
    for (std::size_t i = 10; i < long_text.size(); i += 11)
        long_text[i] = ' ';
    drv.expect_dialog("Box", [](test::DialogModal& d) {
        RECT client, text, button;
        GetClientRect(d.hwnd(), &client);
        GetWindowRect(d.item(0xFFFF - 1), &text);
        GetWindowRect(d.item(IDOK), &button);
        EXPECT_GT(text.bottom - text.top, 30);  // wrapped over several lines
        EXPECT_GE(button.top, text.bottom);
        // GetClientRect answers in client coordinates and GetWindowRect in screen coordinates. The
        // client corner is converted before the two are compared.
        POINT corner{client.right, client.bottom};
        ClientToScreen(d.hwnd(), &corner);
        EXPECT_LE(button.bottom, corner.y);
        EXPECT_LE(text.right, corner.x);
        d.ok();
    });
    EXPECT_EQ(MessageBoxA(nullptr, long_text.c_str(), "Box", MB_OK | MB_ICONINFORMATION), IDOK);
}

}  // namespace
