/*
 * Writes the text report and, when the tab-file switch is on, its tab-separated twin.
 * generate_report refreshes the quantities, opens the streams, resets the shared REPORT_STATE,
 * then calls the section writers in turn; they add their money and area to that state, from which
 * the closing totals are printed. The options come from the program settings and not from
 * arguments, so they must be in place before the call. The files are put in place only when the
 * streams are closed, and that result decides the return value.
 */
#include "estimating/report.h"

#include <algorithm>

#include "planview/bars/prompt.h"
#include "estimating/quantitycount.h"
#include "estimating/repinfo.h"
#include "estimating/reportview.h"
#include "estimating/reportheaders.h"
#include "materials/listing.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Fills an empty report name on first use and stores it through the reference, so the report and
// its twin share one base name.
std::string report_name()
{
    std::string& name = current_report_name();
    if (name.empty())
        name = to_upper(program_dirs().project_name + "_" + current_report_options().name);
    return name;
}

std::string project_dir_file(const std::string& name)
{
    const PROGRAM_DIRS& d = program_dirs();
    // No separator is added after projects_dir, so it has to end in one. Project BARN and file
    // X.TXT give the directory BARN.DIR below it, with X.TXT inside.
    return d.projects_dir + d.project_name + ".DIR" + PATH_SEP + name;
}

// Closes a report stream: its file takes the place of the old one only
// when it was written whole. False (with a message) when it was not.
bool close_stream(std::FILE*& f, const std::string& path)
{
    // A null stream means that no twin was opened, which counts as success.
    if (!f)
        return true;
    bool ok = close_saved_stream(f) == 0;
    f = nullptr;
    if (!ok) {
        std::string text = "ERROR(generate_report): Could not write " + path + "; the file is left as it was.";
        show_message(text.c_str());
    }
    return ok;
}

}  // namespace

// The tagged mode comes first: it uses a fixed name in the project's directory and ignores the
// separate report directory.
std::string report_file_path()
{
    const PROGRAM_SETTINGS& s = program_settings();
    if (get_brevindal_mode())
        return project_dir_file(program_dirs().project_name + "_BREVINDAL_REPORT.TXT");
    if (s.usereportdir)
        return path_join(s.reportdir, report_name() + ".TXT");
    return project_dir_file(report_name() + ".TXT");
}

std::string report_twin_path()
{
    const PROGRAM_SETTINGS& s = program_settings();
    if (get_brevindal_mode())
        return project_dir_file(program_dirs().project_name + "_BREVINDAL_REPORT_TAB.TXT");
    if (s.usetabtextdir)
        return path_join(s.tabtextdir, report_name() + "_TAB.TXT");
    return project_dir_file(report_name() + "_TAB.TXT");
}

int report_top_section(SECT_REC& rec)
{
    get_current_section(rec, 1);
    // These sections are reported under their own name, without a look at parent or chain.
    if (!not_project_sect(rec) || rec.kind == SK_BARREL_DORMER)
        return 1;
    if (rec.kind == SK_CUTOUT || rec.kind == SK_INTERIOR || rec.kind == SK_DORMER) {
        SECT_REC parent;
        // When the parent cannot be found, rec stays the child and the chain is followed from
        // there.
        if (s_find_parent(rec.number, parent, 1) == 0)
            rec = parent;
    }
    s_chain_head(rec);
    return 1;
}

// Current compares with the top-level section, worked out afresh on each call; Specify looks in
// name list 1; any other choice includes every node.
bool report_section_included(const V3D_SECTLIST& node)
{
    switch (report_sections_choice()) {
    case RPT_SECTIONS_CURRENT: {
        SECT_REC top;
        report_top_section(top);
        return iequals(node.name, top.name);
    }
    case RPT_SECTIONS_SPECIFY: return namelist_contains(node.name.c_str(), 1) != 0;
    default: return true;
    }
}

void report_heading(std::FILE* stream)
{
    const REPINFO_REC opt = current_report_options();
    const char* title = "";
    switch (opt.report_type) {
    case RPT_TYPE_CUTLIST: title = "CUT LIST REPORT"; break;
    case RPT_TYPE_PRICE: title = "PRICE REPORT"; break;
    case RPT_TYPE_BID: title = "BID REPORT"; break;
    default: break;
    }
    char stamp[80] = {};
    get_timestamp(stamp);
    print_listing_heading(stream, title, stamp, 1, 1);

    const int choice = report_sections_choice();
    const int names = namelist_count(1);
    // The length of the word "SECTIONS" (8) or "SECTION" (7), used to line up the names with the
    // header values.
    const int min_width = (choice == RPT_SECTIONS_ALL || (choice == RPT_SECTIONS_SPECIFY && names > 1)) ? 8 : 7;
    int indent = 0;
    const bool tagged = get_brevindal_mode() != 0;
    if (tagged) {
        report_put_twin(strprintf("%s\t%s\n", "###PROJECTFILENAME", program_dirs().project_name.substr(0, 20).c_str()));
    } else {
        int longest = 0;
        reportheaders_write(stream, min_width, &longest);
        // Extra blanks that bring the section names under the header values: a longest label of 12
        // with a width of 8 gives 4. The tagged report writes no headers and keeps 0.
        indent = std::max(0, std::max(longest, min_width) - min_width);
    }
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    if (choice == RPT_SECTIONS_CURRENT) {
        SECT_REC top;
        report_top_section(top);
        report_put(stream, "SECTION: " + pad + top.name);
        report_put_twin_normal(strprintf("SECTION:\t%s", top.name));
    } else if (choice == RPT_SECTIONS_SPECIFY) {
        report_put(stream, (names < 2 ? "SECTION: " : "SECTIONS: ") + pad);
        report_put_twin_normal(names < 2 ? "SECTION:\t" : "SECTIONS:\t");
        // What is left of 80 columns after the label, its colon and blank, and the padding: 78 - 4
        // - 8 = 66 in the case above.
        int free_width = 78 - indent - min_width;
        for (int i = 0; i < names; ++i) {
            char name[64] = {};
            namelist_get(1, i, name);
            const int len = static_cast<int>(std::string(name).size());
            if (i > 0) {
                report_put(stream, ", ");
                report_put_twin_normal("\t");
                free_width -= 2;
            }
            // The comma has already been written, so it ends the old line; the name starts the new
            // one at column 0 with all 80 columns free.
            if (len > free_width) {
                report_put(stream, "\n");
                free_width = 80;
            }
            report_put(stream, name);
            report_put_twin_normal(name);
            free_width -= len;
        }
    } else {
        report_put(stream, "SECTIONS: " + pad + "ALL");
        report_put_twin_normal("SECTIONS:\tALL");
    }
    print_newline(stream, 0, 0);
    print_chars(stream, LISTING_WIDTH, '-');
    print_newline(stream, 0, 0);
}

int generate_report(HWND window, int flag)
{
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (project_flags().project_open)
        metaldata_to_view3d(6);
    // Comes before the section writers, which print from the quantities it works out.
    calculate_quantities();

    const std::string path = report_file_path();
    std::FILE* stream = open_saved_stream(path, "wt");
    if (!stream) {
        SetCursor(old_cursor);
        show_stringmsg(MSG_OPEN_FILE, "generate_report");
        return 0;
    }
    PROGRAM_SETTINGS& s = program_settings();
    const int saved_tab = s.tabtext;
    REPORT_STATE& st = report_state();
    // Cleared so that a stream pointer left from an earlier report is neither written to nor
    // closed.
    st.tab = nullptr;
    if (s.tabtext) {
        const std::string twin = report_twin_path();
        st.tab = open_saved_stream(twin, "wt");
        if (!st.tab) {
            // The report goes on without its twin; the user's setting is put back at the end.
            s.tabtext = 0;
            show_stringmsg(MSG_OPEN_FILE, "generate_report");
        }
    }
    st.page = 1;
    st.line = 0;
    // The section writers add to these sums, so they must start at zero for each report.
    st.grand_cost = 0.0;
    st.grand_bid = 0.0;
    st.total_area = 0.0;

    if (flag == 1 || get_brevindal_mode())
        report_heading(stream);
    add_panels(stream, 1);

    const REPINFO_REC opt = current_report_options();
    // With an "All Summary" grouping the details come first and one merged item section (kind 4)
    // replaces the four separate ones.
    if (all_items_summary(opt)) {
        add_details(stream);
        add_items(stream, 4);
    } else {
        add_items(stream, 0);
        add_items(stream, 3);
        add_items(stream, 2);
        add_details(stream);
        add_items(stream, 1);
    }
    add_extras(stream);

    // Only price and bid reports close with money: price shows cost and bid, bid shows cost alone,
    // and a cut list has no grand total.
    if (opt.report_type == RPT_TYPE_PRICE) {
        report_put(stream, "                                                           ========= =========");
        report_put_twin_normal("\t\t\t\t\t\t=========\t=========");
        print_newline(stream, 0, 0);
        report_put(stream, strprintf("GRAND TOTAL                                                %9.2f %9.2f",
                                     st.grand_cost, st.grand_bid));
        report_put_twin_normal(strprintf("GRAND TOTAL\t\t\t\t\t\t%9.2f\t%9.2f", st.grand_cost, st.grand_bid));
        print_newline(stream, 0, 0);
    } else if (opt.report_type == RPT_TYPE_BID) {
        report_put(stream, "                                                           =========");
        report_put_twin_normal("\t\t\t\t\t\t=========");
        print_newline(stream, 0, 0);
        report_put(stream,
                   strprintf("GRAND TOTAL                                                %9.2f", st.grand_cost));
        report_put_twin_normal(strprintf("GRAND TOTAL\t\t\t\t\t\t%9.2f", st.grand_cost));
        print_newline(stream, 0, 0);
    }
    if (st.total_area > 0) {
        const char* unit = is_metric() ? "SQR M" : "SQR FT";
        const double shown = to_display_units(st.total_area, UT_AREA);
        print_newline(stream, 0, 0);
        report_put(stream, strprintf("Total Surface Area = %.2f %s", shown, unit));
        // The tagged line gives the sum in square feet, as it was added up, even when the report
        // shows metric units.
        if (get_brevindal_mode())
            report_put_twin(strprintf("%s\t%.2f", "###TOTALSURFACEAREA", st.total_area));
        else
            report_put_twin(strprintf("Total Surface Area\t%.2f\t%s", shown, unit));
        print_newline(stream, 0, 0);
    }

    set_prompt("");
    SetCursor(old_cursor);
    bool written = close_stream(stream, path);
    // Called whether or not the report itself closed well, so the twin is not left open.
    if (!close_stream(st.tab, report_twin_path()))
        written = false;
    s.tabtext = saved_tab;
    // A failed close returns 0, as a failed open does, and the report is not listed.
    if (!written)
        return 0;
    if (flag == 1)
        viewreports_load(window, 1);
    return 1;
}
