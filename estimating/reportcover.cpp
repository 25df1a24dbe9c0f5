// The coverage section of a report: the metal panels and tiles of every
// reported section in the grouping the report options ask for, then the
// metal, tile and coverage totals.
#include <cmath>

#include "estimating/cutlines.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "materials/listing.h"
#include "model/lengthtext.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/numtext.h"
#include "model/secinfo.h"
#include "model/units.h"
#include "platform/paths.h"

namespace {

// Used in the unit of the values compared: feet for widths and lengths, rise per 12 for slopes.
constexpr double SIZE_TOL = 0.01;

bool within_tol(double a, double b) { return std::fabs(a - b) <= SIZE_TOL; }

// The material id of a node's section defaults (-1 when they cannot be read).
int node_material(const V3D_SECTLIST& node)
{
    INF_REC inf;
    if (coverage_node_defaults(node, inf) == 0)
        return -1;
    // The two kinds of coverage have separate material ids, so an id has a meaning only together
    // with its kind.
    return node.coverage == COVERAGE_TILES ? inf.tile_material : inf.panel_material;
}

bool same_material(const COVERAGE_SUMMARY_NODE& n, int kind, int material, double width, double length)
{
    // Widths of 2.000 and 2.005 feet count as one size, 2.00 and 2.02 as two. The area and the cut
    // lists play no part in the match.
    return n.kind == kind && n.material == material && std::fabs(n.width - width) < SIZE_TOL &&
           std::fabs(n.length - length) < SIZE_TOL;
}

// Whether n sorts after a new node of these keys.
bool sorts_after(const COVERAGE_SUMMARY_NODE& n, int kind, int material, double width, double length)
{
    // Metal (0) comes before tiles (1), then material id, width and length, all ascending.
    if (n.kind != kind)
        return n.kind > kind;
    if (n.material != material)
        return n.material > material;
    // Widths within the tolerance count as equal, so the length decides between them.
    if (std::fabs(n.width - width) >= SIZE_TOL)
        return n.width > width;
    return n.length > length;
}

COVERAGE_SUMMARY_NODE new_summary_node(const V3D_SECTLIST& node, int material, double slope, double area)
{
    // The cut lists start empty; callers merge the pieces in after the node has its place in the
    // list.
    COVERAGE_SUMMARY_NODE fresh;
    fresh.kind = node.coverage;
    fresh.material = static_cast<std::int16_t>(material);
    fresh.width = node.strip_width;
    fresh.length = node.piece_length;
    fresh.slope = slope;
    fresh.area = area;
    return fresh;
}

// Finds or inserts the node for this section's material and size and adds the section's whole
// area. It must be called once per section, or the area is counted twice. The cuts are left to the
// caller, through the returned pointer.
COVERAGE_SUMMARY_NODE* summary_merge(CoverageSummaryList& list, const V3D_SECTLIST& node, int material)
{
    for (COVERAGE_SUMMARY_NODE& n : list)
        if (same_material(n, node.coverage, material, node.strip_width, node.piece_length)) {
            n.area += node.total_area;
            return &n;
        }
    auto at = list.begin();
    while (at != list.end() && !sorts_after(*at, node.coverage, material, node.strip_width, node.piece_length))
        ++at;
    // The pointer stays good while further nodes are inserted, because a std::list does not move
    // its elements.
    return &*list.insert(at, new_summary_node(node, material, 0.0, node.total_area));
}

// Like summary_merge, but the slope is part of the key and the area of one plane is added, so it
// is called once per plane.
COVERAGE_SUMMARY_NODE* slope_merge(CoverageSummaryList& list, const V3D_SECTLIST& node, int material,
                                   const PLANE_RESULT& plane)
{
    for (COVERAGE_SUMMARY_NODE& n : list)
        if (within_tol(n.slope, plane.pitch) &&
            same_material(n, node.coverage, material, node.strip_width, node.piece_length)) {
            n.area += plane.area;
            return &n;
        }
    // Keeps the list with the steepest slope first and, within one slope, in the order of
    // sorts_after. A pitch of 8 entering a list of 12 and 6 passes the 12 and stops before the 6.
    // The slope summary relies on equal slopes standing next to each other.
    auto at = list.begin();
    while (at != list.end()) {
        if (!within_tol(at->slope, plane.pitch)) {
            if (at->slope < plane.pitch)
                break;
        } else if (sorts_after(*at, node.coverage, material, node.strip_width, node.piece_length)) {
            break;
        }
        ++at;
    }
    return &*list.insert(at, new_summary_node(node, material, plane.pitch, plane.area));
}

void put(std::FILE* stream, const std::string& text, const std::string& twin)
{
    report_put(stream, text);
    report_put_twin_normal(twin);
}

const char* area_unit() { return is_metric() ? "SQR M" : "SQR FT"; }

// Length and width both arrive in feet; the width is shown in inches. 10 and 2 give "Could not
// find 10.000000' X 24.000000" for", followed by the quote mark in its place and the name.
std::string not_found_text(double length, double width, const std::string& name)
{
    if (is_metric())
        return strprintf("Could not find %.3f X %.3f for %s", to_display_units(length, UT_FEET),
                         to_display_units(width * 12.0, UT_INCHES_M), name.c_str());
    return strprintf("Could not find %f' X %f\" for %s", length, width * 12.0, name.c_str());
}

// The material of a block: the metal panel with its size row, or the tile.
struct BlockMaterial {
    METPAN_REC panel;
    // Index into panel.sizes; it stays -1 for tiles and when no size matches.
    int row = -1;
    TILESHINGLE_REC tile;
    // For metal, row may be used as an index only when this is true, so callers test it before
    // they write a block.
    bool found = false;
};

// Loads the material of a kind and id for a width and length; a metal size
// row that does not match is shown and written as a report line.
BlockMaterial load_material(std::FILE* stream, int kind, int material, double width, double length)
{
    BlockMaterial m;
    if (kind == COVERAGE_TILES) {
        m.found = get_tileshingle_rec(material, m.tile) == 1;
        return m;
    }
    // A panel that cannot be read is replaced by a default record, and the size search below
    // decides whether the block can be written.
    if (get_metpan_rec(material, m.panel) != 1)
        m.panel = METPAN_REC{};
    m.row = find_panel_size(width, length, m.panel.size_count, m.panel.sizes);
    // The user sees the message and the report keeps a line of it, so a block left out does not go
    // unnoticed. found stays false, and the caller moves on to the next block.
    if (m.row < 0) {
        const std::string text = not_found_text(length, width, m.panel.description);
        show_message(text.c_str());
        if (stream) {
            put(stream, text, text);
            print_newline(stream, 0, 0);
        }
        return m;
    }
    m.found = true;
    return m;
}

// Needs a metal material whose size row was found. A length of 10 feet, a width of 2 and an
// effective width of 1.5 give 10.00' X 24.00" (18.00") and the description. The twin form has a
// tab before the description where the report has a blank.
std::string metal_block_text(const BlockMaterial& m, double width, double length, bool twin)
{
    const PANEL_SIZE& row = m.panel.sizes[static_cast<std::size_t>(m.row)];
    const char* name = m.panel.description.c_str();
    // The effective width is printed only when it differs from the nominal one by at least a
    // hundredth of a foot.
    const bool differs = std::fabs(row.eff_width - row.width) >= SIZE_TOL;
    if (is_metric()) {
        const double l = to_display_units(length, UT_FEET), w = to_display_units(width * 12.0, UT_INCHES_M),
                     e = to_display_units(row.eff_width * 12.0, UT_INCHES_M);
        if (differs)
            return strprintf(twin ? "%.3f X %.3f (%.3f)\t%s" : "%.3f X %.3f (%.3f) %s", l, w, e, name);
        return strprintf(twin ? "%.3f X %.3f\t%s" : "%.3f X %.3f %s", l, w, name);
    }
    if (differs)
        return strprintf(twin ? "%.2f' X %.2f\" (%.2f\")\t%s" : "%.2f' X %.2f\" (%.2f\") %s", length, width * 12.0,
                         row.eff_width * 12.0, name);
    return strprintf(twin ? "%.2f' X %.2f\"\t%s" : "%.2f' X %.2f\" %s", length, width * 12.0, name);
}

std::string tile_block_text(const TILESHINGLE_REC& t, bool twin)
{
    if (is_metric())
        return strprintf(twin ? "%.3f X %.3f\t%s" : "%.3f X %.3f %s", to_display_units(t.width / 12.0, UT_FEET),
                         to_display_units(t.exposure / 12.0, UT_FEET), t.description.c_str());
    return strprintf(twin ? "%.2f\" X %.2f\"\t%s" : "%.2f\" X %.2f\" %s", t.width, t.exposure, t.description.c_str());
}

void surface_area_line(std::FILE* stream, double area)
{
    // The area is held in square feet and converted only for printing.
    const double shown = to_display_units(area, UT_AREA);
    put(stream, strprintf("Surface Area = %.2f %s", shown, area_unit()),
        strprintf("Surface Area\t%.2f\t%s", shown, area_unit()));
    print_newline(stream, 0, 0);
}

void slope_line(std::FILE* stream, double slope, double area)
{
    const std::string text = slope_text(slope);
    if (is_metric()) {
        const double shown = to_display_units(area, UT_AREA);
        put(stream, strprintf("%s deg - %.3f sqr m", text.c_str(), shown),
            strprintf("%s\tdeg\t%.3f\tsqr m", text.c_str(), shown));
    } else {
        // The imperial form prints slope and area directly, since both are held in those units.
        put(stream, strprintf("%s:12 - %.2f square ft.", text.c_str(), area),
            strprintf("%s\t:12\t%.2f\tsquare ft.", text.c_str(), area));
    }
    print_newline(stream, 0, 0);
}

// The section block of a roof section or group object.
void section_block(std::FILE* stream, const V3D_SECTLIST& node, const BlockMaterial& m, int coverage)
{
    // The block's first line is put together piece by piece: section and material, then a radius
    // or a panel width if there is one. The line break comes only after the last piece. In tagged
    // mode each value also goes to the twin on a line of its own.
    const bool tagged = get_brevindal_mode() != 0;
    const char* name = node.name.c_str();
    if (node.coverage == COVERAGE_TILES) {
        put(stream, strprintf("Section %s - %s", name, tile_block_text(m.tile, false).c_str()),
            strprintf("Section\t%s\t%s", name, tile_block_text(m.tile, true).c_str()));
    } else {
        put(stream,
            strprintf("Section %s - %s", name, metal_block_text(m, node.strip_width, node.piece_length, false).c_str()),
            strprintf("Section\t%s\t%s", name, metal_block_text(m, node.strip_width, node.piece_length, true).c_str()));
        if (tagged) {
            // Indexing is allowed here because add_panels calls this only after load_material
            // found the row.
            const PANEL_SIZE& row = m.panel.sizes[static_cast<std::size_t>(m.row)];
            report_put_twin(strprintf("%s\t%s\n", "###SECTIONNAME", name));
            report_put_twin(strprintf("%s\t%s\n", "###PANELDESCRIPTION", m.panel.description.c_str()));
            // Tagged lengths are in feet and tagged widths in inches, whatever units the report
            // shows: a strip width of 2 is written as 24.00.
            report_put_twin(strprintf("%s\t%.2f\n", "###PANELLENGTH", node.piece_length));
            report_put_twin(strprintf("%s\t%.2f\n", "###PANELWIDTH", node.strip_width * 12.0));
            if (std::fabs(row.eff_width - row.width) >= SIZE_TOL)
                report_put_twin(strprintf("%s\t%.2f\n", "###PANELEFFECTIVEWIDTH", row.eff_width * 12.0));
        }
    }
    // Zero means that the section has no radius. The value is in feet.
    if (node.barrel_value > 0) {
        if (is_metric())
            put(stream, strprintf(" (Radius %.3f)", to_display_units(node.barrel_value, UT_FEET)),
                strprintf("\t(Radius %.3f)", to_display_units(node.barrel_value, UT_FEET)));
        else
            put(stream, strprintf(" (Radius %.2f')", node.barrel_value),
                strprintf("\t(Radius %.2f')", node.barrel_value));
        if (tagged)
            report_put_twin(strprintf("%s\t%.2f\n", "###PANELRADIUS", node.barrel_value));
    }
    // Unlike strip_width, this width is already in inches and is not multiplied by 12.
    if (node.cone_value > 0) {
        if (is_metric())
            put(stream, strprintf(" (Panel Width: %.3f)", to_display_units(node.cone_value, UT_INCHES_M)),
                strprintf("\t(Panel Width: %.3f)", to_display_units(node.cone_value, UT_INCHES_M)));
        else
            put(stream, strprintf(" (Panel Width: %.2f\")", node.cone_value),
                strprintf("\t(Panel Width: %.2f\")", node.cone_value));
        if (tagged)
            report_put_twin(strprintf("%s\t%.2f\n", "###PANELWEDGEWIDTH", node.cone_value));
    }
    if (tagged && node.coverage == COVERAGE_PANELS)
        report_put_twin(strprintf("%s\t%s\n", "###PANELORDERINFO",
                                  m.panel.sizes[static_cast<std::size_t>(m.row)].order_info.c_str()));
    print_newline(stream, 0, 0);
    surface_area_line(stream, node.total_area);
    // In these groupings plane or slope lines follow the block, so a blank line sets them apart;
    // By Section goes straight on to its column heading.
    if (coverage == RPT_COVERAGE_SEQUENTIAL || coverage == RPT_COVERAGE_BY_PLANE || coverage == RPT_COVERAGE_BY_SLOPE)
        print_newline(stream, 0, 0);
}

// The cut-list lines of a list with the section's width and minimum length.
void section_lines(std::FILE* stream, const V3D_SECTLIST& node, const BlockMaterial& m, const CutList& cuts,
                   CutList& short_list, const std::string& label)
{
    // Tiles are listed without a strip width, minimum length or short list, so short_list is not
    // touched for them.
    if (node.coverage == COVERAGE_TILES)
        tile_lines(stream, cuts, m.tile, label.c_str());
    else
        panel_lines(stream, &cuts, node.strip_width, m.panel, m.row, label.c_str(), short_list, node.min_length,
                    node.min_action);
}

// The lines of a summary or slope node with its size row's width, minimum
// length and action.
void node_lines(std::FILE* stream, COVERAGE_SUMMARY_NODE& n, const BlockMaterial& m, const std::string& label)
{
    if (n.kind == COVERAGE_TILES) {
        tile_lines(stream, n.long_list, m.tile, label.c_str());
        return;
    }
    const PANEL_SIZE& row = m.panel.sizes[static_cast<std::size_t>(m.row)];
    // A summary node can join sections that have different minimum lengths, so the minimum and its
    // action come from the material's size row and not from a section. The sign of the stored
    // minimum is dropped before it is rounded.
    panel_lines(stream, &n.long_list, row.width, m.panel, m.row, label.c_str(), n.short_list,
                round_length_feet(std::fabs(row.min_length)), row.min_action);
}

// Builds the summary for the plotted cut list without writing anything. It does not ask for the
// sections choice of the report; the one section it may leave out is the current one.
CoverageSummaryList plot_summary()
{
    CoverageSummaryList list;
    SECT_REC current;
    get_current_section(current, 1);
    // The current section is left out when it is not a project section and is not in name list 1
    // either.
    const bool skip_current = not_project_sect(current) && !namelist_contains(current.name, 1);
    for (const V3D_SECTLIST& node : coverage_list()) {
        if (skip_current && iequals(node.name, current.name))
            continue;
        COVERAGE_SUMMARY_NODE* s = summary_merge(list, node, node_material(node));
        // The area was added once by summary_merge; the cuts come plane by plane into the same
        // node.
        for (const PLANE_RESULT& r : node.results)
            merge_piecelist(s->long_list, r.cuts, s->short_list, node.min_length, node.coverage);
    }
    return list;
}

}  // namespace

int section_has_coverage(const V3D_SECTLIST& node)
{
    // One plane with cuts is enough; a node without results gives 0.
    for (const PLANE_RESULT& r : node.results)
        if (!r.cuts.empty())
            return 1;
    return 0;
}

std::string slope_text(double slope)
{
    // -1 is a marker and not a measured slope, so it is compared exactly and kept from the unit
    // conversion.
    if (slope == -1)
        return "Varied";
    return format_number(to_display_units(slope, UT_SLOPE), 5, 2);
}

namespace {
// Shortens the name, not the tail, so that the plane or slope stays readable in a 10-character
// column: "GARAGE-NORTH" with "(12)" keeps 6 characters and gives "GARAGE(12)". A tail of 10 or
// more characters takes the whole column and is cut to it.
std::string compose_label(const std::string& name, const std::string& tail)
{
    if (tail.size() < 10)
        return name.substr(0, 10 - tail.size()) + tail;
    return tail.substr(0, 10);
}
}  // namespace

std::string plane_label(const std::string& name, int plane) { return compose_label(name, strprintf("(%d)", plane)); }

std::string slope_label(const std::string& name, double slope)
{
    if (slope == -1)
        return compose_label(name, "(V)");
    const std::string text = format_number(to_display_units(slope, UT_SLOPE), 5, 2);
    // The imperial tail carries ":12" and so leaves three characters fewer for the name than the
    // metric one.
    return compose_label(name, is_metric() ? "(" + text + ")" : "(" + text + ":12)");
}

void coverage_column_heading(std::FILE* stream, int totals, int kind)
{
    const REPINFO_REC opt = current_report_options();
    const int totals_bit = (opt.flags & RPT_FLAG_TOTALS_ONLY) ? 1 : 0;
    // add_panels asks for the heading once with totals 1 before the sections and again with totals
    // 0 before each block. This test lets just one of the two kinds through: a totals-only report
    // gets a single heading, a full one a heading for each block.
    if (totals != totals_bit)
        return;
    const bool metric = is_metric();
    const int type = opt.report_type;
    // Writes a complete heading line. The last line of a heading is written with put instead, and
    // the shared print_newline after the branches ends it.
    auto line = [&](const char* text, const char* twin) {
        put(stream, text, twin);
        print_newline(stream, 0, 0);
    };
    // Tiles and metal share this one heading, so kind is not looked at here.
    if (totals_bit) {
        switch (opt.coverage) {
        case RPT_COVERAGE_SEQUENTIAL:
        case RPT_COVERAGE_BY_PLANE: put(stream, "PLANE     ", "PLANE\t"); break;
        case RPT_COVERAGE_BY_SECTION: put(stream, "SECTION   ", "SECTION\t"); break;
        // A totals-only summary has no group label, so it returns before any heading text is
        // written.
        case RPT_COVERAGE_SUMMARY: return;
        case RPT_COVERAGE_BY_SLOPE:
        case RPT_COVERAGE_SLOPE_SUMMARY: put(stream, "SLOPE     ", "SLOPE\t"); break;
        default: break;
        }
        if (type == RPT_TYPE_CUTLIST) {
            if (metric) {
                line("    QUANTITY               TOTAL      TOTAL", "QUANTITY\t\tTOTAL\tTOTAL");
                line("                                     LENGTH     AREA", "\t\t\tLENGTH\tAREA");
            } else {
                line("    QUANTITY               TOTAL      SQUARE", "QUANTITY\t\tTOTAL\tSQUARE");
                line("                                    LN. FEET     FEET", "\t\t\tLN. FEET\tFEET");
            }
            put(stream, "                                    /BUNDLES", "\t\t\t/BUNDLES");
        } else if (type == RPT_TYPE_PRICE) {
            line("    QUANTITY       UNIT QTY                           COST       BID",
                 "QUANTITY\t\tUNIT QTY\t\t\tCOST\tBID");
            put(stream, "                             /BUNDLES", "\t\t\t/BUNDLES");
        } else if (type == RPT_TYPE_BID) {
            line("    QUANTITY       UNIT QTY                           COST", "QUANTITY\t\tUNIT QTY\t\t\tCOST");
            put(stream, "                             /BUNDLES", "\t\t\t/BUNDLES");
        }
        print_newline(stream, 0, 0);
        return;
    }
    if (kind == COVERAGE_TILES) {
        if (type == RPT_TYPE_CUTLIST) {
            put(stream, "              QUANTITY               BUNDLES", "\tQUANTITY\t\tBUNDLES");
        } else if (type == RPT_TYPE_PRICE) {
            line("              QUANTITY        BUNDLES UNIT OF      COST        COST       BID",
                 "\tQUANTITY\t\tBUNDLES\tUNIT OF\tCOST\tCOST\tBID");
            put(stream, "                                      MEASURE     PER UM", "\t\t\t\tMEASURE\tPER UM");
        } else if (type == RPT_TYPE_BID) {
            line("              QUANTITY        BUNDLES UNIT OF      COST        COST",
                 "\tQUANTITY\t\tBUNDLES\tUNIT OF\tCOST\tCOST");
            put(stream, "                                      MEASURE     PER UM", "\t\t\t\tMEASURE\tPER UM");
        }
        print_newline(stream, 0, 0);
        return;
    }
    // Metal headings depend on units as well as report type, because the length column is named
    // differently; the tile headings above do not.
    if (type == RPT_TYPE_CUTLIST) {
        if (metric) {
            line("      LENGTH  QUANTITY   %           TOTAL      TOTAL", "LENGTH\tQUANTITY\t%\tTOTAL\tTOTAL");
            put(stream, "                       WASTE         LENGTH     AREA", "\t\tWASTE\tLENGTH\tAREA");
        } else {
            line("      LINEAR  QUANTITY   %           TOTAL      SQUARE", "LINEAR\tQUANTITY\t%\tTOTAL\tSQUARE");
            put(stream, "       FEET            WASTE        LN. FEET     FEET", "FEET\t\tWASTE\tLN. FEET\tFEET");
        }
    } else if (type == RPT_TYPE_PRICE || type == RPT_TYPE_BID) {
        const bool price = type == RPT_TYPE_PRICE;
        if (metric)
            line(price ? "      LENGTH  QUANTITY   %       UNIT UNIT OF      COST        COST       BID"
                       : "      LENGTH  QUANTITY   %       UNIT UNIT OF      COST        COST",
                 price ? "LENGTH\tQUANTITY\t%\tUNIT\tUNIT OF\tCOST\tCOST\tBID"
                       : "LENGTH\tQUANTITY\t%\tUNIT\tUNIT OF\tCOST\tCOST");
        else
            line(price ? "      LINEAR  QUANTITY   %       UNIT UNIT OF      COST        COST       BID"
                       : "      LINEAR  QUANTITY   %       UNIT UNIT OF      COST        COST",
                 price ? "LINEAR\tQUANTITY\t%\tUNIT\tUNIT OF\tCOST\tCOST\tBID"
                       : "LINEAR\tQUANTITY\t%\tUNIT\tUNIT OF\tCOST\tCOST");
        if (metric)
            put(stream, "                       WASTE     QTY  MEASURE     PER UM", "\t\tWASTE\tQTY\tMEASURE\tPER UM");
        else
            put(stream, "       FEET            WASTE     QTY  MEASURE     PER UM",
                "FEET\t\tWASTE\tQTY\tMEASURE\tPER UM");
    }
    print_newline(stream, 0, 0);
}

// Makes one pass over the coverage list. Sequential, By Plane, By Section and By Slope write their
// lines during that pass, while Summary and Slope Summary collect nodes in summary_list and write
// them afterwards. The closing totals follow in every grouping, and their money goes into the
// grand totals of REPORT_STATE.
CoverageSummaryList add_panels(std::FILE* stream, int flag)
{
    // Returns before the totals are reset or the stream is used, so the plot can call this with a
    // null stream.
    if (flag == 0)
        return plot_summary();

    COVERAGE_TOTALS& totals = coverage_totals();
    // The closing lines read these totals, so amounts from an earlier report must not remain in
    // them.
    totals = COVERAGE_TOTALS{};
    REPORT_STATE& state = report_state();
    const REPINFO_REC opt = current_report_options();
    const int coverage = opt.coverage;
    const bool totals_only = (opt.flags & RPT_FLAG_TOTALS_ONLY) != 0;
    const bool summary = coverage == RPT_COVERAGE_SUMMARY;
    if (get_brevindal_mode())
        report_put_twin("###METALPANELS");

    const char* title = nullptr;
    switch (coverage) {
    case RPT_COVERAGE_SEQUENTIAL: title = "Coverage in Sequence by Plane"; break;
    case RPT_COVERAGE_BY_PLANE: title = "Coverage Summarized by Plane"; break;
    case RPT_COVERAGE_BY_SECTION: title = "Coverage Summarized by Section"; break;
    case RPT_COVERAGE_SUMMARY: title = totals_only ? "" : "Coverage Summary"; break;
    case RPT_COVERAGE_BY_SLOPE: title = "Coverage Summarized by Section Slope"; break;
    case RPT_COVERAGE_SLOPE_SUMMARY: title = "Coverage Slope Summary"; break;
    // Any other code, RPT_COVERAGE_NONE among them, leaves out the whole section with its totals.
    // The material files are not open yet, so there is nothing to close.
    default: return {};
    }
    // A totals-only summary consists of its lines and totals, without title or rules.
    if (!(totals_only && summary)) {
        put(stream, title, title);
        print_newline(stream, 0, 0);
        print_newline(stream, 0, 0);
    }
    coverage_column_heading(stream, 1, COVERAGE_PANELS);

    // Both material files stay open for the loops below and are closed at the very end; a return
    // added in between would have to close them.
    opn_metpan();
    open_tileshingle_file();
    // 0 until the first metal section is met, then that panel's unit, and 'M' once two sections
    // differ: units A, A, B give A, A, M. It picks the unit label of the metal total.
    char unit_letter = 0;
    CoverageSummaryList summary_list;  // Summary, or the slopes of Slope Summary

    for (const V3D_SECTLIST& node : coverage_list()) {
        if (!report_section_included(node))
            continue;
        const int material = node_material(node);
        BlockMaterial m = load_material(stream, node.coverage, material, node.strip_width, node.piece_length);
        // Skipping here, before any area or cuts are added, keeps a section without a usable
        // material out of the lists and the total area.
        if (!m.found)
            continue;  // shown and written; the other sections go on
        if (node.coverage == COVERAGE_PANELS) {
            if (unit_letter == 0)
                unit_letter = m.panel.unit;
            else if (unit_letter != m.panel.unit)
                unit_letter = 'M';
        }
        std::string label;
        COVERAGE_SUMMARY_NODE* summary_node = nullptr;
        if (summary) {
            // Adds the section's area now; its cuts follow in the plane loop. Slope Summary has no
            // such step, because slope_merge adds the area of each plane.
            summary_node = summary_merge(summary_list, node, material);
        } else if (coverage != RPT_COVERAGE_SLOPE_SUMMARY) {
            // A totals-only report carries the group name in the label of its lines instead of a
            // section block. By Plane and By Slope replace this label further down.
            if (totals_only)
                label = node.name.substr(0, 10);
            else if (section_has_coverage(node))
                section_block(stream, node, m, coverage);
        }
        // Counts every section that got this far, even one without cuts, for the Total Surface
        // Area line of generate_report.
        state.total_area += node.total_area;

        // These lists belong to one section. By Plane passes the same short_list on from plane to
        // plane, and By Section gathers all planes in both lists before it writes.
        CutList long_list, short_list;
        CoverageSummaryList slopes;
        for (const PLANE_RESULT& r : node.results) {
            switch (coverage) {
            case RPT_COVERAGE_BY_SLOPE:
            case RPT_COVERAGE_SLOPE_SUMMARY: {
                // By Slope groups within the section and writes before the next one; Slope Summary
                // merges the same planes into one list for the whole report.
                COVERAGE_SUMMARY_NODE* s =
                    slope_merge(coverage == RPT_COVERAGE_BY_SLOPE ? slopes : summary_list, node, material, r);
                merge_piecelist(s->long_list, r.cuts, s->short_list, node.min_length, node.coverage);
                break;
            }
            case RPT_COVERAGE_SEQUENTIAL:
            case RPT_COVERAGE_BY_PLANE: {
                if (!totals_only && !r.cuts.empty()) {
                    if (is_metric()) {
                        const double shown = to_display_units(r.area, UT_AREA);
                        report_put(stream, strprintf("Plane %s(%d) - %.3f sqr m", node.name.c_str(), r.group, shown));
                        if (get_brevindal_mode()) {
                            // Tile and shingle sections have no tagged lines.
                            if (node.coverage != COVERAGE_TILES)
                                report_put_twin(strprintf("%s\t%s(%d)\t%.2f", "###PLANELINE", node.name.c_str(),
                                                          r.group, r.area));
                        } else {
                            report_put_twin(strprintf("Plane\t%s(%d)\t%.3f\tsqr m", node.name.c_str(), r.group, shown));
                        }
                    } else {
                        report_put(stream,
                                   strprintf("Plane %s(%d) - %.2f square ft.", node.name.c_str(), r.group, r.area));
                        if (get_brevindal_mode()) {
                            // Tile and shingle sections have no tagged lines.
                            if (node.coverage != COVERAGE_TILES)
                                report_put_twin(strprintf("%s\t%s(%d)\t%.2f", "###PLANELINE", node.name.c_str(),
                                                          r.group, r.area));
                        } else {
                            report_put_twin(
                                strprintf("Plane\t%s(%d)\t%.2f\tsquare ft.", node.name.c_str(), r.group, r.area));
                        }
                    }
                    print_newline(stream, 0, 0);
                }
                if (totals_only)
                    label = plane_label(node.name, r.group);
                // Leaves the switch, not the loop: a plane without cuts writes no lines and the
                // next plane follows.
                if (r.cuts.empty())
                    break;
                if (coverage == RPT_COVERAGE_SEQUENTIAL) {
                    coverage_column_heading(stream, 0, node.coverage);
                    // Sequential keeps the cuts in their own order and unmerged, so there are no
                    // short pieces to hand over.
                    CutList none;
                    section_lines(stream, node, m, r.cuts, none, label);
                } else {
                    CutList plane_long;
                    // Joins the pieces of this plane only; a fresh plane_long each time keeps the
                    // planes apart.
                    merge_piecelist(plane_long, r.cuts, short_list, node.min_length, node.coverage);
                    coverage_column_heading(stream, 0, node.coverage);
                    section_lines(stream, node, m, plane_long, short_list, label);
                }
                break;
            }
            case RPT_COVERAGE_BY_SECTION:
                merge_piecelist(long_list, r.cuts, short_list, node.min_length, node.coverage);
                break;
            case RPT_COVERAGE_SUMMARY:
                // Goes into the node found for this section before the loop, which other sections
                // of the same material and size share.
                merge_piecelist(summary_node->long_list, r.cuts, summary_node->short_list, node.min_length,
                                node.coverage);
                break;
            default: break;
            }
        }
        // Written after the plane loop, when all planes have been merged. A section without cuts
        // gets neither heading nor lines.
        if (coverage == RPT_COVERAGE_BY_SECTION && (!long_list.empty() || !short_list.empty())) {
            coverage_column_heading(stream, 0, node.coverage);
            section_lines(stream, node, m, long_list, short_list, label);
        } else if (coverage == RPT_COVERAGE_BY_SLOPE) {
            for (COVERAGE_SUMMARY_NODE& n : slopes) {
                // The nodes of one section differ in slope only, but the size row is looked up
                // from the keys of the node that node_lines is about to print.
                BlockMaterial nm = load_material(stream, n.kind, n.material, n.width, n.length);
                if (!nm.found)
                    continue;
                if (!totals_only) {
                    slope_line(stream, n.slope, n.area);
                    coverage_column_heading(stream, 0, n.kind);
                } else {
                    label = slope_label(node.name, n.slope);
                }
                node_lines(stream, n, nm, label);
            }
        }
    }

    // The summary passes.
    bool first = true;
    double previous_slope = 0.0;
    // The list is filled only by Summary and Slope Summary, so the other groupings pass straight
    // through. The material is loaded again because a node can stand for several sections.
    for (auto it = summary_list.begin(); it != summary_list.end(); ++it) {
        COVERAGE_SUMMARY_NODE& n = *it;
        BlockMaterial nm = load_material(stream, n.kind, n.material, n.width, n.length);
        if (!nm.found)
            continue;
        if (coverage == RPT_COVERAGE_SLOPE_SUMMARY && (first || !within_tol(n.slope, previous_slope))) {
            double area = 0.0;
            // Adds up the run of nodes that share this slope before their blocks are written.
            // Nodes of slope 8, 8 and 4 with areas 100, 50 and 30 give one slope line with 150
            // and, two nodes later, one with 30.
            for (auto j = it; j != summary_list.end() && within_tol(j->slope, n.slope); ++j)
                area += j->area;
            slope_line(stream, n.slope, area);
            if (!totals_only)
                print_newline(stream, 0, 0);
        }
        first = false;
        // Set only for nodes that are written, so a skipped node does not use up the slope line of
        // those after it.
        previous_slope = n.slope;
        if (!totals_only) {
            if (n.kind == COVERAGE_TILES)
                put(stream, tile_block_text(nm.tile, false), tile_block_text(nm.tile, true));
            else
                put(stream, metal_block_text(nm, n.width, n.length, false),
                    metal_block_text(nm, n.width, n.length, true));
            print_newline(stream, 0, 0);
            surface_area_line(stream, n.area);
            coverage_column_heading(stream, 0, n.kind);
        }
        node_lines(stream, n, nm, "");
    }

    // The totals.
    const char* unit = metal_unit_label(unit_letter);
    // The same condition that suppresses the title also drops the rule above the totals.
    const bool rules = !(totals_only && summary);
    const int type = opt.report_type;
    if (type == RPT_TYPE_CUTLIST) {
        if (rules) {
            put(stream, "               ====                 ========  ========", "\t====\t\t========\t========");
            print_newline(stream, 0, 0);
        }
        // In a cut list the total fields carry other values than in a priced report:
        // metal_quantity is printed as a length and metal_cost as an area.
        const std::string lt = length_to_text(totals.metal_quantity);
        const double shown = to_display_units(totals.metal_cost, UT_AREA);
        report_put(stream,
                   strprintf("METAL TOTAL    %4d Panels    %14s  %8.1f", totals.metal_count, lt.c_str(), shown));
        if (get_brevindal_mode())
            report_put_twin(strprintf("%s\t%4d\t%14s\t%8.1f", "###METALPANELTOTAL", totals.metal_count, lt.c_str(),
                                      totals.metal_cost));
        else
            report_put_twin(strprintf("METAL TOTAL\t%4d\tPanels\t%14s\t%8.1f", totals.metal_count, lt.c_str(), shown));
        print_newline(stream, 0, 0);
        put(stream,
            strprintf("TILE TOTAL   %6d Pieces            %6d Bundles", totals.tile_pieces, totals.tile_bundles),
            strprintf("TILE TOTAL\t%d\tPieces\t%d\tBundles", totals.tile_pieces, totals.tile_bundles));
    } else if (type == RPT_TYPE_PRICE || type == RPT_TYPE_BID) {
        const bool price = type == RPT_TYPE_PRICE;
        if (rules) {
            if (price)
                put(stream, "               ====          ========                      ========= =========",
                    "\t====\t\t========\t\t\t=========\t=========");
            else
                put(stream, "               ====          ========                      =========",
                    "\t====\t\t========\t\t\t=========");
            print_newline(stream, 0, 0);
        }
        if (price) {
            put(stream,
                strprintf("METAL TOTAL    %4d Panels   %8.1f %-10s           %9.2f %9.2f", totals.metal_count,
                          totals.metal_quantity, unit, totals.metal_cost, totals.metal_bid),
                strprintf("METAL TOTAL\t%4d\tPanels\t%8.1f\t%-10s\t\t%9.2f\t%9.2f", totals.metal_count,
                          totals.metal_quantity, unit, totals.metal_cost, totals.metal_bid));
            print_newline(stream, 0, 0);
            put(stream,
                strprintf("TILE TOTAL   %6d Pieces     %6d Bundles              %9.2f %9.2f", totals.tile_pieces,
                          totals.tile_bundles, totals.tile_cost, totals.tile_bid),
                strprintf("TILE TOTAL\t%d\tPieces\t%d\tBundles\t\t%.2f\t%.2f", totals.tile_pieces, totals.tile_bundles,
                          totals.tile_cost, totals.tile_bid));
        } else {
            put(stream,
                strprintf("METAL TOTAL    %4d Panels   %8.1f %-10s           %9.2f", totals.metal_count,
                          totals.metal_quantity, unit, totals.metal_cost),
                strprintf("METAL TOTAL\t%4d\tPanels\t%8.1f\t%-10s\t\t%9.2f", totals.metal_count, totals.metal_quantity,
                          unit, totals.metal_cost));
            print_newline(stream, 0, 0);
            put(stream,
                strprintf("TILE TOTAL   %6d Pieces     %6d Bundles              %9.2f", totals.tile_pieces,
                          totals.tile_bundles, totals.tile_cost),
                strprintf("TILE TOTAL\t%d\tPieces\t%d\tBundles\t\t%.2f", totals.tile_pieces, totals.tile_bundles,
                          totals.tile_cost));
        }
        // Metal and tiles are joined here, also for a totals-only report, which does not print the
        // COVERAGE TOTAL line but still needs the sum for the grand total.
        const double cost = totals.metal_cost + totals.tile_cost;
        const double bid = totals.metal_bid + totals.tile_bid;
        if (!totals_only) {
            print_newline(stream, 0, 0);
            if (price) {
                put(stream, "                                                           ========= =========",
                    "\t\t\t\t\t\t=========\t=========");
                print_newline(stream, 0, 0);
                put(stream,
                    strprintf("COVERAGE TOTAL                                             %9.2f %9.2f", cost, bid),
                    strprintf("COVERAGE TOTAL\t\t\t\t\t\t%.2f\t%.2f", cost, bid));
            } else {
                put(stream,
                    "                                                           =========", "\t\t\t\t\t\t=========");
                print_newline(stream, 0, 0);
                put(stream, strprintf("COVERAGE TOTAL                                             %9.2f", cost),
                    strprintf("COVERAGE TOTAL\t\t\t\t\t\t%.2f", cost));
            }
        }
        // The grand total adds the totals as printed, to the cent.
        state.grand_cost += report_cents(cost);
        // A bid report prints no bid column, so its bid sum is not carried on.
        if (price)
            state.grand_bid += report_cents(bid);
    }
    print_newline(stream, 0, 0);
    if (!totals_only) {
        print_chars(stream, LISTING_WIDTH, '-');
        print_newline(stream, 0, 0);
    }
    cls_metpan();
    close_tileshingle_file();
    // The collected summary has been written already; only the flag 0 call hands a list to its
    // caller.
    return {};
}
