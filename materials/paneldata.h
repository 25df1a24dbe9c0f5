#pragma once
// The Panel Data dialog's sheet: the size rows of one metal panel, one row
// each (width, length, effective width, minimum length and action,
// horizontal step and action, tile interval and rounding, start offset,
// cost, markup, order info), in display units. The dialog itself sits
// above (app/exchange/materialsdlg.h).
#include "materials/sheet.h"
#include "platform/win32.h"

// A panel keeps at most this many size rows from the dialog.
inline constexpr int PANELDATA_MAX_ROWS = 19;

enum : int {
    PD_WIDTH = 0, PD_LENGTH, PD_EFF_WIDTH, PD_MIN_LENGTH, PD_MIN_ACTION, PD_HORZ_STEP, PD_STEP_ACTION,
    PD_TILE_INTERVAL, PD_ROUND_UP, PD_START_OFFSET, PD_COST, PD_MARKUP, PD_ORDER_INFO, PD_COLUMNS
};

// Finds the panel, captions the dialog (when given) "Panel Data: %d  %s",
// sets the columns and fills one row per size row; nothing for a panel
// that is not in the list.
void init_paneldata(HWND dialog, SSDATA& sheet, int panel_id);
// Replaces the panel's size rows by the rows, correcting bad values (one
// message 604 per bad field after all rows).
void store_paneldata(const SSDATA& sheet, int panel_id);
// Add Panel: a row of default texts (603 "Metal Panel Types" at 19 rows);
// 1 when a row was appended.
int add_panelline(SSDATA& sheet);
// Copy Panel: the current row read as the store reads it, appended as the
// fill would show it (603 "Panel Data" at 19 rows); 1 when appended.
int copy_panelline(SSDATA& sheet, int panel_id);
