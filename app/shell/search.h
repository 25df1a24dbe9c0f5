#pragma once
// "Search For Project" (command 1425): finds project folders under a
// folder whose name, header values, header notes or comments contain a
// text. The search runs in small steps whenever the dialog's modal loop is
// idle, so the dialog stays usable.
#include <string>

#include "platform/win32.h"

struct SEARCH_SETTINGS {
    std::string search_string;
    int search_doname = 1;
    int search_dohdrvals = 1;
    int search_dohdrnotes = 0;
    int search_doprojcomments = 0;
    std::string search_path;  // without a trailing separator; the program directory when empty
    int search_dosubdirs = 0;
};
SEARCH_SETTINGS& search_settings();
void search_read_settings();
void search_write_settings();

int search_project_cmd(HWND main);
int search_is_running();
int is_search_dlg(HWND window);
// One stretch of searching: steps until a message waits or the search ends.
void dosearch();
// The main window's WM_ENTERIDLE from a dialog.
void project_search_idle(HWND dialog);

// 1 when pattern occurs in text, letters compared without regard to case;
// 0 when either is empty.
int text_contains(const std::string& text, const std::string& pattern);
// The same over the characters of a text file (0 when it cannot be opened).
int file_contains(const std::string& path, const std::string& pattern);
