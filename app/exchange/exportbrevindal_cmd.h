#pragma once
// The Export Brevindal Information command (12000): the user's Brevindal
// name and password in "UploadDlg" (kept for this run only, never written
// or sent), then the tagged report and the drawing.
#include <string>

#include "platform/win32.h"

// 1 when both the tagged report and the drawing were written, 0 otherwise.
int exportbrevindal_fn();

// Ends with 0 (Cancel), 1 (Export and Upload) or 2 (Export Only).
INT_PTR UploadDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The kept user name and password (at most 50 characters each).
std::string& brevindal_username();
std::string& brevindal_password();
