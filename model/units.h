#pragma once
// Units of measure. Every stored value is imperial; the unit system flag
// decides whether dialogs show metric values, converted by UNIT_TYPE only
// where a field is filled or read.

#include "platform/win32.h"

// UNIT_TYPE: the quantity a value stands for.
enum UNIT_TYPE : int {
    UT_NUMBER = 0,
    UT_SCALE = 1,
    UT_SLOPE = 2,
    UT_ANGLE = 3,
    UT_FEET = 4,
    UT_INCHES_M = 5,
    UT_INCHES_MM = 6,
    UT_THOUSANDTHS = 7,
    UT_ONCENTRE = 8,
    UT_AREA = 9,
    UT_AREA100 = 10,
    UT_NUMBER2 = 11,
    UT_PER_FOOT = 12,
    UT_PER_SQFT = 13,
    UT_PER_SQFT2 = 14,
};

// The exact conversion constants; each pair is reciprocal.
inline constexpr double M_PER_FT = 0.3047999902464003;
inline constexpr double FT_PER_M = 3.28084;
inline constexpr double SQM_PER_SQFT = 0.09290303405420572;
inline constexpr double SQFT_PER_SQM = 10.7639111056;
inline constexpr double MM_PER_IN = 25.4;
inline constexpr double IN_PER_MM = 0.03937007874015748;

// The unit system flag: 1 metric, 0 imperial.
int is_metric();
void set_metric(int metric);

// Internal (imperial) value to what a metric dialog shows, and back. With
// the flag 0 both return the value unchanged.
double to_display_units(double value, int type);
double from_display_units(double value, int type);

// Slope kinds of convert_slope: degrees, percent, and (any other value;
// the program passes 0) rise in 12.
enum SLOPE_KIND : int {
    SLOPE_RISE12 = 0,
    SLOPE_DEGREES = 1,
    SLOPE_PERCENT = 2,
};

// Converts a slope between slope kinds; returns 1, or 0 with result 0 when
// the input is refused (below 0, or 90 degrees and more).
int convert_slope(double value, int from_kind, double* result, int to_kind);

// The unit label of type for the current unit system ("ft" / "m", ...);
// empty for codes without a label. Fits in 12 bytes with its NUL.
const char* get_unit_label(int type);
void get_unit_label(int type, char* buffer);

// Sets a window's text (a dialog's unit label) to the unit label of type.
void set_unit_label(HWND window, int type);

// Reads the unit system at program start: a "snapval" of 0 or more in the
// settings file means the program ran before and "interface_ismetric" is
// used; without it (first run) the program is imperial and the user is
// asked through InterfaceUMDlg. Returns 1.
int init_unit_system();
// Writes "interface_ismetric".
void save_unit_system();

// InterfaceUMDlg, "Interface Units of Measure": the dialog shown on the
// first run and from the Interface settings; shows it over owner and
// returns 1 for OK (the choice applied), 0 for Cancel (nothing changed).
int run_interface_units_dialog(HWND owner);
INT_PTR InterfaceUMDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void apply_interface_units(int entry);
