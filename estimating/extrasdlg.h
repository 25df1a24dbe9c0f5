#pragma once
// The Extras command: the project's extras (EXTRAS.XTR of its project
// directory) edited in a grid, rows typed in or added from any material
// list or from the default extras.
#include <memory>

#include "materials/sheet.h"
#include "platform/win32.h"

// The extras sheet while the Extras dialog runs (null otherwise).
std::unique_ptr<SSDATA>& extras_sheet();

// Builds the sheet from the project's file (no rows when it is missing or
// of an unknown version). 1, or 0 when the sheet cannot be allocated.
// unknown_version is set when the file's version word was not 1.
int init_extrasdata(bool* unknown_version = nullptr);
// Rewrites the project's file from the sheet through a temporary file; a
// failed write keeps the old file. 1 written, 0 after the message.
int save_extrasdata();

// The command (menu 5700). 1 when the dialog ran.
int extras_fn(HWND window);

INT_PTR ExtrasDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR AddExtrasDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Appends a blank row (from_list 0) or runs AddExtrasDlg (1).
void extras_addline(HWND dialog, int from_list);
// The categories of AddExtrasDlg.
enum : int {
    EXTRAS_METAL_PANELS = 0,
    EXTRAS_TILES = 1,
    EXTRAS_DETAILS = 2,
    EXTRAS_ITEMS = 3,
    EXTRAS_FLAT_SHEETS = 4,
    EXTRAS_DEFAULT_EXTRAS = 5,
};
void addextras_dlg_init(HWND dialog);
void extras_fill_list(HWND listbox, int category);
void extras_addfromlist(HWND dialog);
