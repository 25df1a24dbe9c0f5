// The title block editor on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb), walked as a new user would: the Setup menu's Title Block Editor,
// plot size B, Options and Add Border, two clicks, a click to select the
// border, its middle handle dragged, the wheel and a middle-button pan,
// Add Header with its sheet confirmed, Undo twice, OK and Yes.
#include <filesystem>
#include <memory>
#include <string>

#include "app/titleblock/tbecanvas.h"
#include "app/titleblock/tbeeditor.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "output/titleblock/titleblock.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/print_env.h"
#include "tests/support/x11_session.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

// Adds the running shell and a print environment to an X session, so the test can drive the
// program with real pointer and key events.
class X11TitleBlockEditor : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        // A skip or a fatal failure in the base SetUp doesn't stop this one, so it has to be asked
        // for before anything touches the display.
        if (IsSkipped() || HasFatalFailure())
            return;
        prints = std::make_unique<PrintEnvironment>();
        shelltest::prepare();
        main = shelltest::start();
        program_settings().plot_printer = "PDF File,PDF," + prints->documents();
        // Set before the editor opens. Size A is the start, so that choosing B in the combo is a
        // real change.
        ini_put_int(INI_SECTION, "tbe_plotsize", 0);
        ini_put_int(INI_SECTION, "tbe_snapvalue", 100);
    }
    void TearDown() override
    {
        // Comes first, since the hook holds references to the test's local variables, which are
        // gone by now.
        user::set_modal_hook({});
        // Null when SetUp returned early, and then there is no shell to finish.
        if (main)
            shelltest::finish(main);
        prints.reset();
        Session::TearDown();
    }
    // The screen point of a sheet point on the canvas.
    static POINT on_canvas(double x, double y)
    {
        // Screen coordinates are needed because the events go to the X server and not to a window.
        // The point is worked out from the current view, so it has to be asked for again after a
        // zoom or pan.
        const TBE_CANVAS& c = tbe_canvas();
        POINT p = tbe_to_pixel(c.view, c.width, c.height, x, y);
        ClientToScreen(c.hwnd, &p);
        return p;
    }
    void click_menu_item(HWND owner, HMENU menu, UINT id)
    {
        // Looks the item up by its id and clicks the middle of its rectangle. If the id isn't in
        // the menu, nothing is clicked and the wait that follows fails.
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            if (GetMenuItemID(menu, i) == id) {
                RECT r{};
                EXPECT_TRUE(GetMenuItemRect(owner, menu, static_cast<UINT>(i), &r));
                click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            }
    }
    HWND main = nullptr;
    std::unique_ptr<PrintEnvironment> prints;
};

int borders_of(int size)
{
    int n = 0;
    for (const TBE_NODE& node : tbe_list())
        n += node.kind == TBE_BORDER && node.plot_size == size;
    return n;
}

// Gives the last border on the list, of whatever size, which is the one drawn most recently. It is
// looked up anew in every wait, because an undo can change the list in between.
const TBE_NODE* last_border()
{
    const TBE_NODE* b = nullptr;
    for (const TBE_NODE& node : tbe_list())
        if (node.kind == TBE_BORDER)
            b = &node;
    return b;
}

}  // namespace

TEST_F(X11TitleBlockEditor, ARooferDrawsABorderAndMovesItWithRealClicks)
{
    // The main window must exist on the server before its menu bar can be clicked.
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
    const std::string bdr_b = auxfiles_path("B.BDR");
    // Tells the hook which Options item to click. The dialog part sets it before pressing the
    // Options button, and the hook reads it when the menu's own modal loop starts.
    UINT menu_id = 0;
    // Each step records its result here and the checks come after the walk, so a step that fails
    // doesn't leave the editor open inside its modal loop.
    bool walked = false, shown_whole = false, sized = false, drawn = false, selected = false, moved = false;
    bool zoomed = false, panned = false, sheet_shown = false, header_added = false, undone = false;
    std::string prompt_two, readout;
    // Called for each modal loop, nested ones included: while the dialog part below waits, the
    // menus and the header sheet it opens come back through this same hook. A menu seen while no
    // canvas exists must be the Setup menu of the main window.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu && !tbe_canvas().hwnd) {
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            click_menu_item(main, GetSubMenu(GetMenu(main), setup_at), 9202);
            return;
        }
        if (loop.kind == user::ModalKind::Menu) {
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            click_menu_item(loop.owner, tbe_options_menu(), menu_id);
            return;
        }
        // Matched by its beginning, so whatever follows in the caption doesn't matter.
        if (loop.caption.rfind("Header Properties", 0) == 0) {
            sheet_shown = pump_until([&] { return x11::window_of(loop.window) != 0; });
            click(center_of(GetDlgItem(loop.window, IDOK)));
            return;
        }
        if (loop.name != "TitleBlockEditorDlg")
            return;
        HWND dlg = loop.window;
        shown_whole = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });

        // Plot size B from the combo's list.
        HWND combo = GetDlgItem(dlg, 102);
        click(center_of(combo));
        // The list must be down before the keys are sent. One Down goes from A to B and Return
        // takes it.
        pump_until([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        type(XK_Down);
        type(XK_Return);
        sized = pump_until([&] { return tbe_settings().tbe_plotsize == 1; });

        // Options, Add Border; two clicks.
        menu_id = 500;
        click(center_of(GetDlgItem(dlg, 106)));
        // Events arrive through the server with a delay, so each click waits for the state that
        // the one before it brings about. Otherwise the first point could be clicked before the
        // command has started.
        pump_until([&] { return tbe_canvas().state == TBE_BORDERFIRST; });
        click(on_canvas(2000, 2000));
        pump_until([&] { return tbe_canvas().state == TBE_BORDERSECOND; });
        // Read between the two clicks, as the prompt changes again once the border is finished.
        prompt_two = dlg_item_text(dlg, 103);
        click(on_canvas(8000, 2000));
        drawn = pump_until([&] { return borders_of(1) == 1 && tbe_canvas().state == TBE_SELECT; });
        readout = dlg_item_text(dlg, 105);

        // A click on the line selects it; its middle handle taken and put 1000 lower.
        click(on_canvas(6000, 2000));
        selected = pump_until([&] { return last_border() && last_border()->selection == TBE_SEL_BORDER; });
        click(on_canvas(5000, 2000));
        pump_until([&] { return tbe_canvas().state == TBE_MOVESECOND; });
        click(on_canvas(5000, 3000));
        moved = pump_until([&] {
            const TBE_NODE* b = last_border();
            return b && b->border.y1 == 3000 && b->border.y2 == 3000 && tbe_canvas().state == TBE_SELECT;
        });

        // The wheel away from the user zooms in about the cursor; the middle button pans.
        const TBE_CANVAS& c = tbe_canvas();
        // X reports a turn of the wheel away from the user as button 4. One notch takes the zoom
        // from 100 to 90.
        click(on_canvas(5000, 4000), 4);
        zoomed = pump_until([&] { return c.zoom == 90; });
        // A copy to compare with, since c follows the canvas.
        const TBE_WINDOW before = c.view;
        Display* d = server_->display();
        POINT from = on_canvas(5000, 4000);
        xtest_.motion(d, -1, from.x, from.y, 0);
        // The pointer is moved into place first and button 2 is held during the second motion. The
        // flush sends the requests out before the wait begins.
        xtest_.button(d, 2, True, 0);
        xtest_.motion(d, -1, from.x + 400, from.y + 300, 0);
        XFlush(d);
        // At zoom 90 only a tenth of the span is free to pan in, so the view may stop at an edge.
        // The test therefore asks for a change on both axes and not for a set distance, and then
        // checks the lower limits.
        panned = pump_until([&] { return c.view.xlo != before.xlo && c.view.ylo != before.ylo; });
        xtest_.button(d, 2, False, 0);
        XFlush(d);
        pump_until([&] { return c.panning == 0; });
        EXPECT_GE(c.view.xlo, c.full.xlo);
        EXPECT_GE(c.view.ylo, c.full.ylo);

        // Options, Add Header: a click in the middle of the view, its sheet confirmed.
        menu_id = 503;
        click(center_of(GetDlgItem(dlg, 106)));
        pump_until([&] { return tbe_canvas().state == TBE_HEADERPOINT; });
        // Counted before the click, so that one more node means the header was added and the same
        // number again means it was undone.
        const std::size_t nodes = tbe_list().size();
        click(on_canvas((c.view.xlo + c.view.xhi) / 2, (c.view.ylo + c.view.yhi) / 2));
        // The header's sheet opens during this wait, and the hook confirms it from within.
        header_added = pump_until([&] {
            return tbe_list().size() == nodes + 1 && tbe_undo_labels().undo_name == "Add Header" &&
                   tbe_canvas().state == TBE_SELECT;
        });

        // Undo takes the header back, then the move.
        menu_id = 512;
        // menu_id stays at Undo for both rounds. The wait between them makes sure the first undo
        // is done before the menu is opened again.
        click(center_of(GetDlgItem(dlg, 106)));
        pump_until([&] { return tbe_list().size() == nodes; });
        click(center_of(GetDlgItem(dlg, 106)));
        undone = pump_until([&] {
            const TBE_NODE* b = last_border();
            return tbe_list().size() == nodes && b && b->border.y1 == 2000 &&
                   tbe_undo_labels().undo_name == "Add Border";
        });
        EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));

        // The answer is scripted before OK is clicked, because the box belongs to the message box
        // script and not to this hook.
        msgbox_script::expect(IDYES, "All Title Block Editor changes will be saved.  OK?");
        click(center_of(GetDlgItem(dlg, 100)));
        walked = true;
    });
    RECT setup{};
    ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(setup_at), &setup));
    // This one click starts the whole walk: it opens the Setup menu, whose modal loop calls the
    // hook.
    click(POINT{(setup.left + setup.right) / 2, (setup.top + setup.bottom) / 2});
    // Waits for all three: the walk came to its end, the editor is gone, and the main window takes
    // input again after the modal dialog.
    EXPECT_TRUE(pump_until([&] { return walked && !tbe_canvas().hwnd && IsWindowEnabled(main); }));
    EXPECT_TRUE(shown_whole);
    EXPECT_TRUE(sized);
    EXPECT_EQ(prompt_two, "ADD BORDER: Enter second point.");
    EXPECT_TRUE(drawn);
    EXPECT_EQ(readout, "X: 8000");
    EXPECT_TRUE(selected);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(zoomed);
    EXPECT_TRUE(panned);
    EXPECT_TRUE(sheet_shown);
    EXPECT_TRUE(header_added);
    EXPECT_TRUE(undone);
    // B.BDR holds the border as drawn.
    EXPECT_EQ(std::filesystem::file_size(bdr_b), 48u);
    // rfind with position 0 tests for the beginning of the text: the printer chosen in SetUp is
    // still the one set.
    EXPECT_EQ(program_settings().plot_printer.rfind("PDF File", 0), 0u);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}
