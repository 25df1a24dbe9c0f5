/*
 * Converts stored imperial values to the metric ones dialogs show and back, supplies matching unit
 * labels, and lets the user choose the system. The flag g_metric steers both conversions and
 * labels, so a field must be filled and read under the same flag. init_unit_system sets it from
 * the settings file or through the dialog, whose OK goes to apply_interface_units;
 * save_unit_system writes it back. convert_slope does not depend on the flag.
 */
#include "model/units.h"

#include <cmath>
#include <cstring>

#include "model/numtext.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

int g_metric = 0;

constexpr double kInvPi = 0.3183098861837907;
constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad180 = 0.005555555555555556;  // 1 / 180

}  // namespace

int is_metric() { return g_metric; }
void set_metric(int metric) { g_metric = metric ? 1 : 0; }

double to_display_units(double x, int type)
{
    if (!g_metric)
        return x;
    // Types without a case, such as UT_ANGLE, pass through unchanged. A case added here needs its
    // inverse in from_display_units, or a value would change each time a field is filled and read
    // back.
    switch (type) {
    // Inches per foot become the n of 1:n, so 0.25 gives 12 / 0.25 = 48. The formula is its own
    // inverse, and 0 stays 0 instead of being divided by.
    case UT_SCALE: return x == 0.0 ? 0.0 : 12.0 / x;
    case UT_SLOPE: return std::atan2(x / 12.0, 1.0) * 180.0 * kInvPi;
    case UT_FEET: return x * M_PER_FT;
    case UT_INCHES_M:
    case UT_ONCENTRE: return (x / 12.0) * M_PER_FT;
    case UT_INCHES_MM: return x * MM_PER_IN;
    case UT_THOUSANDTHS: return x * 0.001 * MM_PER_IN;
    case UT_AREA:
    case UT_AREA100: return x * SQM_PER_SQFT;
    // A rate converts the opposite way to a length: 10 per foot is shown as 32.8084 per metre.
    case UT_PER_FOOT: return x * FT_PER_M;
    case UT_PER_SQFT:
    case UT_PER_SQFT2: return x * SQFT_PER_SQM;
    default: return x;
    }
}

double from_display_units(double x, int type)
{
    if (!g_metric)
        return x;
    switch (type) {
    case UT_SCALE: return x == 0.0 ? 0.0 : 12.0 / x;
    case UT_SLOPE: return std::tan(x * kPi * kDegToRad180) * 12.0;
    case UT_FEET: return x * FT_PER_M;
    case UT_INCHES_M:
    case UT_ONCENTRE: return x * FT_PER_M * 12.0;
    case UT_INCHES_MM: return x * IN_PER_MM;
    case UT_THOUSANDTHS: return x * IN_PER_MM * 1000.0;
    case UT_AREA:
    case UT_AREA100: return x * SQFT_PER_SQM;
    case UT_PER_FOOT: return x * M_PER_FT;
    case UT_PER_SQFT:
    case UT_PER_SQFT2: return x * SQM_PER_SQFT;
    default: return x;
    }
}

// 45 degrees gives 100 percent or 12 in 12, and 50 percent gives 6 in 12. A refused value still
// writes 0 to result, so only the return value tells it from a flat slope.
int convert_slope(double value, int from_kind, double* result, int to_kind)
{
    double out = 0.0;
    int ok = 1;
    if (from_kind == SLOPE_DEGREES) {
        if (value < 0.0 || value >= 90.0)
            ok = 0;
        else if (to_kind == SLOPE_DEGREES)
            out = value;
        else if (to_kind == SLOPE_PERCENT)
            out = std::tan(value * kPi * kDegToRad180) * 100.0;
        else
            out = std::tan(value * kPi * kDegToRad180) * 12.0;
    } else if (from_kind == SLOPE_PERCENT) {
        if (value < 0.0)
            ok = 0;
        else if (to_kind == SLOPE_DEGREES)
            out = std::atan2(value * 0.01, 1.0) * 180.0 * kInvPi;
        else if (to_kind == SLOPE_PERCENT)
            out = value;
        else
            out = value * 12.0 * 0.01;
    } else {
        if (value < 0.0)
            ok = 0;
        else if (to_kind == SLOPE_DEGREES)
            out = std::atan2(value / 12.0, 1.0) * 180.0 * kInvPi;
        else if (to_kind == SLOPE_PERCENT)
            out = (value / 12.0) * 100.0;
        else
            out = value;
    }
    if (result)
        *result = out;
    return ok;
}

const char* get_unit_label(int type)
{
    static constexpr const char* kImperial[] = {"",        "in/ft",  "in 12",      "deg", "ft", "in", "in", "in/1000",
                                                "in o.c.", "sqr ft", "100 sqr ft", "",    "",   "",   ""};
    static constexpr const char* kMetric[] = {"",       "1:n",   "deg",       "deg", "m", "m", "mm", "mm",
                                              "m o.c.", "sqr m", "100 sqr m", "",    "",  "",  ""};
    // Both tables are indexed by the UNIT_TYPE code itself, so their entries must stay in the
    // enum's order.
    if (type < 0 || type > UT_PER_SQFT2)
        return "";
    return g_metric ? kMetric[type] : kImperial[type];
}

void get_unit_label(int type, char* buffer)
{
    if (buffer)
        std::strcpy(buffer, get_unit_label(type));
}

void set_unit_label(HWND window, int type) { SetWindowTextA(window, get_unit_label(type)); }

int init_unit_system()
{
    double snap = 0.0;
    // The default "-1.0" stands in for a missing entry and fails the test below, which leads to
    // the dialog.
    ini_get_double(INI_SECTION, "snapval", "-1.0", snap);
    if (snap >= 0.0) {
        int metric = 0;
        ini_get_bool(INI_SECTION, "interface_ismetric", 0, metric);
        set_metric(metric);
    } else {
        // Set before the dialog opens, because its list preselects the current flag and Cancel
        // leaves that flag alone.
        set_metric(0);
        run_interface_units_dialog(main_window_handle());  // OK applies the choice itself
    }
    return 1;
}

void save_unit_system() { ini_put_bool(INI_SECTION, "interface_ismetric", g_metric); }

namespace {
constexpr int IDC_UNITS_LIST = 100;
}

int run_interface_units_dialog(HWND owner)
{
    INT_PTR result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "InterfaceUMDlg", owner, InterfaceUMDlgProc, 0);
    return result == 1 ? 1 : 0;
}

INT_PTR InterfaceUMDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        dialog::center_on_work_area(dialog, GetParent(dialog));
        HWND list = GetDlgItem(dialog, IDC_UNITS_LIST);
        // The order of the two strings fixes the indexes, 0 imperial and 1 metric, that the
        // preselection and IDOK rely on.
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Imperial (feet and inches, etc.)"));
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Metric (meters, etc.)"));
        SendMessageA(list, CB_SETCURSEL, is_metric() ? 1 : 0, 0);
        SetFocus(list);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            // With nothing selected CB_GETCURSEL gives CB_ERR, which counts as imperial.
            apply_interface_units(SendDlgItemMessageA(dialog, IDC_UNITS_LIST, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Also adjusts the panel length precision and dimension units to the chosen system. A precision
// above the limit falls back to 0, not to the limit: under metric 3 stays and 4 becomes 0. Under
// imperial the limit is 2 and applies only when panellength_units is 1.
void apply_interface_units(int entry)
{
    PROGRAM_SETTINGS& s = program_settings();
    if (entry == 1) {
        set_metric(1);
        if (s.panellength_prec > 3)
            s.panellength_prec = 0;
        s.dimen_unittype = DU_METRES;
    } else {
        set_metric(0);
        if (s.panellength_units == 1 && s.panellength_prec > 2)
            s.panellength_prec = 0;
        s.dimen_unittype = DU_FEET_INCHES;
    }
}
