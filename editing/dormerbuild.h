#pragma once
// Building what the dormer wizards describe as roof sections: a dormer
// (Gable, Hip, Shed or Barrel) on an eave of the current section, a dutch
// gable on a hip end, an eave extension below an eave. Each routine reads
// the completed wizard state, writes the new sections' points, records and
// detail runs through the section store, and ends with the plan redrawn.
// The roof generation works out the planes, the valleys and the hole in the
// parent roof from what is written here.
#include <array>

#include "editing/dormerstate.h"
#include "geometry/plangeom.h"

// The springing angles of a barrel dormer's arc (degrees) for a width and
// a height in feet; a height outside (0, width / 2] is corrected to
// width / 2 (a half cylinder) and bad_height set.
struct BARREL_ANGLES {
    double a1 = 0.0, a2 = 180.0;
    double height = 0.0;   // the height built with
    bool bad_height = false;
};
BARREL_ANGLES barrel_dormer_angles(double width, double height);

// The figure of a dormer as create_dormer computes it: the distance of its
// front from the eave (feet), its elevation Z, its depth D (feet, from the
// front into the roof), and its four corners in world units: F and Q the
// front corners on the edge-end and edge-start side, G and K the back
// corners behind them.
struct DORMER_FIGURE {
    double front = 0.0, elevation = 0.0, depth = 0.0;
    PNT2D f{}, g{}, k{}, q{};
};
DORMER_FIGURE dormer_figure(const DORMER_STATE& state);

// Builds the dormer (kind 0) or the dutch gable (kind 1) of the state under
// the current section, which stays current. 1 built; 0 refused: a corner at
// a negative world coordinate (message 601), a dutch gable whose face would
// lie past the apex or beyond the eave (said why), no current section.
int create_dormer(DORMER_STATE& state);

// Builds the eave extension of the state below its eave and appends it to
// the current section's connection chain. 1 built; 0 refused: a corner at a
// negative world coordinate (message 601), a width or length of 0 or less.
int create_eaveextension(DORMER_STATE& state);
