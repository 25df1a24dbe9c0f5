/*
 * Answers every command without opening a dialog: no repaint, no header picked, and header
 * properties reported as cancelled.
 */
#include "output/tbedialogs.h"

int tbe_cmd_border_properties(HWND) { return 0; }
int tbe_cmd_header_properties(HWND) { return 0; }
int tbe_cmd_align_headers(HWND) { return 0; }
int tbe_cmd_settings(HWND) { return 0; }
int tbe_header_picker(HWND, const std::vector<std::string>&) { return -1; }
int tbe_header_properties(HDR_REC&, int, int) { return 1; }
