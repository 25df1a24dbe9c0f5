#pragma once
// The Itemize dialog's sheet: the accessory items of one metal panel
// (kind 0), detail material (kind 1) or tile/shingle (kind 2), one row per
// accessory whose item exists, with its quantity per unit, unit and, for
// details, whether the detail's angle is ignored. The dialog and its item
// chooser sit above (app/exchange/materialsdlg.h).
#include <string>
#include <vector>

#include "materials/sheet.h"
#include "platform/win32.h"

enum ACCESSORY_KIND : int { ACC_METPAN = 0, ACC_DETAIL = 1, ACC_TILE = 2 };

// A record holds at most 30 accessory items; Insert Items is refused from
// 29 rows on.
inline constexpr int ITEMIZE_MAX_ROWS = 30;
inline constexpr int ITEMIZE_INSERT_LIMIT = 29;

// Column numbers: 0 "#", 1 "Description", 2 "# of", 3 "Report Units", 4
// "UM", then for details 5 "Ignr Ang"; then "Type", "Unit Cost", "Markup".
enum : int { IZ_ID = 0, IZ_DESCRIPTION = 1, IZ_QTY = 2, IZ_REPORT_UNITS = 3, IZ_UNIT = 4, IZ_ANGLE = 5 };

// Captions the dialog (when given), sets the columns and fills one row per
// accessory whose item is in the item list; nothing for a record that is
// not in its list.
void init_itemizedata(HWND dialog, SSDATA& sheet, int record_id, int kind);
// Replaces the record's accessories by the rows (at most 30); one message
// 604 for "Unit of Measure" and one for "Ignore Detail Angle" when marked.
void store_itemizedata(const SSDATA& sheet, int record_id, int kind);
// Appends a row per chosen item that exists ("# of" 1, unit linear, angle
// ignored); a choice that would take the sheet past 30 rows is cut there
// with message 603 "Items". Returns the rows appended.
int append_itemize_rows(SSDATA& sheet, const std::vector<int>& item_ids, int kind);
// The id of a chooser entry "%d %s": its text up to the first blank, at
// most 9 characters, read as a decimal integer.
int itemize_entry_id(const std::string& entry);
