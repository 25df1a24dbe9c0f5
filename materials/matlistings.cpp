/*
 * Prints the in-memory material lists and the open project's section records as fixed-width text
 * on a stream the caller has opened. The list writers share one path: return before writing when
 * there is nothing to list, print the heading through begin_listing, then format the records in
 * list order, with the page break requested after the last one. Tile, detail and panel rows are
 * followed by accessory lines, whose names and prices are looked up in the item list, so that list
 * is loaded before the rows are built. The section summary first gathers its rows from the section
 * tree and then prints the same rows in five blocks of different columns. Measures go through
 * to_display_units in most places, with the unit text picked from the same code as the conversion
 * type.
 */
#include "materials/matlistings.h"

#include <array>
#include <cctype>
#include <string>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "materials/metpan.h"
#include "materials/sheet.h"
#include "materials/tileshingle.h"
#include "materials/unittypes.h"
#include "model/dirs.h"
#include "model/numtext.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/units.h"

namespace {

// A printf width such as %-20s pads short text but does not shorten long text, so names are cut to
// the column width first. Text shorter than n comes back whole.
std::string cut(const std::string& text, std::size_t n) { return text.substr(0, n); }

void put(std::FILE* stream, const std::string& text) { report_put(stream, text); }
// Ends the row without a page break. Writers that need the break on their last row use put and
// then call print_newline themselves.
void line(std::FILE* stream, const std::string& text)
{
    put(stream, text);
    print_newline(stream, 0, 0);
}
// The parentheses matter: with braces the string would be built from a list of characters instead
// of a repeat count.
void rule(std::FILE* stream) { line(stream, std::string(LISTING_WIDTH, '-')); }

// The heading, the column headings and the rule.
void begin_listing(std::FILE* stream, const char* title, std::initializer_list<const char*> columns)
{
    char stamp[80];
    get_timestamp(stamp);
    print_listing_heading(stream, title, stamp, 1, 0);
    // Some listings have two lines of column headings, hence a list of them.
    for (const char* c : columns)
        line(stream, c);
    rule(stream);
}

// The type has to describe the unit the value is stored in, so callers scale first where needed,
// as with feet multiplied by 12 for UT_INCHES_M.
double disp(double value, int type) { return to_display_units(value, type); }

// Unit texts of the cost letters of panels ('P' "Panel ") and details
// ('P' "Piece "), and of the panel accessory letters ('T' "Strip ").
const char* letter_text(char letter, const char* piece, bool strip)
{
    // Every text here is six characters wide, as is the piece text the callers pass, so the %6s
    // column stays aligned whichever letter comes. An unknown letter gives six blanks.
    const bool m = is_metric() != 0;
    switch (letter) {
    case 'L': return m ? "Ln M  " : "Ln Ft ";
    case 'P': return piece;
    case 'Q': return "Square";
    case 'S': return m ? "Sqr M " : "Sqr Ft";
    // Only panel accessories know strips; for a panel's or a detail's own cost letter the caller
    // passes false and 'T' prints blank.
    case 'T': return strip ? "Strip " : "      ";
    default: return "      ";
    }
}

// Unit texts of the tile and shingle codes.
const char* code_text(int code)
{
    // The texts are six characters wide, like those of letter_text, and fill the same %6s columns.
    // Detail accessories use this table too, with codes 0 to 3.
    const bool m = is_metric() != 0;
    switch (code) {
    case 0: return "Piece ";
    case 1: return m ? "Ln M  " : "Ln Ft ";
    case 2: return m ? "Sqr M " : "Sqr Ft";
    case 3: return "Square";
    case 4: return "Bundle";
    default: return "      ";
    }
}

// The quantity type of a metal panel accessory letter in the listing.
int panel_accessory_type(char letter)
{
    // Must stay in step with letter_text, which names the unit of the same letter: 'S' converts as
    // UT_PER_SQFT and prints as square feet or metres. 'L' has no case of its own and takes the
    // default, as do unknown letters, whose unit text is blank.
    switch (letter) {
    case 'P':
    case 'T': return UT_NUMBER2;
    case 'Q': return UT_PER_SQFT2;
    case 'S': return UT_PER_SQFT;
    default: return UT_PER_FOOT;
    }
}

// Linear search; the first record with the id wins, and null means the item is gone. The pointer
// refers into the item list itself, so use it before that list is reloaded or changed.
const ITEM_REC* find_item(int id)
{
    for (const ITEM_REC& item : item_list().records)
        if (item.id == id)
            return &item;
    return nullptr;
}

}  // namespace

const char* listing_color_name(int color)
{
    // The position in the table is the colour number, so the order must not change. The bound in
    // the return below repeats the table's size, and a colour added here needs that bound raised
    // too.
    static constexpr std::array<const char*, 16> names{
        "Black", "White", "Light Gray", "Dark Gray", "Red",     "Dark Red",     "Green",  "Dark Green",
        "Blue",  "Dark Blue", "Magenta", "Dark Magenta", "Cyan", "Dark Cyan", "Yellow", "Brown"};
    return color >= 0 && color < 16 ? names[static_cast<std::size_t>(color)] : "Unknown";
}

void item_listing(std::FILE* stream)
{
    const auto& items = item_list().records;
    if (items.empty())
        return;
    begin_listing(stream, LISTING_ITEMS.title,
                  {"  #  DESCRIPTION          REPORT UNITS          TYPE SUPPLIER   COST  MARKUP"});
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ITEM_REC& r = items[i];
        // Any type other than 'C' is shown as DISC. The unit cost is printed as stored, with no
        // unit conversion.
        put(stream, strprintf("%3d %-20s   %-20s %-4s   %3d   %6.2f  %5.2f", r.id, cut(r.description, 20).c_str(),
                              cut(r.report_units, 20).c_str(), r.type == 'C' ? "CONT" : "DISC", r.supplier, r.unit_cost,
                              r.markup));
        // Ends the row just put. The last argument is 1 only on the final record, which places the
        // page break after the list and not between records.
        print_newline(stream, 0, i + 1 == items.size() ? 1 : 0);
    }
}

void supplier_listing(std::FILE* stream)
{
    const auto& suppliers = supplier_list().records;
    if (suppliers.empty())
        return;
    begin_listing(stream, LISTING_SUPPLIERS.title, {"  #       COMPANY"});
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const SUPPLIER_REC& r = suppliers[i];
        // The lines of a supplier are ended by line itself, so the print_newline at the foot of
        // the loop leaves a blank line between suppliers.
        line(stream, strprintf("%3d    %-30s", r.id, cut(r.company, 30).c_str()));
        // Empty address lines, and an empty phone or fax below, are skipped, so a supplier takes
        // from one to six lines.
        for (const std::string* a : {&r.address1, &r.address2, &r.address3})
            if (!a->empty())
                line(stream, strprintf("       %-40s", a->c_str()));
        if (!r.phone.empty())
            line(stream, strprintf("       Phone: %-30s", r.phone.c_str()));
        if (!r.fax.empty())
            line(stream, strprintf("       Fax: %-30s", r.fax.c_str()));
        print_newline(stream, 0, i + 1 == suppliers.size() ? 1 : 0);
    }
}

void detailtype_listing(std::FILE* stream)
{
    const auto& types = detailtype_list().records;
    if (types.empty())
        return;
    begin_listing(stream, LISTING_DETAILTYPES.title,
                  {"  #  DESCRIPTION                              TYPE ABBREVATION    COLOR"});
    for (std::size_t i = 0; i < types.size(); ++i) {
        const DETAILTYPE_REC& r = types[i];
        // The abbreviation is not cut: one longer than 14 characters pushes the colour name to the
        // right.
        put(stream, strprintf("%3d  %-40s %-4s %-14s %-12s", r.id, cut(r.description, 40).c_str(),
                              detailkind_letter(r.kind).c_str(), r.abbreviation.c_str(), listing_color_name(r.color)));
        print_newline(stream, 0, i + 1 == types.size() ? 1 : 0);
    }
}

void extras_listing(std::FILE* stream, const SSDATA* extras)
{
    // A missing sheet and a sheet without rows are treated alike: nothing is written, not even the
    // heading.
    if (!extras || extras->rows < 1)
        return;
    begin_listing(stream, LISTING_EXTRAS.title,
                  {"DESCRIPTION               UNIT OF MEASURE COST       MARKUP     ORDER INFO"});
    for (int r = 0; r < extras->rows; ++r) {
        // A cell may be null, and a std::string must not be built from a null pointer, so such a
        // cell becomes empty text.
        auto text = [&](int c) { return std::string(extras->cell(r, c) ? extras->cell(r, c) : ""); };
        // Cost and markup are held as text in the sheet. They are parsed and formatted again, so
        // the column looks the same however the numbers were typed.
        put(stream, strprintf("%-25s %-15s %-10s %-10s %-15s", cut(text(0), 25).c_str(), cut(text(1), 15).c_str(),
                              format_number(parse_length(text(2)), 10, 4).c_str(),
                              format_number(parse_length(text(3)), 10, 4).c_str(), cut(text(4), 15).c_str()));
        print_newline(stream, 0, r + 1 == extras->rows ? 1 : 0);
    }
}

void tileshingle_listing(std::FILE* stream)
{
    const auto& tiles = tileshingle_list().records;
    if (tiles.empty())
        return;
    // Accessories hold only item ids, so the items must be in memory before find_item is called.
    // Loading comes after the empty check, so an empty tile list leaves the item list untouched.
    load_item_list();
    const bool m = is_metric() != 0;
    begin_listing(stream, LISTING_TILES.title,
                  {"  #  DESCRIPTION          WIDTH EXPOSE RE   REUSE  BDL/    UM    COST  MARKUP",
                   "                                       USE  WIDTH NUMPER"});
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const TILESHINGLE_REC& r = tiles[i];
        // Three states: 1 is yes, 0 is no, and any other value prints blank. The three-character
        // texts keep the column width.
        const char* reuse = r.reuse_extra == 1 ? "Yes" : r.reuse_extra == 0 ? "No " : "   ";
        // Metric rows show three decimals and the others one, in fields of the same width, so one
        // set of headings serves both. The cost is converted by the type of its own cost_unit, the
        // code that also gives the unit text beside it.
        line(stream, strprintf(m ? "%3d %-20s %6.3f %6.3f %3s %6.3f    %3d %6s %6.2f %6.2f"
                                 : "%3d %-20s %6.1f %6.1f %3s %6.1f    %3d %6s %6.2f %6.2f",
                               r.id, cut(r.description, 20).c_str(), disp(r.width, UT_INCHES_M),
                               disp(r.exposure, UT_INCHES_M), reuse, disp(r.reuse_width, UT_INCHES_M),
                               r.pieces_per_bundle, code_text(r.cost_unit), disp(r.cost, unit_type_of_code(r.cost_unit)),
                               r.markup));
        for (int k = 0; k < r.accessory_count; ++k) {
            // An id with no matching item drops this accessory line only; the rest of the tile's
            // accessories are still listed.
            const ITEM_REC* item = find_item(r.accessory_ids[static_cast<std::size_t>(k)]);
            if (!item)
                continue;
            const int code = r.accessory_unit[static_cast<std::size_t>(k)];
            // The quantity and its unit text both follow from the accessory's code, while cost and
            // markup come from the item and are printed as stored.
            line(stream, strprintf(m ? "    %-20s                          %6.3f %6s %6.2f %6.2f"
                                     : "    %-20s                          %6.1f %6s %6.2f %6.2f",
                                   cut(item->description, 20).c_str(),
                                   disp(r.accessory_qty[static_cast<std::size_t>(k)], unit_type_of_code(code)),
                                   code_text(code), item->unit_cost, item->markup));
        }
        print_newline(stream, 0, i + 1 == tiles.size() ? 1 : 0);
    }
}

void detail_listing(std::FILE* stream)
{
    const auto& details = detail_list().records;
    if (details.empty())
        return;
    // Needed before find_item below, for the same reason as in tileshingle_listing.
    load_item_list();
    const bool m = is_metric() != 0;
    begin_listing(stream, LISTING_DETAILS.title,
                  {"  #  DESCRIPTION          WIDTH LENGTH OVRLP/   UM   RE/ REUSE   COST  MARKUP",
                   "                                       NUMPER        IGN LENGTH"});
    for (std::size_t i = 0; i < details.size(); ++i) {
        const DETAIL_REC& r = details[i];
        // The flag is a letter here, not the number tiles use; anything but 'Y' or 'N' prints
        // blank.
        const char* reuse = r.reuse_extra == 'Y' ? "Yes" : r.reuse_extra == 'N' ? "No " : "   ";
        // Width and overlap are stored in feet but shown as inches, hence the factor 12: a width
        // of 0.5 goes into the conversion as 6 inches. Lengths are passed on as feet, so they take
        // UT_FEET and no factor.
        line(stream, strprintf(m ? "%3d %-20s %6.3f %6.3f %6.3f %6s %3s %6.1f %6.2f %6.2f"
                                 : "%3d %-20s %6.1f %6.1f %6.1f %6s %3s %6.1f %6.2f %6.2f",
                               r.id, cut(r.description, 20).c_str(), disp(r.width * 12, UT_INCHES_M),
                               disp(r.length, UT_FEET), disp(r.overlap * 12, UT_INCHES_M),
                               letter_text(r.cost_unit, "Piece ", false), reuse, disp(r.reuse_length, UT_FEET),
                               disp(r.cost, unit_type_of_letter(r.cost_unit)), r.markup));
        for (int k = 0; k < r.accessory_count; ++k) {
            const ITEM_REC* item = find_item(r.accessory_ids[static_cast<std::size_t>(k)]);
            if (!item)
                continue;
            // One byte carries both the unit and the angle flag of the accessory; the two getters
            // take it apart.
            const std::uint8_t unit = r.accessory_unit[static_cast<std::size_t>(k)];
            int kind = 0, ignored = 0;
            get_detailitem_unit(unit, kind);
            get_detailitem_angleflag(unit, ignored);
            // Both tables are indexed by kind, which has to be 0 to 3, and must stay in step: kind
            // 1 converts as UT_PER_FOOT and prints code 1, the linear unit.
            static constexpr std::array<int, 4> types{UT_NUMBER2, UT_PER_FOOT, UT_PER_SQFT, UT_PER_SQFT2};
            static constexpr std::array<int, 4> codes{0, 1, 2, 3};
            line(stream, strprintf(m ? "    %-20s               %6.3f %6s %-3s        %6.2f %6.2f"
                                     : "    %-20s               %6.1f %6s %-3s        %6.2f %6.2f",
                                   cut(item->description, 20).c_str(),
                                   disp(r.accessory_qty[static_cast<std::size_t>(k)], types[static_cast<std::size_t>(kind)]),
                                   code_text(codes[static_cast<std::size_t>(kind)]), ignored ? "Yes" : "No",
                                   item->unit_cost, item->markup));
        }
        print_newline(stream, 0, i + 1 == details.size() ? 1 : 0);
    }
}

void metpan_listing(std::FILE* stream)
{
    const auto& panels = metpan_list().records;
    if (panels.empty())
        return;
    load_item_list();
    const bool m = is_metric() != 0;
    begin_listing(stream, LISTING_METPAN.title,
                  {"  #  DESCRIPTION         SUPPLIER CLR      NUMPER   UM       COST     MARKUP"});
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const METPAN_REC& r = panels[i];
        // Supplier and colour share one packed field and are unpacked separately. The panel's unit
        // stands on this line only, since it applies to all the sizes below.
        line(stream, strprintf("%3d %-20s   %3d   %3d               %6s", r.id, cut(r.description, 20).c_str(),
                               unpack_supplier_color(r.supplier_color, SC_SUPPLIER),
                               unpack_supplier_color(r.supplier_color, SC_COLOR), letter_text(r.unit, "Panel ", false)));
        // A panel without sizes has no price to show; the listing says so and carries on with its
        // accessories.
        if (r.size_count < 1)
            line(stream, "      Error - No panel size specified");
        // Taken once per panel: the sizes have no unit of their own, so their costs are all
        // converted by the panel's letter.
        const int cost_type = unit_type_of_letter(r.unit);
        for (int k = 0; k < r.size_count; ++k) {
            const PANEL_SIZE& s = r.sizes[static_cast<std::size_t>(k)];
            // The two branches differ in layout as well as in units. Without metric, the stored
            // feet need only the factor 12 for the width: a panel 3 wide and 10 long prints as
            // 36.0" X 10.0'.
            if (m)
                line(stream, strprintf("      %6.3f X %6.3f                                       %6.2f    %6.2f",
                                       disp(s.width * 12, UT_INCHES_M), disp(s.length, UT_FEET),
                                       disp(s.cost, cost_type), s.markup));
            else
                line(stream, strprintf("      %5.1f\" X%5.1f'%40s%6.2f    %6.2f", s.width * 12, s.length, "", s.cost,
                                       s.markup));
        }
        for (int k = 0; k < r.accessory_count; ++k) {
            const ITEM_REC* item = find_item(r.accessory_ids[static_cast<std::size_t>(k)]);
            if (!item)
                continue;
            const char letter = r.accessory_unit[static_cast<std::size_t>(k)];
            // The letter picks both the conversion type and the unit text; passing true lets 'T'
            // print as Strip here.
            line(stream, strprintf("    %-20s   %3d            %6.2f   %6s   %6.2f    %6.2f",
                                   cut(item->description, 20).c_str(), item->supplier,
                                   disp(r.accessory_qty[static_cast<std::size_t>(k)], panel_accessory_type(letter)),
                                   letter_text(letter, "Panel ", true), item->unit_cost, item->markup));
        }
        print_newline(stream, 0, i + 1 == panels.size() ? 1 : 0);
    }
}

void flatsheets_listing(std::FILE* stream)
{
    const auto& sheets = flatsheets_list().records;
    if (sheets.empty())
        return;
    const bool m = is_metric() != 0;
    begin_listing(stream, LISTING_FLATSHEETS.title,
                  {"  #  DESCRIPTION           WIDTH   LENGTH   COST   MARKUP  ORDER INFO"});
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const FLATSHEETS_REC& r = sheets[i];
        // Width and length are both stored in inches, unlike those of panels and details, so
        // neither is multiplied by 12. Cost is printed as stored.
        put(stream, strprintf(m ? "%3d  %-20s  %6.3f  %6.3f  %6.2f  %6.2f  %-20s"
                                : "%3d  %-20s  %6.1f  %6.1f  %6.2f  %6.2f  %-20s",
                              r.id, cut(r.description, 20).c_str(), disp(r.width, UT_INCHES_M),
                              disp(r.length, UT_INCHES_M), r.cost, r.markup, r.order_info.c_str()));
        print_newline(stream, 0, i + 1 == sheets.size() ? 1 : 0);
    }
}

// ---- Section summary ----------------------------------------------------------------

void secsumm_heading(std::FILE* stream, int, const char* timestamp)
{
    print_listing_heading(stream, LISTING_SECSUMM.title, timestamp, 1, 0);
    std::string name = cut(program_dirs().project_name, 65);
    // The cast to unsigned char is required: toupper is undefined for negative values, which plain
    // char can give for accented letters.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    put(stream, strprintf("PROJECT: %s\n", name.c_str()));
    rule(stream);
}

namespace {

// Types without a case of their own, such as 0, 1 and 6, are shown as Left.
const char* partial_panel_text(int type)
{
    switch (type) {
    case 2: return "Right";
    case 3: return "Ends S";
    case 4: return "Middle";
    case 5: return "Custom";
    case 7: return "Arrow";
    case 8: return "Ends D";
    default: return "Left";
    }
}

// The value is a double but is compared exactly, so only whole codes match. Everything else, 0
// included, is shown as Right, whereas partial_panel_text falls back to Left.
const char* cone_partial_text(double value)
{
    if (value == 1)
        return "Left";
    if (value == 2)
        return "Middle";
    if (value == 3)
        return "Ends";
    if (value == 4)
        return "None";
    return "Right";
}

// One listed section: its name as the summary shows it and its defaults.
struct SummaryRow {
    std::string name;
    INF_REC inf;
};

// Collects the rows once for all five blocks, the root first and then its children in sibling
// order. The result may be empty, in which case the blocks print their headings alone.
std::vector<SummaryRow> summary_rows(const SECT_REC& root)
{
    std::vector<SummaryRow> rows;
    auto add = [&](const SECT_REC& s) {
        // A chain of connected sections is listed once, by its first member: a section with a
        // predecessor is skipped. Cutouts, interiors and deleted sections are left out too, and
        // the root is subject to the same test.
        if (s.kind == SK_CUTOUT || s.kind == SK_INTERIOR || s.prev_connected != -1 || s.deleted())
            return;
        SummaryRow row;
        i_get_rec(s.info_index, row.inf);
        // Both forms fit the 13-character name column. "North Wing Roof" becomes "North Wing Ro"
        // when it stands alone and "North Wing..." when it heads a chain.
        row.name = s.next_connected != -1 ? cut(s.name, 10) + "..." : cut(s.name, 13);
        rows.push_back(std::move(row));
    };
    add(root);
    // The walk overwrites its record at each step, so it runs on a copy and leaves the caller's
    // root alone.
    SECT_REC child = root;
    for (int found = s_first_child(child); found > 0; found = s_next_sibling(child))
        add(child);
    return rows;
}

void panels_block(std::FILE* stream, const std::vector<SummaryRow>& rows, bool m)
{
    line(stream, "SECTION        MTL  WIDTH   LENGTH   OVER   OVER GRID  PARTL   CONE    PARTL");
    line(stream, "               MAT                   LAP    ITEM ORNT  PANEL   WIDTH   CONE ");
    rule(stream);
    // Only panel_width and panel_length are in feet here. Overlap and cone panel width are already
    // in inches, so multiplying them by 12 as well would give wrong figures.
    for (const SummaryRow& r : rows)
        line(stream, strprintf(m ? "%-13s  %3d  %6.3f  %6.3f  %6.3f  %3d   %c    %-6s  %6.3f  %-6s"
                                 : "%-13s  %3d  %6.2f  %6.2f  %6.2f  %3d   %c    %-6s  %6.2f  %-6s",
                               r.name.c_str(), r.inf.panel_material, disp(r.inf.panel_width * 12, UT_INCHES_M),
                               disp(r.inf.panel_length, UT_FEET), disp(r.inf.overlap, UT_INCHES_M),
                               r.inf.overlap_material, r.inf.grid_orientation, partial_panel_text(r.inf.partial_panel),
                               disp(r.inf.cone_panel_width, UT_INCHES_M), cone_partial_text(r.inf.cone_partial_panel)));
}

void tiles_block(std::FILE* stream, const std::vector<SummaryRow>& rows)
{
    line(stream, "SECTION       USE   TILE  WASTE");
    line(stream, "              TILE  MAT   FACTOR");
    rule(stream);
    for (const SummaryRow& r : rows)
        line(stream, strprintf("%-13s  %-3s  %3d   %6.2f", r.name.c_str(), r.inf.coverage_type == 1 ? "YES" : "NO",
                               r.inf.tile_material, r.inf.waste_factor));
}

void details_block(std::FILE* stream, const std::vector<SummaryRow>& rows)
{
    line(stream, "SECTION       SUBSTRTE RIDGE  HIP   VAL  EAVE  TRANS RAKE  SIDE  HEAD  FLAT");
    line(stream, "                ITEM    DTL   DTL   DTL   DTL   DTL   DTL   DTL   DTL  SHEET");
    rule(stream);
    for (const SummaryRow& r : rows) {
        // The order of detail_material is fixed by the headings above: ridge, hip, valley, eave,
        // transition, rake, side, head. These are material ids, not measures, so nothing is
        // converted.
        const auto& d = r.inf.detail_material;
        line(stream, strprintf("%-13s    %3d   %3d   %3d   %3d   %3d   %3d   %3d   %3d   %3d   %3d", r.name.c_str(),
                               r.inf.substrate_material, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7],
                               r.inf.flat_sheet_material));
    }
}

void offsets_block(std::FILE* stream, const std::vector<SummaryRow>& rows, bool m)
{
    line(stream, "SECTION        RIDGE      HIP      VALLEY     EAVE");
    line(stream, "               OFFSET    OFFSET    OFFSET    OFFSET");
    rule(stream);
    // The four offsets are stored in inches and need no factor before the conversion.
    for (const SummaryRow& r : rows)
        line(stream, strprintf(m ? "%-13s %6.3f    %6.3f    %6.3f    %6.3f" : "%-13s %6.2f    %6.2f    %6.2f    %6.2f",
                               r.name.c_str(), disp(r.inf.ridge_offset, UT_INCHES_M), disp(r.inf.hip_offset, UT_INCHES_M),
                               disp(r.inf.valley_offset, UT_INCHES_M), disp(r.inf.eave_offset, UT_INCHES_M)));
}

void fasteners_block(std::FILE* stream, const std::vector<SummaryRow>& rows, bool m)
{
    line(stream, "SECTION          CLIP     CLIP   FASTENER  FASTENER  FASTENER");
    line(stream, "               MATERIAL  AMOUNT  MATERIAL   AMOUNT      UM");
    rule(stream);
    for (const SummaryRow& r : rows) {
        // These defaults serve a unit of 0 and any unknown unit. Unit 4 changes the text only and
        // keeps UT_NUMBER2, as it too counts pieces.
        const char* unit = "per clip";
        int type = UT_NUMBER2;
        switch (r.inf.fastener_unit) {
        // Text and type are set together so that the amount printed is in the unit named beside
        // it; a new unit needs both.
        case 1: unit = m ? "m o.c." : "in o.c."; type = UT_ONCENTRE; break;
        case 2: unit = m ? "sqr m" : "sqr ft"; type = UT_PER_SQFT; break;
        case 3: unit = "square"; type = UT_PER_SQFT2; break;
        case 4: unit = "per pan"; break;
        default: break;
        }
        line(stream, strprintf(m ? "%-13s    %3d     %6.3f    %3d      %6.3f   %-8s"
                                 : "%-13s    %3d     %6.2f    %3d      %6.2f   %-8s",
                               r.name.c_str(), r.inf.clip_material, disp(r.inf.clip_amount, UT_ONCENTRE),
                               r.inf.fastener_material, disp(r.inf.fastener_amount, type), unit));
    }
}

}  // namespace

void secsumm_listing(std::FILE* stream, int page_per_block)
{
    SECT_REC root;
    // Without a first section record nothing is written, not even the heading.
    if (s_first_rec(root) < 0)
        return;
    char stamp[80];
    // Taken once, so that all the pages of one summary carry the same time.
    get_timestamp(stamp);
    int page = 1;
    secsumm_heading(stream, page, stamp);
    const std::vector<SummaryRow> rows = summary_rows(root);
    const bool m = is_metric() != 0;
    // The bound must match the switch below: its default stands for block 4, the fasteners, so a
    // further block needs a case of its own and a higher bound.
    for (int block = 0; block < 5; ++block) {
        if (block > 0) {
            if (page_per_block) {
                print_newline(stream, 0, 0);
                // The form feed starts the new page, so the project heading has to be repeated
                // after it.
                put(stream, "\f");
                secsumm_heading(stream, ++page, stamp);
            } else {
                // The previous block has already ended its last line, so these two calls leave two
                // blank lines before the rule.
                print_newline(stream, 0, 0);
                print_newline(stream, 0, 0);
                rule(stream);
            }
        }
        switch (block) {
        case 0: panels_block(stream, rows, m); break;
        case 1: tiles_block(stream, rows); break;
        case 2: details_block(stream, rows); break;
        case 3: offsets_block(stream, rows, m); break;
        default: fasteners_block(stream, rows, m); break;
        }
    }
    // Only here is the page break requested, once all the blocks are out.
    print_newline(stream, 0, 1);
}
