// The tagged report of the Brevindal export.
#include "estimating/brevindal.h"

#include <string>

#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "estimating/sectlist.h"
#include "materials/listing.h"
#include "model/dirs.h"
#include "model/recfile.h"
#include "model/sections.h"
#include "model/settings.h"

namespace {

// Holds the user's options between the two calls of brevindal_options. There is room for one set
// only: a second save before the restore would overwrite it with the fixed options.
struct SavedOptions {
    REPINFO_REC options;
    int sections = RPT_SECTIONS_ALL;
    int tabtext = 0;
    int units = 0, round = 0, prec = 1, inchfractions = 0;
};
SavedOptions g_saved;

}  // namespace

void brevindal_options(int flag)
{
    PROGRAM_SETTINGS& s = program_settings();
    if (flag == 0) {
        g_saved.options = current_report_options();
        g_saved.sections = report_sections_choice();
        g_saved.tabtext = s.tabtext;
        g_saved.units = s.panellength_units;
        g_saved.round = s.panellength_round;
        g_saved.prec = s.panellength_prec;
        g_saved.inchfractions = s.panellength_inchfractions;
        // Fields not assigned below keep the defaults of REPINFO_REC, not the user's values.
        REPINFO_REC fixed;
        fixed.name = "Brevindal";
        fixed.coverage = RPT_COVERAGE_BY_PLANE;
        fixed.details = RPT_DETAILS_BY_SECTION;
        fixed.coverage_items = 142;
        fixed.detail_items = RPT_DETITEMS_NONE;
        fixed.substrate = RPT_SUBSTRATE_NONE;
        fixed.overlap = 181;
        fixed.report_type = RPT_TYPE_CUTLIST;
        fixed.flags = RPT_FLAG_NO_EXTRAS;
        set_current_report_options(fixed);
        report_sections_choice() = RPT_SECTIONS_ALL;
        s.tabtext = 1;
        s.panellength_units = 0;
        s.panellength_round = 0;
        s.panellength_prec = 5;
        s.panellength_inchfractions = 0;
    } else {
        // Any flag other than 0 lands here, and a save must have come first, or the initial values
        // of g_saved would become the user's options.
        set_current_report_options(g_saved.options);
        report_sections_choice() = g_saved.sections;
        s.tabtext = g_saved.tabtext;
        s.panellength_units = g_saved.units;
        s.panellength_round = g_saved.round;
        s.panellength_prec = g_saved.prec;
        s.panellength_inchfractions = g_saved.inchfractions;
    }
    // Cut lists are merged by their displayed lengths: count afresh.
    project_flags().planes_dirty = 1;
}

int brevindal_report()
{
    // Nothing has been changed yet, so this early return has nothing to restore.
    if (!metaldata_to_view3d(6))
        return 0;
    report_state().tagged = 1;
    brevindal_options(0);
    const int written = generate_report(nullptr, 0);
    // The writer switches the tab file off when its twin cannot be made.
    const bool twin = program_settings().tabtext != 0;
    // Must come after twin is read, because restoring puts the user's own tabtext back over what
    // the writer left there.
    brevindal_options(1);
    report_state().tagged = 0;
    const PROGRAM_DIRS& d = program_dirs();
    // The plain report is only a by-product and is removed even when the run failed; the
    // tab-separated twin stays.
    const std::string scratch = project_file_path(d.project_name + "_BREVINDAL_REPORT.TXT");
    if (file_access(scratch.c_str(), 0) == 0)
        retry_remove(scratch.c_str());
    // A report without its twin counts as a failure, since the twin is the file to export.
    return written && twin ? 1 : 0;
}
