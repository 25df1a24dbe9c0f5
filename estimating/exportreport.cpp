// Export Report: the XML writer and its groups.
#include "estimating/exportreport.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "planview/bars/prompt.h"
#include "model/hdrnames.h"
#include "platform/user.h"
#include "estimating/cutlines.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "estimating/sectlist.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/lengthtext.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/xmlline.h"
#include "platform/paths.h"
#include "platform/win32.h"

namespace {

// Filled by exportreport_adddb while the coverage, detail and item groups are written, and read by
// exportreport_database, which therefore has to come after them. exportreport_write empties it
// before the first group and again after the last.
ExportDbList g_db;
EXPORTREPORT_SETTINGS g_settings;

// The unit text and price type of a unit: letters of metal panels and
// details, codes of tiles (code 4 is the bundle, which letters lack).
struct UnitOfMeasure {
    const char* text;
    // Handed to to_display_units together with the price, so the number written agrees with the
    // unit text beside it.
    int price_type;
};

// The text follows the project's units, while the price type is the same for metric and imperial;
// the conversion itself is left to to_display_units. Code 2 in a metric project gives "Square
// Meters" with UT_PER_SQFT. Codes outside 0 to 4 give "Unknown" and the plain number type.
UnitOfMeasure unit_of_code(int code)
{
    const bool m = is_metric() != 0;
    switch (code) {
    case 0: return {"Pieces", UT_NUMBER2};
    case 1: return {m ? "Linear Meters" : "Linear Feet", UT_PER_FOOT};
    case 2: return {m ? "Square Meters" : "Square Feet", UT_PER_SQFT};
    case 3: return {m ? "100 Square Meters" : "100 Square Feet", UT_PER_SQFT2};
    case 4: return {"Bundle", UT_NUMBER2};
    default: return {"Unknown", UT_NUMBER2};
    }
}

// Letters are turned into codes so that both notations share one table: 'Q' becomes code 3. An
// unlisted letter becomes -1, which falls into the "Unknown" case of unit_of_code.
UnitOfMeasure unit_of_letter(char letter)
{
    switch (letter) {
    case 'P': return unit_of_code(0);
    case 'L': return unit_of_code(1);
    case 'S': return unit_of_code(2);
    case 'Q': return unit_of_code(3);
    default: return unit_of_code(-1);
    }
}

// Converts the value before writing it, so callers must pass it in the base unit that type names.
// Values held in inches are divided by 12 first and passed with UT_FEET.
void real(std::FILE* f, int level, const char* name, double value, int type)
{
    xml_real_element(f, level, name, to_display_units(value, type));
}

// A section named "MAIN" with group 2 gives "MAIN(2)". The coverage group and the item groups both
// take the name from here, so a reader can match a plane between them.
std::string plane_name(const V3D_SECTLIST& node, const PLANE_RESULT& r)
{
    return strprintf("%s(%d)", node.name.c_str(), r.group);
}

// Writes one element per cut list node. The type text separates the two lists of a plane, row is
// the matched size of the panel or -1 for none, and width serves only the waste figure.
void write_panel_pieces(std::FILE* f, const CutList& list, const char* type, const METPAN_REC& panel, int row,
                        double width)
{
    for (const CUTLIST_NODE& c : list) {
        xml_start_tag(f, 4, "CoverageMetalPanel", 0);
        xml_text_element(f, 5, "CoverageMetalPanelType", type);
        real(f, 5, "CoverageMetalPanelLength", c.value, UT_FEET);
        double feet = 0.0, inches = 0.0;
        // Besides the text, this fills feet and inches, which the total below is built from; it
        // has to run first.
        const std::string text = length_to_text(c.value, feet, inches);
        xml_text_element(f, 5, "CoverageMetalPanelLengthText", text.c_str());
        xml_int_element(f, 5, "CoverageMetalPanelQuantity", c.count);
        // Uses the split length and not c.value: 4 pieces of 10 feet 6 inches give 4 * 10 + 4 * 6
        // / 12 = 42 feet.
        const double total = c.count * feet + c.count * inches / 12.0;
        real(f, 5, "CoverageMetalPanelTotalLength", total, UT_FEET);
        // Without a matched size there is no effective width to multiply by, and -1 must not
        // become an index. The area element is then left out, not written as 0.
        if (row >= 0)
            real(f, 5, "CoverageMetalPanelArea", total * panel.sizes[static_cast<std::size_t>(row)].eff_width,
                 UT_AREA);
        xml_real_element(f, 5, "CoverageMetalPanelWaste", exportreport_waste_percent(c.waste, total, width));
        xml_end_tag(f, 4, "CoverageMetalPanel");
    }
}

// Looks up the section's material, records it for the database group, then writes the section's
// values and its planes. It reads panel and tile records, so both material files must already be
// open; exportreport_coverage sees to that.
void write_section(std::FILE* f, const V3D_SECTLIST& node)
{
    xml_start_tag(f, 2, "CoverageSection", 0);
    xml_text_element(f, 3, "CoverageSectionName", node.name.c_str());
    INF_REC inf;
    // When the node has no defaults, material and row keep their -1. Those are written as the ids,
    // and nothing is added to the list of used materials.
    const bool have_defaults = coverage_node_defaults(node, inf) != 0;
    const bool tiles = node.coverage == COVERAGE_TILES;
    TILESHINGLE_REC tile;
    METPAN_REC panel;
    int row = -1;
    int material = -1;
    if (have_defaults && tiles) {
        material = inf.tile_material;
        // A failed lookup resets the record, so count_tiles_bundles below works with default
        // values and not with whatever the read left in it. The material number is still recorded;
        // exportreport_database skips it if its record cannot be read there either.
        if (get_tileshingle_rec(material, tile) != 1)
            tile = TILESHINGLE_REC{};
        exportreport_adddb(1, material, 0);
    } else if (have_defaults) {
        material = inf.panel_material;
        // The size row is searched only in a record that was read. After a failure row stays -1,
        // which write_panel_pieces and exportreport_database both test for.
        if (get_metpan_rec(material, panel) == 1)
            row = find_panel_size(node.strip_width, node.piece_length, panel.size_count, panel.sizes);
        exportreport_adddb(0, material, row);
    }
    real(f, 3, "CoverageSectionArea", node.total_area, UT_AREA);
    if (tiles) {
        xml_text_element(f, 3, "CoverageType", "Tile/Shingle");
        xml_int_element(f, 3, "CoverageTileShingleId", material);
    } else {
        xml_text_element(f, 3, "CoverageType", "Metal Panel");
        xml_int_element(f, 3, "CoverageMetalPanelId", material);
        xml_int_element(f, 3, "CoverageMetalPanelIndex", row);
    }
    real(f, 3, "CoverageRadius", node.barrel_value, UT_FEET);
    // The value is held in inches here: 18 becomes 1.5 feet before the unit conversion.
    real(f, 3, "CoverageWedgeWidth", node.cone_value / 12.0, UT_FEET);
    for (const PLANE_RESULT& r : node.results) {
        // Planes without cuts get no element in this group. exportreport_items has no such test,
        // so a plane can appear there and not here.
        if (r.cuts.empty())
            continue;
        xml_start_tag(f, 3, "CoveragePlane", 0);
        xml_text_element(f, 4, "CoveragePlaneName", plane_name(node, r).c_str());
        real(f, 4, "CoveragePlaneArea", r.area, UT_AREA);
        // A pitch of exactly -1 is a marker, not a slope. It is written without conversion so that
        // a reader of the file finds the same value in both unit systems.
        if (r.pitch == -1.0)
            xml_real_element(f, 4, "CoveragePlaneSlope", -1.0);
        else
            real(f, 4, "CoveragePlaneSlope", r.pitch, UT_SLOPE);
        // The plane's cuts are merged into two lists using the node's minimum length. Panels write
        // the first as "Normal" and the second as "Minimum"; tiles are counted from the first.
        CutList long_list, short_list;
        merge_piecelist(long_list, r.cuts, short_list, node.min_length, node.coverage);
        if (tiles) {
            int pieces = 0, bundles = 0;
            count_tiles_bundles(long_list, tile, pieces, bundles);
            xml_start_tag(f, 4, "CoverageTileShingle", 0);
            xml_int_element(f, 5, "CoverageTileShingleQuantity", pieces);
            xml_int_element(f, 5, "CoverageTileShingleBundles", bundles);
            xml_end_tag(f, 4, "CoverageTileShingle");
        } else {
            write_panel_pieces(f, long_list, "Normal", panel, row, node.strip_width);
            write_panel_pieces(f, short_list, "Minimum", panel, row, node.strip_width);
        }
        xml_end_tag(f, 3, "CoveragePlane");
    }
    xml_end_tag(f, 2, "CoverageSection");
}

// The element names of one item group. Apart from the detail group's item elements,
// exportreport_items takes its tags from here, which lets one loop write several groups.
struct ItemNames {
    const char* root;
    const char* section;
    const char* section_name;
    const char* plane;
    const char* plane_name;
    const char* item;
    const char* item_id;
    const char* item_quantity;
};

const ItemNames* item_names(int type)
{
// Builds the eight names by joining the group name with fixed endings: SubstrateItems gives
// "SubstrateItemsPlane" and "SubstrateItemsItemId". The order of the initializers must follow the
// fields of ItemNames, and the order of the array below must follow the type numbers 0 to 3.
#define VANTREL_ITEM_NAMES(X)                                                                             \
    ItemNames{#X, #X "Section", #X "SectionName", #X "Plane", #X "PlaneName", #X "Item", #X "ItemId", \
              #X "ItemQuantity"}
    static const ItemNames names[4] = {VANTREL_ITEM_NAMES(CoverageItems), VANTREL_ITEM_NAMES(DetailItems),
                                       VANTREL_ITEM_NAMES(SubstrateItems), VANTREL_ITEM_NAMES(OverlapItems)};
#undef VANTREL_ITEM_NAMES
    // A type outside the table gives null, which exportreport_items tests before it writes its
    // first tag.
    return type >= 0 && type < 4 ? &names[type] : nullptr;
}

// The file a group could not read whole, and why: the report is then not
// written.
struct UnreadFile {
    std::string path;
    std::string reason;
};
// Set by read_group when a group fails and read by exportreport_write for its message; it means
// something only after such a failure.
UnreadFile g_unread;

// Runs a group that reads file: true when it read all of it (read says
// whether the file could be opened). The readers' own reports are held: on
// a failure the export says once what it could not read; otherwise they are
// shown as they came.
template <class Read>
bool read_group(const std::string& file, Read read)
{
    // Both counters are noted before the read, so that failures from earlier work are not charged
    // to this group.
    const unsigned reads = file_read_failures();
    const int failures = file_failure_count();
    bool whole = false;
    std::vector<std::string> texts;
    {
        // The hold lasts for this block only. The texts are copied out before it ends, and shown
        // after it, when show_message is no longer held back.
        HeldMessages held;
        // A reader that returns true is not enough: its record loop may have stopped on a failed
        // read, which shows only in the counter.
        whole = read() && file_read_failures() == reads;
        if (!whole) {
            // A failed read names the file it happened in, which need not be the group's own file.
            // Where no read failed, as when the file would not open, the group's file is named.
            const bool read_failed = file_read_failures() != reads && !last_read_failure_path().empty();
            g_unread = UnreadFile{read_failed ? last_read_failure_path() : file, failure_reason(failures, &held)};
            if (g_unread.reason.empty())
                g_unread.reason = "unknown error";
        }
        texts = held.texts();
    }
    // After a failure the held texts are dropped, since exportreport_write reports the reason from
    // g_unread.
    if (whole)
        for (const std::string& t : texts)
            show_message(t.c_str());
    return whole;
}

// Types 2 and 3 have lists of their own and other types fall through to the accessory items. Type
// 1 does not get here, because exportreport_items takes detail items from the section and not from
// its planes.
const ItemList& plane_items(const PLANE_RESULT& r, int type)
{
    if (type == 3)
        return r.overlap_items;
    if (type == 2)
        return r.substrate_items;
    return r.accessory_items;
}

}  // namespace

ExportDbList& exportreport_db() { return g_db; }

EXPORTREPORT_SETTINGS& exportreport_settings() { return g_settings; }

void exportreport_read_settings()
{
    ini_get_bool(INI_SECTION, "exportreport_save", 1, g_settings.save);
    ini_get_bool(INI_SECTION, "exportreport_toclipboard", 0, g_settings.toclipboard);
}

void exportreport_write_settings()
{
    SettingsBatch batch;
    ini_put_bool(INI_SECTION, "exportreport_save", g_settings.save);
    ini_put_bool(INI_SECTION, "exportreport_toclipboard", g_settings.toclipboard);
}

int exportreport_adddb(int kind, int material, int size_row)
{
    for (const EXPORTDB_NODE& n : g_db)
        if (n.kind == kind && n.material == material)
            return 1;
    g_db.push_back(EXPORTDB_NODE{kind, material, size_row});
    return 1;
}

void exportreport_freedb() { g_db.clear(); }

int exportreport_item_quantity(double q)
{
    const double whole = std::floor(q);
    return static_cast<int>(whole) + (q - whole > 0.01 ? 1 : 0);
}

// Takes waste as an area and relates it to the area of the pieces. A waste of 6 over 40 feet at a
// width of 1.5 is 600 / 60 = 10 percent.
double exportreport_waste_percent(double waste, double total_length, double width)
{
    const double p = waste * 100.0 / (total_length * width);
    // NaN must be tested by itself, since it fails both comparisons and would be returned as it
    // is. It arises from 0 / 0, a list without length or waste. Waste over a zero area is infinite
    // instead and ends at 99.
    if (std::isnan(p) || p < 0.01)
        return 0.0;
    return p > 99.0 ? 99.0 : p;
}

std::string exportreport_path()
{
    PROGRAM_SETTINGS& s = program_settings();
    const PROGRAM_DIRS& d = program_dirs();
    if (s.usetabtextdir && !dir_exists(s.tabtextdir))
        s.usetabtextdir = 0;
    if (s.usetabtextdir)
        return path_join(s.tabtextdir, d.project_name + "_EXPORTREPORT.XML");
    return project_file_path(d.project_name + "_EXPORTREPORT.XML");
}

// Writes its closing tags even when the header file could not be read, so the nesting holds. The
// caller learns of the failure from the return value alone.
int exportreport_general(std::FILE* f)
{
    xml_start_tag(f, 1, "General", 0);
    xml_text_element(f, 2, "ProjectName", program_dirs().project_name.c_str());
    xml_text_element(f, 2, "ProjectUnitOfMeasure", is_metric() ? "Metric" : "Imperial");
    xml_start_tag(f, 2, "Headers", 0);
    const bool read = read_group(project_file_path("MULT.HDR"), [f] {
        if (h_opn(0) < 0)
            return false;
        // A count of -1 is answered by copying the default headers, and only a result of 1 from
        // that counts as success. Otherwise the loop below is skipped and the group fails.
        bool whole = h_count() != -1 || h_copy_defaults() == 1;
        // From record 4 on: the title block's fixed records are not headers.
        HDR_REC r;
        r.index = 3;
        while (whole && h_next_rec(r) == 1) {
            if (is_title_block_header(r.name))
                continue;
            xml_start_tag(f, 3, "Header", 0);
            xml_text_element(f, 4, "HeaderName", r.name);
            xml_text_element(f, 4, "HeaderValue", r.value);
            xml_end_tag(f, 3, "Header");
        }
        // h_cls stands on the left so that it runs even when whole is false; the other way round,
        // && would skip it and leave the file open.
        return h_cls() == 0 && whole;
    });
    xml_end_tag(f, 2, "Headers");
    xml_end_tag(f, 1, "General");
    return read ? 1 : 0;
}

// Opens the panel and tile files once around the loop, because write_section may need either one
// for a given section.
int exportreport_coverage(std::FILE* f)
{
    xml_start_tag(f, 1, "Coverage", 0);
    opn_metpan();
    open_tileshingle_file();
    for (const V3D_SECTLIST& node : coverage_list())
        write_section(f, node);
    close_tileshingle_file();
    cls_metpan();
    xml_end_tag(f, 1, "Coverage");
    return 1;
}

// Writes the details section by section. A section without details still gets its element and
// name.
int exportreport_details(std::FILE* f)
{
    xml_start_tag(f, 1, "Details", 0);
    opn_detail();
    for (const V3D_SECTLIST& node : coverage_list()) {
        xml_start_tag(f, 2, "DetailSection", 0);
        xml_text_element(f, 3, "DetailSectionName", node.name.c_str());
        for (const REPORT_DETAIL_NODE& d : node.details) {
            DETAIL_REC rec;
            // A material without a readable record falls back to a default one, so the area below
            // uses the default width and the detail is still written.
            if (get_detail_rec(d.material, rec) != 1)
                rec = DETAIL_REC{};
            exportreport_adddb(2, d.material, 0);
            xml_start_tag(f, 3, "Detail", 0);
            xml_int_element(f, 4, "DetailId", d.material);
            xml_real_element(f, 4, "DetailAngle", d.angle);
            // Rounds up without the margin that exportreport_item_quantity allows: 2.1 pieces
            // become 3, and so do 2.001.
            xml_int_element(f, 4, "DetailQuantity", static_cast<int>(std::ceil(d.pieces)));
            real(f, 4, "DetailLength", d.length, UT_FEET);
            real(f, 4, "DetailArea", rec.width * d.length, UT_AREA);
            xml_end_tag(f, 3, "Detail");
        }
        xml_end_tag(f, 2, "DetailSection");
    }
    cls_detail();
    xml_end_tag(f, 1, "Details");
    return 1;
}

// Detail items hang directly on the section and carry an angle; the other three types are grouped
// by plane. Either way the items are merged before writing, and each one written is added to the
// list of used materials.
int exportreport_items(std::FILE* f, int type)
{
    const ItemNames* n = item_names(type);
    if (!n)
        return 0;
    xml_start_tag(f, 1, n->root, 0);
    for (const V3D_SECTLIST& node : coverage_list()) {
        xml_start_tag(f, 2, n->section, 0);
        xml_text_element(f, 3, n->section_name, node.name.c_str());
        if (type == 1) {
            ItemList merged;
            merge_items(merged, node.details_aux);
            for (const REPORT_ITEM_NODE& i : merged) {
                exportreport_adddb(3, i.item, 0);
                xml_start_tag(f, 3, "DetailItemsItem", 0);
                xml_int_element(f, 4, "DetailItemsItemId", i.item);
                xml_real_element(f, 4, "DetailItemsDetailAngle", i.angle);
                xml_int_element(f, 4, "DetailItemsItemQuantity", exportreport_item_quantity(i.quantity));
                xml_end_tag(f, 3, "DetailItemsItem");
            }
        } else {
            // Planes are written here even when they have no cuts or no items, in which case the
            // element holds only the name.
            for (const PLANE_RESULT& r : node.results) {
                xml_start_tag(f, 3, n->plane, 0);
                xml_text_element(f, 4, n->plane_name, plane_name(node, r).c_str());
                ItemList merged;
                merge_items(merged, plane_items(r, type));
                for (const REPORT_ITEM_NODE& i : merged) {
                    exportreport_adddb(3, i.item, 0);
                    xml_start_tag(f, 4, n->item, 0);
                    xml_int_element(f, 5, n->item_id, i.item);
                    xml_int_element(f, 5, n->item_quantity, exportreport_item_quantity(i.quantity));
                    xml_end_tag(f, 4, n->item);
                }
                xml_end_tag(f, 3, n->plane);
            }
        }
        xml_end_tag(f, 2, n->section);
    }
    xml_end_tag(f, 1, n->root);
    return 1;
}

// Reads the project's extras file straight into elements. A project without that file succeeds
// with an empty element, while a file that exists but cannot be read fails the group.
int exportreport_extras(std::FILE* f)
{
    xml_start_tag(f, 1, "Extras", 0);
    const bool read = read_group(extras_path(0), [f] {
        const int failures = file_failure_count();
        if (open_extrasfile(0, 0) != 1) {
            // No extras file: the element stays empty. One that is there
            // but could not be opened is not taken for none.
            const int error = first_file_error_since(failures);
            return error == 0 || error == ENOENT;
        }
        EXTRA_REC e;
        // The loop ends on a result other than 1, be it the end of the file or a failed read.
        // read_group tells the two apart by its failure counter.
        for (int more = get_first_extrarec(e, 0); more == 1; more = get_next_extrarec(e, 0)) {
            xml_start_tag(f, 2, "Extra", 0);
            xml_text_element(f, 3, "ExtraDescription", e.description.c_str());
            xml_real_element(f, 3, "ExtraQuantity", e.quantity);
            xml_text_element(f, 3, "ExtraUnitOfMeasure", e.unit.c_str());
            xml_real_element(f, 3, "ExtraPrice", e.cost);
            xml_real_element(f, 3, "ExtraMarkup", e.markup);
            xml_text_element(f, 3, "ExtraOrderInfo", e.order_info.c_str());
            xml_end_tag(f, 2, "Extra");
        }
        close_extrasfile(0);
        return true;
    });
    xml_end_tag(f, 1, "Extras");
    return read ? 1 : 0;
}

// Goes through the used materials once per kind, with that kind's file open. Entries whose record
// cannot be read are passed over, so the earlier groups may mention an id that has no record here.
int exportreport_database(std::FILE* f)
{
    xml_start_tag(f, 1, "Database", 0);

    xml_start_tag(f, 2, "DatabaseMetalPanels", 0);
    opn_metpan();
    for (const EXPORTDB_NODE& n : g_db) {
        METPAN_REC p;
        // The order of the tests matters: size_count can be compared only after get_metpan_rec has
        // filled the record. Together they keep size_row within 0 to size_count - 1 for the index
        // below.
        if (n.kind != 0 || n.size_row < 0 || get_metpan_rec(n.material, p) != 1 || n.size_row >= p.size_count)
            continue;
        const PANEL_SIZE& s = p.sizes[static_cast<std::size_t>(n.size_row)];
        const UnitOfMeasure u = unit_of_letter(p.unit);
        xml_start_tag(f, 3, "DatabaseMetalPanel", 0);
        xml_int_element(f, 4, "DatabaseMetalPanelId", n.material);
        xml_int_element(f, 4, "DatabaseMetalPanelIndex", n.size_row);
        xml_text_element(f, 4, "DatabaseMetalPanelDescription", p.description.c_str());
        real(f, 4, "DatabaseMetalPanelWidth", s.width, UT_FEET);
        real(f, 4, "DatabaseMetalPanelLength", s.length, UT_FEET);
        real(f, 4, "DatabaseMetalPanelEffectiveWidth", s.eff_width, UT_FEET);
        real(f, 4, "DatabaseMetalPanelMinimumLength", s.min_length, UT_FEET);
        xml_text_element(f, 4, "DatabaseMetalPanelUnitOfMeasure", u.text);
        real(f, 4, "DatabaseMetalPanelPrice", s.cost, u.price_type);
        xml_real_element(f, 4, "DatabaseMetalPanelMarkup", s.markup);
        xml_text_element(f, 4, "DatabaseMetalPanelOrderInfo", s.order_info.c_str());
        xml_end_tag(f, 3, "DatabaseMetalPanel");
    }
    cls_metpan();
    xml_end_tag(f, 2, "DatabaseMetalPanels");

    xml_start_tag(f, 2, "DatabaseTilesShingles", 0);
    open_tileshingle_file();
    for (const EXPORTDB_NODE& n : g_db) {
        TILESHINGLE_REC t;
        if (n.kind != 1 || get_tileshingle_rec(n.material, t) != 1)
            continue;
        // Tiles hold their cost unit as a number, panels and details as a letter, hence the
        // different lookup.
        const UnitOfMeasure u = unit_of_code(t.cost_unit);
        xml_start_tag(f, 3, "DatabaseTileShingle", 0);
        xml_int_element(f, 4, "DatabaseTileShingleId", n.material);
        xml_text_element(f, 4, "DatabaseTileShingleDescription", t.description.c_str());
        // Width and exposure are in inches in the record: an exposure of 6 is passed on as 0.5
        // feet.
        real(f, 4, "DatabaseTileShingleWidth", t.width / 12.0, UT_FEET);
        real(f, 4, "DatabaseTileShingleExposure", t.exposure / 12.0, UT_FEET);
        xml_text_element(f, 4, "DatabaseTileShingleUnitOfMeasure", u.text);
        real(f, 4, "DatabaseTileShinglePrice", t.cost, u.price_type);
        xml_real_element(f, 4, "DatabaseTileShingleMarkup", t.markup);
        xml_text_element(f, 4, "DatabaseTileShingleOrderInfo", t.order_info.c_str());
        xml_end_tag(f, 3, "DatabaseTileShingle");
    }
    close_tileshingle_file();
    xml_end_tag(f, 2, "DatabaseTilesShingles");

    xml_start_tag(f, 2, "DatabaseDetails", 0);
    opn_detail();
    for (const EXPORTDB_NODE& n : g_db) {
        DETAIL_REC d;
        if (n.kind != 2 || get_detail_rec(n.material, d) != 1)
            continue;
        const UnitOfMeasure u = unit_of_letter(d.cost_unit);
        xml_start_tag(f, 3, "DatabaseDetail", 0);
        xml_int_element(f, 4, "DatabaseDetailId", n.material);
        xml_text_element(f, 4, "DatabaseDetailDescription", d.description.c_str());
        xml_text_element(f, 4, "DatabaseDetailUnitOfMeasure", u.text);
        real(f, 4, "DatabaseDetailPrice", d.cost, u.price_type);
        xml_real_element(f, 4, "DatabaseDetailMarkup", d.markup);
        xml_text_element(f, 4, "DatabaseDetailOrderInfo", d.order_info.c_str());
        xml_end_tag(f, 3, "DatabaseDetail");
    }
    cls_detail();
    xml_end_tag(f, 2, "DatabaseDetails");

    xml_start_tag(f, 2, "DatabaseItems", 0);
    opn_item();
    for (const EXPORTDB_NODE& n : g_db) {
        ITEM_REC i;
        if (n.kind != 3 || get_item_rec(n.material, i) != 1)
            continue;
        xml_start_tag(f, 3, "DatabaseItem", 0);
        xml_int_element(f, 4, "DatabaseItemId", n.material);
        xml_text_element(f, 4, "DatabaseItemDescription", i.description.c_str());
        xml_text_element(f, 4, "DatabaseItemUnitOfMeasure", i.report_units.c_str());
        // Written without conversion: an item's unit is free text, so there is no unit code to
        // derive a price type from.
        xml_real_element(f, 4, "DatabaseItemPrice", i.unit_cost);
        xml_real_element(f, 4, "DatabaseItemMarkup", i.markup);
        xml_text_element(f, 4, "DatabaseItemOrderInfo", i.order_info.c_str());
        xml_end_tag(f, 3, "DatabaseItem");
    }
    cls_item();
    xml_end_tag(f, 2, "DatabaseItems");

    xml_end_tag(f, 1, "Database");
    return 1;
}

// Opens the output, writes the groups in an order where the database comes last, then either
// closes the file to put it in place or discards it. After the open, both outcomes pass through
// the same clean-up before a message is shown.
int exportreport_write()
{
    set_prompt("Exporting report information; please wait...");
    const std::string path = exportreport_path();
    std::FILE* f = xml_open(path.c_str(), 1);
    if (!f) {
        set_prompt("");
        show_message("ERROR: Could not open Export Report file.");
        return 0;
    }
    // From here on a failed write shows at the close at the latest.
    const int failures = file_failure_count();
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Starts from an empty list, so that the database group holds only the materials of this
    // write.
    exportreport_freedb();
    xml_set_decimals(10);
    xml_prolog(f, 0);
    xml_start_tag(f, 0, "VantrelReport", 0);
    // A group whose file could not be read ends the export: a report
    // without it would pass for the whole estimate.
    bool read = exportreport_general(f) == 1;
    if (read) {
        exportreport_coverage(f);
        exportreport_details(f);
        // Coverage, overlap, substrate and then detail items. All four must come before
        // exportreport_database, since each adds the items it writes to the list that group reads.
        for (int type : {0, 3, 2, 1})
            exportreport_items(f, type);
        read = exportreport_extras(f) == 1;
    }
    if (read)
        exportreport_database(f);
    xml_end_tag(f, 0, "VantrelReport");
    // A write that failed fails the stream and its close: the part written
    // is no report, and the file stays as it was.
    bool written = false;
    std::string reason;
    if (read) {
        // The XML layer's report is held: the export says once what failed
        // (the last failed call, the write's own).
        HeldMessages held;
        written = xml_close(f) == 0;
        // The last error is quoted only if the failure count has moved since the file was opened;
        // otherwise it could belong to earlier work. The message then says "unknown error".
        if (!written && file_failure_count() != failures)
            reason = file_error_text(last_file_error());
    } else {
        // After a failed read the stream is given up without being closed as a finished report,
        // which leaves an earlier file in place.
        xml_discard(f);
    }
    exportreport_freedb();
    // Cursor and prompt are restored before the messages below, so a message box does not appear
    // under the wait cursor.
    SetCursor(old_cursor);
    set_prompt("");
    // Tested before written, which is also false after a failed read: in the other order the user
    // would be told of a write error that did not happen.
    if (!read) {
        const std::string text = "ERROR: Could not read " + g_unread.path + " (" + g_unread.reason +
                                 "). The Export Report file " + path +
                                 " was not written; an earlier one was left as it was.";
        show_message(text.c_str());
        return 0;
    }
    if (!written) {
        const std::string text = "ERROR: Could not write Export Report file " + path + " (" +
                                 (reason.empty() ? std::string("unknown error") : reason) +
                                 "); an earlier one was left as it was.";
        show_message(text.c_str());
        return 0;
    }
    return 1;
}
