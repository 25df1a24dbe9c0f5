#pragma once
// What the project store asks of the libraries above it: the coverage
// rebuild (installed by estimating), the main window that owns the store's
// questions, and the name check shared by sections and roof objects (the
// object half installed by the objects library). Without an installed
// operation each answers the neutral value given.
#include <cstdint>

#include "model/planview_hooks.h"
#include "platform/win32.h"

// The rebuild of the coverage section list that every change asks for
// (kind 6: rebuild only): the estimating library installs its
// metaldata_to_view3d here at start-up. Without it nothing is built and
// run_coverage_rebuild answers 0.
using CoverageRebuild = int (*)(int kind);
void set_coverage_rebuild(CoverageRebuild rebuild);
int run_coverage_rebuild(int kind);
// How many times the coverage list's planes were built: the rebuild counts
// each build and the freeing of the list counts as one (of no planes). What
// is kept of the planes (the plan view's display list, picking's index and
// bounds) compares the count it was made at.
void count_planes_build();
std::uint64_t planes_builds();
// The main window, owner of the store's questions; null when none.
HWND main_window_handle();
// Set by the main window when it is created and destroyed.
void set_main_window_handle(HWND hwnd);
// The uniqueness check of the input helpers: 1 when no section or object
// bears the name (it warns itself when show is 1 and the name is taken).
// The objects join through the hook below.
int check_uniquename(const char* name, int show);
// The object half of the name check, installed by the roof objects: 1 when
// an object bears the name (compared ignoring case).
using ObjectNameTaken = int (*)(const char* name);
void set_objectname_check(ObjectNameTaken check);
