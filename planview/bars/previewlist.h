#pragma once
// The shapes of the file chooser's project preview, in drawing order: the
// preview window (app/shell/preview.h) reads another project's sections into
// it, and the object reader adds the outlines of that project's objects.
// Every coordinate is kept with 100000 added to x and y, so that the
// preview's world window never comes near the origin.
//
// The file chooser (OpenDlg) and the project search reach the preview
// window through the hooks the shell installs at start-up.
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr double PREVIEW_SHIFT = 100000.0;

enum PREVIEW_KIND : std::int32_t { PREVIEW_LINE = 0, PREVIEW_ARC = 2 };

// A line runs from p[0] to p[1]; an arc is centred at p[2] and runs from
// the bearing of p[0] to the bearing of p[1] (counter-clockwise as on the
// screen) with the radius |p[2] p[0]|.
struct PREVIEW_NODE {
    std::int32_t kind = PREVIEW_LINE;
    std::int32_t colour = 0;  // COLOR_INDEX
    PNT2D p[3];
};

// The nodes (read-only view) in drawing order.
const std::vector<PREVIEW_NODE>& preview_nodes();
// Appends a node; the points are given in world units and stored shifted.
void addto_previewlist(int kind, int colour, const PNT2D& p1, const PNT2D& p2, const PNT2D& p3);
void free_previewlist();

// The preview window as the chooser and the search see it; empty hooks do
// nothing.
struct FILEPREVIEW_HOOKS {
    // Creates the popup for the chooser dialog in an OPENDLG_MODE.
    std::function<void(HWND parent, int mode)> create;
    // Shows what name in directory stands for (both null: an empty preview).
    std::function<void(const char* directory, const char* name, int resized)> show;
    std::function<void()> destroy;
};
FILEPREVIEW_HOOKS& filepreview_hooks();
