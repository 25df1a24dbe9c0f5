// The Section Defaults sheet and the coverage validation on a real X server
// (VANTREL_X11_TESTS=1 with Xvfb): a person walks the three pages (tabs by
// mouse, a material list opened and stepped by keys, a typed amount, Enter
// for OK), then, at the next open of the project, answers the validation
// dialog; the plan then equals a fresh full redraw.
#include <X11/keysym.h>

#include "planview/draw/redraw.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/section_inf.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/materials/stock.h"
#include "tests/model/store_fixture.h"
#include "tests/support/plan_check.h"

namespace {

// Acting inside the modals: keys go through the dialog manager.
const auto pump_until = [](auto cond) { return x11test::pump_modal_until(cond); };

class X11SectionDefaults : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        X11ShellTest::TearDown();
    }
    // Opens a combo's list with a click and takes the next entry with the
    // keys; true when it was taken.
    bool next_entry(HWND combo)
    {
        const LRESULT before = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        click(center_of(combo));
        pump_until([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        type(XK_Down);
        type(XK_Return);
        return pump_until([&] {
            return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == 0 &&
                   SendMessageA(combo, CB_GETCURSEL, 0, 0) == before + 1;
        });
    }
};

TEST_F(X11SectionDefaults, APersonWalksThePagesAndAnswersTheValidationAtTheNextOpen)
{
    // Panel 0 (the factory default) and panel 3, whose 2 x 20 ft row is
    // dropped from the database later.
    stock_metpans({{0, {{1.5, 40}}}, {3, {{1.5, 10}, {2, 20}}}});
    stock_items({5});
    stock_flatsheets({8});
    stock_tiles({9});
    stock_details({{1, 1}}, {{20, 1}});
    open_project();
    const int roof = add_outline_section("A", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2300, 1500, 2300});
    start_sec(0, roof);
    planview_redraw(1, 1);
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }));

    bool drawn = false, sizes_refilled = false, details_paged = false, ridge_taken = false, typed = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.caption != "Section Defaults     Section: A (Regular)")
            return;
        HWND sheet = loop.window;
        drawn = pump_until([&] { return shown(sheet); });
        // Coverage: the next panel, then its second size row.
        HWND coverage = propsheet::page_window(sheet, 0);
        if (next_entry(GetDlgItem(coverage, 100)))
            sizes_refilled = pump_until([&] { return SendDlgItemMessageA(coverage, 102, CB_GETCOUNT, 0, 0) == 2; });
        next_entry(GetDlgItem(coverage, 102));
        // Automatic Details by its tab: the ridge list.
        click(tab_point(sheet, 1));
        details_paged = pump_until([&] {
            HWND page = propsheet::page_window(sheet, 1);
            return page && IsWindowVisible(page) && shown(sheet);
        });
        HWND details = propsheet::page_window(sheet, 1);
        if (details)
            ridge_taken = next_entry(GetDlgItem(details, 117));
        // Clips and Fasteners: the clip amount typed; Enter is OK.
        click(tab_point(sheet, 2));
        pump_until([&] {
            HWND page = propsheet::page_window(sheet, 2);
            return page && IsWindowVisible(page) && shown(sheet);
        });
        HWND clips = propsheet::page_window(sheet, 2);
        if (clips) {
            retype_edit(clips, 161, "16");
            typed = dlg_item_text(clips, 161) == "16";
        }
        type(XK_Return);
        pump_until([&] { return loop.ended; });
    });
    SendMessageA(main, WM_COMMAND, 5200, 0);
    user::set_modal_hook({});
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(sizes_refilled);
    EXPECT_TRUE(details_paged);
    EXPECT_TRUE(ridge_taken);
    EXPECT_TRUE(typed);
    const INF_REC edited = section_inf(roof);
    EXPECT_EQ(edited.panel_material, 3);
    EXPECT_DOUBLE_EQ(edited.panel_width, 2);
    EXPECT_DOUBLE_EQ(edited.panel_length, 20);
    EXPECT_EQ(edited.detail_material[ADI_RIDGE], 20);
    EXPECT_DOUBLE_EQ(edited.clip_amount, 16);
    EXPECT_EQ(project_flags().project_modified, 1);
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);

    // Panel 3 no longer offers 2 x 20 ft: the project opened again by its
    // name lists A, and OK resets it from the DEFAULT template.
    stock_metpans({{0, {{1.5, 40}}}, {3, {{1.5, 10}}}});
    bool asked = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        pump_until([&] { return shown(dlg); });
        if (loop.name == "OpenDlg") {
            type_text("job");
            type(XK_Return);
        } else if (loop.name == "CoverageValidationDlg") {
            asked = dlg_item_text(dlg, 100) == "Total: 1";
            click(center_of(GetDlgItem(dlg, 200)));
        }
        pump_until([&] { return loop.ended; });
    });
    SendMessageA(main, WM_COMMAND, 1000, 0);
    user::set_modal_hook({});
    EXPECT_TRUE(asked);
    EXPECT_EQ(project_flags().project_modified, 1);
    EXPECT_EQ(section_inf(roof).panel_material, default_inf_rec().panel_material);
    EXPECT_DOUBLE_EQ(section_inf(roof).panel_length, 40);
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; }));
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
