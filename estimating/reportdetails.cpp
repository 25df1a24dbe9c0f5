// The details section of a report (the flashings counted along the roof
// edges with their flat sheets) and the project extras section.
#include <cmath>

#include "estimating/flatsheets.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "model/numtext.h"
#include "model/secinfo.h"
#include "model/units.h"

namespace {

// Running totals for the details section. detail_lines adds each block's subtotals, flat sheets
// included, and add_details prints the sums at the end.
struct DetailTotals {
    double cost = 0.0;  // a bid report: marked up
    double bid = 0.0;
};
// A function-local static holds the one shared instance, so its values outlive a single report.
// add_details must therefore clear it before the first detail_lines call.
DetailTotals& detail_totals()
{
    static DetailTotals t;
    return t;
}

bool totals_only(const REPINFO_REC& opt) { return (opt.flags & RPT_FLAG_TOTALS_ONLY) != 0; }

// Returns -1 when no defaults can be had for the section, so callers always have a value to hand
// to flatsheets_add.
int flat_sheet_material(const V3D_SECTLIST& node)
{
    INF_REC inf;
    if (coverage_node_defaults(node, inf) == 0)
        return -1;
    return inf.flat_sheet_material;
}

// The quantity of a detail in its unit with the unit text and the
// display types of the quantity and of its price.
struct DetailQuantity {
    // The initial values match the default case of detail_quantity: nothing to charge, and a unit
    // text that shows up in the printout.
    double quantity = 0.0;
    const char* unit = "ERROR";
    int shown = UT_FEET;
    int priced = UT_PER_FOOT;
};

// Turns the measured length or piece count into the unit the detail is priced by. The result stays
// in internal feet-based units; shown and priced tell detail_lines how to convert quantity and
// price for printing.
DetailQuantity detail_quantity(const DETAIL_REC& rec, const REPORT_DETAIL_NODE& n)
{
    const bool metric = is_metric();
    switch (rec.cost_unit) {
    case 'L': return {n.length, metric ? "LN M " : "LN FT", UT_FEET, UT_PER_FOOT};
    // Pieces are bought whole, so 3.2 becomes 4. The small subtraction keeps rounding noise from
    // adding a piece: 3.0000000001 stays 3.
    case 'P': return {std::ceil(n.pieces - 1e-9), "PIECES", UT_NUMBER, UT_NUMBER2};
    // A square is 100 square feet, hence the 0.01: 120 ft of a detail 1.5 ft wide is 180 sq ft, or
    // 1.8 squares.
    case 'Q': return {n.length * rec.width * 0.01, "SQUARE", UT_AREA100, UT_PER_SQFT2};
    case 'S': return {n.length * rec.width, metric ? "SQR M " : "SQR FT", UT_AREA, UT_PER_SQFT};
    // An unknown cost unit gives quantity 0, so the line is still listed but adds nothing to the
    // totals.
    default: return {0.0, "ERROR", UT_FEET, UT_PER_FOOT};
    }
}

// Writes only the amount columns and leaves the line open; the caller ends it. A cut list gets no
// text here.
void money_heading(std::FILE* stream, int type)
{
    if (type == RPT_TYPE_PRICE)
        report_put_both(stream, "                                                      COST       BID",
                        "\t\t\t\t\tCOST\tBID");
    else if (type == RPT_TYPE_BID)
        report_put_both(stream, "                                                      COST", "\t\t\t\t\tCOST");
}

}  // namespace

// The result is cleared before the list is read, so the two arguments must be different objects.
void conglomerate_details(const DetailList& list, DetailList& combined)
{
    combined.clear();
    // The entry is taken by value, so zeroing its angle leaves the caller's list unchanged.
    // Entries that differ only in angle then look alike to merge_details.
    for (REPORT_DETAIL_NODE entry : list) {
        entry.angle = 0.0;
        merge_details(combined, entry);
    }
}

// add_details calls this once with totals set, before the sections, and again with 0 ahead of each
// block of lines. The flag has to match the report's totals-only option, so just one of the two
// kinds of call prints.
void detail_column_heading(std::FILE* stream, int totals)
{
    const REPINFO_REC opt = current_report_options();
    if ((totals ? 1 : 0) != (totals_only(opt) ? 1 : 0))
        return;
    const int type = opt.report_type;
    if (totals_only(opt)) {
        // A totals-only summary has no row per section, so it needs no column heading.
        if (opt.details != RPT_DETAILS_BY_SECTION)
            return;
        report_put_both(stream, "SECTION   ", "SECTION\t");
        money_heading(stream, type);
        print_newline(stream, 0, 0);
        return;
    }
    if (type == RPT_TYPE_CUTLIST) {
        if (opt.flags & RPT_FLAG_COMBINE_DETAILS)
            report_put_both(stream, "DETAIL                             UNITS                ORDER INFO",
                            "DETAIL\t\tUNITS\t\tORDER INFO");
        else
            report_put_both(stream, "DETAIL                             UNITS         ANGLE  ORDER INFO",
                            "DETAIL\t\tUNITS\tANGLE\tORDER INFO");
    } else if (type == RPT_TYPE_PRICE) {
        report_put_both(stream, "DETAIL                             UNITS          PRICE         COST       BID",
                        "DETAIL\t\tUNITS\t\t\tPRICE\tCOST\tBID");
    } else {
        report_put_both(stream, "DETAIL                             UNITS          PRICE         COST",
                        "DETAIL\t\tUNITS\t\t\tPRICE\tCOST");
    }
    print_newline(stream, 0, 0);
}

// Prints one block of details with its flat sheets and adds the amounts to detail_totals. The
// block is a single section, or the merged list of all sections in summary mode. The detail and
// flat sheet files must already be open, as add_details arranges.
void detail_lines(std::FILE* stream, const DetailList& details, const std::string& label, int flat_sheet)
{
    const REPINFO_REC opt = current_report_options();
    const bool only = totals_only(opt);
    const int type = opt.report_type;
    if (only && type == RPT_TYPE_CUTLIST)
        return;
    const int combine = (opt.flags & RPT_FLAG_COMBINE_DETAILS) ? 1 : 0;
    DetailList combined;
    if (combine)
        conglomerate_details(details, combined);
    // Binds to one of two lists that both outlive the loop, so nothing is copied when details are
    // not combined.
    const DetailList& list = combine ? combined : details;

    double sub_cost = 0.0, sub_bid = 0.0;
    for (const REPORT_DETAIL_NODE& n : list) {
        DETAIL_REC rec;
        // A material without a record still gets a line, with its number in the text and zero cost
        // and markup, so the gap is visible and the totals are unaffected.
        if (get_detail_rec(n.material, rec) != 1) {
            rec = DETAIL_REC{};
            rec.description = strprintf("DETAIL %d NOT FOUND", n.material);
            rec.cost = 0.0;
            rec.markup = 0.0;
            rec.order_info.clear();
        }
        const DetailQuantity q = detail_quantity(rec, n);
        // Amounts come from the unconverted quantity and cost; the display conversions below serve
        // the printed text only. At 2.00 per foot, 50 ft and a markup of 0.25, cost is 100.00 and
        // bid is 125.00.
        const double cost = rec.cost * q.quantity;
        const double bid = cost * (1.0 + rec.markup);
        const double shown = to_display_units(q.quantity, q.shown);
        const double price = to_display_units(rec.cost, q.priced);
        const char* name = rec.description.c_str();
        const char* order = rec.order_info.c_str();
        // The third text carries the quantity unconverted, while the first two carry it in display
        // units.
        if (!only)
            report_put_both(stream, strprintf("%-30s %6.1f %-8s", name, shown, q.unit),
                            strprintf("%-30s\t%6.1f\t%-8s", name, shown, q.unit),
                            strprintf("%s\t%-30s\t%6.1f\t%-8s", "###DETAILLINE", name, q.quantity, q.unit));
        if (type == RPT_TYPE_CUTLIST) {
            // Combined entries have had their angle zeroed, so no angle is printed for them.
            if (combine)
                report_put_both(stream, strprintf("          %s", order), strprintf("\t\t%s", order), "");
            else
                report_put_both(stream, strprintf("   %5.1f\xB0 %s", n.angle, order),
                                strprintf("\t%5.1f\xB0\t%s", n.angle, order),
                                strprintf("\t%5.1f\t%s", n.angle, order));
        } else if (type == RPT_TYPE_PRICE) {
            if (!only)
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f  %8.2f", price, cost, bid),
                                strprintf("\t\t\t%.4f\t%8.2f\t%8.2f", price, cost, bid));
            // The sums are kept even when the line itself is suppressed, since a totals-only
            // report still needs them.
            sub_cost += cost;
            sub_bid += bid;
        } else {
            // The unit price is marked up as well, so that it agrees with the amount beside it:
            // 2.00 with a markup of 0.25 prints as 2.5000.
            if (!only)
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f", price * (1.0 + rec.markup), bid),
                                strprintf("\t\t\t%.4f\t%8.2f", price * (1.0 + rec.markup), bid));
            // A bid report has a single amount column, so the marked-up figure goes into the cost
            // sum and the details add nothing to sub_bid.
            sub_cost += bid;
        }
        if (!only)
            print_newline(stream, 0, 0);
    }

    // The flat sheets the details are cut from.
    const bool summary = opt.details == RPT_DETAILS_SUMMARY;
    double sheet_cost = 0.0, sheet_bid = 0.0;
    // In summary mode add_details has already started the flat sheet run and added every included
    // section, and it frees the run afterwards. Starting again here would break that sequence, so
    // only compute and write remain. Otherwise the block owns a complete run from init to free.
    if (summary) {
        flatsheets_compute(combine);
        flatsheets_write(stream, sheet_cost, sheet_bid);
    } else {
        flatsheets_init();
        flatsheets_add(flat_sheet, details, combine);
        flatsheets_compute(combine);
        flatsheets_write(stream, sheet_cost, sheet_bid);
        flatsheets_free();
    }
    sub_cost += sheet_cost;
    sub_bid += sheet_bid;

    // A summary is one block, so its subtotal would only repeat the section total that follows.
    if (!summary)
        report_subtotal_lines(stream, label, sub_cost, sub_bid);
    detail_totals().cost += sub_cost;
    detail_totals().bid += sub_bid;
}

// Drives the whole section: it opens the files, walks the included coverage sections, prints them
// one by one or merged, then writes the total. Both files stay open across all detail_lines calls,
// and nothing returns early between opening and closing.
void add_details(std::FILE* stream)
{
    const REPINFO_REC opt = current_report_options();
    const bool only = totals_only(opt);
    const int type = opt.report_type;
    if (only && type == RPT_TYPE_CUTLIST)
        return;
    // This marker is written before the details option is tested, so it appears even if the
    // section then prints nothing.
    if (get_brevindal_mode() && report_twin_on())
        report_put_twin(strprintf("%s\n", "###DETAILS"));
    const bool summary = opt.details == RPT_DETAILS_SUMMARY;
    if (opt.details != RPT_DETAILS_BY_SECTION && !summary)
        return;
    // A totals-only summary shrinks to its total line, so the title and the blank lines are left
    // out.
    if (!summary || !only) {
        const char* title = summary ? "Details Summary" : "Details Summarized by Section";
        report_put_both(stream, title, title);
    }
    if (!(only && summary)) {
        print_newline(stream, 0, 0);
        print_newline(stream, 0, 0);
    }

    detail_totals() = {};
    detail_column_heading(stream, 1);
    opn_detail();
    open_flatsheets_file();
    const int combine = (opt.flags & RPT_FLAG_COMBINE_DETAILS) ? 1 : 0;
    // One flat sheet run spans all sections in a summary; by section, detail_lines starts a fresh
    // run for each block.
    if (summary)
        flatsheets_init();
    std::string label;
    DetailList all;
    for (const V3D_SECTLIST& node : coverage_list()) {
        if (!report_section_included(node))
            continue;
        const int sheet = flat_sheet_material(node);
        if (summary) {
            merge_details(all, node.details);
            // Sheets are added per section because each may use a different flat sheet material,
            // which the merged list no longer tells apart. That is why the later summary call can
            // pass -1.
            flatsheets_add(sheet, node.details, combine);
            continue;
        }
        if (only) {
            // Ten characters fit the width of the SECTION column in the totals heading.
            label = node.name.substr(0, 10);
        } else if (!node.details.empty()) {
            label.clear();
            report_put_both(stream, strprintf("Section %s", node.name.c_str()),
                            strprintf("Section\t%s", node.name.c_str()),
                            strprintf("%s\t%s", "###SECTIONNAME", node.name.c_str()));
            print_newline(stream, 0, 0);
        }
        if (!node.details.empty()) {
            detail_column_heading(stream, 0);
            detail_lines(stream, node.details, label, sheet);
        }
    }
    if (summary) {
        // With no details there is nothing to compute or write, but the flat sheet run was started
        // and still has to be freed.
        if (!all.empty()) {
            detail_column_heading(stream, 0);
            detail_lines(stream, all, label, -1);
        }
        flatsheets_free();
    }
    close_flatsheets_file();

    report_section_total(stream, "DETAIL TOTAL", detail_totals().cost, detail_totals().bid, !(only && summary));
    if (!only) {
        print_chars(stream, LISTING_WIDTH, '-');
        print_newline(stream, 0, 0);
    }
    cls_detail();
}

// Lists the project extras and their total. It returns 1 on every path, including when the section
// is switched off or the extras file does not open.
int add_extras(std::FILE* stream)
{
    const REPINFO_REC opt = current_report_options();
    const bool only = totals_only(opt);
    const int type = opt.report_type;
    if ((opt.flags & RPT_FLAG_NO_EXTRAS) || (only && type == RPT_TYPE_CUTLIST))
        return 1;
    report_put_both(stream, "Extras Summary", "Extras Summary");
    print_newline(stream, 0, 0);
    print_newline(stream, 0, 0);
    // A totals-only cut list has already returned, so just the price and bid layouts are left to
    // tell apart here.
    if (only) {
        if (type == RPT_TYPE_PRICE)
            report_put_both(stream, "                                                                COST       BID",
                            "\t\t\t\t\t\tCOST\tBID");
        else
            report_put_both(stream, "                                                                COST",
                            "\t\t\t\t\t\tCOST");
    } else if (type == RPT_TYPE_CUTLIST) {
        report_put_both(stream, "DESCRIPTION                        UNITS                ORDER INFO",
                        "DESCRIPTION\t\tUNITS\t\tORDER INFO");
    } else if (type == RPT_TYPE_PRICE) {
        report_put_both(stream, "DESCRIPTION                        UNITS          PRICE         COST       BID",
                        "DESCRIPTION\t\tUNITS\t\t\tPRICE\tCOST\tBID");
    } else {
        report_put_both(stream, "DESCRIPTION                        UNITS          PRICE         COST",
                        "DESCRIPTION\t\tUNITS\t\t\tPRICE\tCOST");
    }
    print_newline(stream, 0, 0);

    double extras_cost = 0.0, extras_bid = 0.0;
    // If the file does not open, both sums stay 0 and the total line is still printed.
    if (open_extrasfile(0, 0)) {
        EXTRA_REC rec;
        for (int more = get_first_extrarec(rec, 0); more; more = get_next_extrarec(rec, 0)) {
            // Quantity and cost are used as stored, with the record's own unit text and no metric
            // conversion. Three units at 10.00 with a markup of 0.2 give a cost of 30.00 and a bid
            // of 36.00.
            const double cost = rec.cost * rec.quantity;
            const double bid = cost * (1.0 + rec.markup);
            extras_cost += cost;
            extras_bid += bid;
            // Skips the printing only; the amounts were added above so that the total is complete.
            if (only)
                continue;
            // Description and unit are cut to their column widths, because the format pads short
            // text but would let long text push the columns out of line.
            const std::string desc = rec.description.substr(0, 30);
            const std::string qty = format_number(rec.quantity, 6, 2);
            const std::string unit = rec.unit.substr(0, 8);
            report_put_both(stream, strprintf("%-30s %6s %-8s", desc.c_str(), qty.c_str(), unit.c_str()),
                            strprintf("%-30s\t%6s\t%-8s", desc.c_str(), qty.c_str(), unit.c_str()));
            if (type == RPT_TYPE_CUTLIST)
                report_put_both(stream, strprintf("          %s", rec.order_info.c_str()),
                                strprintf("\t\t%s", rec.order_info.c_str()));
            else if (type == RPT_TYPE_PRICE)
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f  %8.2f", rec.cost, cost, bid),
                                strprintf("\t\t\t%.4f\t%8.2f\t%8.2f", rec.cost, cost, bid));
            else
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f", rec.cost * (1.0 + rec.markup), bid),
                                strprintf("\t\t\t%.4f\t%8.2f", rec.cost * (1.0 + rec.markup), bid));
            print_newline(stream, 0, 0);
        }
        close_extrasfile(0);
    }

    // A bid report's total holds the marked-up amounts.
    report_section_total(stream, "EXTRAS TOTAL", type == RPT_TYPE_BID ? extras_bid : extras_cost, extras_bid, !only);
    if (!only) {
        if (type == RPT_TYPE_CUTLIST)
            print_newline(stream, 0, 0);
        print_chars(stream, LISTING_WIDTH, '-');
        print_newline(stream, 0, 0);
    }
    return 1;
}
