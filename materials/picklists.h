#pragma once
// Material pick lists and value edit fields: every dialog that lets the
// user choose a material fills a combo box or list box with "%d %s"
// entries (the material number, a blank, the description) and reads the
// number in front back; "-1 None" stands for no material. The value fields
// show and read a length, slope or scale in the user's display units.
//
// mode: 0 a list box, any other value a combo box; for several routines 1
// also means that entry 0 is "-1 None".
#include <string>

#include "platform/win32.h"

// Fillers (each empties the control first; entries in file order).
void fill_metpan_list(HWND control, int mode);
void fill_tileshingle_list(HWND control, int mode);
// with_none 1: "-1 None" first; by_kind 1: only materials of detail kind
// `kind` (as the detail-material colour list reports it; a material whose
// type is missing is kind 0); with_automatic: the automatic pseudo-
// materials -10..-17 (only the one of `kind` when by_kind). A DETAIL.M72
// without records leaves the control empty.
void fill_detail_list(HWND control, int mode, int with_none, int by_kind, int kind, int with_automatic);
// "-1 None" (mode 1 and at least one item), then every item.
void fill_item_list(HWND control, int mode);
// "-1 None" (mode 1), then every supplier: from the in-memory list when it
// is loaded, else from SUPPLIER.M72.
void fill_supplier_list(HWND control, int mode);
// "-1 None", then every detail type.
void fill_detailtype_list(HWND control, int mode);
// "-1 None", then every flat sheet.
void fill_flatsheet_list(HWND control, int mode);

// Selects the entry whose number equals `number` (mode 1: searching from
// entry 1); -1 selects entry 0 without searching. Not found: entry 0, and
// "WARNING: Could not find material %d" when warn is non-zero.
void select_material_entry(HWND control, int number, int warn, int mode);
// The same for suppliers ("WARNING: Could not find supplier %d"); only
// mode 1 takes -1 as entry 0 without searching.
void select_supplier_entry(HWND control, int id, int warn, int mode);
// Searches from entry 1; -1 or not found selects entry 0, and a miss with
// warn 1 shows "WARNING: Could not find detail type %d.". Returns 1.
int select_detailtype_entry(HWND control, int id, int warn, int mode);
// The number of the selected entry; -1 when none is selected, and in mode
// 1 also when entry 0 is.
int get_material_entry(HWND control, int mode);
// The number of entry `index` of a list box.
int get_list_entry_number(HWND listbox, int index);
// The number in front of an entry text ("%d %s"); 0 when there is none.
int entry_number(const std::string& text);

// Fills a combo box with the size rows of metal panel `panel_id`
// ("18\" x 40'" imperial, "0.5 x 12" metric) and selects the row matching
// width (inches) and length (feet) within 0.01 ft, else entry 0. Warns
// (and leaves the combo empty) for no panel, a missing panel or one
// without size rows.
void fill_panelsize_list(HWND combo, int panel_id, double width_inches, double length_feet);

// Shows value (internal units) in a dialog's control in display units of
// unit_type: at most width characters, decimals places (trailing zeros
// dropped); the control takes at most width characters; select non-zero
// selects the whole text and focuses the control.
void set_dlg_value(HWND dialog, int id, double value, int width, int decimals, int select, int unit_type);
// The control's text (at most width characters) as a value in internal
// units: unit type 1 a scale ("1:96" or a number), 2 a slope with an
// optional unit suffix, any other a length or number with fractions and
// unit marks; then converted from display units of unit_type.
double get_dlg_value(HWND dialog, int id, int width, int unit_type);

// ---- The coverage controls of the coverage pages ------------------------------------
// The Section Defaults sheet and the group coverage sheet share these ids:
// coverage type combo 800 ("Metal Panels", "Tiles/Shingles"); the metal
// panel controls 600/100, 602/102/503, 604/104/501, 616/116, 615/115,
// 614/114; the tile/shingle controls 750/700, 751/701, 752/702/782.
inline constexpr int COVERAGE_TYPE_COMBO = 800;
inline constexpr int COVERAGE_TILE_COMBO = 700;
inline constexpr int COVERAGE_TILE_SIZE = 701;

// Shows the metal panel controls and hides the tile/shingle ones, or the
// reverse when combo 800 shows "Tiles/Shingles".
void defaults_show_coveragefields(HWND dialog);
// Writes the width and exposure of the tile/shingle chosen in combo 700
// into static 701 in display units with 3 decimals: "%s x %s" in metric
// display units (metres), else "%s\" x %s\""; empty when none is chosen
// or it cannot be read.
void defaults_show_tilesize(HWND dialog);
// The text defaults_show_tilesize shows for a tile of that size (inches).
std::string tilesize_text(double width, double exposure);
