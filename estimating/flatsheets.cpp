/*
 * Turns lists of detail pieces into whole flat sheets and writes their quantities and money. One
 * shared state carries the work: flatsheets_init empties it, flatsheets_add gathers pieces into
 * groups by width and material, flatsheets_compute packs the groups as strips and merges equal
 * sheets, flatsheets_write reports them, and flatsheets_free clears up. The calls belong in that
 * order, with the same combine value for adding and computing. A material's index in the materials
 * list is also the index of its sheet list.
 */
#include "estimating/flatsheets.h"

#include <cmath>

#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "materials/details.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "model/message.h"
#include "model/units.h"

namespace {

// In feet, about 1/8 inch. Widths closer than this count as equal, and a strip may exceed a
// sheet's free width by this much.
constexpr double TOL = 0.01;

int material_index(const FLATSHEET_STATE& st, int material)
{
    for (std::size_t i = 0; i < st.materials.size(); ++i)
        if (st.materials[i] == material)
            return static_cast<int>(i);
    return -1;
}

// The record of a flat-sheet material; an unknown number gives a 48 in
// sheet named after its number, with no price.
FLATSHEETS_REC sheet_rec(int material)
{
    FLATSHEETS_REC rec;
    if (get_flatsheet_rec(material, rec) != 1) {
        rec = FLATSHEETS_REC{};
        rec.description = strprintf("FLAT SHEET %d NOT FOUND", material);
        rec.cost = 0.0;
        rec.markup = 0.0;
        rec.order_info.clear();
    }
    return rec;
}

void place_sheet(std::list<FLATSHEET_SHEET>& sheets, std::list<FLATSHEET_SHEET>::iterator moved)
{
    // Moves a sheet whose remaining width shrank to its ascending place.
    auto at = sheets.begin();
    while (at != sheets.end() && (at == moved || at->remaining < moved->remaining))
        ++at;
    // Splicing relinks the node without copying it, so the caller's iterator stays valid.
    sheets.splice(at, sheets, moved);
}

// Because the list ascends by free width, the first sheet that takes the strip is also the
// tightest. On a 4 ft sheet, strips of 1.5, 1.5 and 1 ft leave 2.5, then 1, then 0 ft.
void place_strip(FLATSHEET_STATE& st, int j, double sheet_width, double w)
{
    std::list<FLATSHEET_SHEET>& sheets = st.sheets[j];
    auto it = sheets.begin();
    while (it != sheets.end() && it->remaining + TOL < w)
        ++it;
    if (it == sheets.end()) {
        FLATSHEET_SHEET fresh;
        fresh.remaining = sheet_width - w;
        fresh.widths.push_back(w);
        fresh.counts.push_back(1);
        auto at = sheets.begin();
        while (at != sheets.end() && at->remaining < fresh.remaining)
            ++at;
        sheets.insert(at, std::move(fresh));
        return;
    }
    // The width is taken before the strip is recorded, so each path below must either move the
    // sheet to its new place or give the width back; otherwise the ascending order the search
    // relies on is lost.
    it->remaining -= w;
    for (std::size_t k = 0; k < it->widths.size(); ++k)
        if (std::fabs(it->widths[k] - w) < TOL) {
            ++it->counts[k];
            place_sheet(sheets, it);
            return;
        }
    if (it->widths.size() >= FLATSHEET_ENTRIES) {
        st.overflow = true;
        it->remaining += w;  // the strip is lost, the sheet keeps its width
        return;
    }
    // Keeping the widths descending gives equal sheets the same entry order, which same_pattern
    // needs.
    std::size_t k = 0;
    while (k < it->widths.size() && it->widths[k] >= w)
        ++k;
    it->widths.insert(it->widths.begin() + static_cast<std::ptrdiff_t>(k), w);
    it->counts.insert(it->counts.begin() + static_cast<std::ptrdiff_t>(k), 1);
    place_sheet(sheets, it);
}

// Compares entry by entry, so both sheets must list their widths in the same order. Free width is
// not looked at.
bool same_pattern(const FLATSHEET_SHEET& a, const FLATSHEET_SHEET& b)
{
    if (a.widths.size() != b.widths.size())
        return false;
    for (std::size_t k = 0; k < a.widths.size(); ++k)
        if (std::fabs(a.widths[k] - b.widths[k]) >= TOL || a.counts[k] != b.counts[k])
            return false;
    return true;
}

// Sheets cut A, B, A become A with multiplicity 2 and B with 1, in order of first appearance. Each
// sheet counts as one on entry, so this must run once per packing.
void group_sheets(std::list<FLATSHEET_SHEET>& sheets)
{
    std::list<FLATSHEET_SHEET> kept;
    for (FLATSHEET_SHEET& s : sheets) {
        bool merged = false;
        for (FLATSHEET_SHEET& k : kept)
            if (same_pattern(k, s)) {
                ++k.multiplicity;
                merged = true;
                break;
            }
        if (!merged) {
            s.multiplicity = 1;
            kept.push_back(std::move(s));
        }
    }
    sheets = std::move(kept);
}

// Two sheets holding three 1 ft strips and one 0.5 ft strip print as 2 SHEETS @ ((3 PIECES OF
// 12.00") + (1 PIECE OF 6.00")). The twin text gets the same figures separated by tabs.
void pattern_line(std::FILE* stream, const FLATSHEET_SHEET& s)
{
    const std::string first = strprintf(s.multiplicity == 1 ? "%d SHEET @ (" : "%d SHEETS @ (", s.multiplicity);
    report_put(stream, first);
    report_put_twin_normal(strprintf("%d\tX", s.multiplicity));
    int length = static_cast<int>(first.size());
    for (std::size_t k = 0; k < s.widths.size(); ++k) {
        const int n = s.counts[k];
        std::string text, twin;
        if (is_metric()) {
            const double m = to_display_units(s.widths[k], UT_FEET);
            text = strprintf(n == 1 ? "(%d PIECE OF %.3f m)" : "(%d PIECES OF %.3f m)", n, m);
            twin = strprintf("\t(%d X %.4f m)", n, m);
        } else {
            const double in = s.widths[k] * 12.0;
            text = strprintf(n == 1 ? "(%d PIECE OF %.2f\")" : "(%d PIECES OF %.2f\")", n, in);
            twin = strprintf("\t(%d X %.4f\")", n, in);
        }
        text += k + 1 == s.widths.size() ? ")" : " + ";
        const int l = static_cast<int>(text.size());
        // A piece that would bring the line to 80 characters starts a new one, and the five blanks
        // of its indent count towards the new length.
        if (length < 6 || l + length < 80) {
            length += l;
        } else {
            report_put(stream, "\n     ");
            length = l + 5;
        }
        report_put(stream, text);
        report_put_twin_normal(twin);
    }
    print_newline(stream, 0, 0);
}

}  // namespace

FLATSHEET_STATE& flatsheet_state()
{
    static FLATSHEET_STATE st;
    return st;
}

int flatsheets_init()
{
    flatsheet_state() = FLATSHEET_STATE{};
    return 1;
}

// A detail without a record is skipped. Otherwise its pieces join the group of the same width and
// material, or open a new one. Pieces stay fractional here; rounding up waits for
// flatsheets_compute.
int flatsheets_add(int material, const DetailList& details, int combine)
{
    if (material == -1)
        return 0;
    FLATSHEET_STATE& st = flatsheet_state();
    for (const REPORT_DETAIL_NODE& n : details) {
        DETAIL_REC rec;
        if (get_detail_rec(n.material, rec) != 1)
            continue;
        const double w = rec.width;
        bool taken = false;
        for (FLATSHEET_GROUP& g : st.groups) {
            if (std::fabs(g.width - w) > TOL || g.material != material)
                continue;
            taken = true;
            if (combine) {
                // With combine on, every bend angle shares entry 0, and the stored angle is just
                // that of the first detail.
                g.pieces[0] += n.pieces;
            } else {
                // Angles less than 1.0 apart from a stored entry share it; the entry keeps the
                // angle it was opened with.
                std::size_t k = 0;
                while (k < g.angles.size() && !(std::fabs(g.angles[k] - n.angle) < 1.0))
                    ++k;
                if (k < g.angles.size()) {
                    g.pieces[k] += n.pieces;
                } else if (g.angles.size() >= FLATSHEET_ENTRIES) {
                    st.overflow = true;
                } else {
                    g.angles.push_back(n.angle);
                    g.pieces.push_back(n.pieces);
                }
            }
            break;
        }
        if (taken)
            continue;
        if (material_index(st, material) < 0) {
            if (st.materials.size() >= FLATSHEET_MATERIALS) {
                // No sheet list is left for an eleventh material: its
                // strips are left out rather than counted on another
                // material's sheets.
                st.overflow = true;
                continue;
            }
            st.materials.push_back(material);
        }
        // Stops before the first group that is narrower by at least the tolerance, which keeps the
        // groups widest first. Groups of equal width but different material stay in order of
        // arrival.
        auto at = st.groups.begin();
        while (at != st.groups.end() && !(at->width <= w - TOL))
            ++at;
        st.groups.insert(at, FLATSHEET_GROUP{material, w, {n.angle}, {n.pieces}});
    }
    return 1;
}

// Groups come widest first, so narrow strips can fill what the wide ones leave over. Sheets
// already in the state are not cleared, so call it once after each flatsheets_init.
int flatsheets_compute(int combine)
{
    FLATSHEET_STATE& st = flatsheet_state();
    if (st.groups.empty())
        return 0;
    double widths[FLATSHEET_MATERIALS] = {};
    // Sheet widths are stored in inches and strip widths in feet: a 48 in sheet gives 4 ft.
    for (std::size_t i = 0; i < st.materials.size(); ++i)
        widths[i] = sheet_rec(st.materials[i]).width / 12.0;
    for (const FLATSHEET_GROUP& g : st.groups) {
        const int j = material_index(st, g.material);
        if (j < 0)
            continue;
        // Part pieces round up per entry. Two angles with 2.5 pieces each need 3 + 3 = 6 strips,
        // but 5 when combined. The 1e-9 keeps a sum such as 3.0000000001 from becoming 4.
        long strips = 0;
        if (combine)
            strips = static_cast<long>(std::ceil(g.pieces[0] - 1e-9));
        else
            for (double p : g.pieces)
                strips += static_cast<long>(std::ceil(p - 1e-9));
        for (long s = 0; s < strips; ++s)
            place_strip(st, j, widths[j], g.width);
    }
    for (std::size_t i = 0; i < st.materials.size(); ++i)
        group_sheets(st.sheets[i]);
    return 1;
}

// Both sums are zeroed before the early return, so the caller gets defined values even when
// nothing is written. With totals only, the lines are suppressed but the money is still added up.
int flatsheets_write(std::FILE* stream, double& cost, double& bid)
{
    cost = 0.0;
    bid = 0.0;
    FLATSHEET_STATE& st = flatsheet_state();
    int total = 0;
    for (std::size_t i = 0; i < st.materials.size(); ++i)
        for (const FLATSHEET_SHEET& s : st.sheets[i])
            total += s.multiplicity;
    if (st.materials.empty() || total == 0)
        return 0;
    const REPINFO_REC opt = current_report_options();
    const bool only = (opt.flags & RPT_FLAG_TOTALS_ONLY) != 0;
    const bool breakdown = (opt.flags & RPT_FLAG_FLATSHEETS) != 0;
    const int type = opt.report_type;
    if (!only) {
        print_newline(stream, 0, 0);
        if (type == RPT_TYPE_CUTLIST)
            report_put_both(stream, "FLAT SHEET                         UNITS                ORDER INFO",
                            "FLAT SHEET\t\tUNITS\t\tORDER INFO", "");
        else if (type == RPT_TYPE_PRICE)
            report_put_both(stream, "FLAT SHEET                         UNITS          PRICE         COST       BID",
                            "FLAT SHEET\t\tUNITS\t\t\tPRICE\tCOST\tBID", "");
        else
            report_put_both(stream, "FLAT SHEET                         UNITS          PRICE         COST",
                            "FLAT SHEET\t\tUNITS\t\t\tPRICE\tCOST", "");
        print_newline(stream, 0, 0);
    }
    for (std::size_t i = 0; i < st.materials.size(); ++i) {
        int sheets = 0;
        for (const FLATSHEET_SHEET& s : st.sheets[i])
            sheets += s.multiplicity;
        const FLATSHEETS_REC rec = sheet_rec(st.materials[i]);
        // Markup is a fraction: 3 sheets at 50.00 with markup 0.2 give a cost of 150.00 and a bid
        // of 180.00.
        const double c = rec.cost * sheets;
        const double b = (1.0 + rec.markup) * c;
        const char* name = rec.description.c_str();
        if (!only)
            report_put_both(stream, strprintf(sheets == 1 ? "%-30s %6d SHEET   " : "%-30s %6d SHEETS  ", name, sheets),
                            strprintf(sheets == 1 ? "%s\t%d\tSHEET" : "%s\t%d\tSHEETS", name, sheets), "");
        if (type == RPT_TYPE_PRICE) {
            if (!only)
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f  %8.2f", rec.cost, c, b),
                                strprintf("\t\t\t%.4f\t%.2f\t%.2f", rec.cost, c, b), "");
            cost += c;
            bid += b;
        } else if (type == RPT_TYPE_BID) {
            // A bid report shows the marked-up price as its only money, so that amount goes into
            // cost and bid stays 0.
            if (!only)
                report_put_both(stream, strprintf(" @ %8.4f = %8.2f", rec.cost * (1.0 + rec.markup), b),
                                strprintf("\t\t\t%.4f\t%.2f", rec.cost * (1.0 + rec.markup), b), "");
            cost += b;
        } else if (!only) {
            report_put_both(stream, strprintf("          %-20s", rec.order_info.c_str()),
                            strprintf("\t\t%s", rec.order_info.c_str()), "");
        }
        if (only)
            continue;
        print_newline(stream, 0, 0);
        if (breakdown)
            for (const FLATSHEET_SHEET& s : st.sheets[i])
                pattern_line(stream, s);
    }
    return 1;
}

int flatsheets_free()
{
    FLATSHEET_STATE& st = flatsheet_state();
    // The flag has to be read before the reset below clears it.
    if (st.overflow)
        show_message("Warning: Flat Sheets not computed properly due to memory allocation error.");
    flatsheet_state() = FLATSHEET_STATE{};
    return 1;
}
