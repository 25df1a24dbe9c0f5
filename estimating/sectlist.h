#pragma once
// The coverage section list: one node per covered roof section, per dormer
// that produced planes and per group object, with the coverage values of
// its section defaults and materials and its roof planes in 3-D. Every
// estimate, report, export and 3-D view works on this list, which
// metaldata_to_view3d rebuilds after the project changed.
#include <cstdint>
#include <list>
#include <string>

#include "estimating/planekey.h"
#include "estimating/quantities.h"
#include "geometry/kernel3d.h"
#include "model/sections.h"

// One run of equal counted lengths of a cut list.
struct CUTLIST_NODE {
    double waste_factor = 0.0;  // the node's waste factor at creation
    double waste = 0.0;         // summed waste area, square feet
    double value = 0.0;         // length as laid (feet), of the first length
    double length = 0.0;        // length as displayed (feet); the merge key
    double net_length = 0.0;    // less its interval cuts, of the first length
    std::int32_t count = 0;
    std::int32_t run = 0;       // -1 In Middle, 0 normal, 1 second run
};
using CutList = std::list<CUTLIST_NODE>;

// The counted result of one plane group of a node.
struct PLANE_RESULT {
    std::int32_t group = 0;
    double net_area = 0.0;
    double overlap_length = 0.0;
    std::int32_t overlap_count = 0;
    double area = 0.0;
    double pitch = 0.0;  // rise per 12; -1 for barrels
    ItemList overlap_items;
    ItemList substrate_items;
    ItemList accessory_items;
    CutList cuts;
};
using PlaneResultList = std::list<PLANE_RESULT>;

// A detail piece in 3-D: from.w carries the bend angle in degrees (-1 for
// detail objects), to.w is 0.
struct DETAIL_SEGMENT {
    V3D_POINT from;
    V3D_POINT to;
    std::int32_t done = 0;
    std::int32_t kind = 0;      // DETAIL_KIND 1..8 automatic, 0 drawn runs and objects
    std::int32_t material = 0;  // detail material number
    std::int32_t run = 0;       // drawn run number; -1 automatic; 0 objects
    double angle() const { return from.w; }
};
// The front is the head of the list.
using DetailSegmentList = std::list<DETAIL_SEGMENT>;

inline constexpr int COVERAGE_PANELS = 0;
inline constexpr int COVERAGE_TILES = 1;
inline constexpr int OWNER_SECTION = 0;
inline constexpr int OWNER_GROUP_OBJECT = 1;

// What is worked out from a node's offset planes where they are read
// often: whether one is level (is_flat_plane) and the sum of their areas
// (each the length of the sum of its edges' cross products, halved).
struct OFFSET_PLANES_NOTES {
    bool made = false;  // false: never worked out (the planes were not built by the rebuild)
    bool level = false;
    double area = 0.0;
};

struct V3D_SECTLIST {
    std::int32_t owner = OWNER_SECTION;
    char kind = SK_REGULAR;
    std::string name;  // at most 20 characters
    std::int16_t section_no = 0;
    std::int32_t object_id = 0;
    // The top-level roof whose build made the node (the node of a chain's
    // first section holds the whole chain's planes); -1 for a group object.
    std::int16_t family = -1;
    std::int32_t coverage = COVERAGE_PANELS;
    double waste_factor = 0.0;   // tiles: percent
    double net_area = 0.0;
    double strip_width = 0.0;    // feet
    double piece_length = 0.0;   // feet
    double overlap = 0.0;        // inches
    double barrel_value = 0.0;
    double cone_value = 0.0;
    double tile_interval = 0.0;  // feet, signed
    double start_offset = 0.0;   // feet
    double min_length = 0.0;     // feet
    double horz_step = 0.0;      // feet
    char min_action = 0;         // 'D', 'S', 'A' or 0
    char step_action = 0;        // 'A', 'S' or 0
    std::int32_t direction = 0;  // 1 pieces run across the slope
    std::int32_t overlap_material = -1;
    double total_area = 0.0;
    PlaneList planes;
    PLANES_KEY planes_key;  // of planes, made with them by the rebuild
    PlaneList offset_planes;
    OFFSET_PLANES_NOTES offset_notes;  // of offset_planes, made with them by the rebuild
    PlaneResultList results;
    DetailList details;
    ItemList details_aux;
    // Unique in the run for each build of the node by the rebuild, 0 for a
    // node made elsewhere: with coverage_changes() it tells that the node
    // is as it was (see there).
    std::uint64_t build_stamp = 0;
};
// The front is the head of the list.
using CoverageList = std::list<V3D_SECTLIST>;

// The notes of the node's offset planes as the rebuild made them with the
// planes, else worked out now.
OFFSET_PLANES_NOTES offset_planes_notes(const V3D_SECTLIST& node);
// Whether one of the node's offset planes is level (from its notes).
inline bool has_level_offset_plane(const V3D_SECTLIST& node) { return offset_planes_notes(node).level; }
// Works out the node's notes from its offset planes as they are.
void note_offset_planes(V3D_SECTLIST& node);

// The coverage section list. Its nodes and their planes are made by the
// rebuild only, which counts each build (planes_builds, model/storehooks.h);
// what is worked out from the planes (their bounds for picking, the plan
// view's display list) is kept while that count stays the same.
// The list to change: counted as a possible change of every node.
CoverageList& coverage_list();
// The list for reading only.
const CoverageList& coverage_list_read();
// The count of the times the nodes could have changed outside the rebuild
// of single roofs: every writable look-up (coverage_list,
// find_coverage_node), every whole rebuild and every pass over all nodes.
// A node whose build_stamp (non-zero) and this count are what they were is
// unchanged since; the rebuild of changed roofs gives its new nodes new
// stamps and leaves the others and the count alone.
std::uint64_t coverage_changes();
// A node of the list read (coverage_list_read) to be changed: it takes a
// new stamp and is handed out writable.
V3D_SECTLIST& coverage_node_to_change(const V3D_SECTLIST& node);
// Frees every node with its planes and results (and the hidden-surface
// scene built from them); counted as a build (of no planes).
void free_view3d_sections();
// Drops the nodes without planes.
void purge_empty_sections(CoverageList& nodes);
// The node of a section number, null when none.
V3D_SECTLIST* find_coverage_node(int section_no);
struct INF_REC;
// The section defaults of a coverage node (for a group object's node the
// group's coverage settings as section defaults); 1 when found.
int coverage_node_defaults(const V3D_SECTLIST& node, INF_REC& rec);

// The request to rebuild the hidden-surface scene of the 3-D view.
int& view3d_rebuild_request();

// Rebuilds the list when the project changed, then by type: 0 the 3-D
// scene, 1 the plan, 2 the estimate, 3 rebuild with plane grouping only,
// others nothing more. 1 done, 0 no project open. After project_changed
// only the roofs whose sections differ from what their nodes were built
// from are built again (with the roofs connected to them); their nodes
// are replaced where they stand, the others kept as they are.
int metaldata_to_view3d(int type);
// How many nodes the last rebuild made (of the whole list or of the roofs
// that changed), and whether it was the whole list.
struct COVERAGE_REBUILD_COUNT {
    std::size_t roofs = 0;  // top-level roofs built
    bool whole = false;
    // The nodes of the roofs built again were found through the nodes kept
    // by roof, without a walk over the list.
    bool found_by_roof = false;
};
COVERAGE_REBUILD_COUNT last_coverage_rebuild();

// Installs metaldata_to_view3d as the rebuild the project store asks for
// after every change.
void install_coverage_rebuild();

// The tile or shingle coverage values of a node of the material (owner
// kind, name and waste factor as the node has them).
void tile_coverage_values(V3D_SECTLIST& node, int material, double waste_factor);
// Copies the size row of the metal panel material whose width and length
// (feet) match into the node's row values; 1 when one matched.
int copy_panel_size_row(V3D_SECTLIST& node, int material, double width, double length);

// Exposure, width and step (feet) and step-action letter of a tile or
// shingle material; owner kind 1 names a group object in the message.
void get_tileshingle_values(int owner_kind, int material, const char* name, double& exposure,
                            double& width, double& step, char& step_action);

// 1 when the section belongs to the selection (name list 0).
int section_is_selected(const SECT_REC& rec);
// 1 when the section belongs to the current section's family.
int section_in_current(const SECT_REC& rec, int default_value);
