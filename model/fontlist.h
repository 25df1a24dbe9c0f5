#pragma once
// The printer font list and the font chooser "SelectFontDlg": the face
// names of one printer (newest first, no two equal ignoring case), filled
// by whoever enumerates a printer's fonts, and offered by the header
// layout, the title block editor and the grid's font-name cells.
#include <string>
#include <vector>

#include "platform/win32.h"

inline constexpr int FONTNAME_MAX = 31;

// The names, newest first.
const std::vector<std::string>& font_names();
// Puts a face name at the front unless the list holds it (ignoring case);
// names are cut to 31 characters. Returns 1 when added.
int add_fontname(const std::string& name);
void free_fontlist();
// When the list holds name (ignoring case), replaces it by the list's
// spelling and returns 1; else 0.
int find_fontname(std::string& name);
// Fills a sorted drop-down list with the names and selects the one equal
// to name ignoring case; an empty name selects "Courier New"; without a
// match the first entry is selected.
void fill_font_combo(HWND combo, const std::string& name);
// Runs "SelectFontDlg" over owner on name: caption kind 1 "Font Name",
// 2 "Column Change", any other "Select Font". OK copies the chosen name
// (at most 31 characters) back and returns 1; Cancel returns 0.
int select_font(HWND owner, std::string& name, int caption_kind);
INT_PTR SelectFontDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
