#pragma once
// Mode 71, Measure Scale: two clicked points and the dialog "ScalerDlg"
// with their distance at the project scale and, for a desired distance,
// the scale that would make them that far apart. It changes nothing.
#include <string>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int SCALER_MODE = 71;
inline constexpr int SCALER_CMD = 6920;

struct SCALER_STATE {
    int step = 0;  // 0 first point, 1 second point
    PNT2D first{};
    PNT2D second{};
};
const SCALER_STATE* scaler_state();

LRESULT modeprocedure_scaler(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// "ScalerDlg" over the points of the running mode.
INT_PTR ScalerDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// The desired scale (inches of drawing per foot) for a plan length in
// world units to measure desired feet; 0 when there is none.
double scaler_desired_scale(double world_length, double desired_feet);
