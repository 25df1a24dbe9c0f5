#pragma once
// The glue between the section store and roof generation: a section's
// point lists and section defaults read into the plain inputs of
// roofsection.h and planegroups.h, and the rebuild of one section's node.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/planegroups.h"
#include "geometry/roofsection.h"

// Reads the section (case-insensitive name) into the generation inputs and
// the values of the node passes: low area, outline and details in model
// feet (a cone, barrel or dome: its curve points), its cutout, interior,
// dormer and barrel dormer children (those with outline points), its
// section defaults. The planes' inputs come from the section's own defaults
// record and each child's own; a dormer's low area takes the section's
// partial-panel placement. 0 when no such section exists, and 0 with a
// message naming the section when a coordinate, height, slope or offset it
// would be built from is not a finite number.
int read_roof_section(const char* name, ROOF_SECTION_INPUT& input, ROOF_SECTION_INFO& info);

// The pass values of every section of the store.
RoofSectionCatalogue roof_section_catalogue();
// The same for passes over `nodes`: every section, but the eave outline and
// details (read for a node's own section only) only of the sections the
// nodes are named after. The passes come out as with the whole catalogue.
RoofSectionCatalogue roof_section_catalogue(const RoofNodeList& nodes);

// A catalogue of every section (without eaves) kept from one run of the
// passes to the next, with the index of its names: after a change to some
// sections only, only their entries are read again.
class KeptRoofCatalogue {
public:
    // Whether the catalogue was read and not forgotten since.
    bool valid() const { return valid_; }
    void forget();
    // Reads again the entries of the sections of those numbers (places in
    // the list), and those named after `nodes` with their eaves (the others
    // are taken to be as they were read last); every entry when the
    // catalogue is not valid or the list's sections are no longer those of
    // the entries.
    void read(const std::vector<int>& numbers, const RoofNodeList& nodes);
    // The eaves read for the last passes let go (a section's eaves are
    // read for the passes over its own node only).
    void drop_eaves();
    const RoofSectionCatalogue& sections() const { return sections_; }
    const std::shared_ptr<const CatalogueIndex>& index() const { return index_; }

private:
    void read_all();
    bool valid_ = false;
    RoofSectionCatalogue sections_;
    std::vector<int> entry_;  // by place in the list: its section's entry, -1 when none
    std::vector<std::size_t> place_;  // by entry: its section's place in the list
    std::vector<std::size_t> with_eaves_;
    std::shared_ptr<const CatalogueIndex> index_;
};

// The node of one regular section: its planes generated, clipped, cut,
// tagged (eaves first) and its offset planes made. 0 when the section does
// not exist.
// With its dormers: the planes of a dormer cut into a regular section are
// moved into the section's node; a barrel dormer's facets stay in a node of
// their own, which rebuild_roof_nodes returns.
int rebuild_roof_node(const char* name, ROOF_NODE& node);

// Appends the section's node followed by a node per dormer and barrel
// dormer child, the last child first: planes built, cut and oriented, no
// pass run yet (tags, groups, offsets), nodes without planes kept. 0 when
// the section does not exist.
int build_section_nodes(const char* name, RoofNodeList& nodes);

// build_section_nodes in steps, for building many sections at once: the
// section read into its inputs from the store (on the program's own
// thread, a section at a time), its planes built from them alone (on any
// thread, several sections at once), its nodes made in the store's order.
struct SECTION_NODES_JOB {
    ROOF_SECTION_INPUT input;
    ROOF_SECTION_INFO info;
    ROOF_SECTION_PLANES built;
    // The messages of the planes' build, for the program's own thread to
    // show (see DeferredMessages).
    std::vector<std::function<void()>> messages;
};
// 0 when the section does not exist (or cannot be built: see
// read_roof_section), as build_section_nodes.
int read_section_nodes_job(const char* name, SECTION_NODES_JOB& job);
// Builds the planes of every job, on up to `threads` threads (the program's
// own among them): each job's planes are those one thread would build.
void build_section_nodes_jobs(const std::vector<SECTION_NODES_JOB*>& jobs, int threads);
// Shows the job's messages and appends its nodes, as build_section_nodes.
void take_section_nodes(SECTION_NODES_JOB& job, RoofNodeList& nodes);
// The threads the roofs of a whole rebuild are built on: the program's
// (job_threads::most_threads) unless set (tests set 1 for the build on one
// thread; 0 goes back to the program's).
int roof_build_threads();
void set_roof_build_threads(int threads);

struct SECT_NODE;
// While one lives, the sections are found by name (as the store finds
// them, first of a name, without case) through an index made once: for
// reading many sections while the store's list does not change.
class SectionsByNameScope {
public:
    SectionsByNameScope();
    ~SectionsByNameScope();
    SectionsByNameScope(const SectionsByNameScope&) = delete;
    SectionsByNameScope& operator=(const SectionsByNameScope&) = delete;

private:
    std::unordered_map<std::string, SECT_NODE*> index_;
    std::unordered_map<std::string, SECT_NODE*>* outer_;
};

// The passes over a list of nodes, in the rebuild's order: eaves on every
// node, dormer and connected planes merged, plane groups and their
// numbers, then per node the edge tags and the offset planes (of many
// nodes on up to roof_build_threads() threads: each node's are those one
// thread makes, the messages shown in node order).
void run_roof_node_passes(RoofNodeList& nodes, const RoofSectionCatalogue& sections);

// build_section_nodes and the passes over those nodes, appended to `nodes`:
// the section's node first, then the dormer nodes not merged into it.
int rebuild_roof_nodes(const char* name, RoofNodeList& nodes);
