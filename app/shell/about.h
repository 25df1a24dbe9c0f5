#pragma once
// The About box ("AboutVNDlg"): product, version, build number and the web
// labels of the product's pages.
#include "platform/win32.h"

INT_PTR AboutVNDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// Runs the About box over the main window; 1.
int about_box(HWND main);
