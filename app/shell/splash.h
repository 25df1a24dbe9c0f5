#pragma once
// The start-up splash screen (see app/shell/splash.cpp for SPLASH.TXT).
#include <array>
#include <string>

#include "platform/win32.h"

struct SPLASH_STATE {
    HBITMAP picture = nullptr;
    int builtin = 0;  // 1: the built-in picture stands in
    std::array<std::string, 3> texts;
    UINT time = 3000;  // milliseconds
    int close = 0;     // 1: OK shown, OK and Escape close
    int fit = 0;       // 1: the picture always fills the picture area
};
// What the last show_splash read (the picture only while it runs).
const SPLASH_STATE& splash_state();

// Reads SPLASH.TXT of the program directory and runs "SplashDlg" over the
// desktop; 0 when there is no such file (no splash), else 1.
int show_splash();
INT_PTR SplashDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
