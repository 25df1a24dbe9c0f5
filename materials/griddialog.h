#pragma once
// A grid in a dialog: the sheet the dialog owns and the grid window that
// shows it, made when the dialog starts and gone when it ends.
#include <memory>

#include "materials/sheet.h"
#include "platform/win32.h"

struct GRID_DIALOG {
    HWND grid = nullptr;
    std::unique_ptr<SSDATA> sheet;
};

// Allocates the dialog's sheet; when memory is short shows message 501
// with routine, ends the dialog with 0 and returns false.
bool alloc_dialog_sheet(HWND dialog, GRID_DIALOG& d, const char* routine);
// Creates the grid window (child id) on the dialog, attaches the filled
// sheet and places it 20 pixels inside the client area's left, top and
// right edges, showing rows rows.
void attach_dialog_grid(HWND dialog, int id, GRID_DIALOG& d, int rows);
// Stores the in-place edit's text into its cell; false when there is no
// grid or sheet to read back.
bool commit_dialog_grid(GRID_DIALOG& d);
// Destroys the grid window and frees the sheet.
void release_dialog_grid(GRID_DIALOG& d);
