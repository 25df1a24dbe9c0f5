#pragma once
// What the coverage sheets share (the Section Defaults sheet and the group
// coverage sheet): the protocol of their pages, the coverage controls of
// the Coverage page (coverage type, metal panel, overlap, tile/shingle and
// substrate) and the controls of the Clips and Fasteners page. Both sheets
// use the same control ids for these.
#include <array>
#include <functional>
#include <span>
#include <string>

#include "platform/dialog.h"
#include "platform/win32.h"

// A material number read from a combo (get_material_entry's mode); numbers
// outside -1..999 read as -1.
int coverage_material(HWND dialog, int id, int mode);
// Fills combo id with "-1 None" and the items and selects material; with
// warn non-zero a material not in the list is reported.
void fill_item_combo(HWND dialog, int id, int material, int warn);

// The coverage settings shown by the controls both Coverage pages have.
struct COVERAGE_FIELDS {
    int coverage_type = 0;       // 0 metal panels, 1 tiles/shingles
    int panel_material = -1;     // 100, metal panel number
    double panel_width = 0.0;    // 102, feet
    double panel_length = 0.0;   // 102, feet
    double overlap = 0.0;        // 104, inches
    int overlap_material = -1;   // 116, item number
    int tile_material = -1;      // 700, tile/shingle number
    double waste_factor = 0.0;   // 702, percent
    int substrate_material = -1; // 111, item number
};

// Fills combo 800, the metal panel controls (100, 102 with its unit text
// 503, 104 with 501, 116 enabled only for an overlap above 0), the
// tile/shingle controls (700, 701, 702) and 111, and shows the set of the
// coverage type. With warn non-zero a material of 100, 116 or 111 that is
// not in its list is reported; 700 selects silently.
void coverage_fields_fill(HWND page, const COVERAGE_FIELDS& fields, int warn);
// Reads them back: the size row chosen in 102 gives width and length (both
// 0 without a row or a readable panel); the overlap is kept within 0 and
// half the panel length; the waste factor is at least 0.
void coverage_fields_read(HWND page, COVERAGE_FIELDS& fields);
// The commands of those controls: 800 shows the other set, a final choice
// in 100 refills 102, a change of 104 enables 116 while the overlap is
// above 0, 700 shows the tile size. 1 when the command was one of them.
int coverage_fields_command(HWND page, int id, int code);

// The Clips and Fasteners page: 160 clip material, 161 clip amount (unit
// text 900), 162 fastener material, 163 fastener amount, 164 its unit.
struct FASTENER_FIELDS {
    int clip_material = -1;
    double clip_amount = 0.0;    // inches on centre
    int fastener_material = -1;
    double fastener_amount = 0.0;
    int fastener_unit = 0;       // 0 per clip, 1 on centre, 2 per square foot, 3 per 100, 4 per panel
};
// The unit type of a fastener amount by its unit.
int fastener_unit_type(int unit);
void fastener_fields_fill(HWND page, const FASTENER_FIELDS& fields, int warn);
// The amount is converted with the unit chosen at that moment.
void fastener_fields_read(HWND page, FASTENER_FIELDS& fields);

// One opening of a coverage sheet: whether OK was pressed, whether the
// frame was centred, which pages were filled.
struct COVERSHEET_STATE {
    bool applied = false;
    bool centred = false;
    std::array<bool, 4> filled{};
};

// The page protocol: the owner-drawn material lists are measured and
// drawn; the sheet's first activation centres the frame; a page fills
// itself on its own first activation and is read back on OK only when it
// was filled; leaving a page is always allowed. The result of the page
// procedure (FALSE for messages it does not handle, or while no sheet
// runs).
INT_PTR coversheet_page(COVERSHEET_STATE* sheet, int index, HWND page, UINT msg, LPARAM lparam,
                        const std::function<void()>& fill, const std::function<void()>& read);

// One page of a coverage sheet: its template, its tab's title (null: the
// template's caption) and its procedure.
struct COVERSHEET_PAGE {
    const char* template_name;
    const char* title;
    DLGPROC proc;
};
// Runs a coverage sheet over parent: the pages from the first, OK and
// Cancel without an Apply button, no context-help button. The result of
// PropertySheetA.
INT_PTR run_coversheet(HWND parent, const std::string& caption, std::span<const COVERSHEET_PAGE> pages);
