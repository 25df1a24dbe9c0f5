/*
 * Three settings commands that ignore their window and return 0.
 */
#include "app/settingdialogs.h"

int open_dimensettingsdlg(HWND) { return 0; }
int open_notesettingsdlg(HWND) { return 0; }
int open_cutoutsettingsdlg(HWND) { return 0; }
