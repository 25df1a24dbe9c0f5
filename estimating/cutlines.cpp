/*
 * Turns cut lists of metal panels and of tiles or shingles into priced report lines and running
 * totals. Pieces are first merged into lists sorted longest first, with those under a minimum
 * length set apart; these are then packed into minimum-length panels before the panel lines are
 * printed. Tiles take a shorter path, from cut list to whole pieces and bundles to a single line.
 * Each text goes both to the report and, in a separate layout, to its twin. The panel and the tile
 * routines add to one shared set of totals, even when the options suppress their printing, and
 * nothing here resets it.
 */
#include "estimating/cutlines.h"

#include <cmath>
#include <string>

#include "estimating/repinfo.h"
#include "materials/listing.h"
#include "model/lengthtext.h"
#include "model/message.h"
#include "model/units.h"

namespace {

// Also used to compare waste factors, not just lengths.
constexpr double LENGTH_TOL = 0.0001;

// A piece above 0.05 of a whole counts as one more.
int round_up_past(double value)
{
    // So 3.04 stays 3 and 3.2 becomes 4, which keeps a sliver from ordering a whole extra piece.
    double whole = std::floor(value);
    return static_cast<int>(whole) + (value - whole > 0.05 ? 1 : 0);
}

// Lines of the twin: the normal form, or in tagged mode the tagged form
// (empty: nothing).
void twin_line(const std::string& normal, const std::string& tagged = {})
{
    if (get_brevindal_mode()) {
        if (!tagged.empty())
            report_put_twin(tagged);
    } else {
        report_put_twin(normal);
    }
}

// Leaving out the tagged form drops the text from the twin in tagged mode, while the report itself
// still receives it.
void put(std::FILE* stream, const std::string& text, const std::string& twin, const std::string& tagged = {})
{
    report_put(stream, text);
    twin_line(twin, tagged);
}

}  // namespace

// A single instance lives for the whole run and is created on first use. Callers get a reference,
// so whatever they change is seen by every later report section.
COVERAGE_TOTALS& coverage_totals()
{
    static COVERAGE_TOTALS totals;
    return totals;
}

// Each label is padded to six characters so that the report columns line up; an unknown unit gives
// blanks of the same width.
const char* metal_unit_label(char unit)
{
    const bool metric = is_metric();
    switch (unit) {
    case 'L': return metric ? "LN M  " : "LN FT ";
    case 'M': return "MIXED ";
    case 'P': return "PANEL ";
    case 'Q': return "SQUARE";
    case 'S': return metric ? "SQR M " : "SQR FT";
    default: return "      ";
    }
}

// Adds each source piece to the long or the short list, joining it to an equal piece or inserting
// it in order. Mode 0 joins on length, mode 1 on length and waste factor, and other modes never
// join. The source list is left unchanged.
void merge_piecelist(CutList& long_list, const CutList& source, CutList& short_list, double min_length, int mode)
{
    for (const CUTLIST_NODE& s : source) {
        CutList* target = &long_list;
        // The sign of min_length selects the treatment. With 3, a piece of 2.5 goes to the short
        // list; with -3 it is dropped; with 0 no ordinary length counts as short. The tolerance
        // keeps a piece that is 3 apart from rounding noise in the long list.
        if (s.length < std::fabs(min_length) - LENGTH_TOL) {
            if (min_length > 0)
                target = &short_list;
            else
                continue;
        }
        auto it = target->begin();
        bool merged = false;
        for (; it != target->end(); ++it) {
            const bool same = std::fabs(it->length - s.length) < LENGTH_TOL &&
                              (mode == 0 || (mode == 1 && std::fabs(it->waste_factor - s.waste_factor) < LENGTH_TOL));
            if ((mode == 0 || mode == 1) && same) {
                // Count and waste add up, while the remaining fields stay those of the piece that
                // was there first.
                it->count += s.count;
                it->waste += s.waste;
                merged = true;
                break;
            }
        }
        if (merged)
            continue;
        // Keeps the list longest first, with equals in order of arrival. process_min_length relies
        // on this, since the first piece it finds that fits is then the longest.
        auto at = target->begin();
        while (at != target->end() && at->length >= s.length)
            ++at;
        target->insert(at, s);
    }
}

// Cuts the short pieces out of panels of min_length, filling each panel with the longest piece
// that still fits. With a minimum of 10 and pieces 6, 6 and 3, the first panel takes 6 and 3 and
// wastes 1, the second takes 6 and wastes 4. Every piece must be shorter than min_length, as
// merge_piecelist arranges; one that is not would never be taken and the outer loop would not end.
void process_min_length(CutList& short_list, double min_length, CUTLIST_NODE& min_node, BreakoutList& breakout,
                        double width)
{
    while (!short_list.empty()) {
        BREAKOUT_GROUP& group = breakout.emplace_back();
        min_node.count += 1;
        double remaining = min_length;
        for (;;) {
            auto piece = short_list.begin();
            // The comparison is strict, so a piece exactly as long as the remainder is not taken.
            while (piece != short_list.end() && !(piece->length < remaining))
                ++piece;
            if (piece == short_list.end())
                break;
            // The entry's waste covers its whole count, so it moves over with the first piece cut
            // and is then zeroed; otherwise each further piece of that entry would add it again.
            min_node.waste += piece->waste;
            piece->waste = 0.0;
            remaining -= piece->length;
            const bool same_as_last = !group.pieces.empty() && group.pieces.back().length == piece->length;
            if (piece->count > 1) {
                piece->count -= 1;
                if (same_as_last) {
                    group.pieces.back().count += 1;
                } else {
                    // Only one piece leaves an entry that has several, so the group gets a copy
                    // with count 1. Waste is not copied, as it has already gone to min_node.
                    CUTLIST_NODE one;
                    one.value = piece->value;
                    one.length = piece->length;
                    one.net_length = piece->net_length;
                    one.run = piece->run;
                    one.waste_factor = piece->waste_factor;
                    one.count = 1;
                    group.pieces.push_back(one);
                }
            } else if (same_as_last) {
                group.pieces.back().count += 1;
                short_list.erase(piece);
            } else {
                // The last piece of an entry moves over as a list node, which takes it off the
                // short list in the same step and lets the outer loop come to an end.
                group.pieces.splice(group.pieces.end(), short_list, piece);
            }
        }
        // What is left of the panel is waste too, turned into an area by the panel width.
        min_node.waste += remaining * width;
    }
    // Identical neighbouring panels become one group.
    auto same_pieces = [](const CutList& a, const CutList& b) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i->length != j->length || i->count != j->count)
                return false;
        return true;
    };
    for (auto g = breakout.begin(); g != breakout.end(); ++g) {
        auto next = std::next(g);
        while (next != breakout.end() && same_pieces(g->pieces, next->pieces)) {
            g->count += next->count;
            next = breakout.erase(next);
        }
    }
}

// Works out whole pieces and bundles for a cut list. Fractions are summed over all cuts and
// rounded once, so that small remainders from different cuts can share a tile.
void count_tiles_bundles(const CutList& cuts, const TILESHINGLE_REC& rec, int& pieces, int& bundles)
{
    double sum = 0.0;
    for (const CUTLIST_NODE& n : cuts) {
        double tiles = n.count;
        if (rec.reuse_extra == 1 && rec.width > 0) {
            // Cut values are in feet and tile widths in inches. If the offcut is wide enough to
            // use again, only the used share is charged: three cuts of 2 feet from a 36 inch tile
            // count as 24 / 36 * 3 = 2 tiles instead of 3.
            const double offcut = rec.width - n.value * 12.0;
            if (offcut >= rec.reuse_width - LENGTH_TOL)  // lengths carry rounding noise
                tiles = (n.value * 12.0 / rec.width) * n.count;
        }
        // The waste factor is a percentage, so 10 raises the count by a tenth.
        sum += tiles * (1.0 + n.waste_factor * 0.01);
    }
    pieces = round_up_past(sum);
    // Without a bundle size each piece counts as its own bundle, which also avoids a division by
    // zero. Otherwise 45 pieces at 20 per bundle make 2.25, hence 3 bundles.
    if (rec.pieces_per_bundle <= 0)
        bundles = pieces;
    else
        bundles = round_up_past(static_cast<double>(pieces) / rec.pieces_per_bundle);
}

// Prints one size of panel: a line per cut, then the minimum-length line, the subtotal and the
// breakout, and finally adds to the shared totals. With action 'A' and a positive min_length the
// short list is used up, so a caller cannot read it afterwards.
void panel_lines(std::FILE* stream, const CutList* cuts, double width, const METPAN_REC& panel, int size_row,
                 const char* label, CutList& short_list, double min_length, char action)
{
    const REPINFO_REC opt = current_report_options();
    const bool totals_only = (opt.flags & RPT_FLAG_TOTALS_ONLY) != 0;
    const bool summary = opt.coverage == RPT_COVERAGE_SUMMARY;
    const int type = opt.report_type;
    // A row number outside the table gives a default row rather than an access past the array.
    const PANEL_SIZE row = (size_row >= 0 && size_row < METPAN_REC::MAX_SIZES) ? panel.sizes[size_row] : PANEL_SIZE{};
    const char* unit_label = metal_unit_label(panel.unit == 'M' ? ' ' : panel.unit);
    const std::string name = label ? label : "";

    CUTLIST_NODE min_node;
    min_node.value = min_node.length = min_node.net_length = min_length;
    // Count 0 means that no minimum-length panel is needed, which later suppresses both its line
    // and the breakout. Run -1 matches neither direction, so this line never brings up a heading.
    min_node.count = 0;
    min_node.run = -1;
    BreakoutList breakout;
    // Packing has to come before any printing, because it determines the count and waste shown on
    // the minimum-length line.
    if (!short_list.empty() && min_length > 0 && action == 'A')
        process_min_length(short_list, min_length, min_node, breakout, width);

    int panel_count = 0;
    double quantity_total = 0.0, area_total = 0.0, cost_total = 0.0, bid_total = 0.0;
    bool forward_marked = false, back_marked = false;

    // Prints one cut line and adds it to the sums. The sums are kept even with totals only, where
    // the printing is skipped.
    auto one = [&](const CUTLIST_NODE& n, bool marked) {
        // Sequential lists get a heading at the first cut of each direction. Once "Back:" is out,
        // "Forward:" is no longer written.
        if (opt.coverage == RPT_COVERAGE_SEQUENTIAL && !totals_only) {
            if (n.run == 0 && !forward_marked && !back_marked) {
                put(stream, "Forward:", "Forward:");
                forward_marked = true;
                print_newline(stream, 0, 0);
            } else if (n.run == 1 && !back_marked) {
                put(stream, "Back:", "Back:");
                back_marked = true;
                print_newline(stream, 0, 0);
            }
        }
        double feet = 0.0, inches = 0.0;
        const std::string text = length_to_text(n.value, feet, inches);
        // Built from the feet and inches handed back with the text: 3 panels of 10 feet 6 inches
        // give 30 + 18 / 12 = 31.5 feet.
        const double total_length = n.count * feet + n.count * inches / 12.0;
        // Waste is an area shown as a share of the material: 12 over 40 feet at width 3 is 10
        // percent. No material gives 0, and the result is held between 0 and 99.
        double waste = (total_length * width) > 0 ? n.waste * 100.0 / (total_length * width) : 0.0;
        if (waste < 0.01)
            waste = 0.0;
        if (waste > 99.0)
            waste = 99.0;
        const double area = total_length * row.eff_width;
        if (!totals_only) {
            // The asterisk refers the reader to the breakout below; the text field is one narrower
            // to make room for it.
            if (marked)
                put(stream, strprintf("*%12s   %3d   %5.1f", text.c_str(), n.count, waste),
                    strprintf("*%12s\t%3d\t%5.1f", text.c_str(), n.count, waste),
                    strprintf("%s\t%12s\t%3d\t%5.1f", "###METALPANELLINEMINIMUM", text.c_str(), n.count, waste));
            else
                put(stream, strprintf("%13s   %3d   %5.1f", text.c_str(), n.count, waste),
                    strprintf("%13s\t%3d\t%5.1f", text.c_str(), n.count, waste),
                    strprintf("%s\t%13s\t%3d\t%5.1f", "###METALPANELLINE", text.c_str(), n.count, waste));
        }
        panel_count += n.count;
        if (type == RPT_TYPE_CUTLIST) {
            if (!totals_only) {
                const std::string length_text = length_to_text(total_length);
                const double shown = to_display_units(area, UT_AREA);
                // The tagged form carries the area unconverted, the other two in display units.
                put(stream, strprintf("   %14s   %7.1f", length_text.c_str(), shown),
                    strprintf("\t%14s\t%7.1f", length_text.c_str(), shown),
                    strprintf("\t%14s\t%7.1f", length_text.c_str(), area));
            }
            quantity_total += total_length;
            area_total += area;
        } else if (type == RPT_TYPE_PRICE || type == RPT_TYPE_BID) {
            // Cost is worked out on quantity, in feet or square feet, while shown is the same
            // amount in display units. For squares, 250 square feet become a quantity of 2.5. An
            // unlisted unit leaves both at 0, so the line costs nothing.
            double quantity = 0.0, shown = 0.0;
            int price_type = UT_PER_FOOT;
            switch (panel.unit) {
            case 'L':
                quantity = total_length;
                shown = to_display_units(quantity, UT_FEET);
                price_type = UT_PER_FOOT;
                break;
            case 'P':
                quantity = n.count;
                shown = quantity;
                price_type = UT_NUMBER2;
                break;
            case 'Q':
                quantity = area * 0.01;
                shown = to_display_units(quantity, UT_AREA100);
                price_type = UT_PER_SQFT2;
                break;
            case 'S':
                quantity = area;
                shown = to_display_units(area, UT_AREA);
                price_type = UT_PER_SQFT;
                break;
            default:
                quantity = 0.0;
                shown = 0.0;
                price_type = UT_PER_FOOT;
                break;
            }
            // For price and bid this sum is in display units, whereas a cut list sums plain feet.
            quantity_total += shown;
            const double cost = row.cost * quantity;
            // Markup is a fraction: a cost of 100 with 0.25 gives a bid of 125.
            const double bid = cost * (1.0 + row.markup);
            if (!totals_only)
                put(stream, strprintf("   %7.1f %-8s", shown, unit_label),
                    strprintf("\t%7.1f\t%-8s", shown, unit_label));
            const double unit_price = to_display_units(row.cost, price_type);
            if (type == RPT_TYPE_PRICE) {
                if (!totals_only)
                    put(stream, strprintf(" @ %8.4f = %8.2f  %8.2f", unit_price, cost, bid),
                        strprintf("\t%.4f\t%8.2f\t%8.2f", unit_price, cost, bid));
                cost_total += cost;
                bid_total += bid;
            } else {
                const double marked_up = unit_price * (1.0 + row.markup);
                if (!totals_only)
                    put(stream, strprintf(" @ %8.4f = %8.2f", marked_up, bid),
                        strprintf("\t%.4f\t%8.2f", marked_up, bid));
                // A bid has a single money column, so the marked-up amount is stored as the cost
                // and bid_total stays 0.
                cost_total += bid;
            }
        }
        if (!totals_only)
            print_newline(stream, 0, 0);
    };

    // A null list is allowed; the report may then consist of minimum-length panels alone.
    if (cuts)
        for (const CUTLIST_NODE& n : *cuts)
            one(n, false);
    if (min_node.count > 0)
        one(min_node, true);

    // The subtotal, or with Totals Only the group's line.
    const char* label_text = name.c_str();
    bool wrote_subtotal = false;
    if (!totals_only) {
        const char* rule = nullptr;
        const char* rule_twin = nullptr;
        switch (type) {
        case RPT_TYPE_CUTLIST:
            rule = "               ----                 --------  --------";
            rule_twin = "\t----\t\t--------\t--------";
            break;
        case RPT_TYPE_PRICE:
            rule = "               ----          --------                      --------- ---------";
            rule_twin = "\t----\t\t--------\t\t\t---------\t---------";
            break;
        case RPT_TYPE_BID:
            rule = "               ----          --------                      ---------";
            rule_twin = "\t----\t\t--------\t\t\t---------";
            break;
        default: break;
        }
        // A report type without a rule prints no empty line either.
        if (rule) {
            put(stream, rule, rule_twin);
            print_newline(stream, 0, 0);
        }
        switch (type) {
        case RPT_TYPE_CUTLIST: {
            const std::string lt = length_to_text(quantity_total);
            const double shown = to_display_units(area_total, UT_AREA);
            put(stream, strprintf("SUBTOTAL       %4d Panels    %14s  %8.1f", panel_count, lt.c_str(), shown),
                strprintf("SUBTOTAL\t%4d\tPanels\t%14s\t%8.1f", panel_count, lt.c_str(), shown),
                strprintf("%s\t%4d\t%14s\t%8.1f", "###METALPANELSUBTOTAL", panel_count, lt.c_str(), area_total));
            wrote_subtotal = true;
            break;
        }
        case RPT_TYPE_PRICE:
            put(stream,
                strprintf("SUBTOTAL       %4d Panels   %8.1f %-8s             %9.2f %9.2f", panel_count, quantity_total,
                          unit_label, cost_total, bid_total),
                strprintf("SUBTOTAL\t%4d\tPanels\t%8.1f\t%-8s\t\t%9.2f\t%9.2f", panel_count, quantity_total, unit_label,
                          cost_total, bid_total));
            wrote_subtotal = true;
            break;
        case RPT_TYPE_BID:
            put(stream,
                strprintf("SUBTOTAL       %4d Panels   %8.1f %-8s             %9.2f", panel_count, quantity_total,
                          unit_label, cost_total),
                strprintf("SUBTOTAL\t%4d\tPanels\t%8.1f\t%-8s\t\t%9.2f", panel_count, quantity_total, unit_label,
                          cost_total));
            wrote_subtotal = true;
            break;
        default: break;
        }
    } else if (!summary) {
        switch (type) {
        case RPT_TYPE_CUTLIST: {
            const std::string lt = length_to_text(quantity_total);
            const double shown = to_display_units(area_total, UT_AREA);
            put(stream, strprintf("%-10s     %4d           %14s  %8.1f", label_text, panel_count, lt.c_str(), shown),
                strprintf("%-10s\t%4d\t\t%14s\t%8.1f", label_text, panel_count, lt.c_str(), shown));
            wrote_subtotal = true;
            break;
        }
        case RPT_TYPE_PRICE:
            put(stream,
                strprintf("%-10s     %4d          %8.1f                      %9.2f %9.2f", label_text, panel_count,
                          quantity_total, cost_total, bid_total),
                strprintf("%-10s\t%4d\t\t%8.1f\t\t\t%9.2f\t%9.2f", label_text, panel_count, quantity_total, cost_total,
                          bid_total));
            wrote_subtotal = true;
            break;
        case RPT_TYPE_BID:
            put(stream,
                strprintf("%-10s     %4d          %8.1f                      %9.2f", label_text, panel_count,
                          quantity_total, cost_total),
                strprintf("%-10s\t%4d\t\t%8.1f\t\t\t%9.2f", label_text, panel_count, quantity_total, cost_total));
            wrote_subtotal = true;
            break;
        default: break;
        }
    }
    if (wrote_subtotal)
        print_newline(stream, 0, 0);

    // The breakout of the minimum-length panels.
    if (!totals_only && min_node.count > 0) {
        put(stream, "* Minimum Length Panel Breakout:", "* Minimum Length Panel Breakout:");
        print_newline(stream, 0, 0);
        for (const BREAKOUT_GROUP& g : breakout) {
            std::string line = strprintf("%d X (", g.count);
            std::string twin = strprintf("%d X\t(", g.count);
            std::string tagged = strprintf("%s\t%d\t", "###METALPANELMINIMUMBREAKDOWN", g.count);
            bool first = true;
            for (const CUTLIST_NODE& p : g.pieces) {
                const std::string t = length_to_text(p.value);
                if (!first) {
                    line += " + ";
                    twin += "\t";
                    tagged += "\t";
                }
                first = false;
                line += strprintf("(%d X %s)", p.count, t.c_str());
                twin += strprintf("(%d X %s)", p.count, t.c_str());
                tagged += strprintf("%d\t%s", p.count, t.c_str());
            }
            line += ")";
            twin += ")";
            put(stream, line, twin, tagged);
            print_newline(stream, 0, 0);
        }
    }
    breakout.clear();
    if (!totals_only)
        print_newline(stream, 0, 0);

    COVERAGE_TOTALS& t = coverage_totals();
    t.metal_quantity += quantity_total;
    t.metal_count += panel_count;
    // A cut list has no prices, so the cost total holds area for that report type.
    if (type == RPT_TYPE_CUTLIST)
        t.metal_cost += area_total;
    else
        t.metal_cost += cost_total;
    t.metal_bid += bid_total;
}

// Prints one tile or shingle item as a single line and adds it to the shared totals. Everything is
// priced on whole pieces or bundles after rounding, not on the net cuts.
void tile_lines(std::FILE* stream, const CutList& cuts, const TILESHINGLE_REC& rec, const char* label)
{
    const REPINFO_REC opt = current_report_options();
    const bool totals_only = (opt.flags & RPT_FLAG_TOTALS_ONLY) != 0;
    const bool summary = opt.coverage == RPT_COVERAGE_SUMMARY;
    const int type = opt.report_type;
    int pieces = 0, bundles = 0;
    count_tiles_bundles(cuts, rec, pieces, bundles);
    // Width and exposure are in inches: 100 pieces 36 wide with an exposure of 6 give 300 feet and
    // 150 square feet.
    const double length = pieces * rec.width / 12.0;
    const double area = length * rec.exposure / 12.0;

    // Pricing by the piece is the default, used for any cost unit the switch does not list.
    const char* unit = "PIECE ";
    double quantity = pieces;
    int price_type = UT_NUMBER2;
    switch (rec.cost_unit) {
    case 1:
        unit = is_metric() ? "LN M  " : "LN FT ";
        quantity = length;
        price_type = UT_PER_FOOT;
        break;
    case 2:
        unit = is_metric() ? "SQR M " : "SQR FT";
        quantity = area;
        price_type = UT_PER_SQFT;
        break;
    case 3:
        unit = "SQUARE";
        quantity = area * 0.01;
        price_type = UT_PER_SQFT2;
        break;
    case 4:
        unit = "BUNDLE";
        quantity = bundles;
        price_type = UT_NUMBER2;
        break;
    default: break;
    }
    // Amounts use the rate and quantity before conversion; display conversion is applied just to
    // the unit prices printed beside them.
    const double cost = rec.cost * quantity;
    const double marked_up_price = rec.cost * (1.0 + rec.markup);
    const double bid = marked_up_price * quantity;
    const double price_shown = to_display_units(rec.cost, price_type);
    const double marked_shown = to_display_units(marked_up_price, price_type);
    const std::string name = label ? label : "";

    if (!totals_only) {
        switch (type) {
        case RPT_TYPE_CUTLIST:
            put(stream, strprintf("             %6d                   %6d", pieces, bundles),
                strprintf("\t%d\t\t%d", pieces, bundles));
            break;
        case RPT_TYPE_PRICE:
            put(stream,
                strprintf("             %6d            %6d %-6s   @ %8.4f = %8.2f  %8.2f", pieces, bundles, unit,
                          price_shown, cost, bid),
                strprintf("\t%d\t\t%d\t%-6s\t%.4f\t%.2f\t%.2f", pieces, bundles, unit, price_shown, cost, bid));
            break;
        case RPT_TYPE_BID:
            put(stream,
                strprintf("             %6d            %6d %-6s   @ %8.4f = %8.2f", pieces, bundles, unit, marked_shown,
                          bid),
                strprintf("\t%d\t\t%d\t%-6s\t%.4f\t%.2f", pieces, bundles, unit, marked_shown, bid));
            break;
        default: break;
        }
        print_newline(stream, 0, 0);
        // The second newline leaves a blank line after the item, which the totals-only form does
        // without.
        print_newline(stream, 0, 0);
    } else if (!summary) {
        switch (type) {
        case RPT_TYPE_CUTLIST:
            put(stream, strprintf("%-10s   %6d                   %6d", name.c_str(), pieces, bundles),
                strprintf("%s\t%d\t\t%d", name.c_str(), pieces, bundles));
            break;
        case RPT_TYPE_PRICE:
            put(stream,
                strprintf("%-10s   %6d            %6d                       %8.2f  %8.2f", name.c_str(), pieces,
                          bundles, cost, bid),
                strprintf("%s\t%d\t\t%d\t\t\t%.2f\t%.2f", name.c_str(), pieces, bundles, cost, bid));
            break;
        case RPT_TYPE_BID:
            put(stream,
                strprintf("%-10s   %6d            %6d                       %8.2f", name.c_str(), pieces, bundles, bid),
                strprintf("%s\t%d\t\t%d\t\t\t%.2f", name.c_str(), pieces, bundles, bid));
            break;
        default: break;
        }
        print_newline(stream, 0, 0);
    }

    COVERAGE_TOTALS& t = coverage_totals();
    t.tile_pieces += pieces;
    t.tile_bundles += bundles;
    // As with panels, a bid report keeps its marked-up amount in the cost total and leaves the bid
    // total alone.
    if (type == RPT_TYPE_BID) {
        t.tile_cost += bid;
    } else {
        t.tile_cost += cost;
        t.tile_bid += bid;
    }
}
