#pragma once
// The glue between the section store and roof generation: a section's
// point lists and section defaults read into the plain inputs of
// roofsection.h and planegroups.h, and the rebuild of one section's node.
#include "geometry/planegroups.h"
#include "geometry/roofsection.h"

// Reads the section (case-insensitive name) into the generation inputs and
// the values of the node passes: low area, outline and details in model
// feet, its cutout and interior children, its section defaults. 0 when no
// such section exists.
int read_roof_section(const char* name, ROOF_SECTION_INPUT& input, ROOF_SECTION_INFO& info);

// The pass values of every section of the store.
RoofSectionCatalogue roof_section_catalogue();

// The node of one regular section: its planes generated, clipped, cut,
// tagged (eaves first) and its offset planes made. 0 when the section does
// not exist.
int rebuild_roof_node(const char* name, ROOF_NODE& node);
