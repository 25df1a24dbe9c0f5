#pragma once
// The Roof Calculator ("CalcDlg"): a pocket calculator for roofers with
// three independent tools: a length converter between feet, inches, feet
// and inches, and metres; a right-triangle solver for rise, run, slope and
// sloped distance, where any two checked values give the other two; and a
// slope converter between rise in 12, degrees and percent. It changes
// nothing in the project; its choices are kept in the program settings
// ("calculator").
#include <string>

#include "platform/win32.h"

// Control ids of "CalcDlg".
enum : int {
    CALC_FROM = 100,
    CALC_FROM_FEET = 101,
    CALC_FROM_INCHES = 102,
    CALC_FROM_METERS = 103,
    CALC_TO_FEET = 105,
    CALC_TO_INCHES = 106,
    CALC_TO_FEET_INCHES = 107,
    CALC_TO_METERS = 108,
    CALC_ANSWER = 110,
    CALC_CHECK_RISE = 200,  // 200..203: rise, run, slope, sloped distance
    CALC_CHECK_DISTANCE = 203,
    CALC_RISE = 210,  // 210..213: their values
    CALC_RUN = 211,
    CALC_SLOPE = 212,
    CALC_DISTANCE = 213,
    CALC_IN12 = 220,
    CALC_DEGREES = 221,
    CALC_CLEAR = 300,
    CALC_SLOPE_FROM = 400,
    CALC_SLOPE_FROM_UNIT = 401,
    CALC_SLOPE_TO = 402,
    CALC_SLOPE_TO_UNIT = 403,
};

// Runs the dialog over owner; returns 1.
int run_calcdlg(HWND owner);
INT_PTR CalcDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

void calc_reset(HWND dialog);
void calc_checkstate(HWND dialog);
void calc_convert_length(HWND dialog);
void calc_solve_triangle(HWND dialog);
void calc_slope_init(HWND dialog);
void calc_convert_slope(HWND dialog);
void calc_slope_reset(HWND dialog);
void calc_save_combos(HWND dialog);

// A length in feet as the converter shows it in feet and whole inches:
// "%d' %d\"", "%d'", "%d\"" or "0" (a half inch and more rounds up).
std::string feet_inches_text(double feet);
