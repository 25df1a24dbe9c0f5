#pragma once
// Erasing: mode 19, Erase Detail (command 4300); Erase Roof Section
// (command 4000); Erase Multiple Roof Sections (command 4500) with mode 85
// and its dialog "EraseMSDlg", which hands over to a selection on the plan
// and back.
#include <string>
#include <vector>

#include "platform/win32.h"

inline constexpr int ERASEDETAIL_MODE = 19;
inline constexpr int ERASEDETAIL_COMMAND = 4300;
inline constexpr int ERASEMULTIPLE_MODE = 85;
inline constexpr int ERASEMULTIPLE_COMMAND = 4500;

LRESULT cv_erasedetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// Asks "About to Erase Detail: %d" and erases the current detail run: 1
// when it was erased, 0 when there is none or the user cancelled.
int erase_current_detail();

// Erases the current section and every section below it after asking.
int erase_section_cmd(HWND main);
// Clears the multiple selection and starts mode 85; 1.
int erase_multiple_cmd(HWND main);
LRESULT cv_erasemultiple(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// Erases the live sections of these names (ignoring case and blanks at
// the ends), each with every section below it; a name already gone with
// an earlier one's subtree is skipped. The list is compacted and the
// planes rebuilt once. Returns how many were erased.
int erase_sections_named(const std::vector<std::string>& names);
// Ends with 0 after OK or Cancel, 2 after "&Specify...".
INT_PTR EraseMSDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
