#pragma once
// Export Panels: every metal panel piece the counting pass lays, collected
// through the layout's hooks while the export is active, numbered and put
// in production order per roof plane, and written as per-panel XML.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "geometry/plangeom.h"

// One exported panel piece.
struct EXPORTPANEL_NODE {
    std::int32_t material = 0;
    double width = 0.0;         // feet, of the section defaults
    double length = 0.0;        // feet, of the section defaults
    double piece_length = 0.0;  // feet, as the layout laid it
    std::string section_name;   // at most 20 characters
    std::int32_t plane_number = 0;
    std::int32_t panel_number = 0;
    std::int32_t panel_order = 0;  // 1-based within its plane; 0 until computed
    double aligned_x_offset = 0.0;
    double aligned_y_offset = 0.0;
    V3D_POINT run_direction;
    std::vector<V3D_POINT> laid;  // the piece as laid on the roof plane
    std::vector<PNT2D> plan;      // flattened, in the plane's plan orientation
    std::vector<PNT2D> aligned;   // flattened, run-aligned, moved to the origin
    std::array<PNT2D, 4> extents{};
};

// The sort key of the list: section name without case, plane, panel; equal
// keys keep their arrival order.
struct EXPORTPANEL_KEY {
    std::string name;  // upper case
    std::int32_t plane = 0;
    std::int32_t panel = 0;
    auto operator<=>(const EXPORTPANEL_KEY&) const = default;
};
using ExportPanelList = std::multimap<EXPORTPANEL_KEY, EXPORTPANEL_NODE>;
using ExportPanelIt = ExportPanelList::const_iterator;

ExportPanelList& exportpanels_list();

// 1 while the export collects (from the start of collection to the end of
// the command).
int exportpanels_active();
void exportpanels_set_active(int on);
// The layout's announcement of a plane about to be laid, and of one laid
// piece of it; addpanel returns 1 when the piece was recorded.
void exportpanels_setplane(const V3D_SECTLIST& node, const V3D_POLYLIST& plane);
int exportpanels_addpanel(const V3D_POLYLIST& piece, double piece_length);
// The same with the plane's values given directly.
void exportpanels_setplane(int material, double width, double length, const std::string& section_name,
                           int plane_number, const V3D_POINT& normal, const V3D_POINT& run_direction,
                           int direction);
int exportpanels_addpanel(const std::vector<V3D_POINT>& piece, double piece_length);
// Builds a node from the current plane and inserts it in sorted place.
int exportpanels_addinfo(const std::vector<V3D_POINT>& laid, std::vector<PNT2D> plan, std::vector<PNT2D> aligned,
                         const std::array<PNT2D, 4>& extents, double x_offset, double y_offset, double piece_length);
void exportpanels_compute_panelorder();
// Frees the list and clears the active flag. The panels the layout of a
// node gave are kept for the next export, which takes them again for a
// node it finds counted while no plane has been built since.
void exportpanels_free();

// Distinct section names of the list; distinct planes of a section from
// its node on; consecutive nodes of the node's section and plane.
int exportpanels_count_roofs();
int exportpanels_count_planes(ExportPanelIt node);
int exportpanels_count_panels(ExportPanelIt node);
// Extents of all plan polygons of the plane of first after the run
// rotation; all 0 when it has no vertex.
void exportpanels_plane_extents(ExportPanelIt first, double& min_x, double& min_y, double& max_x, double& max_y);
// A plan point turned by the run rotation of a direction (the direction
// onto the negative x axis).
PNT2D exportpanels_run_rotate(const V3D_POINT& run_direction, double x, double y);

// The XML file's path: beside the project directory, or in
// exportpanels_path when exportpanels_usepath is set.
std::string exportpanels_xml_path();
// Writes the file; 1, or 0 after "ERROR: Could not open Export Panels file.".
int exportpanels_write_xml();

// Collection: frees the list, sets the flag, rebuilds the coverage list
// (or keeps one that still stands for the project) and lays every node in
// counting mode (but for the nodes the last export laid, whose panels it
// takes again), then computes the panel order. The flag stays set until exportpanels_free.
void exportpanels_collect();

// "<name>_<plane>_<panel>".
std::string exportpanels_panel_id(const EXPORTPANEL_NODE& node);
