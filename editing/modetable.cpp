#include "editing/modetable.h"

#include <iterator>

#include "app/view/modes.h"
#include "app/view/shellmodes.h"
#include "editing/adddetail.h"
#include "editing/chngdetailmat.h"
#include "editing/addlow.h"
#include "editing/connectmode.h"
#include "editing/dormerwizard.h"
#include "editing/erase.h"
#include "editing/movedetail.h"
#include "editing/mode_seams.h"
#include "editing/pointmodes.h"
#include "editing/pointadjust.h"
#include "editing/addpoint.h"
#include "editing/edgeadjust.h"
#include "editing/expand.h"
#include "model/project_seams.h"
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

}  // namespace

const MODE_ENTRY* mode_table(int& count)
{
    count = static_cast<int>(std::size(TABLE));
    return TABLE;
}

const MODE_ENTRY* mode_entry(int mode)
{
    for (const MODE_ENTRY& e : TABLE)
        if (e.mode == mode)
            return &e;
    return nullptr;
}

void install_editing_modes()
{
    auto stand_in = [](int mode, MODEPROC proc) {
        if (!modeproc_of(mode))
            register_modeproc(mode, proc);
    };
    // The modes built so far, then the stand-ins of those still to come.
    stand_in(MODE_CONNECTMULTIPLE, cv_connectmultipleroofs);
    stand_in(MODE_ERASEPNT, cv_erasepnt);
    stand_in(DORMERWIZARD_MODE, cv_dormerwizard);
    stand_in(ADDDETAIL_MODE, cv_adddetail);
    stand_in(ADDLOW_MODE, cv_addlow);
    stand_in(ERASEDETAIL_MODE, cv_erasedetail);
    stand_in(ERASEMULTIPLE_MODE, cv_erasemultiple);
    stand_in(MOVEDETAIL_MODE, cv_movedetail);
    stand_in(COPYDETAIL_MODE, cv_copydetail);
    stand_in(CHNGDETAILMAT_MODE, cv_chngdetailmat);
    stand_in(MODE_ADJUST, cv_adjust);
    stand_in(MODE_ADDPNT, cv_addpnt);
    stand_in(MODE_EXPAND, cv_expand);
    stand_in(MODE_EAAREA, cv_eaarea);
    set_settings_hook(HOOK_EXPAND, expand_read_settings, expand_write_settings);
#define VANTREL_INSTALL_SEAM(name, number) stand_in(number, seam::name);
    VANTREL_MODE_SEAMS(VANTREL_INSTALL_SEAM)
#undef VANTREL_INSTALL_SEAM
}

int mode_end_checkpoint(int command)
{
    if (!project_flags().checkpoint_due)
        return 0;
    project_checkpoint(command);
    redraw_view(1, 1);
    return 1;
}
