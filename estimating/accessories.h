#pragma once
// Items that every counted piece of covering brings with it: the accessory
// items of its material record, the clips and fasteners of the section
// defaults, and once per plane group the substrate. The item file must be
// open while these run.
#include "estimating/sectlist.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/secinfo.h"

// Discrete rounding: truncated, plus 1 when the dropped fraction exceeds
// 0.05.
double round_discrete(double q);

// The accessory items of the node's material (the tile record for tile
// coverage, else the panel record) for one piece of displayed length u.
void add_material_accessories(const V3D_SECTLIST& node, PLANE_RESULT* result, int first, int last,
                              double u, double head, double tail, double area,
                              const METPAN_REC* panel, const TILESHINGLE_REC* tile);

// Clips and fasteners of the section defaults for one piece.
void add_clip_fastener_quantities(PLANE_RESULT* result, int first, int last, double u, double head,
                                  double tail, double area, const INF_REC& defaults);

// The substrate item of every plane result of the node, from its area.
void add_substrate_quantities(V3D_SECTLIST& node);
