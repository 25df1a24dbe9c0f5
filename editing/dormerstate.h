#pragma once
// The state of the dormer wizards (dormer, dutch gable, eave extension):
// one block while a wizard runs, reached through one program-wide pointer
// by the wizard's mode, its dialog ("DORMERDLG") and the routines that
// build the new sections.
#include <cstdint>
#include <memory>

#include "model/sections.h"

// DORMER_KIND: which wizard runs.
enum DORMER_KIND : std::int32_t {
    DK_DORMER = 0,
    DK_DUTCHGABLE = 1,
    DK_EAVEEXTENSION = 2,
};

// DORMER_STYLE: the roof of a dormer.
enum DORMER_STYLE : std::int32_t {
    DS_GABLE = 0,
    DS_HIP = 1,
    DS_SHED = 2,
    DS_BARREL = 3,
};

// The step a wizard's mode is in.
inline constexpr std::int32_t DORMER_STEP_CHOOSE = 0;
inline constexpr std::int32_t DORMER_STEP_PLACE = 1;
inline constexpr std::int32_t DORMER_STEP_FINISHED = 666;
inline constexpr std::int32_t DORMER_STEP_MEASURING = 1031;

struct DORMER_STATE {
    std::int32_t kind = DK_DORMER;  // DORMER_KIND
    // Which point of the figure the cursor carries. Dormer: 0 / 1 the
    // front roof corner on the edge-start / edge-end side, 2 / 3 the front
    // wall corner on that side. Eave extension: 0 / 1 the end on the
    // edge-start / edge-end side.
    std::int32_t locator = 0;
    std::int32_t specify = 0;  // what value gives (the dialog's codes)
    std::int32_t step = DORMER_STEP_CHOOSE;
    std::int32_t style = DS_GABLE;  // DORMER_STYLE; 0 for a dutch gable
    std::int32_t parent = 0;        // number of the section built on
    char name[SECT_NAME_LEN + 1] = {};
    double slope = 0.0;           // rise per 12 of the new roof
    double value = 0.0;           // feet, as specify says
    double width = 0.0;           // feet, along the eave
    double side_overhang = 0.0;   // inches
    double front_overhang = 0.0;  // inches
    double place_x = 0.0, place_y = 0.0;  // world point of the locator
    double bearing = 0.0;  // degrees, edge_start to edge_end
    double barrel_height = 0.0;  // feet, rise of a barrel dormer's arc
    POINT_REC range_first{}, range_last{};  // the current section's low area
    // The chosen eave: the start's z and edge angle are the eave's
    // elevation and the parent roof's pitch. For a dutch gable the hip
    // end's virtual eave corners, the end's edge angle being the pitch of
    // the side planes.
    POINT_REC edge_start{}, edge_end{};
};

// The running wizard's state, null while none runs.
DORMER_STATE* dormer_state();
// A new, value-initialised block becomes the state (the old one is freed);
// null when it cannot be had.
DORMER_STATE* new_dormer_state();
// Frees the state.
void free_dormer_state();
