/*
 * Holds a constant table of mode numbers with their procedure names and commands, and a second
 * list that pairs part of those numbers with real functions. A check at build time weighs the
 * table against that list and a list of numbers served by other libraries, so a mode cannot be
 * added to one place alone. Lookups read the table directly, while installing copies the function
 * list into the mode registry and leaves numbers already registered there as they are. For that
 * reason it has to run after the other libraries have registered theirs. The checkpoint function
 * stands apart from the tables: mode procedures call it as they end, to take an undo entry that is
 * due and redraw the plan.
 */
#include "editing/modetable.h"

#include <iterator>

#include "planview/modes/modes.h"
#include "planview/modes/shellmodes.h"
#include "editing/adddetail.h"
#include "editing/chngdetailmat.h"
#include "editing/addlow.h"
#include "editing/connectmode.h"
#include "editing/dormerwizard.h"
#include "editing/edgeangle.h"
#include "editing/inspect.h"
#include "editing/inspectelev.h"
#include "editing/scaler.h"
#include "editing/erase.h"
#include "editing/matchedge.h"
#include "editing/mirrorroof.h"
#include "editing/moveroof.h"
#include "editing/movedetail.h"
#include "editing/offset.h"
#include "editing/rotateroof.h"
#include "editing/stretch.h"
#include "editing/pointmodes.h"
#include "editing/pointadjust.h"
#include "editing/addpoint.h"
#include "editing/edgeadjust.h"
#include "editing/expand.h"
#include "model/shellhooks.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"

namespace {

// The numbers 1-9, 16-18, 22, 28-31, 36, 42-45, 51, 53, 55, 61-63, 73, 76
// and 83 have no procedure.
constexpr MODE_ENTRY TABLE[] = {
    {0, "idle_mode_proc", 0},
    {10, "cv_inspect", 6400},
    {11, "cv_winadj", 6700},
    {12, "cv_zoom", 6100},
    {13, "cv_adjust", 3000},
    {14, "cv_giselect", 0},
    {15, "cv_refpoint", REFPOINT_COMMAND},
    {19, "cv_erasedetail", 4300},
    {20, "cv_addhelppnt", 6652},
    {21, "cv_erasepnt", 3002},
    {23, "cv_addpnt", 3001},
    {24, "cv_moveroof", 3003},
    {25, "cv_rotateroof", 3004},
    {26, "cv_expand", 3005},
    {27, "cv_eaarea", 3101},
    {32, "cv_matchedge", 3016},
    {33, "cv_dormerwizard", 3015},
    {34, "cv_mirrorroof", 3009},
    {35, "cv_addlow", 2104},
    {37, "cv_adddimen", 6500},
    {38, "cv_deldimen", 6503},
    {39, "cv_chngdimen", 6504},
    {40, "cv_addroof", 2000},
    {41, "cv_stretch", 3400},
    {46, "cv_addnote", 6600},
    {47, "cv_delnote", 6601},
    {48, "cv_chngnote", 6602},
    {49, "cv_movedetail", 3301},
    {50, "cv_copydetail", 3302},
    {52, "cv_addhelpline", 6650},
    {54, "cv_measuredist", 6404},
    {56, "cv_adddetail", 2400},
    {57, "cv_chngdetailmat", 3303},
    {58, "cv_delhelp", 6653},
    {59, "cv_addarrow", 6603},
    {60, "cv_delarrow", 6604},
    {64, "cv_edgetoggle", 3112},
    {65, "cv_edgeangle", 3113},
    {66, "cv_inspectelev", 6405},
    {67, "cv_offset", 3111},
    {68, "cv_movedxf", 6911},
    {69, "cv_moveplan", 6914},
    {70, "cv_scaleplan", 6913},
    {71, "modeprocedure_scaler", 6920},
    {72, "cv_connectmultipleroofs", 3021},
    {74, "cv_dxfprops", 6923},
    {75, "enterobject_proc", 2500},
    {77, "objectprops_proc", 2502},
    {78, "adjustobjectpoint_proc", 2503},
    {79, "addobjectpoint_proc", 2504},
    {80, "removeobjectpoint_proc", 2505},
    {81, "moveobject_proc", 2506},
    {82, "rotateobject_proc", 2507},
    {84, "mirrorobject_proc", 2509},
    {85, "cv_erasemultiple", 0},
    {86, "cv_cutoutwizard_proc", 2020},
};

// The procedures this library installs.
struct MODE_PROC {
    int mode;
    MODEPROC proc;
};
// The order of rows does not matter, since they are matched by number. A row with a null function
// counts as no owner in the check below and so stops the build.
constexpr MODE_PROC EDITING_PROCS[] = {
    {MODE_CONNECTMULTIPLE, cv_connectmultipleroofs},
    {MODE_ERASEPNT, cv_erasepnt},
    {DORMERWIZARD_MODE, cv_dormerwizard},
    {ADDDETAIL_MODE, cv_adddetail},
    {ADDLOW_MODE, cv_addlow},
    {ERASEDETAIL_MODE, cv_erasedetail},
    {ERASEMULTIPLE_MODE, cv_erasemultiple},
    {MOVEDETAIL_MODE, cv_movedetail},
    {COPYDETAIL_MODE, cv_copydetail},
    {CHNGDETAILMAT_MODE, cv_chngdetailmat},
    {INSPECT_MODE, cv_inspect},
    {MEASUREDIST_MODE, cv_measuredist},
    {EDGETOGGLE_MODE, cv_edgetoggle},
    {EDGEANGLE_MODE, cv_edgeangle},
    {INSPECTELEV_MODE, cv_inspectelev},
    {SCALER_MODE, modeprocedure_scaler},
    {OFFSET_MODE, cv_offset},
    {MOVEROOF_MODE, cv_moveroof},
    {ROTATEROOF_MODE, cv_rotateroof},
    {MIRRORROOF_MODE, cv_mirrorroof},
    {STRETCH_MODE, cv_stretch},
    {MATCHEDGE_MODE, cv_matchedge},
    {MODE_ADJUST, cv_adjust},
    {MODE_ADDPNT, cv_addpnt},
    {MODE_EXPAND, cv_expand},
    {MODE_EAAREA, cv_eaarea},
};

// The numbers of the table whose procedures other libraries install: the
// idle mode and 11, 12, 14, 15 the plan view's and the shell's, 40 and 86
// the shell's (Add Roof, the cutout wizard), the annotations', 68 and 74
// the DXF underlay's, 69 and 70 the plan image's, 75 to 84 the roof
// objects'.
constexpr int INSTALLED_ELSEWHERE[] = {0,  11, 12, 14, 15, 20, 37, 38, 39, 40, 46, 47, 48, 52, 58,
                                       59, 60, 68, 69, 70, 74, 75, 77, 78, 79, 80, 81, 82, 84, 86};

// Every number of the table has exactly one procedure, and every procedure
// installed here has a number of the table.
constexpr bool every_mode_has_one_procedure()
{
    // Counts the owners of each table row over both lists. Mode 49 is found once among the
    // functions here and not in the other list, so it has 1 owner; mode 11 gets its 1 from the
    // other list.
    for (const MODE_ENTRY& e : TABLE) {
        int owners = 0;
        for (const MODE_PROC& p : EDITING_PROCS)
            if (p.mode == e.mode && p.proc != nullptr)
                ++owners;
        for (int mode : INSTALLED_ELSEWHERE)
            if (mode == e.mode)
                ++owners;
        // Zero owners means a number that would start nothing; two means that both this library
        // and another claim it, and the order of registration would decide which one runs.
        if (owners != 1)
            return false;
    }
    // The opposite direction: a function paired with a number that the table lacks would be
    // registered, yet mode_entry would return null for it.
    for (const MODE_PROC& p : EDITING_PROCS) {
        bool listed = false;
        for (const MODE_ENTRY& e : TABLE)
            listed = listed || e.mode == p.mode;
        if (!listed)
            return false;
    }
    return true;
}
static_assert(every_mode_has_one_procedure(), "a mode number of the table has no procedure, or two");

}  // namespace

const MODE_ENTRY* mode_table(int& count)
{
    // The count follows the array, so a new row needs no change here. The returned pointer is to
    // constant static data, which stays valid for the whole run and is not to be freed.
    count = static_cast<int>(std::size(TABLE));
    return TABLE;
}

const MODE_ENTRY* mode_entry(int mode)
{
    // A plain search from the top, so gaps in the numbering need no placeholder rows: mode 24
    // yields its row, while 16 runs through to the null below.
    for (const MODE_ENTRY& e : TABLE)
        if (e.mode == mode)
            return &e;
    return nullptr;
}

void install_editing_modes()
{
    // Each mode's procedure, unless one is registered already.
    for (const MODE_PROC& p : EDITING_PROCS)
        if (!modeproc_of(p.mode))
            register_modeproc(p.mode, p.proc);
    // Unlike the procedures above, this hook is set without asking whether one is there already.
    set_settings_hook(HOOK_EXPAND, expand_read_settings, expand_write_settings);
}

int mode_end_checkpoint(int command)
{
    // Callers may call this at the end of a mode whether or not anything changed; a cancelled mode
    // with no checkpoint due leaves here without a redraw.
    if (!project_flags().checkpoint_due)
        return 0;
    // The checkpoint and the redraw read the sections' lists and write
    // none of them: each section's stamp is worked out once.
    const SectionListsSteady steady;
    project_checkpoint(command);
    redraw_view(1, 1);
    return 1;
}
