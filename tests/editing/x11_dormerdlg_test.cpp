// The dormer wizards' dialog on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb): a person fills in each of its three layouts with the mouse and
// keys and sees the preview's yellow highlight follow the focus.
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "editing/dormerdlg.h"
#include "editing/dormpreview.h"
#include "model/gdiobjects.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/store_roof.h"

namespace {

using x11test::pump_until;

// pump_until as the dialog's own loop runs: the dialog manager's keys
// (Tab) are applied before a message is dispatched.
template <class F>
bool pump_dialog_until(F cond)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        while (user::pump_one()) {
        }
        x11::sync();
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class X11DormerDialog : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        free_dormer_state();
        X11ShellTest::TearDown();
    }
    // Replaces an edit's text as a person would: click, clear, type.
    void retype(HWND dialog, int id, const std::string& text)
    {
        click(x11test::Session::center_of(GetDlgItem(dialog, id)));
        type(XK_End);
        for (int i = 0; i < 14; ++i)
            type(XK_BackSpace);
        type_text(text);
        EXPECT_TRUE(pump_until([&] { return dlg_item_text(dialog, id) == text; })) << id;
    }
    // The preview's layout, and a screen rectangle of client pixels.
    static DORMPREVIEW_LAYOUT layout(HWND dialog)
    {
        RECT client{};
        GetClientRect(dialog, &client);
        RECT label{};
        GetWindowRect(GetDlgItem(dialog, DD_STYLE_LABEL), &label);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&label), 2);
        return dormpreview_layout(client, label.left);
    }
    static RECT on_screen(HWND dialog, int left, int top, int right, int bottom)
    {
        RECT r{left, top, right, bottom};
        MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Yellow on the screen around a point of the sketch, P(a, b).
    int yellow_at(HWND dialog, double a, double b)
    {
        DORMPREVIEW_LAYOUT l = layout(dialog);
        int x = l.x0 + static_cast<int>(a * l.x + 0.5), y = l.y0 + static_cast<int>(b * l.x + 0.5);
        return count_screen_pixels(on_screen(dialog, x - 3, y - 3, x + 4, y + 4), colorindex_torgb(CI_YELLOW));
    }
    int yellow_anywhere(HWND dialog)
    {
        DORMPREVIEW_LAYOUT l = layout(dialog);
        return count_screen_pixels(on_screen(dialog, l.c + 1, l.t + 1, l.r - 1, l.b - 1),
                                   colorindex_torgb(CI_YELLOW));
    }
    // Opens the dialog for the wizard; the person acts in it.
    INT_PTR run(int kind, std::function<void(HWND)> person)
    {
        new_dormer_state()->kind = kind;
        bool acted = false;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            if (loop.name != "DORMERDLG" || acted)
                return;
            acted = true;
            HWND dlg = loop.window;
            EXPECT_TRUE(pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; }));
            person(dlg);
        });
        INT_PTR r = DialogBoxParamA(nullptr, "DORMERDLG", main, DormerDlgProc, DORMERDLG_FRESH);
        user::set_modal_hook({});
        EXPECT_TRUE(acted);
        return r;
    }
};

TEST_F(X11DormerDialog, APersonFillsEachLayoutAndTheHighlightFollowsTheFocus)
{
    open_project();
    store_roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 30}, {0, 30}},
                       {pitch_deg(6), -1, pitch_deg(6), -1});
    project_changed();
    PROGRAM_SETTINGS& s = program_settings();
    s.dorm_type = 0;
    s.dorm_widthtype = 0;
    s.dutchgable_specify = 0;
    s.eaveextension_specify = 0;

    // The dormer: the width marks the front, the Specify... button beside it
    // nothing, the side overhang its own.
    INT_PTR r = run(DK_DORMER, [&](HWND dlg) {
        EXPECT_EQ(yellow_anywhere(dlg), 0);
        retype(dlg, DD_NAME, "DORMA");
        retype(dlg, DD_SLOPE, "9");
        retype(dlg, DD_WIDTH, "7");
        EXPECT_TRUE(pump_until([&] { return yellow_at(dlg, 1, 3) > 0; }));
        // Tab moves on to the width's Specify... button: no highlight.
        type(XK_Tab);
        EXPECT_TRUE(pump_dialog_until([&] { return GetFocus() == GetDlgItem(dlg, 603); }));
        EXPECT_TRUE(pump_until([&] { return yellow_anywhere(dlg) == 0; }));
        retype(dlg, DD_SIDE, "4");
        EXPECT_TRUE(pump_until([&] { return yellow_at(dlg, 0, 1.5) > 0 && yellow_at(dlg, 1, 3) == 0; }));
        EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        click(x11test::Session::center_of(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_EQ(r, DORMERDLG_OK);
    EXPECT_STREQ(dormer_state()->name, "DORMA");
    EXPECT_EQ(dormer_state()->slope, 9.0);
    EXPECT_EQ(dormer_state()->width, 7.0);
    EXPECT_EQ(dormer_state()->side_overhang, 4.0);

    // The dutch gable: its width marks the face; the front overhang the
    // centre line around it; the check box nothing.
    r = run(DK_DUTCHGABLE, [&](HWND dlg) {
        retype(dlg, DD_VALUE, "12");
        EXPECT_TRUE(pump_until([&] { return yellow_at(dlg, 1.25, 2.5) > 0; }));
        retype(dlg, DD_FRONT, "6");
        EXPECT_TRUE(pump_until([&] { return yellow_at(dlg, 1, 2.45) > 0 && yellow_at(dlg, 1.25, 2.5) == 0; }));
        click(x11test::Session::center_of(GetDlgItem(dlg, DD_DETAILS)));
        EXPECT_TRUE(pump_until([&] { return IsDlgButtonChecked(dlg, DD_DETAILS) != BST_CHECKED; }));
        EXPECT_TRUE(pump_until([&] { return yellow_anywhere(dlg) == 0; }));
        type(XK_Return);
    });
    EXPECT_EQ(r, DORMERDLG_OK);
    EXPECT_EQ(dormer_state()->value, 12.0);
    EXPECT_EQ(dormer_state()->front_overhang, 6.0);
    EXPECT_EQ(s.dutchgable_dodetails, 0);

    // The eave extension: length, then width.
    r = run(DK_EAVEEXTENSION, [&](HWND dlg) {
        retype(dlg, DD_VALUE, "4");
        EXPECT_TRUE(pump_until([&] { return yellow_at(dlg, 0.5, 2.75) > 0; }));
        retype(dlg, DD_WIDTH, "15");
        EXPECT_TRUE(pump_until([&] { return yellow_at(dlg, 1, 3) > 0 && yellow_at(dlg, 0.5, 2.75) == 0; }));
        EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        click(x11test::Session::center_of(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_EQ(r, DORMERDLG_OK);
    EXPECT_EQ(dormer_state()->value, 4.0);
    EXPECT_EQ(dormer_state()->width, 15.0);
}

}  // namespace
