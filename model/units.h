#pragma once
// Units of measure. Every stored value is imperial; the unit system flag
// decides whether dialogs show metric values, converted by UNIT_TYPE only
// where a field is filled or read.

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
