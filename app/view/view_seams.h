#pragma once
// Operations of the plan view's later parts (underlay snapping, the tool windows,
// the view keys, the quick menu) that the interaction framework calls.
// Each stands here under its own name and does nothing yet (or answers
// the neutral value named); its owner builds it in this library and
// deletes it here. The latest calls are recorded for the tests.
#include <string>
#include <utility>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

namespace view_seams {
// Names of the seams called, oldest first.
std::vector<std::string>& calls();
bool called(const std::string& name);
// The toolbar button states set, oldest first (toolbar_setbutton keeps
// them while seam recording is on).
std::vector<std::pair<int, int>>& buttons();
void clear();
}  // namespace view_seams

