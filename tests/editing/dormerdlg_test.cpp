// "DORMERDLG" headless: the three layouts, the Barrel swap, the corrections
// on OK, the dutch gable's stored codes, Specify... and the reopened
// dialog, the name checks, and the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "editing/dormerbuild.h"
#include "editing/dormerdlg.h"
#include "model/settings.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/user.h"
#include "tests/editing/dormer_fixture.h"

namespace {

using namespace dormertest;

// The top of a control in the dialog's client area.
int top_of(HWND dialog, int id)
{
    // GetWindowRect answers in screen coordinates, so the tops would depend on where the dialog
    // opened until they are mapped into its client area.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // A null source window means the screen. The RECT is passed as its two corner POINTs, hence
    // the count of 2.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

// A template y in client pixels.
int template_y(HWND dialog, int y)
{
    // MapDialogRect scales dialog units to pixels by the dialog's own font, so the expected rows
    // hold for whatever font the dialog gets. Only the vertical value is read back.
    RECT r{0, y, 0, y};
    MapDialogRect(dialog, &r);
    return r.top;
}

// Fixture for tests that drive the dialog procedure through a scripted modal dialog. Each test
// starts with the gable section, empty kept fields and the first style. Results are read from the
// wizard state, the program settings and dormer_kept() once the dialog has closed.
class DormerDialog : public DormerProject {
protected:
    void SetUp() override
    {
        // The base fixture goes first; the section and the settings below are set up on top of it.
        DormerProject::SetUp();
        gable();
        // The kept fields live outside the fixture and carry text from one opening to the next, so
        // a test that did not clear them could see the fields of the test before it.
        dormer_kept() = DORMER_KEPT{};
        program_settings().dorm_type = 0;
    }
    // Opens the dialog for a wizard with a reopen code; the handler acts.
    INT_PTR open(int kind, int reopen, std::function<void(test::DialogModal&)> handler)
    {
        // A wizard state of the same kind is used again, so a test can close the dialog and reopen
        // it on the same wizard. Without a state, or with one of another kind, a new one is made.
        DORMER_STATE* st = dormer_state();
        if (!st || st->kind != kind) {
            st = new_dormer_state();
            st->kind = kind;
        }
        // The handler has to be registered before the call below, because the modal call returns
        // only after the handler has ended the dialog.
        drv.expect_dialog("DORMERDLG", std::move(handler));
        INT_PTR r = DialogBoxParamA(nullptr, "DORMERDLG", main, DormerDlgProc, reopen);
        // Shows that the dialog really opened and used up the expectation; otherwise the checks
        // inside the handler could be skipped unnoticed.
        EXPECT_EQ(drv.pending(), 0u);
        return r;
    }
};

// Walks one open dialog through its styles and ends with Cancel, so the same run also proves that
// selections alone store nothing.
TEST_F(DormerDialog, DormerLayout)
{
    // A stored 1 rather than 0 shows that the dialog opens on the setting and not just on the
    // first entry.
    program_settings().dorm_specify = 1;
    INT_PTR r = open(DK_DORMER, DORMERDLG_FRESH, [](test::DialogModal& d) {
        HWND w = d.hwnd();
        EXPECT_EQ(d.caption(), "Create Dormer for Section MAIN");
        EXPECT_EQ(d.text(DD_NAME), "MAIN1");
        EXPECT_EQ(GetFocus(), d.item(DD_NAME));
        EXPECT_EQ(d.text(DD_WARNING), "");
        EXPECT_EQ(d.items(DD_STYLE), (std::vector<std::string>{"Gable", "Hip", "Shed", "Barrel"}));
        EXPECT_EQ(d.selection(DD_STYLE), 0);
        EXPECT_EQ(d.text(DD_SLOPE_LABEL), "&Slope:");
        EXPECT_EQ(d.text(DD_SLOPE_UNIT), "in 12");
        EXPECT_EQ(d.items(DD_SPECIFY), (std::vector<std::string>{"Elevation", "Edge Length", "Ridge Length"}));
        EXPECT_EQ(d.selection(DD_SPECIFY), 1);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Edge Length:");
        EXPECT_EQ(d.items(DD_WIDTHTYPE), (std::vector<std::string>{"Width", "Width On Slope"}));
        EXPECT_EQ(d.text(DD_WIDTH_LABEL), "&Width:");
        for (int id : std::initializer_list<int>{500, 501, 600, 601, DD_DETAILS})
            EXPECT_FALSE(d.visible(id)) << id;
        for (int id : std::initializer_list<int>{602, 603, 604, 605, DD_SIDE, DD_FRONT})
            EXPECT_TRUE(d.visible(id)) << id;
        EXPECT_TRUE(d.enabled(602));  // Edge Length can be measured
        // Every row at its template place.
        const std::pair<int, int> rows[] = {{DD_STYLE, 33},  {DD_SLOPE, 53}, {DD_SPECIFY, 73}, {DD_VALUE, 93},
                                            {DD_WIDTHTYPE, 113}, {DD_WIDTH, 133}, {DD_SIDE, 153}, {DD_FRONT, 173}};
        // The rows stand 20 dialog units apart, from 33 to 173; the other two layouts close the
        // gaps that hidden rows leave in this grid.
        for (auto [id, y] : rows)
            EXPECT_EQ(top_of(w, id), template_y(w, y)) << id;

        // Elevation cannot be measured; Shed's Length can, not its
        // Length On Slope.
        d.select(DD_SPECIFY, 0);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Elevation:");
        EXPECT_FALSE(d.enabled(602));
        // Selecting a style refills both lists: Shed has its own length entries and loses Width On
        // Slope.
        d.select(DD_STYLE, "Shed");
        EXPECT_EQ(d.items(DD_SPECIFY), (std::vector<std::string>{"Elevation", "Length", "Length On Slope"}));
        EXPECT_EQ(d.items(DD_WIDTHTYPE), (std::vector<std::string>{"Width"}));
        d.select(DD_SPECIFY, 1);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "L&ength:");
        EXPECT_TRUE(d.enabled(602));
        d.select(DD_SPECIFY, 2);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "L&ength On Slope:");
        EXPECT_FALSE(d.enabled(602));
        // The position survives the change of list but its meaning changes: entry 2 was Shed's
        // Length On Slope and is now Ridge Length, so the label has to follow.
        d.select(DD_STYLE, "Hip");
        EXPECT_EQ(d.selection(DD_SPECIFY), 2);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "Ridg&e Length:");
        // As with the lengths, the figure on the slope cannot be measured, so the width's button
        // goes grey.
        d.select(DD_WIDTHTYPE, 1);
        EXPECT_EQ(d.text(DD_WIDTH_LABEL), "&Width On Slope:");
        EXPECT_FALSE(d.enabled(603));
        d.cancel();
    });
    EXPECT_EQ(r, DORMERDLG_CANCEL);
    // Cancel stores nothing.
    EXPECT_EQ(program_settings().dorm_type, 0);
    // Position 2 and the style Hip were selected when the dialog was cancelled, yet the settings
    // still hold 1 and 0.
    EXPECT_EQ(program_settings().dorm_specify, 1);
}

// Slope and height share the one field DD_SLOPE. Each change to or from Barrel loads the stored
// figure of the other quantity, with its label and unit.
TEST_F(DormerDialog, BarrelSwapsSlopeAndHeight)
{
    PROGRAM_SETTINGS& s = program_settings();
    // Two different figures, so that a slope shown as a height, or the reverse, cannot pass.
    s.dorm_slope = 9;
    s.dorm_height = 2.5;
    open(DK_DORMER, DORMERDLG_FRESH, [](test::DialogModal& d) {
        // The number is checked by value, and the text itself is kept to compare exactly after the
        // style has changed twice.
        std::string slope = d.text(DD_SLOPE);
        EXPECT_EQ(std::stod(slope), 9.0);
        // This typed 7 is meant to be lost: after Barrel and back the field must show the stored 9
        // again.
        d.set_text(DD_SLOPE, "7");
        d.select(DD_STYLE, "Barrel");
        EXPECT_EQ(d.text(DD_SLOPE_LABEL), "&Height:");
        EXPECT_EQ(d.text(DD_SLOPE_UNIT), "ft");
        std::string height = d.text(DD_SLOPE);
        EXPECT_EQ(d.items(DD_WIDTHTYPE), (std::vector<std::string>{"Width"}));
        for (int id : std::initializer_list<int>{DD_SIDE, DD_FRONT, 153, 154, 155, 156, 604, 605})
            EXPECT_FALSE(d.visible(id)) << id;
        // Back: the stored slope, not the typed one.
        d.select(DD_STYLE, "Gable");
        EXPECT_EQ(d.text(DD_SLOPE_LABEL), "&Slope:");
        EXPECT_EQ(d.text(DD_SLOPE_UNIT), "in 12");
        EXPECT_EQ(d.text(DD_SLOPE), slope);
        for (int id : std::initializer_list<int>{DD_SIDE, DD_FRONT, 153, 154, 155, 156, 604, 605})
            EXPECT_TRUE(d.visible(id)) << id;
        d.select(DD_STYLE, "Barrel");
        EXPECT_EQ(d.text(DD_SLOPE), height);
        d.ok();
    });
    EXPECT_EQ(dormer_state()->style, DS_BARREL);
    EXPECT_EQ(dormer_state()->barrel_height, 2.5);
    // The overhang fields are hidden for a barrel, so the state the dormer is built from gets 0
    // for both, whatever the settings hold.
    EXPECT_EQ(dormer_state()->side_overhang, 0.0);
    EXPECT_EQ(dormer_state()->front_overhang, 0.0);
    EXPECT_EQ(s.dorm_type, DS_BARREL);
    EXPECT_EQ(s.dorm_Xoff, 6.0);  // the settings keep their overhangs
}

// Out-of-range figures are corrected silently on OK rather than refused. The state takes the
// corrected figure in plan, while the width setting keeps the width as it was entered.
TEST_F(DormerDialog, ValuesCorrectedOnOk)
{
    struct Case {
        const char* style;
        const char* slope;
        int widthtype;
        const char* width;
        const char* side;
        // want_width and want_setting_width differ only for a width on the slope. Two slopes of 5
        // ft at 12 in 12 cover 2 x 5 x cos 45 = 7.07 ft in plan, which goes to the state; the
        // setting stays 5.
        double want_slope, want_width, want_setting_width, want_side;
    };
    const Case cases[] = {
        {"Gable", "0.5", 0, "5", "6", 0.0, 5.0, 5.0, 6.0},                                  // flat
        {"Gable", "1", 0, "0.5", "-3", 1.0, 1.0, 1.0, 0.0},                                 // width at least 1
        {"Hip", "12", 1, "5", "6", 12.0, 10.0 * std::cos(std::atan(1.0)), 5.0, 6.0},       // on slope
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " slope " + c.slope + " width " + c.width);
        open(DK_DORMER, DORMERDLG_FRESH, [&](test::DialogModal& d) {
            // The style is selected first, because a style change refills the width type list and
            // can put a stored slope back over a typed one.
            d.select(DD_STYLE, c.style);
            d.set_text(DD_SLOPE, c.slope);
            d.select(DD_WIDTHTYPE, c.widthtype);
            d.set_text(DD_WIDTH, c.width);
            d.set_text(DD_SIDE, c.side);
            d.ok();
        });
        const DORMER_STATE& st = *dormer_state();
        EXPECT_NEAR(st.slope, c.want_slope, 1e-9);
        EXPECT_NEAR(st.width, c.want_width, 1e-9);
        EXPECT_NEAR(st.side_overhang, c.want_side, 1e-9);
        EXPECT_NEAR(program_settings().dorm_width, c.want_setting_width, 1e-9);
        EXPECT_EQ(program_settings().dorm_widthtype, c.widthtype);
        // The dialog only fills the state and creates no section, so MAIN1 is still free and is
        // accepted in every round.
        EXPECT_EQ(std::string(st.name), "MAIN1");
    }
    // A barrel's negative height becomes 0.
    open(DK_DORMER, DORMERDLG_FRESH, [](test::DialogModal& d) {
        d.select(DD_STYLE, "Barrel");
        // With Barrel selected this field is the height. It is raised only to 0, not to 1 as a
        // width is; barrel_dormer_angles then answers such a height with its default angles.
        d.set_text(DD_SLOPE, "-2");
        d.ok();
    });
    EXPECT_EQ(dormer_state()->barrel_height, 0.0);
    EXPECT_EQ(program_settings().dorm_height, 0.0);
}

// The list order is not the stored order: positions 0, 1, 2, 3 (Width, Width On Slope, Up, Up On
// Slope) stand for codes 0, 3, 1, 2. create_dormer works with the codes, so the dialog has to
// translate both on opening and on OK.
TEST_F(DormerDialog, DutchGableLayoutAndStoredCodes)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.dutchgable_specify = 3;
    open(DK_DUTCHGABLE, DORMERDLG_FRESH, [](test::DialogModal& d) {
        HWND w = d.hwnd();
        EXPECT_EQ(d.caption(), "Create Dutch Gable for Section MAIN");
        for (int id : std::initializer_list<int>{DD_STYLE, DD_SLOPE, DD_WIDTHTYPE, DD_WIDTH, DD_SIDE, 400, 151, 405, 403, 153, 600, 601, 603,
                       604})
            EXPECT_FALSE(d.visible(id)) << id;
        for (int id : std::initializer_list<int>{DD_SPECIFY, DD_VALUE, DD_FRONT, DD_DETAILS, 602, 605})
            EXPECT_TRUE(d.visible(id)) << id;
        // The rows moved up into the freed places.
        EXPECT_EQ(top_of(w, DD_SPECIFY), template_y(w, 33));
        EXPECT_EQ(top_of(w, 401), template_y(w, 35));
        EXPECT_EQ(top_of(w, DD_VALUE), template_y(w, 53));
        EXPECT_EQ(top_of(w, DD_FRONT), template_y(w, 73));
        // The button keeps its own offset, one unit above the field DD_FRONT at 73, so a row
        // cannot be checked with a single y.
        EXPECT_EQ(top_of(w, 605), template_y(w, 72));
        EXPECT_EQ(top_of(w, DD_DETAILS), template_y(w, 94));
        EXPECT_EQ(d.items(DD_SPECIFY), (std::vector<std::string>{"Width", "Width On Slope", "Up", "Up On Slope"}));
        // Stored code 3 is the second entry.
        EXPECT_EQ(d.selection(DD_SPECIFY), 1);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Width on Slope:");
        EXPECT_FALSE(d.enabled(602));
        EXPECT_TRUE(d.checked(DD_DETAILS));
        d.select(DD_SPECIFY, 2);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Up:");
        EXPECT_TRUE(d.enabled(602));
        d.select(DD_SPECIFY, 1);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Width On Slope:");
        d.select(DD_SPECIFY, 3);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Up On Slope:");
        EXPECT_FALSE(d.enabled(602));
        d.set_text(DD_FRONT, "-4");
        d.check(DD_DETAILS, false);
        d.ok();
    });
    // Position 3 is stored as code 2.
    EXPECT_EQ(dormer_state()->specify, 2);
    EXPECT_EQ(s.dutchgable_specify, 2);
    // The typed -4 is raised to 0, like a dormer's overhang.
    EXPECT_EQ(dormer_state()->front_overhang, 0.0);
    // The style list is hidden for this kind, so the state must carry the gable style without the
    // user choosing it.
    EXPECT_EQ(dormer_state()->style, DS_GABLE);
    EXPECT_EQ(s.dutchgable_dodetails, 0);

    // Going from code to position and back must lose nothing, for instance 3 to 1 to 3 and 2 to 3
    // to 2; otherwise opening the dialog and pressing OK would change the setting.
    for (int code = 0; code < 4; ++code)
        EXPECT_EQ(dutchgable_code_of_position(dutchgable_position_of_code(code)), code);
    EXPECT_EQ(dutchgable_position_of_code(7), 0);
    // An unknown stored code opens on "Width" and is reset.
    s.dutchgable_specify = 7;
    open(DK_DUTCHGABLE, DORMERDLG_FRESH, [](test::DialogModal& d) {
        EXPECT_EQ(d.selection(DD_SPECIFY), 0);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Width:");
        d.cancel();
    });
    // The reset happens on opening, not on OK: the dialog was cancelled and the setting is 0 all
    // the same.
    EXPECT_EQ(s.dutchgable_specify, 0);
}

// Unlike a dormer's width, a width or length that leaves no area is refused with a message, and
// the dialog stays open for another try.
TEST_F(DormerDialog, EaveExtensionLayoutRefusesNoArea)
{
    PROGRAM_SETTINGS& s = program_settings();
    open(DK_EAVEEXTENSION, DORMERDLG_FRESH, [](test::DialogModal& d) {
        HWND w = d.hwnd();
        EXPECT_EQ(d.caption(), "Create Eave Extension for Section MAIN");
        for (int id : std::initializer_list<int>{DD_STYLE, DD_SIDE, DD_FRONT, DD_WIDTHTYPE, 405, 600, 601, 604, 605})
            EXPECT_FALSE(d.visible(id)) << id;
        for (int id : std::initializer_list<int>{DD_SLOPE, DD_SPECIFY, DD_VALUE, DD_WIDTH, DD_DETAILS, 602, 603})
            EXPECT_TRUE(d.visible(id)) << id;
        // With the style row gone the slope takes its place at 33, and the rows below follow in
        // steps of 20.
        EXPECT_EQ(top_of(w, DD_SLOPE), template_y(w, 33));
        EXPECT_EQ(top_of(w, DD_SPECIFY), template_y(w, 53));
        EXPECT_EQ(top_of(w, DD_VALUE), template_y(w, 73));
        EXPECT_EQ(top_of(w, DD_WIDTH), template_y(w, 93));
        EXPECT_EQ(top_of(w, DD_DETAILS), template_y(w, 114));
        EXPECT_EQ(d.text(DD_SLOPE_LABEL), "&Slope:");
        EXPECT_EQ(d.items(DD_SPECIFY), (std::vector<std::string>{"Length", "Length On Slope"}));
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Length:");
        EXPECT_TRUE(d.enabled(602));
        d.select(DD_SPECIFY, 1);
        EXPECT_EQ(d.text(DD_VALUE_LABEL), "&Length On Slope:");
        EXPECT_FALSE(d.enabled(602));

        // No width, then no length: refused with the field selected.
        d.set_text(DD_WIDTH, "0");
        // The answer must be scripted before OK, since the message box comes up while OK is being
        // handled.
        msgbox_script::expect(IDOK, "width of an eave extension must be above 0");
        d.ok();
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(GetFocus(), d.item(DD_WIDTH));
        // A width of 0.5 passes the check, so the next refusal can only come from the length.
        d.set_text(DD_WIDTH, "0.5");
        d.set_text(DD_VALUE, "-1");
        msgbox_script::expect(IDOK, "length of an eave extension must be above 0");
        d.ok();
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(GetFocus(), d.item(DD_VALUE));
        d.set_text(DD_VALUE, "4");
        // A slope this small is not refused but stored as 0, the same correction a dormer's slope
        // gets.
        d.set_text(DD_SLOPE, "0.5");
        d.ok();
    });
    const DORMER_STATE& st = *dormer_state();
    EXPECT_EQ(st.width, 0.5);  // not raised as a dormer's is
    // The 4 is a length on the slope and is stored as typed; create_eaveextension turns it into
    // plan length. A dormer's width on the slope is different: the dialog has already converted
    // it.
    EXPECT_EQ(st.value, 4.0);
    EXPECT_EQ(st.slope, 0.0);
    EXPECT_EQ(st.specify, 1);
    EXPECT_EQ(s.eaveextension_width, 0.5);
    EXPECT_EQ(s.eaveextension_specify, 1);
}

// A Specify... button closes the dialog so that a distance can be measured, and the dialog is then
// opened again. The typed fields wait in dormer_kept() meanwhile, and the reopen code says whether
// the measurement was made or cancelled.
TEST_F(DormerDialog, SpecifyAndReopen)
{
    // A copy, not a reference, so that it still holds the old figures if the dialog writes to the
    // settings.
    PROGRAM_SETTINGS saved = program_settings();
    // The width's Specify...: every field typed is kept whole.
    INT_PTR r = open(DK_DORMER, DORMERDLG_FRESH, [](test::DialogModal& d) {
        d.set_text(DD_NAME, "MYDORMER");
        d.select(DD_STYLE, "Hip");
        // Nine decimals, so that a field passed through a rounded number on the way would come
        // back changed.
        d.set_text(DD_SLOPE, "7.123456789");
        d.select(DD_SPECIFY, 2);
        d.set_text(DD_VALUE, "11.25");
        d.set_text(DD_SIDE, "3");
        // The click itself ends the dialog with DORMERDLG_SPECIFY, so the handler calls neither ok
        // nor cancel.
        d.click(603);
    });
    EXPECT_EQ(r, DORMERDLG_SPECIFY);
    EXPECT_EQ(dormer_kept().caption, "DORMER WIDTH");
    EXPECT_EQ(dormer_kept().button, 3);
    // Nothing stored yet.
    EXPECT_EQ(program_settings().dorm_type, saved.dorm_type);
    EXPECT_EQ(program_settings().dorm_slope, saved.dorm_slope);

    // The test plays the measuring step: it leaves the distance, in feet, where the reopened
    // dialog looks for it.
    dormer_kept().distance = 7.5;
    r = open(DK_DORMER, DORMERDLG_MEASURED, [](test::DialogModal& d) {
        EXPECT_EQ(d.text(DD_NAME), "MYDORMER");
        EXPECT_EQ(d.selection(DD_STYLE), DS_HIP);
        EXPECT_EQ(d.text(DD_SLOPE), "7.123456789");
        EXPECT_EQ(d.selection(DD_SPECIFY), 2);
        EXPECT_EQ(d.text(DD_VALUE), "11.25");
        EXPECT_EQ(d.text(DD_SIDE), "3");
        // The measured distance goes only into the field whose button was pressed, and that field
        // gets the focus.
        EXPECT_EQ(std::stod(d.text(DD_WIDTH)), 7.5);
        EXPECT_EQ(GetFocus(), d.item(DD_WIDTH));
        // The front overhang's Specify...
        d.click(605);
    });
    EXPECT_EQ(r, DORMERDLG_SPECIFY);
    EXPECT_EQ(dormer_kept().caption, "DORMER FRONT OVERHANG");
    dormer_kept().distance = 7.5;
    r = open(DK_DORMER, DORMERDLG_MEASURED, [](test::DialogModal& d) {
        // Overhangs are entered in inches and the distance comes in feet, so 7.5 becomes 90. The
        // width, which is in feet, took 7.5 unchanged.
        EXPECT_EQ(std::stod(d.text(DD_FRONT)), 90.0);
        EXPECT_EQ(GetFocus(), d.item(DD_FRONT));
        EXPECT_EQ(std::stod(d.text(DD_WIDTH)), 7.5);
        d.ok();
    });
    EXPECT_EQ(r, DORMERDLG_OK);
    const DORMER_STATE& st = *dormer_state();
    EXPECT_STREQ(st.name, "MYDORMER");
    EXPECT_NEAR(st.slope, 7.123456789, 1e-9);
    EXPECT_EQ(st.value, 11.25);
    EXPECT_EQ(st.front_overhang, 90.0);
    EXPECT_EQ(st.side_overhang, 3.0);

    // A cancelled measurement only selects the field's own text.
    open(DK_DORMER, DORMERDLG_FRESH, [](test::DialogModal& d) {
        d.select(DD_SPECIFY, 1);
        d.set_text(DD_VALUE, "4");
        d.click(602);
    });
    EXPECT_EQ(dormer_kept().caption, "DORMER EDGE LENGTH");
    // A distance that must not turn up in the field: with the cancelled code it has to be ignored.
    dormer_kept().distance = 99;
    open(DK_DORMER, DORMERDLG_MEASURE_CANCELLED, [](test::DialogModal& d) {
        EXPECT_EQ(d.text(DD_VALUE), "4");
        EXPECT_EQ(GetFocus(), d.item(DD_VALUE));
        d.cancel();
    });
}

// Checks the caption kept for the measuring step, made up of the kind and the quantity to be
// picked. The table uses only entries whose button is enabled, as a disabled one starts no
// measurement.
TEST_F(DormerDialog, PickCaptions)
{
    struct Case {
        int kind;
        std::function<void(test::DialogModal&)> set;
        int button;
        const char* caption;
    };
    auto style = [](const char* s, int specify) {
        // The inner function runs after style has returned, so it holds copies of both arguments;
        // the pointer stays good because it points to a string literal.
        return [s, specify](test::DialogModal& d) {
            // The style has to come before the entry, since selecting it refills the list that the
            // position refers to.
            d.select(DD_STYLE, s);
            d.select(DD_SPECIFY, specify);
        };
    };
    auto specify = [](int position) { return [position](test::DialogModal& d) { d.select(DD_SPECIFY, position); }; };
    const Case cases[] = {
        {DK_DORMER, style("Gable", 2), 602, "DORMER RIDGE LENGTH"},
        {DK_DORMER, style("Shed", 1), 602, "DORMER LENGTH"},
        {DK_DORMER, style("Gable", 0), 604, "DORMER SIDE OVERHANG"},
        {DK_DUTCHGABLE, specify(0), 602, "DUTCH GABLE WIDTH"},
        {DK_DUTCHGABLE, specify(2), 602, "DUTCH GABLE UP"},
        {DK_DUTCHGABLE, specify(0), 605, "DUTCH GABLE FRONT OVERHANG"},
        {DK_EAVEEXTENSION, specify(0), 602, "EAVE EXTENSION LENGTH"},
        {DK_EAVEEXTENSION, specify(0), 603, "EAVE EXTENSION WIDTH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        INT_PTR r = open(c.kind, DORMERDLG_FRESH, [&](test::DialogModal& d) {
            c.set(d);
            d.click(c.button);
        });
        EXPECT_EQ(r, DORMERDLG_SPECIFY);
        EXPECT_EQ(dormer_kept().caption, c.caption);
    }
}

// The name is checked at each change of its text, and OK stays disabled while the name cannot be
// used.
TEST_F(DormerDialog, NameChecks)
{
    open(DK_DORMER, DORMERDLG_FRESH, [](test::DialogModal& d) {
        // Lower case on purpose: the section is called MAIN, so the comparison must ignore case.
        d.set_text(DD_NAME, "main");
        EXPECT_EQ(d.text(DD_WARNING), "*already exists");
        EXPECT_FALSE(d.enabled(IDOK));
        d.set_text(DD_NAME, "");
        EXPECT_EQ(d.text(DD_WARNING), "*empty");
        EXPECT_FALSE(d.enabled(IDOK));
        d.set_text(DD_NAME, "NEWONE");
        EXPECT_EQ(d.text(DD_WARNING), "");
        EXPECT_TRUE(d.enabled(IDOK));
        d.ok();
    });
    EXPECT_STREQ(dormer_state()->name, "NEWONE");
}

// Two kinds of dialog are confirmed before the restart, which also shows that their settings are
// kept apart: the widths 15 and 8 must both come back.
TEST_F(DormerDialog, SettingsSurviveARestart)
{
    open(DK_EAVEEXTENSION, DORMERDLG_FRESH, [](test::DialogModal& d) {
        d.set_text(DD_SLOPE, "3");
        d.set_text(DD_VALUE, "4.5");
        d.set_text(DD_WIDTH, "15");
        d.check(DD_DETAILS, false);
        d.ok();
    });
    open(DK_DORMER, DORMERDLG_FRESH, [](test::DialogModal& d) {
        d.select(DD_STYLE, "Shed");
        d.set_text(DD_WIDTH, "8");
        d.ok();
    });
    // The wizard state is dropped before the program is shut down, so the figures checked at the
    // end can only come from the settings.
    free_dormer_state();
    shelltest::finish(main);
    shelltest::prepare();
    // The fixture's main must be replaced, because the window it named went with the run that was
    // finished.
    main = shelltest::start();
    const PROGRAM_SETTINGS& s = program_settings();
    EXPECT_EQ(s.eaveextension_slope, 3.0);
    EXPECT_EQ(s.eaveextension_specifydistance, 4.5);
    EXPECT_EQ(s.eaveextension_width, 15.0);
    EXPECT_EQ(s.eaveextension_dodetails, 0);
    EXPECT_EQ(s.dorm_type, DS_SHED);
    EXPECT_EQ(s.dorm_width, 8.0);
}

}  // namespace

namespace {

// What the dialog stores is what the dormer is built from: a width on the
// slope becomes the plan width along the eave.
TEST_F(DormerDialog, TheDialogsValuesBuildTheDormer)
{
    // st is the same state that the dialog writes to, so the placement made here and the figures
    // typed below come together in create_dormer.
    DORMER_STATE& st = on_front_eave(DK_DORMER, 17, 2);
    drv.expect_dialog("DORMERDLG", [](test::DialogModal& d) {
        d.set_text(DD_NAME, "FROMDLG");
        d.set_text(DD_SLOPE, "12");
        d.select(DD_SPECIFY, 0);
        d.set_text(DD_VALUE, "12");
        d.select(DD_WIDTHTYPE, 1);
        d.set_text(DD_WIDTH, "5");
        // Without overhangs the wall corners and the roof corners coincide, so the outline can be
        // compared with the plan width directly.
        d.set_text(DD_SIDE, "0");
        d.set_text(DD_FRONT, "0");
        d.ok();
    });
    ASSERT_EQ(DialogBoxParamA(nullptr, "DORMERDLG", main, DormerDlgProc, DORMERDLG_FRESH), DORMERDLG_OK);
    ASSERT_EQ(create_dormer(st), 1);
    const SECT_NODE& d = *sec_list().back();
    EXPECT_STREQ(d.rec.name, "FROMDLG");
    auto pts = model_points(list_of(d.rec.number, PL_OUTLINE));
    ASSERT_EQ(pts.size(), 4u);
    // F on the edge-end side, Q on the start side: 2 x 5 x cos 45 apart.
    EXPECT_NEAR(pts[3].first - pts[0].first, 10 * std::cos(std::atan(1.0)), 1e-9);
    EXPECT_NEAR(pts[0].second, 2.0, 1e-9);
}

}  // namespace
