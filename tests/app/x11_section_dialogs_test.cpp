// On a real X server (VANTREL_X11_TESTS=1): a person chooses a section in
// RoofListDlg with a click and Enter, and fills AddRoofDlg with clicks and
// typing; the server shows what the dialogs drew.
#include <filesystem>
#include <string>

#include "planview/modes/sectchoose.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/namelist.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/secinfo.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/model/sample_sections.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

// Runs two section dialogs modally against a real X server and checks what they leave behind. The
// fixture points the program's folders at a temporary project, creates the section stores and
// fills them with the sample sections. Each test installs a modal hook before it opens its dialog.
// The hook acts on the dialog while its loop is running, and once the run call returns the test
// reads the outcome through the getters. Flags set in the hook and checked afterwards show that
// the hook really met the dialog.
class X11SectionDialogs : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested again here before anything is built.
        if (IsSkipped() || HasFatalFailure())
            return;
        create_fonts();
        saved_ = program_dirs();
        program_dirs().projects_dir = dir_.path().string() + "/";
        program_dirs().project_name = "JOB";
        std::filesystem::create_directories(dir_.path() / "JOB.DIR");
        std::filesystem::create_directories(dir_.path() / "JOB.TMP");
        project_flags().project_open = 1;
        set_coverage_rebuild(nullptr);
        ASSERT_EQ(s_crt(), 1);
        ASSERT_EQ(i_crt(), 1);
        sample::build();
    }
    void TearDown() override
    {
        // The hook's lambda holds references to locals of the test body, which are gone by now, so
        // it is dropped first.
        user::set_modal_hook({});
        // A skipped run left SetUp before saved_ was filled, and restoring it would overwrite the
        // program's folders with an unfilled record.
        if (!IsSkipped()) {
            free_sectlist();
            free_inflist();
            clear_sect_stack();
            namelist_free_all();
            project_flags() = PROJECT_FLAGS{};
            program_dirs() = saved_;
            delete_fonts();
        }
        Session::TearDown();
    }

    TempDir dir_;
    PROGRAM_DIRS saved_;
};

TEST_F(X11SectionDialogs, APersonChoosesASectionWithTheMouse)
{
    set_rooflist_mask(SKM_REGULAR | SKM_CUTOUT);
    bool on_screen = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "RoofListDlg")
            return;
        HWND dlg = loop.window;
        on_screen = pump_until([&] { return shown(dlg); });
        HWND list = GetDlgItem(dlg, 100);
        // The entry "[C] CUT1" by a click on it, then Enter.
        int index = static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>("[C] CUT1")));
        // LB_FINDSTRINGEXACT gives -1 when no entry matches. A failed ASSERT here leaves only the
        // hook, not the test body.
        ASSERT_GE(index, 0);
        RECT item{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        // The item rectangle is in the list's client coordinates, so its middle is converted to a
        // screen point before the click.
        POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(list, &p);
        click(p);
        // The click arrives through the server, so Enter must wait until the selection has moved.
        ASSERT_TRUE(pump_until([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == index; }));
        EXPECT_TRUE(pump_until([&] { return shown(dlg); }));
        type(XK_Return);
    });
    ASSERT_EQ(run_rooflist_dlg(nullptr, RL_SECTION), 1);
    EXPECT_TRUE(on_screen);
    char name[21];
    get_rooflist_name(name);
    // The list shows "[C] CUT1", but the name comes back without the prefix.
    EXPECT_STREQ(name, "CUT1");
}

TEST_F(X11SectionDialogs, APersonFillsAddRoofDlg)
{
    bool on_screen = false, greyed_slope = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "AddRoofDlg")
            return;
        HWND dlg = loop.window;
        on_screen = pump_until([&] { return shown(dlg); });
        // The default name is selected and has the focus: typing replaces it.
        type_text("porch");
        // Typed in lower case, the name is awaited in capitals, complete before the next click.
        ASSERT_TRUE(pump_until([&] {
            char text[32] = {};
            GetDlgItemTextA(dlg, 100, text, sizeof text);
            return std::string(text) == "PORCH";
        }));
        click(center_of(GetDlgItem(dlg, 112)));  // Door Cutout
        ASSERT_TRUE(pump_until([&] { return IsDlgButtonChecked(dlg, 112) == BST_CHECKED; }));
        greyed_slope = !IsWindowEnabled(GetDlgItem(dlg, 133)) && !IsWindowEnabled(GetDlgItem(dlg, 132));
        EXPECT_TRUE(pump_until([&] { return shown(dlg); }));
        click(center_of(GetDlgItem(dlg, IDOK)));
    });
    ASSERT_EQ(run_addroof_dlg(nullptr, 0), 1);
    EXPECT_TRUE(on_screen);
    EXPECT_TRUE(greyed_slope);
    char name[21] = {};
    char kind = 0;
    EXPECT_EQ(get_addroof_values(name, &kind, nullptr, nullptr, nullptr), AR_CUTOUT);
    EXPECT_STREQ(name, "PORCH");
    EXPECT_EQ(kind, '1');
    EXPECT_EQ(get_cutoutkind(), CUTOUT_DOOR);
}

}  // namespace
