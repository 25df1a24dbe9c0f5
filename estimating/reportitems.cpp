// The item sections of a report: the clips, fasteners, closures and other
// accessories counted per plane, the substrate and overlap material and the
// items of the details, by plane, by section or summarised, with their
// subtotals and section totals.
#include <cmath>
#include <cstdlib>

#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "model/message.h"
#include "model/units.h"

namespace {

// BY_PLANE, BY_SECTION and SUMMARY must stay consecutive and in this order, because item_title
// subtracts BY_PLANE to get its column.
enum Grouping { NONE, BY_PLANE, BY_SECTION, SUMMARY, ALL_SUMMARY };

// How the report groups the items of a kind.
Grouping item_grouping(const REPINFO_REC& opt, int kind)
{
    // Kinds 0 to 3 are coverage, detail, substrate and overlap items, and 4 is all of them
    // together. Details belong to a section and not to a plane, so kind 1 has no grouping by plane
    // and its codes start with the section. An option value not listed gives NONE, which makes
    // add_items leave the kind out.
    switch (kind) {
    case 0:
        switch (opt.coverage_items) {
        case 141: return BY_PLANE;
        case 142: return BY_SECTION;
        case 143: return SUMMARY;
        default: return NONE;
        }
    case 1:
        switch (opt.detail_items) {
        case 151: return BY_SECTION;
        case 152: return SUMMARY;
        default: return NONE;
        }
    case 2:
        switch (opt.substrate) {
        case 171: return BY_PLANE;
        case 172: return BY_SECTION;
        case 173: return SUMMARY;
        default: return NONE;
        }
    case 3:
        switch (opt.overlap) {
        case 181: return BY_PLANE;
        case 182: return BY_SECTION;
        case 183: return SUMMARY;
        default: return NONE;
        }
    case 4: return ALL_SUMMARY;
    default: return NONE;
    }
}

const char* item_title(int kind, Grouping g)
{
    static const char* const titles[4][3] = {
        {"Coverage Items Summarized by Plane", "Coverage Items Summarized by Section", "Coverage Items Summary"},
        {"", "Detail Items Summarized by Section", "Detail Items Summary"},
        {"Substrate Items Summarized by Plane", "Substrate Items Summarized by Section", "Substrate Items Summary"},
        {"Overlap Items Summarized by Plane", "Overlap Items Summarized by Section", "Overlap Items Summary"},
    };
    if (kind == 4)
        return "Items All Summary";
    // BY_SECTION is 2 and BY_PLANE is 1, so a section report takes column 1. The caller must have
    // ruled out NONE, which would index column -1.
    return titles[kind][g - BY_PLANE];
}

const ItemList& plane_items(const PLANE_RESULT& r, int kind)
{
    // Every kind other than 0 and 2 ends up with the overlap items, so callers have to deal with
    // kinds 1 and 4 before they get here.
    return kind == 0 ? r.accessory_items : kind == 2 ? r.substrate_items : r.overlap_items;
}

// The item totals of the section being written.
struct ItemTotals {
    double cost = 0.0;  // a bid report: marked up
    double bid = 0.0;
};
// add_items zeroes these before it walks the sections, each item_lines call adds its sums, and the
// final total line is printed from them.
ItemTotals& item_totals()
{
    static ItemTotals t;
    return t;
}

bool totals_only(const REPINFO_REC& opt) { return (opt.flags & RPT_FLAG_TOTALS_ONLY) != 0; }

void section_line(std::FILE* stream, const std::string& name)
{
    report_put_both(stream, strprintf("Section %s", name.c_str()), strprintf("Section\t%s", name.c_str()),
                    strprintf("%s\t%s", "###SECTIONNAME", name.c_str()));
    print_newline(stream, 0, 0);
}

}  // namespace

void report_put_both(std::FILE* stream, const std::string& text, const std::string& twin, const std::string& tagged)
{
    // The stream gets the text in either mode. In brevindal mode the twin takes only the tagged
    // form, so a line passed without one does not appear there; otherwise it takes the twin form.
    report_put(stream, text);
    if (get_brevindal_mode()) {
        if (!tagged.empty())
            report_put_twin(tagged);
    } else {
        report_put_twin(twin);
    }
}

double report_cents(double amount)
{
    // Rounded as the lines print it, so that the totals add up to what
    // the report shows.
    return std::strtod(strprintf("%.2f", amount).c_str(), nullptr);
}

void report_subtotal_lines(std::FILE* stream, const std::string& label, double cost, double bid)
{
    const REPINFO_REC opt = current_report_options();
    const int type = opt.report_type;
    const char* l = label.c_str();
    // A totals-only report has one row per plane or section. The label fills 10 characters and the
    // gap 49, so the amounts start after column 59, just as they do below SUBTOTAL in the full
    // report.
    if (totals_only(opt)) {
        if (type == RPT_TYPE_PRICE)
            report_put_both(stream, strprintf("%-10s%49s%9.2f %9.2f", l, "", cost, bid),
                            strprintf("%-10s\t\t\t\t\t\t%9.2f\t%9.2f", l, cost, bid));
        else if (type == RPT_TYPE_BID)
            report_put_both(stream, strprintf("%-10s%49s%9.2f", l, "", cost),
                            strprintf("%-10s\t\t\t\t\t\t%9.2f", l, cost));
        print_newline(stream, 0, 0);
        return;
    }
    if (type == RPT_TYPE_PRICE) {
        report_put_both(stream, std::string(59, ' ') + "--------- ---------", "\t\t\t\t\t\t---------\t---------");
        print_newline(stream, 0, 0);
        report_put_both(stream, strprintf("%-59s%9.2f %9.2f", "SUBTOTAL", cost, bid),
                        strprintf("SUBTOTAL\t\t\t\t\t\t%9.2f\t%9.2f", cost, bid));
        print_newline(stream, 0, 0);
    } else if (type == RPT_TYPE_BID) {
        report_put_both(stream, std::string(59, ' ') + "---------", "\t\t\t\t\t\t---------");
        print_newline(stream, 0, 0);
        report_put_both(stream, strprintf("%-59s%9.2f", "SUBTOTAL", cost), strprintf("SUBTOTAL\t\t\t\t\t\t%9.2f", cost));
        print_newline(stream, 0, 0);
    }
    // Ends the block with a further line break. For a cut list, which has no amounts, this is all
    // that is written.
    print_newline(stream, 0, 0);
}

void report_section_total(std::FILE* stream, const char* title, double cost, double bid, bool rule)
{
    const int type = current_report_options().report_type;
    if (type != RPT_TYPE_PRICE && type != RPT_TYPE_BID)
        return;
    const bool price = type == RPT_TYPE_PRICE;
    // Rounded before printing and before adding to the grand totals, so that the grand total
    // equals the sum of the section totals shown.
    cost = report_cents(cost);
    bid = report_cents(bid);
    if (rule) {
        if (price)
            report_put_both(stream, std::string(59, ' ') + "========= =========", "\t\t\t\t\t\t=========\t=========");
        else
            report_put_both(stream, std::string(59, ' ') + "=========", "\t\t\t\t\t\t=========");
        print_newline(stream, 0, 0);
    }
    REPORT_STATE& state = report_state();
    if (price) {
        report_put_both(stream, strprintf("%-59s%9.2f %9.2f", title, cost, bid),
                        strprintf("%s\t\t\t\t\t\t%9.2f\t%9.2f", title, cost, bid));
        // Only a price report has a separate bid. In a bid report the cost passed in already
        // includes the markup and goes into grand_cost alone.
        state.grand_bid += bid;
    } else {
        report_put_both(stream, strprintf("%-59s%9.2f", title, cost), strprintf("%s\t\t\t\t\t\t%9.2f", title, cost));
    }
    print_newline(stream, 0, 0);
    state.grand_cost += cost;
}

int item_units(double quantity)
{
    // Part units are rounded up, but an excess of up to about 0.01 is ignored so that small
    // calculation remainders do not add a unit: 3.005 gives 3 and 3.2 gives 4.
    const double whole = std::floor(quantity);
    return static_cast<int>(whole) + (quantity - whole > 0.01 ? 1 : 0);
}

void conglomerate_items(const ItemList& list, ItemList& combined)
{
    combined.clear();
    // Each entry is copied, so the caller's list keeps its angles. The copies all get -1, which
    // item_lines takes as no angle, and so entries of one item no longer differ by angle when they
    // are merged.
    for (REPORT_ITEM_NODE entry : list) {
        entry.angle = -1.0;
        merge_items(combined, entry);
    }
}

int section_has_items(const V3D_SECTLIST& node, int kind)
{
    if ((kind == 1 || kind == 4) && !node.details_aux.empty())
        return 1;
    // Details were tested above. Going on would make plane_items return the overlap items for kind
    // 1.
    if (kind == 1)
        return 0;
    for (const PLANE_RESULT& r : node.results) {
        if (kind == 4) {
            if (!r.accessory_items.empty() || !r.substrate_items.empty() || !r.overlap_items.empty())
                return 1;
        } else if (!plane_items(r, kind).empty()) {
            return 1;
        }
    }
    return 0;
}

void item_column_heading(std::FILE* stream, int totals, int kind)
{
    const REPINFO_REC opt = current_report_options();
    // add_items calls this once with totals 1 at the start and with totals 0 ahead of each list.
    // Only the call that matches the report's mode prints, so callers need not test the mode
    // themselves.
    if ((totals ? 1 : 0) != (totals_only(opt) ? 1 : 0))
        return;
    const int type = opt.report_type;
    if (totals_only(opt)) {
        const Grouping g = item_grouping(opt, kind);
        // A summary without item lines consists of the total line only and has no rows that need a
        // heading.
        if (g == SUMMARY || g == ALL_SUMMARY || g == NONE)
            return;
        if (g == BY_PLANE)
            report_put_both(stream, "PLANE     ", "PLANE\t");
        else
            report_put_both(stream, "SECTION   ", "SECTION\t");
        if (type == RPT_TYPE_PRICE)
            report_put_both(stream, "                                                      COST       BID",
                            "\t\t\t\t\tCOST\tBID");
        else if (type == RPT_TYPE_BID)
            report_put_both(stream, "                                                      COST", "\t\t\t\t\tCOST");
        print_newline(stream, 0, 0);
        return;
    }
    if (type == RPT_TYPE_CUTLIST) {
        // Only details can have an angle column, and combining them removes the angles.
        if ((kind == 1 || kind == 4) && !(opt.flags & RPT_FLAG_COMBINE_DETAILS))
            report_put_both(stream, "ITEM                               UNITS         ANGLE  ORDER INFO",
                            "ITEM\t\tUNITS\tANGLE\tORDER INFO");
        else
            report_put_both(stream, "ITEM                               UNITS                ORDER INFO",
                            "ITEM\t\tUNITS\t\tORDER INFO");
    } else if (type == RPT_TYPE_PRICE) {
        report_put_both(stream, "ITEM                               UNITS          PRICE         COST       BID",
                        "ITEM\t\tUNITS\t\t\tPRICE\tCOST\tBID");
    } else {
        // A bid report has no BID column, because its price and cost already include the markup.
        report_put_both(stream, "ITEM                               UNITS          PRICE         COST",
                        "ITEM\t\tUNITS\t\t\tPRICE\tCOST");
    }
    print_newline(stream, 0, 0);
}

void item_lines(std::FILE* stream, const ItemList& items, const std::string& label, int kind)
{
    const REPINFO_REC opt = current_report_options();
    const bool only = totals_only(opt);
    const int type = opt.report_type;
    // A cut list shows no amounts, so with totals only there is nothing to print.
    if (only && type == RPT_TYPE_CUTLIST)
        return;
    const bool combine = (opt.flags & RPT_FLAG_COMBINE_DETAILS) != 0;
    ItemList combined;
    if (combine)
        conglomerate_items(items, combined);
    const ItemList& list = combine ? combined : items;

    double sub_cost = 0.0, sub_bid = 0.0;
    for (const REPORT_ITEM_NODE& n : list) {
        ITEM_REC rec;
        if (get_item_rec(n.item, rec) != 1) {
            // An unknown item still gets a line with its number, and its zero cost leaves the
            // totals unchanged.
            rec = ITEM_REC{};
            rec.description = strprintf("ITEM %d NOT FOUND", n.item);
            rec.report_units.clear();
            rec.unit_cost = 0.0;
        }
        // Costs are based on the rounded units. A quantity of 12.3 at 2.50 with a markup of 0.2
        // counts as 13, costs 32.50 and is bid at 39.00.
        const int quantity = item_units(n.quantity);
        const double cost = rec.unit_cost * quantity;
        const double bid = cost * (1.0 + rec.markup);
        const char* name = rec.description.c_str();
        const char* order = rec.order_info.c_str();
        // The line is put together in two parts: this one fills 46 characters, the part for the
        // report type follows, and the line break comes last. A price line then ends its cost at
        // column 68 and its bid at 78, in line with the subtotals.
        if (!only)
            report_put_both(stream,
                            strprintf("%-30s %6d %-8s", name, quantity, rec.report_units.substr(0, 8).c_str()),
                            strprintf("%-30s\t%6d\t%-10s", name, quantity, rec.report_units.c_str()),
                            strprintf("%s\t%-30s\t%6d\t%-10s", "###ITEMLINE", name, quantity,
                                      rec.report_units.c_str()));
        if (type == RPT_TYPE_CUTLIST) {
            // Both forms use 10 characters before the order info, so it stays in one column with
            // or without an angle.
            if (!combine && n.angle != -1.0)
                report_put_both(stream, strprintf("   %5.1f\xB0 %s", n.angle, order),
                                strprintf("\t%5.1f\xB0\t%s", n.angle, order),
                                strprintf("\t%5.1f\t%s", n.angle, order));
            else
                report_put_both(stream, strprintf("          %s", order), strprintf("\t\t%s", order),
                                strprintf("\t%s", order));
        } else if (type == RPT_TYPE_PRICE) {
            if (!only)
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f  %8.2f", rec.unit_cost, cost, bid),
                                strprintf("\t\t\t%.4f\t%8.2f\t%8.2f", rec.unit_cost, cost, bid));
            sub_cost += cost;
            sub_bid += bid;
        } else {
            // The markup is included in the unit price shown, so 2.50 with 0.2 prints as 3.0000.
            // The bid is summed in sub_cost because the subtotal and total lines of this type
            // print only the cost; sub_bid stays zero.
            const double marked = rec.unit_cost * (1.0 + rec.markup);
            if (!only)
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f", marked, bid),
                                strprintf("\t\t\t%.4f\t%8.2f", marked, bid));
            sub_cost += bid;
        }
        if (!only)
            print_newline(stream, 0, 0);
    }

    const Grouping g = item_grouping(opt, kind);
    // A summary has a single list, and ITEM TOTAL follows it directly, so it gets no subtotal.
    if (g == BY_PLANE || g == BY_SECTION)
        report_subtotal_lines(stream, label, sub_cost, sub_bid);
    item_totals().cost += sub_cost;
    item_totals().bid += sub_bid;
}

void add_items(std::FILE* stream, int kind)
{
    const REPINFO_REC opt = current_report_options();
    const bool only = totals_only(opt);
    const int type = opt.report_type;
    if (only && type == RPT_TYPE_CUTLIST)
        return;
    // These tags go to the twin alone. They are written before the grouping is tested, so they
    // also appear for a kind that is switched off.
    if (get_brevindal_mode() && report_twin_on()) {
        if (kind == 0)
            report_put_twin(strprintf("%s\n", "###METALPANELITEMS"));
        else if (kind == 3)
            report_put_twin(strprintf("%s\n", "###OVERLAPITEMS"));
    }
    const Grouping g = item_grouping(opt, kind);
    if (g == NONE)
        return;
    const bool summary = g == SUMMARY || g == ALL_SUMMARY;
    // With totals only, a summary is reduced to its ITEM TOTAL line and needs no title.
    if (!(summary && only)) {
        const char* title = item_title(kind, g);
        report_put_both(stream, title, title);
        print_newline(stream, 0, 0);
        print_newline(stream, 0, 0);
    }

    item_totals() = {};
    item_column_heading(stream, 1, kind);
    // item_lines looks up item records between here and cls_item. All early returns lie above this
    // call, so the two stay paired.
    opn_item();
    std::string label;
    ItemList acc;
    for (const V3D_SECTLIST& node : coverage_list()) {
        if (!report_section_included(node))
            continue;
        if (!summary) {
            if (only) {
                // Cut to the 10 characters of the label column in report_subtotal_lines; a longer
                // name would push the amounts to the right.
                label = node.name.substr(0, 10);
            } else {
                label.clear();
                // A section without items of this kind gets no heading line in the full report.
                if (section_has_items(node, kind)) {
                    section_line(stream, node.name);
                    if (g == BY_PLANE)
                        print_newline(stream, 0, 0);
                }
            }
        }
        if (kind == 1) {
            merge_items(acc, node.details_aux);
        } else if (kind == 4) {
            for (const PLANE_RESULT& r : node.results) {
                merge_items(acc, r.accessory_items);
                merge_items(acc, r.substrate_items);
                merge_items(acc, r.overlap_items);
            }
            merge_items(acc, node.details_aux);
        } else {
            for (const PLANE_RESULT& r : node.results) {
                const ItemList& list = plane_items(r, kind);
                // acc collects items over the planes. By section it is printed and emptied after
                // each section, while in a summary it keeps growing until the loop is done.
                // Grouped by plane, each list is printed directly and acc is not used.
                if (g != BY_PLANE) {
                    merge_items(acc, list);
                    continue;
                }
                if (only) {
                    label = plane_label(node.name, r.group);
                } else {
                    if (list.empty())
                        continue;
                    if (is_metric()) {
                        // The area is held in square feet, which the other branch prints as it is.
                        // Only the text and the plain twin are converted; the tagged line carries
                        // the stored value in both branches.
                        const double shown = to_display_units(r.area, UT_AREA);
                        report_put_both(stream,
                                        strprintf("Plane %s(%d) - %.3f sqr m", node.name.c_str(), r.group, shown),
                                        strprintf("Plane\t%s(%d)\t%.3f\tsqr m", node.name.c_str(), r.group, shown),
                                        kind == 3 ? strprintf("%s\t%s(%d)\t%.2f", "###PLANELINE",
                                                              node.name.c_str(), r.group, r.area)
                                                  : std::string());
                    } else {
                        report_put_both(
                            stream, strprintf("Plane %s(%d) - %.2f square ft.", node.name.c_str(), r.group, r.area),
                            strprintf("Plane\t%s(%d)\t%.2f\tsquare ft.", node.name.c_str(), r.group, r.area),
                            kind == 3 ? strprintf("%s\t%s(%d)\t%.2f", "###PLANELINE", node.name.c_str(), r.group,
                                                  r.area)
                                      : std::string());
                    }
                    print_newline(stream, 0, 0);
                }
                // Empty planes get this far only in a totals-only report, where they produce no
                // row.
                if (!list.empty()) {
                    item_column_heading(stream, 0, kind);
                    item_lines(stream, list, label, kind);
                }
            }
        }
        if (g == BY_SECTION && !acc.empty()) {
            item_column_heading(stream, 0, kind);
            item_lines(stream, acc, label, kind);
            // Without this the next section would list and count these items again.
            acc.clear();
        }
    }
    if (summary && !acc.empty()) {
        item_column_heading(stream, 0, kind);
        item_lines(stream, acc, label, kind);
        acc.clear();
    }

    // The rule is left out when no amounts stand above the total. This call also adds the item
    // totals to the grand totals, so it runs even when no items were found.
    report_section_total(stream, "ITEM TOTAL", item_totals().cost, item_totals().bid, !(only && summary));
    if (!only) {
        print_chars(stream, LISTING_WIDTH, '-');
        print_newline(stream, 0, 0);
    }
    cls_item();
}
