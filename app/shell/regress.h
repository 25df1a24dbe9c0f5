#pragma once
// The planes regression run: "vantrel /rp FOLDER" opens every project
// "*.DIR" of the folder, rebuilds its roof planes, writes the planes'
// vertices to a test file beside the project, compares it with the one of
// the previous run and writes a summary of all projects.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "geometry/kernel3d.h"
#include "model/runmode.h"
#include "platform/win32.h"

// Project results.
enum REGRESS_RESULT : int {
    RR_ERROR = 0,
    RR_INITIAL = 1,
    RR_PASS = 2,
    RR_FAIL = 3,
    RR_PREVIOUS_FAIL = 4,
    RR_REMOVE_ERROR = 5,
    RR_RENAME_ERROR = 6,
};

// 1 and the folder (quotes stripped, blanks trimmed) when the command line
// is "/rp" and a blank followed by a folder; folder holds MAX_PATH bytes.
int parse_regressionarg(const char* command_line, char* folder);
// Runs the test over every project of the folder; 1 after a run, 0 when it
// could not start or could not list the folder. Every project that ends in
// ERROR is reported with its path and the reason.
int do_regressiontests(HWND main, const char* folder);

// The steps, for the run and its tests.
int regress_open_summary(const std::string& folder);
void regress_writeplanes();
int regress_comparefiles(const std::string& folder, const std::string& name);
int regress_rotatefiles(const std::string& folder, const std::string& name, int& result);
void regress_write_summarytail();
void polygon_centroid(const V3D_POLYGON& polygon, V3D_POINT& out);
int regress_pointless(const V3D_POINT& a, const V3D_POINT& b);
// A vertex's line of the test file: "(%8.3f, %8.3f, %8.3f)\r\n" with every
// "-0.000" written " 0.000".
std::string regress_vertex_line(const V3D_POINT& p);

// The file names of a project NAME in the folder (with its separator).
std::string regress_testfile(const std::string& folder, const std::string& name);
std::string regress_previousfile(const std::string& folder, const std::string& name);
std::string regress_summaryfile(const std::string& folder);

// One node of the 3-D section list as the run reads it: its name and its
// roof planes.
struct REGRESS_NODE {
    std::string name;
    const PlaneList* planes = nullptr;
};

// What the run needs of the project life cycle and the coverage rebuild.
// The defaults call the program's own operations; tests may replace them.
struct REGRESS_HOOKS {
    // Opens project name in the projects directory without asking; 1 when open.
    std::function<int(HWND main, const std::string& folder, const std::string& name)> open_project;
    // Rebuilds the planes and panels of the open project; 1 when built.
    std::function<int()> rebuild_planes;
    // The 3-D section list, in list order.
    std::function<std::vector<REGRESS_NODE>()> section_planes;
    // Closes the open project, discarding changes.
    std::function<void(HWND main)> close_project;
};
REGRESS_HOOKS& regress_hooks();
void reset_regress_hooks();
