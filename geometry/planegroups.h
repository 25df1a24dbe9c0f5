#pragma once
// Plane groups, hidden coplanar edges, offset planes and the joining of
// planes, over a section's planes or a list of section nodes.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "geometry/edgetags.h"
#include "geometry/kernel3d.h"

// One node of the 3-D section list as these passes see it: a section's (or
// a group object's) roof planes and offset planes.
struct ROOF_NODE {
    int owner_kind = 0;  // 0 a section, 1 a group object
    char sect_kind = '0';
    std::string name;
    std::int16_t number = 0;
    int grid_horizontal = 0;  // 1 for grid orientation 'H'
    PlaneList planes;
    PlaneList offset_planes;
    double arc_radius = 0.0;
    double facet_width = 0.0;
};
using RoofNodeList = std::list<ROOF_NODE>;

// What the passes need of one section: its place among the sections and
// the values of its own section defaults (offsets in inches).
struct ROOF_SECTION_INFO {
    std::string name;
    std::int16_t number = 0;
    char kind = '0';
    std::string parent;          // the section it lies in (empty: the root)
    std::string prev_connected;  // empty: none
    std::string next_connected;  // empty: none
    int partial_panel = 0;
    double ridge_offset = 0.0;
    double hip_offset = 0.0;
    double valley_offset = 0.0;
    double eave_offset = 0.0;
    double dormer_side_overhang = 0.0;
    double dormer_front_overhang = 0.0;
    EAVE_INPUT eaves;
};
using RoofSectionCatalogue = std::vector<ROOF_SECTION_INFO>;

// Case-insensitive lookup by name (the first of that name); null when none.
const ROOF_SECTION_INFO* find_roof_section(const RoofSectionCatalogue& sections,
                                           const std::string& name);

// While one of these lives, find_roof_section finds the sections of that
// catalogue (which must not change meanwhile) by an index of their names
// instead of reading them all: for passes that look up every node's section.
struct CatalogueIndex;
class RoofCatalogueScope {
public:
    explicit RoofCatalogueScope(const RoofSectionCatalogue& sections);
    // With an index made of that catalogue before (index_roof_catalogue),
    // which must still hold for it: it is not made again.
    RoofCatalogueScope(const RoofSectionCatalogue& sections, std::shared_ptr<const CatalogueIndex> index);
    ~RoofCatalogueScope();
    RoofCatalogueScope(const RoofCatalogueScope&) = delete;
    RoofCatalogueScope& operator=(const RoofCatalogueScope&) = delete;

private:
    const CatalogueIndex* previous_;
    std::shared_ptr<const CatalogueIndex> index_;
};

// The index of the catalogue's names a RoofCatalogueScope makes, for a
// catalogue kept from one pass to the next (its entries may be written in
// place while their names and the catalogue's size stay).
std::shared_ptr<const CatalogueIndex> index_roof_catalogue(const RoofSectionCatalogue& sections);
// Whether the index still finds that entry of the catalogue under its
// name (after the entry was written in place).
bool roof_catalogue_index_holds(const CatalogueIndex& index, const RoofSectionCatalogue& sections,
                                std::size_t entry);
// The entries of the catalogue of that name (lower case), by an index
// that holds for it.
std::vector<std::size_t> roof_catalogue_entries_named(const CatalogueIndex& index,
                                                      const RoofSectionCatalogue& sections,
                                                      const std::string& lowered);

// Tags -1 on both copies of every overlapping edge pair of a and b; 1 when
// any was tagged.
int mark_shared_coplanar_edges(V3D_POLYLIST& a, V3D_POLYLIST& b, char sect_kind);

// Moves dormer planes into their parent's node and connected sections'
// planes into the node of their chain's first section.
void merge_connected_sections(RoofNodeList& nodes, const RoofSectionCatalogue& sections);

// Rebuilds plane groups and hidden edges for every node.
void group_coplanar_planes(RoofNodeList& nodes, const RoofSectionCatalogue& sections);

// A copy of the planes with their group chains, ridge, hip, valley and eave
// edges moved out by the offsets (inches). Empty on a broken chain (with
// its message).
PlaneList create_offset_planes(const PlaneList& planes, double ridge, double hip, double valley,
                               double eave, bool apply_offsets);

// The node form: null (empty) when the node has no planes or its section is
// not found.
PlaneList create_offset_polylist(const ROOF_NODE& node, const RoofSectionCatalogue& sections);

// Joins planes sharing an edge, pair by pair, until no two do.
void merge_adjacent_planes(PlaneList& planes);

// Grows the set of list positions with the coplanar planes touching it
// along hidden edges; 0 when count is 0 or a position is beyond the list.
int collect_coplanar_planes(const PlaneList& planes, std::vector<int>& positions);

// The tagging passes over a node: the section's outline and details from
// the catalogue, dormer tests against the dormer nodes of the list.
void assign_eaves(ROOF_NODE& node, const RoofNodeList& nodes, const RoofSectionCatalogue& sections);
void tag_plane_edges(ROOF_NODE& node, const RoofNodeList& nodes, const RoofSectionCatalogue& sections);

// The dormer planes of a list of nodes, by the section each dormer is a
// child of: made once for all the passes over the list (the passes move
// and tag planes but never move their points). Null when the list holds no
// dormer planes: then no edge lies in a dormer.
struct RoofDormerIndex;
std::shared_ptr<const RoofDormerIndex> index_roof_dormers(const RoofNodeList& nodes,
                                                          const RoofSectionCatalogue& sections);
void assign_eaves(ROOF_NODE& node, const RoofSectionCatalogue& sections,
                  const std::shared_ptr<const RoofDormerIndex>& dormers);
void tag_plane_edges(ROOF_NODE& node, const std::shared_ptr<const RoofDormerIndex>& dormers);
