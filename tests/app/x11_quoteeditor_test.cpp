// The quote template editor on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb), walked as a new user would with real clicks and keys: the Setup
// menu's Quote Template, Add Object, a fixed text typed and placed, a 3D view
// placed and its corner dragged, a right click and Delete, Settings, Save,
// Print on "PDF File", and Close.
#include <filesystem>
#include <memory>
#include <string>

#include "planview/hooks/quotestate.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quotesettings.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "output/quote/quotecanvas_state.h"
#include "output/quote/quoteeditor.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/plan_check.h"
#include "tests/support/print_env.h"
#include "tests/support/x11_layout.h"
#include "tests/support/x11_session.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

// Starts and finishes the program's main window itself through shelltest, with the report printer
// pointed at a temporary documents folder. X11QuotePrompt below reuses all of it at other screen
// sizes.
class X11QuoteEditor : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        prints = std::make_unique<PrintEnvironment>();
        shelltest::prepare();
        main = shelltest::start();
        kept_printer = program_settings().report_printer;
        // The third field is the folder of the print environment, so prints must exist before this
        // line. The test later looks for the printed PDF in the same folder.
        program_settings().report_printer = "PDF File,PDF," + prints->documents();
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        // main stays null when SetUp returned early on a skip or a fatal failure. There is then no
        // printer setting to put back and no window to finish.
        if (main) {
            program_settings().report_printer = kept_printer;
            shelltest::finish(main);
        }
        prints.reset();
        Session::TearDown();
    }
    // The screen point of a page point on the canvas.
    static POINT on_canvas(double x, double y)
    {
        // Both corners of the placement are the same point, so its handle lies on that point
        // whichever corner it stands for. The result is in canvas client coordinates until
        // ClientToScreen moves it.
        POINT p = quote_handle_point(QUOTE_PLACEMENT{x, y, x, y}, 1);
        ClientToScreen(quote_editor_canvas(), &p);
        return p;
    }
    HWND main = nullptr;
    std::unique_ptr<PrintEnvironment> prints;
    std::string kept_printer;
};

}  // namespace

TEST_F(X11QuoteEditor, ARooferLaysOutAPageWithRealClicksAndKeys)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    HMENU bar = GetMenu(main);
    int setup_at = -1;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char text[32] = {};
        GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "&Setup")
            setup_at = i;
    }
    ASSERT_GE(setup_at, 0);
    bool walked = false;
    bool shown_whole = false, text_placed = false, view_resized = false, deleted = false;
    bool settings_shown = false, saved = false, corner_dragged = false;
    // Starts at a count the walk cannot end on, so a walk that stops before the deletion fails the
    // check for 1 at the end.
    std::size_t items_after_delete = 99;
    UINT menu_id = 0;  // what the walk clicks in the next menu
    // One hook serves every modal loop, and it is entered again while it is still running. The
    // QuoteTempDlg branch clicks and pumps; a menu or dialog opened by that click starts its own
    // loop inside the pump and calls the hook anew. The inner call answers it and returns, and the
    // outer walk goes on.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        // A menu opened while the editor has no canvas can only be the main window's Setup menu
        // here. Once the canvas exists, menus belong to the editor and are handled by the next
        // branch.
        if (loop.kind == user::ModalKind::Menu && !quote_editor_canvas()) {
            // The Setup menu is open: Quote Template.
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            HMENU setup = GetSubMenu(GetMenu(main), setup_at);
            for (int i = 0; i < GetMenuItemCount(setup); ++i)
                if (GetMenuItemID(setup, i) == 9350) {
                    RECT r{};
                    EXPECT_TRUE(GetMenuItemRect(main, setup, static_cast<UINT>(i), &r));
                    click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            return;
        }
        if (loop.kind == user::ModalKind::Menu) {
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            const QUOTE_EDITOR_STATE& e = quote_editor_state();
            // menu_id is set by the walk before each click that opens a menu. It selects the menu
            // to search as well as the item: QUOTE_CMD_DELETE means the right-click menu, and
            // other values the Add Object menu.
            HMENU menu = menu_id == QUOTE_CMD_DELETE ? e.context_menu : e.add_menu;
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) == menu_id) {
                    RECT r{};
                    EXPECT_TRUE(GetMenuItemRect(loop.owner, menu, static_cast<UINT>(i), &r));
                    click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            return;
        }
        if (loop.name == "FixTextDlg") {
            type_text("Estimate");
            type(XK_Return);
            return;
        }
        if (loop.name == "QuoteSettingsDlg") {
            settings_shown = pump_until([&] { return x11::window_of(loop.window) != 0; });
            type(XK_Return);
            return;
        }
        if (loop.name == "SaveFileDlg") {
            // The keys go out only after the server has a window for the chooser, so the typed
            // name is not sent before there is something to receive it.
            pump_until([&] { return x11::window_of(loop.window) != 0; });
            type_text("ROOFQUOTE");
            type(XK_Return);
            return;
        }
        if (loop.name != "QuoteTempDlg")
            return;
        HWND dlg = loop.window;
        HWND canvas = quote_editor_canvas();
        shown_whole = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });

        // Add Object, then F: Add Fixed Text; the text typed; placed by a click.
        menu_id = 602;
        click(center_of(GetDlgItem(dlg, 150)));
        // For the fixed text, FixTextDlg comes up between the menu choice and the placing. This
        // pump lets the nested hook calls answer both before the canvas is clicked.
        pump_until([&] { return quote_drag_state() == QUOTE_DRAG_PLACE; });
        click(on_canvas(1, 2));
        // Placing is over only when the drag state is back to none. The new item is looked for at
        // the front of the page, where the 3D view placed next is expected too.
        text_placed = pump_until([&] {
            return quote_drag_state() == QUOTE_DRAG_NONE && !quote_current_page().empty() &&
                   quote_current_page().front().type == QUOTE_FIXTEXT_ITEM;
        });

        // Add Object, 3: a 3D view placed, its corner set 2 inches away.
        menu_id = 605;
        click(center_of(GetDlgItem(dlg, 150)));
        pump_until([&] { return quote_drag_state() == QUOTE_DRAG_PLACE; });
        click(on_canvas(2, 6));
        // A view takes two clicks, one for each of two opposite corners. The second must wait for
        // this state, or it could be taken before the first corner is set.
        pump_until([&] { return quote_drag_state() == QUOTE_DRAG_SECOND; });
        click(on_canvas(4, 4));
        // The corners were clicked at x 2 and x 4, so the width is 4 - 2 = 2.
        view_resized = pump_until([&] {
            const QUOTE_LIST& page = quote_current_page();
            return quote_drag_state() == QUOTE_DRAG_NONE && !page.empty() && page.front().type == QUOTE_VIEW3D_ITEM &&
                   page.front().x2 - page.front().x1 == 2;
        });

        // Its upper-right corner taken and put an inch further: a 3-inch square.
        click(on_canvas(4, 4));
        pump_until([&] { return quote_drag_state() == QUOTE_DRAG_SECOND; });
        click(on_canvas(5, 3));
        // The corner moves from (4, 4) to (5, 3) while (2, 6) stays. The width becomes 5 - 2 = 3
        // and the height 6 - 3 = 3; y1 is the larger value because page y grows downwards.
        corner_dragged = pump_until([&] {
            const QUOTE_LIST& page = quote_current_page();
            return quote_drag_state() == QUOTE_DRAG_NONE && page.front().type == QUOTE_VIEW3D_ITEM &&
                   page.front().x2 - page.front().x1 == 3 && page.front().y1 - page.front().y2 == 3;
        });

        // A right click inside the view, D: Delete.
        menu_id = QUOTE_CMD_DELETE;
        // Button 3 is the right button. The point (3, 5) is inside the view, which now spans 2 to
        // 5 across and 3 to 6 down, and away from the text placed at (1, 2).
        click(on_canvas(3, 5), 3);
        // One item left means the view is gone and the fixed text, which the printed page is
        // checked for, is still there.
        deleted = pump_until([&] { return quote_current_page().size() == 1; });
        items_after_delete = quote_current_page().size();
        EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        (void)canvas;

        // Settings and OK; Save under a name typed; Print without a project.
        click(center_of(GetDlgItem(dlg, 170)));
        // settings_shown turns true while the settings dialog is still open. The editor is
        // disabled until that dialog closes, so waiting for it to be enabled as well keeps the
        // next click from being lost.
        pump_until([&] { return settings_shown && IsWindowEnabled(dlg); });
        click(center_of(GetDlgItem(dlg, 130)));
        saved = pump_until([&] { return !quote_template().modified && IsWindowEnabled(dlg); });
        // Both answers are queued before Print is clicked, in the order the boxes appear, because
        // the boxes come up while the pump below runs.
        msgbox_script::expect(IDYES, "No Project is currently open.  Do you want to print?");
        msgbox_script::expect(IDOK, "The printout was saved as:\n\n" + prints->documents() + "/Vantrel Document.pdf");
        click(center_of(GetDlgItem(dlg, 120)));
        pump_until([&] { return std::filesystem::exists(prints->documents() + "/Vantrel Document.pdf"); });
        click(center_of(GetDlgItem(dlg, IDCANCEL)));
        walked = true;
    });
    RECT setup{};
    ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(setup_at), &setup));
    click(POINT{(setup.left + setup.right) / 2, (setup.top + setup.bottom) / 2});
    // All three must hold: the walk reached its end, the editor's canvas is gone, and the main
    // window accepts input again. Only then are the results looked at.
    EXPECT_TRUE(pump_until([&] { return walked && !quote_editor_canvas() && IsWindowEnabled(main); }));
    EXPECT_TRUE(shown_whole);
    EXPECT_TRUE(text_placed);
    EXPECT_TRUE(view_resized);
    EXPECT_TRUE(corner_dragged);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(items_after_delete, 1u);
    EXPECT_TRUE(settings_shown);
    EXPECT_TRUE(saved);
    // The template saved where the chooser started, first of the recent ones.
    const std::string quo = quote_settings().recent[0];
    EXPECT_NE(quo.find("ROOFQUOTE"), std::string::npos) << quo;
    EXPECT_TRUE(std::filesystem::exists(quo)) << quo;
    std::filesystem::remove(quo);  // a repeated run saves afresh
    // The page printed: the fixed text on the one sheet.
    const std::vector<std::string> sheets = pdf_page_texts(prints->documents() + "/Vantrel Document.pdf");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_NE(sheets[0].find("Estimate"), std::string::npos) << sheets[0];
    EXPECT_EQ(get_quote_render_mode(), QUOTE_RENDER_NONE);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

namespace {

// The editor on a small and a large screen: its placement prompt read
// whole where the user looks while placing an object.
class X11QuotePrompt : public X11QuoteEditor, public ::testing::WithParamInterface<SIZE> {
protected:
    // The constructor runs before SetUp, so the session already finds the size asked for when it
    // starts.
    X11QuotePrompt() { screen_ = GetParam(); }
};

}  // namespace

TEST_P(X11QuotePrompt, ThePlacementPromptIsShownWhole)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    bool checked = false, walked = false;
    std::string prompt;
    x11test::LayoutProblems problems;
    RECT window{};
    user::set_modal_hook([&](user::ModalLoop& loop) {
        // The editor is opened here by a posted command and not through the Setup menu, so a menu
        // loop in this test is the Add Object menu.
        if (loop.kind == user::ModalKind::Menu) {
            // Add Object: a 3D view.
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            HMENU menu = quote_editor_state().add_menu;
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) == 605) {
                    RECT r{};
                    EXPECT_TRUE(GetMenuItemRect(loop.owner, menu, static_cast<UINT>(i), &r));
                    click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            return;
        }
        if (loop.name != "QuoteTempDlg")
            return;
        HWND dlg = loop.window;
        pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        click(center_of(GetDlgItem(dlg, 150)));
        pump_until([&] { return quote_drag_state() == QUOTE_DRAG_PLACE; });
        click(on_canvas(2, 6));
        const bool second = pump_until([&] { return quote_drag_state() == QUOTE_DRAG_SECOND; });
        EXPECT_TRUE(second) << "drag state " << quote_drag_state();
        // If the second-point state never came, the measurements are skipped but the walk still
        // goes on to close the editor, without which its modal loop would not end. The test then
        // fails on checked.
        if (second) {
            pump_until([&] { return differing_pixels(dlg) == 0; });
            prompt = dlg_item_text(dlg, 101);
            RECT r{};
            GetWindowRect(dlg, &r);
            window = r;
            // The picture is taken between the two clicks, the only time the prompt for the second
            // point stands, and after the window's pixels have settled.
            const x11test::Shot shot(server_->display(), r, screen_);
            x11test::check_control(shot, screen_, GetDlgItem(dlg, 101), GetSysColor(COLOR_BTNFACE), true, "prompt",
                                   problems);
            checked = true;
        }
        click(on_canvas(4, 4));
        pump_until([&] { return quote_drag_state() == QUOTE_DRAG_NONE; });
        // The placed view leaves the template modified, and Cancel then asks about saving. The
        // answer is queued only in that case, and No closes the editor without saving the
        // template.
        if (quote_template().modified)
            msgbox_script::expect(IDNO, "Do you wish to save current Quote Template?");
        click(center_of(GetDlgItem(dlg, IDCANCEL)));
        walked = true;
    });
    // Posting returns at once, so the editor opens and the hook walks it inside the pump on the
    // next line.
    PostMessageA(main, WM_COMMAND, 9350, 0);
    EXPECT_TRUE(pump_until([&] { return walked && !quote_editor_canvas() && IsWindowEnabled(main); }));
    ASSERT_TRUE(checked);
    EXPECT_EQ(prompt, "Select Second Point");
    EXPECT_TRUE(problems.list.empty()) << problems.text();
    // The whole editor on the screen, its caption and borders too: the page
    // is shown smaller where the screen holds no larger one.
    EXPECT_TRUE(window.left >= 0 && window.top >= 0 && window.right <= screen_.cx && window.bottom <= screen_.cy)
        << window.left << "," << window.top << " " << window.right << "," << window.bottom;
}

// Each screen size runs the test once, named by its size, such as 1000x700, so a failure tells
// which screen it was.
INSTANTIATE_TEST_SUITE_P(Screens, X11QuotePrompt, ::testing::Values(SIZE{1000, 700}, SIZE{1600, 1000}),
                         [](const ::testing::TestParamInfo<SIZE>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });
