#pragma once
// The quote template editor's settings (section "QUOTE" of VANTREL.INI),
// the five templates used last and the "Quote Template Settings" dialog.
#include <array>
#include <string>

#include "platform/win32.h"

inline constexpr const char* QUOTE_SECTION = "QUOTE";
inline constexpr int QUOTE_RECENT = 5;
// Command ids of the Quick Open entries, slot 1 first.
inline constexpr int QUOTE_RECENT_FIRST_ID = 550;

struct QUOTE_SETTINGS {
    std::string bmpdir;      // with a trailing separator
    std::string txtfiledir;  // with a trailing separator
    std::string reporttemp = "PRICE";
    double gridsize = 0.125;  // inches; 0 no grid
    int boxsize = 3;          // a handle is 2 x boxsize + 1 pixels wide
    int qs_monochrome = 0;
    int qs_linesize = 2;      // printer pixels
    int snap = 1;             // on each time the editor opens; not stored
    std::array<std::string, QUOTE_RECENT> recent;
};
QUOTE_SETTINGS& quote_settings();

// Reads and writes the keys (not the recent list). Values outside what the
// settings dialog can give are brought into its range: a grid below
// 0.03125 inch is none, above 1 inch 1 inch; a box or line size outside
// 1..5 takes 3 and 2.
void quote_read_settings();
void quote_write_settings();

// The editor's start without the printer: the template as new, snapping on,
// the keys and the recent list read.
void quote_init_settings();
// The editor's close: the keys and the recent list written.
void quote_save_settings();

void quote_read_recent();
void quote_write_recent();
void quote_recent_add(const std::string& path);
void quote_recent_remove(const std::string& path);
// The Quick Open popup (ids 550..554), rebuilt; freed with the editor.
HMENU quote_build_recent_menu();
void quote_free_recent_menu();

// "QuoteSettingsDlg"; 1 for OK.
INT_PTR QuoteSettingsDlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
int quote_settings_dialog(HWND owner);
