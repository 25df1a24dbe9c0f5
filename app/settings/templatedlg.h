#pragma once
// Project templates ("Setup Default Templates") and Copy Defaults.
#include <string>

#include "platform/win32.h"

// The result of get_newname.
enum NAMER_RESULT : int {
    NAMER_NEW = 0,        // a new name was given
    NAMER_CANCELLED = 1,
    NAMER_EMPTY = 2,
    NAMER_EXISTS = 3,     // one of the listed templates
};

// Asks for a new name in "NamerDlg", preset with name (kind 0: a template
// copy); with disable_windows the world map and the plan-image window are
// disabled around it. The new name is put in name.
int get_newname(std::string& name, int kind, int disable_windows);

// Command 9300 and command 5300.
int open_templatedlg(HWND main);
int open_copydfltsdlg(HWND main);
