#pragma once
// The dutch gable's hip end, found from a click on the plan: the roof
// plane under the pick box among the current section's generated 3-D
// planes, its single apex, the side planes that meet there, and from them
// the hip end's virtual eave corners and its two pitches.
#include "editing/dormerstate.h"

// Fills edge_start (position, eave z and the hip end's pitch as its edge
// angle) and edge_end (position and the side planes' pitch) of the state
// from the plane under the pixel px, py. 1 filled; 0 no plane under the
// pick box (nothing shown); -1 after a message: no apex, more than one
// highest point, or no sloped plane through the apex on one side.
int find_dutchgable_apex(DORMER_STATE& state, int px, int py);
