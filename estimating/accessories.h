#pragma once
#include <optional>
#include <utility>
#include <vector>

// Items that every counted piece of covering brings with it: the accessory
// items of its material record, the clips and fasteners of the section
// defaults, and once per plane group the substrate. The item file must be
// open while these run.
#include "estimating/sectlist.h"
#include "materials/items.h"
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

// Item records read ahead, while the item file is open, for counts laid on
// other threads: while one is used on a thread (ItemsReadAhead::Use), the
// counting above finds item records there (a record not read ahead is not
// found) instead of in the item file.
class ItemsReadAhead {
public:
    // Reads the record with the id (once; none for a negative id).
    void read(int id);
    bool find(int id, ITEM_REC& rec) const;

    class Use {
    public:
        explicit Use(const ItemsReadAhead& items);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        const ItemsReadAhead* saved_;
    };

private:
    std::vector<std::pair<int, std::optional<ITEM_REC>>> records_;
};

// The item record with the id as the counting finds it: false when there
// is none (or the id is negative).
bool count_item_record(int id, ITEM_REC& rec);
