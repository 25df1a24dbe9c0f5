#pragma once
// Operations of later parts of the program that the shell calls. Each
// stands here under its own name and does nothing yet (or answers the
// neutral value named); while the tests switch recording on
// (seam_recording), every call is recorded, so the shell's routing can be
// checked before its targets exist. An owner that builds one deletes it
// here and provides the real one under the same name.
#include <map>
#include <string>
#include <vector>

#include "app/view/view_seams.h"
#include "platform/win32.h"

namespace seams {
// Names of the seams called, oldest first.
std::vector<std::string>& calls();
void clear();
// True when the seam (here or in app/view/view_seams.h) was called since
// the last clear().
bool called(const std::string& name);
// What the answering seams return (by name; absent: the neutral value).
std::map<std::string, int>& answers();
// The toolbar button states set, oldest first.
std::vector<std::pair<int, int>>& buttons();
// The window the 3D view seam answers.
}  // namespace seams

// ---- Project search ----

// ---- Section and project commands ----

// ---- View, underlays, 3D view ----
// One step of the project search while its dialog idles.


// ---- Output and materials ----
int titleblockeditor_fn(HWND main, int flag);
