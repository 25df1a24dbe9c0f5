/*
 * Runs a dialog holding three independent calculators: a length converter, a right triangle solved
 * from two of rise, run, slope and sloped distance, and a slope converter. CalcDlgProc passes each
 * edit or click to the calculator it belongs to, which reads its fields, computes and writes the
 * answer straight back into the dialog. Because those writes raise change notifications
 * themselves, ready() locks the triangle while it is being rewritten. Units and checked boxes live
 * in the program settings, from which calc_reset and calc_slope_init set up the controls, while
 * the numbers start from 0.
 */
#include "estimating/calculator.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "geometry/kernel3d.h"
#include "geometry/plangeom.h"
#include "materials/picklists.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"

namespace {

// 1 while the triangle holds two checked values and the program is not
// rewriting its fields: only then do edits of the values recompute.
int& ready()
{
    static int flag = 0;
    return flag;
}

// A reference into the program settings, so what is stored through it outlives the dialog.
CALCULATOR_CHOICES& choices() { return program_settings().calculator; }

constexpr const char* kUndefined = "Undefined";
// Shown where the true value would be infinite, such as the run of a rise at slope 0.
constexpr const char* kVertical = "9999999999";
// The reciprocal of kMetersToFeet rather than exactly 0.3048, so metres turned into feet and back
// return the typed number.
constexpr double kFeetToMeters = 0.3047999902464;
constexpr double kMetersToFeet = 3.28084;

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void set_text(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

std::string number_text(double value) { return format_number(value, 10, 10); }

// A computed length in display units, or a slope as it stands.
void set_length(HWND dialog, int id, double feet) { set_text(dialog, id, number_text(to_display_units(feet, UT_FEET))); }
void set_slope(HWND dialog, int id, double slope) { set_text(dialog, id, number_text(slope)); }

double degrees_of(double ratio) { return std::atan(ratio) * 180.0 / std::numbers::pi; }

// The slope of a computed rise and run.
void slope_rule(HWND dialog, double rise, double run, bool in12)
{
    // A zero run cannot be divided by and means vertical. Otherwise rise 3 on run 4 gives 9 in 12,
    // or 36.87 degrees.
    if (run == 0.0)
        set_text(dialog, CALC_SLOPE, in12 ? "999999999" : "90");
    else
        set_slope(dialog, CALC_SLOPE, in12 ? 12.0 * rise / run : degrees_of(rise / run));
}

// The first checked radio button of first..last, else `otherwise`.
int checked_radio(HWND dialog, int first, int last, int otherwise)
{
    // The result is an offset from the first id, so the ids of a group must be consecutive;
    // calc_reset adds the same offset back.
    for (int id = first; id <= last; ++id)
        if (checked(dialog, id))
            return id - first;
    return otherwise;
}

void store_radios(HWND dialog)
{
    CALCULATOR_CHOICES& c = choices();
    c.choice1 = checked_radio(dialog, CALC_FROM_FEET, CALC_FROM_METERS, 2);
    c.choice2 = checked_radio(dialog, CALC_TO_FEET, CALC_TO_METERS, 3);
    for (int i = 0; i < 4; ++i)
        c.flags[static_cast<std::size_t>(i)] = checked(dialog, CALC_CHECK_RISE + i) ? 1 : 0;
    c.flags[4] = checked(dialog, CALC_IN12) ? 1 : 0;
}

int combo_choice(HWND dialog, int id)
{
    // With no selection the list answers CB_ERR, which is -1; that falls back to 0, the first unit
    // filled in by calc_slope_init.
    int sel = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
    return sel >= 0 && sel <= 2 ? sel : 0;
}

}  // namespace

std::string feet_inches_text(double feet)
{
    int whole_feet = static_cast<int>(feet);
    double rest = (feet - whole_feet) * 12.0;
    int inches = static_cast<int>(rest);
    if (rest - inches >= 0.5)
        ++inches;
    // Rounding can fill up a foot: 5.99 leaves 11.88 inches, which round to 12, and the text is 6'
    // rather than 5' 12".
    if (inches == 12) {
        inches = 0;
        ++whole_feet;
    }
    char text[40];
    if (whole_feet && inches)
        std::snprintf(text, sizeof text, "%d' %d\"", whole_feet, inches);
    else if (whole_feet)
        std::snprintf(text, sizeof text, "%d'", whole_feet);
    else if (inches)
        std::snprintf(text, sizeof text, "%d\"", inches);
    else
        std::snprintf(text, sizeof text, "0");
    return text;
}

int run_calcdlg(HWND owner)
{
    // The dialog is modal, so the call returns only after it has closed; its result is not passed
    // on.
    DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "CalcDlg", owner, CalcDlgProc, 0);
    return 1;
}

void calc_convert_length(HWND dialog)
{
    char text[10] = {};
    GetDlgItemTextA(dialog, CALC_FROM, text, sizeof text);
    double value = parse_length(text);
    if (value == 0.0) {
        set_text(dialog, CALC_ANSWER, "0");
        return;
    }
    // Everything goes through feet, so no pair of units needs its own factor: 30 inches are 2.5
    // feet and come out as 2' 6". With neither feet nor inches checked the value counts as metres.
    double feet = checked(dialog, CALC_FROM_FEET)     ? value
                  : checked(dialog, CALC_FROM_INCHES) ? value / 12.0
                                                      : value * kMetersToFeet;
    std::string answer;
    if (checked(dialog, CALC_TO_FEET))
        answer = number_text(feet) + "'";
    else if (checked(dialog, CALC_TO_INCHES))
        answer = number_text(feet * 12.0) + "\"";
    else if (checked(dialog, CALC_TO_FEET_INCHES))
        answer = feet_inches_text(feet);
    else
        answer = number_text(feet * kFeetToMeters) + " m";
    set_text(dialog, CALC_ANSWER, answer);
}

// Keeps the triangle at two known values. With two boxes checked, their fields become editable and
// the other boxes are disabled; with fewer, the four fields are read-only and the four boxes
// enabled. A box finds its field by its offset, so both runs of ids must keep the same order.
void calc_checkstate(HWND dialog)
{
    int count = 0;
    for (int id = CALC_CHECK_RISE; id <= CALC_CHECK_DISTANCE; ++id) {
        if (!checked(dialog, id))
            continue;
        // A third check can come in through the saved flags. The later id loses: with rise, run
        // and slope all set, slope is unchecked.
        if (count == 2)
            CheckDlgButton(dialog, id, BST_UNCHECKED);
        else
            ++count;
    }
    bool two = count == 2;
    for (int i = 0; i < 4; ++i) {
        bool on = checked(dialog, CALC_CHECK_RISE + i);
        SendDlgItemMessageA(dialog, CALC_RISE + i, EM_SETREADONLY, on && two ? FALSE : TRUE, 0);
        EnableWindow(GetDlgItem(dialog, CALC_CHECK_RISE + i), on || !two);
    }
    EnableWindow(GetDlgItem(dialog, CALC_IN12), two);
    EnableWindow(GetDlgItem(dialog, CALC_DEGREES), two);
    // This only unlocks recomputing; nothing is solved until a checked value is edited or a slope
    // unit is clicked.
    ready() = two ? 1 : 0;
}

void calc_solve_triangle(HWND dialog)
{
    // Writing a field sends EN_CHANGE back to CalcDlgProc, so recomputing stays locked until the
    // results are in.
    ready() = 0;
    bool has_r = checked(dialog, CALC_CHECK_RISE);
    bool has_u = checked(dialog, CALC_CHECK_RISE + 1);
    bool has_s = checked(dialog, CALC_CHECK_RISE + 2);
    bool has_d = checked(dialog, CALC_CHECK_DISTANCE);
    bool in12 = checked(dialog, CALC_IN12);
    double r = has_r ? get_dlg_value(dialog, CALC_RISE, 10, UT_FEET) : 0.0;
    double u = has_u ? get_dlg_value(dialog, CALC_RUN, 10, UT_FEET) : 0.0;
    double s = has_s ? get_dlg_value(dialog, CALC_SLOPE, 10, UT_NUMBER) : 0.0;
    double d = has_d ? get_dlg_value(dialog, CALC_DISTANCE, 10, UT_FEET) : 0.0;
    CALCULATOR_CHOICES& c = choices();
    c.flags[0] = has_r;
    c.flags[1] = has_u;
    c.flags[2] = has_s;
    c.flags[3] = has_d;
    c.flags[4] = in12 ? 1 : 0;
    // The tests below compare degrees with exact values such as 90 and 180, so the angle is
    // normalized first. A slope in 12 is a ratio and stays as typed.
    if (!in12)
        s = normalize_angle(s);
    // Leaves ready() at 0, since one value fixes no triangle; calc_checkstate unlocks it once two
    // boxes are checked.
    if (has_r + has_u + has_s + has_d < 2)
        return;
    auto hyp = [](double a, double b) { return std::sqrt(a * a + b * b); };
    if (has_r && has_u) {
        if (u == 0.0) {
            // In degrees the sign of the rise picks straight up or straight down; in 12 one text
            // serves for both.
            set_text(dialog, CALC_SLOPE, in12 ? kVertical : (r >= 0.0 ? "90" : "270"));
            set_length(dialog, CALC_DISTANCE, std::fabs(r));
        } else {
            set_slope(dialog, CALC_SLOPE, in12 ? 12.0 * r / u : degrees_of(r / u));
            set_length(dialog, CALC_DISTANCE, hyp(r, u));
        }
    } else if (has_r && has_s) {
        bool flat = in12 ? s == 0.0 : (s == 0.0 || s == 180.0);
        if (flat) {
            set_text(dialog, CALC_RUN, kVertical);
            set_length(dialog, CALC_DISTANCE, std::fabs(r));
        } else {
            // Rise 3 at 9 in 12 gives run 12 * 3 / 9 = 4 and distance 5. A flat slope is handled
            // above because it would divide by zero here.
            double run = in12 ? 12.0 * r / s : r / tan_deg(s);
            set_length(dialog, CALC_RUN, run);
            set_length(dialog, CALC_DISTANCE, hyp(r, run));
        }
    } else if (has_r && has_d) {
        if (std::fabs(d) > std::fabs(r)) {
            // Distance 5 and rise 3 give run 4. The root is positive, so the slope takes its sign
            // from the rise alone.
            double run = std::sqrt(d * d - r * r);
            set_length(dialog, CALC_RUN, run);
            slope_rule(dialog, r, run, in12);
        } else if (std::fabs(d) == std::fabs(r)) {
            set_text(dialog, CALC_RUN, "0");
            set_text(dialog, CALC_SLOPE, in12 ? "999999999" : "90");
        } else {
            // No triangle has a sloped side shorter than its rise.
            set_text(dialog, CALC_RUN, kUndefined);
            set_text(dialog, CALC_SLOPE, kUndefined);
        }
    } else if (has_u && has_s) {
        if (!in12 && (s == 90.0 || s == 270.0)) {
            set_text(dialog, CALC_RISE, kVertical);
            set_length(dialog, CALC_DISTANCE, u);
        } else {
            // Run 4 at 9 in 12 gives rise 9 * 4 / 12 = 3 and distance 5.
            double rise = in12 ? s * u / 12.0 : u * tan_deg(s);
            set_length(dialog, CALC_RISE, rise);
            set_length(dialog, CALC_DISTANCE, hyp(rise, u));
        }
    } else if (has_u && has_d) {
        // Compared without signs, because only the squares enter the root. Equal sizes leave no
        // rise, and a distance shorter than the run closes no triangle.
        if (std::fabs(d) > std::fabs(u)) {
            double rise = std::sqrt(d * d - u * u);
            set_length(dialog, CALC_RISE, rise);
            slope_rule(dialog, rise, u, in12);
        } else if (std::fabs(d) == std::fabs(u)) {
            set_text(dialog, CALC_RISE, "0");
            set_text(dialog, CALC_SLOPE, "0");
        } else {
            set_text(dialog, CALC_RISE, kUndefined);
            set_text(dialog, CALC_SLOPE, kUndefined);
        }
    } else {  // slope and sloped distance
        if (d == 0.0) {
            set_text(dialog, CALC_RISE, "0");
            set_text(dialog, CALC_RUN, "0");
        } else if (!in12) {
            // Past 90 degrees the cosine turns negative and the run with it: distance 10 at 120
            // degrees gives run -5.
            set_length(dialog, CALC_RISE, d * sin_deg(s));
            set_length(dialog, CALC_RUN, d * cos_deg(s));
        } else if (s == 0.0) {
            set_text(dialog, CALC_RISE, "0");
            set_length(dialog, CALC_RUN, d);
        } else {
            // The slope in 12 is turned into an angle in radians first: 9 in 12 with distance 5
            // gives rise 3 and run 4.
            double a = std::atan(s / 12.0);
            set_length(dialog, CALC_RISE, d * std::sin(a));
            set_length(dialog, CALC_RUN, d * std::cos(a));
        }
    }
    ready() = 1;
}

void calc_convert_slope(HWND dialog)
{
    char text[10] = {};
    GetDlgItemTextA(dialog, CALC_SLOPE_FROM, text, sizeof text);
    double value = c_atof(text);
    double result = 0.0;
    // The list positions are passed on as unit codes, so the order of the lists matters. 6 in 12
    // is 50 percent or 26.5651 degrees; any return but 1 shows the undefined text.
    if (convert_slope(value, combo_choice(dialog, CALC_SLOPE_FROM_UNIT), &result,
                      combo_choice(dialog, CALC_SLOPE_TO_UNIT)) == 1)
        set_text(dialog, CALC_SLOPE_TO, number_text(round_decimals(result, 4)));
    else
        set_text(dialog, CALC_SLOPE_TO, kUndefined);
}

void calc_slope_init(HWND dialog)
{
    SendDlgItemMessageA(dialog, CALC_SLOPE_FROM, EM_LIMITTEXT, 10, 0);
    SetDlgItemTextA(dialog, CALC_SLOPE_FROM, "0");
    for (int id : {CALC_SLOPE_FROM_UNIT, CALC_SLOPE_TO_UNIT}) {
        SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
        for (const char* unit : {"Inches in 12", "Degrees", "Percent"})
            SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
    }
    SendDlgItemMessageA(dialog, CALC_SLOPE_FROM_UNIT, CB_SETCURSEL, static_cast<WPARAM>(choices().choice8), 0);
    SendDlgItemMessageA(dialog, CALC_SLOPE_TO_UNIT, CB_SETCURSEL, static_cast<WPARAM>(choices().choice9), 0);
    SendDlgItemMessageA(dialog, CALC_SLOPE_TO, EM_LIMITTEXT, 10, 0);
    // Selecting an entry by message sends no CBN_SELCHANGE, so the answer for the saved units has
    // to be computed here.
    calc_convert_slope(dialog);
}

void calc_slope_reset(HWND dialog)
{
    SetDlgItemTextA(dialog, CALC_SLOPE_FROM, "0");
    calc_convert_slope(dialog);
}

void calc_save_combos(HWND dialog)
{
    choices().choice8 = combo_choice(dialog, CALC_SLOPE_FROM_UNIT);
    choices().choice9 = combo_choice(dialog, CALC_SLOPE_TO_UNIT);
}

void calc_reset(HWND dialog)
{
    // Locked before the fields are set to 0 below, so that those writes do not start a solve on
    // half-reset values.
    ready() = 0;
    const CALCULATOR_CHOICES& c = choices();
    HWND from = GetDlgItem(dialog, CALC_FROM);
    SendMessageA(from, EM_LIMITTEXT, 10, 0);
    SetWindowTextA(from, "0");
    SendMessageA(from, EM_SETSEL, 0, -1);
    SetFocus(from);
    // Both radio groups lie in one run of ids, so one loop clears them. A saved choice out of
    // range then leaves its group with no button checked.
    for (int id = CALC_FROM_FEET; id <= CALC_TO_METERS; ++id)
        CheckDlgButton(dialog, id, BST_UNCHECKED);
    if (c.choice1 >= 0 && c.choice1 <= 2)
        CheckDlgButton(dialog, CALC_FROM_FEET + c.choice1, BST_CHECKED);
    if (c.choice2 >= 0 && c.choice2 <= 3)
        CheckDlgButton(dialog, CALC_TO_FEET + c.choice2, BST_CHECKED);
    set_text(dialog, CALC_ANSWER, "0");
    for (int id = CALC_RISE; id <= CALC_DISTANCE; ++id) {
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 10, 0);
        SetDlgItemTextA(dialog, id, "0");
    }
    for (int i = 0; i < 4; ++i)
        CheckDlgButton(dialog, CALC_CHECK_RISE + i, c.flags[static_cast<std::size_t>(i)] ? BST_CHECKED : BST_UNCHECKED);
    // Has to follow the writes above: it reads the boxes just set and may unlock recomputing.
    calc_checkstate(dialog);
    CheckRadioButton(dialog, CALC_IN12, CALC_DEGREES, c.flags[4] == 1 ? CALC_IN12 : CALC_DEGREES);
    for (int id : {900, 901, 902})
        set_unit_label(GetDlgItem(dialog, id), UT_FEET);
}

INT_PTR CalcDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        calc_reset(dialog);
        calc_slope_init(dialog);
        return FALSE;  // calc_reset focused the length
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        int code = HIWORD(wparam);
        if (id == CALC_FROM) {
            if (code == EN_CHANGE)
                calc_convert_length(dialog);
        } else if (id >= CALC_FROM_FEET && id <= CALC_TO_METERS) {
            if (code == BN_CLICKED)
                calc_convert_length(dialog);
        } else if (id >= CALC_CHECK_RISE && id <= CALC_CHECK_DISTANCE) {
            if (code == BN_CLICKED) {
                calc_checkstate(dialog);
                // Stored after calc_checkstate, so a third check that it removed is not saved.
                for (int i = 0; i < 4; ++i)
                    choices().flags[static_cast<std::size_t>(i)] = checked(dialog, CALC_CHECK_RISE + i) ? 1 : 0;
            }
        } else if (id >= CALC_RISE && id <= CALC_DISTANCE) {
            // Only an edit of a checked field recomputes; text the solver writes into the other
            // fields is ignored.
            if (code == EN_CHANGE && ready() == 1 && checked(dialog, CALC_CHECK_RISE + (id - CALC_RISE)))
                calc_solve_triangle(dialog);
        } else if (id == CALC_IN12 || id == CALC_DEGREES) {
            if (code == BN_CLICKED)
                calc_solve_triangle(dialog);
        } else if (id == CALC_SLOPE_FROM) {
            if (code == EN_CHANGE)
                calc_convert_slope(dialog);
        } else if (id == CALC_SLOPE_FROM_UNIT || id == CALC_SLOPE_TO_UNIT) {
            if (code == CBN_SELCHANGE)
                calc_convert_slope(dialog);
        } else if (id == CALC_CLEAR) {
            // calc_reset sets the buttons from the settings, so the current ones are stored first;
            // Clear thus resets the numbers and keeps the units.
            store_radios(dialog);
            calc_reset(dialog);
            calc_slope_reset(dialog);
        } else if (id == IDOK || id == IDCANCEL) {
            // Cancel keeps the choices just as OK does. The slope units are stored only here, on
            // closing.
            store_radios(dialog);
            calc_save_combos(dialog);
            EndDialog(dialog, 1);
        }
        return TRUE;
    }
    }
    return FALSE;
}
