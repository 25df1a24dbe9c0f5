/*
 * Works out how much of an item one piece of covering needs and adds it to the accessory or
 * substrate list of its plane result. Panel and tile records each have a reader that turns a
 * quantity, a unit code and the piece's length or area into an amount; clips, fasteners and
 * substrate come from the section defaults. Item records are looked up through count_item_record,
 * which reads the item file unless the thread has a read-ahead set installed. Such a set must be
 * filled beforehand, because a lookup in it does not fall back to the file.
 */
#include "estimating/accessories.h"

#include <cmath>

#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "materials/items.h"
#include "model/units.h"

namespace {

// The first piece loses the head cut and the last one the tail cut, so a piece that is both loses
// both: u 20, head 0.5 and tail 0.25 leave 19.25.
double piece_length_less_cuts(int first, int last, double u, double head, double tail)
{
    if (first && last)
        return u - head - tail;
    if (first)
        return u - head;
    if (last)
        return u - tail;
    return u;
}

void add_item(ItemList& list, int item, double quantity)
{
    // Zero and negative amounts stop here, so a row that came to nothing, such as a 'T' row on a
    // later piece, needs no test by the caller.
    if (quantity > 0.0)
        merge_items(list, REPORT_ITEM_NODE{item, quantity, -1.0});
}

thread_local const ItemsReadAhead* t_items_read_ahead = nullptr;

bool item_record(int id, ITEM_REC& rec) { return count_item_record(id, rec); }

// Rows of a panel record: letter units.
double panel_row_quantity(char unit, int item_id, double q, int first, double length, double area,
                          bool& skip)
{
    skip = false;
    ITEM_REC item;
    switch (unit) {
    case 'P':
        // P and T amounts are taken as they stand, without an item record or rounding.
        return q;
    case 'T':
        return first ? q : 0.0;
    case 'L':
    case 'S':
    case 'Q': {
        if (!item_record(item_id, item)) {
            skip = true;
            return 0.0;
        }
        // Q goes by hundreds of area: q 2 on an area of 250 gives 5. Only discrete items are
        // rounded: q 0.5 on a length of 19.25 is 9.625 under L and becomes 10.
        double v = unit == 'L' ? q * length : unit == 'S' ? q * area : q * area * 0.01;
        return item.type == 'D' ? round_discrete(v) : v;
    }
    default:
        skip = true;
        return 0.0;
    }
}

// Rows of a tile record: unit codes.
double tile_row_quantity(int unit, int item_id, double q, double u, double length, double area,
                         const TILESHINGLE_REC& tile, bool& skip)
{
    // A row counts as skipped until a branch has an amount for it, so an unknown unit, a lost item
    // record or a zero divisor adds nothing.
    skip = true;
    ITEM_REC item;
    if (unit < 0 || unit > 4 || !item_record(item_id, item))
        return 0.0;
    const bool discrete = item.type == 'D';
    switch (unit) {
    case 0:
        if (discrete) {
            skip = false;
            return q;
        }
        if (!(tile.width > 0.0))
            return 0.0;
        skip = false;
        // The factor is the number of tile widths in the uncut length u: u 10 and width 15 give 8,
        // so q 2 gives 16.
        return q * (u * 12.0 / tile.width);
    case 1:
    case 2:
    case 3: {
        double v = unit == 1 ? q * length : unit == 2 ? q * area : q * area * 0.01;
        skip = false;
        return discrete ? round_discrete(v) : v;
    }
    case 4:
        if (tile.pieces_per_bundle <= 0)
            return 0.0;
        if (discrete) {
            skip = false;
            return q / tile.pieces_per_bundle;
        }
        if (!(tile.width > 0.0))
            return 0.0;
        skip = false;
        return q * (u * 12.0 / tile.width) / tile.pieces_per_bundle;
    }
    return 0.0;
}

}  // namespace

double round_discrete(double q)
{
    double k = std::trunc(q);
    return q - k > 0.05 ? k + 1.0 : k;
}

void add_material_accessories(const V3D_SECTLIST& node, PLANE_RESULT* result, int first, int last,
                              double u, double head, double tail, double area,
                              const METPAN_REC* panel, const TILESHINGLE_REC* tile)
{
    if (!result)
        return;
    const double length = piece_length_less_cuts(first, last, u, head, tail);
    if (node.coverage == COVERAGE_TILES) {
        if (!tile)
            return;
        // The array size caps the loop too, so a larger count in the record cannot read past the
        // table.
        for (int i = 0; i < tile->accessory_count && i < TILESHINGLE_REC::MAX_ACCESSORIES; ++i) {
            bool skip = false;
            auto k = static_cast<std::size_t>(i);
            double v = tile_row_quantity(tile->accessory_unit[k], tile->accessory_ids[k], tile->accessory_qty[k],
                                         u, length, area, *tile, skip);
            if (!skip)
                add_item(result->accessory_items, tile->accessory_ids[k], v);
        }
        return;
    }
    if (!panel)
        return;
    for (int i = 0; i < panel->accessory_count && i < METPAN_REC::MAX_ACCESSORIES; ++i) {
        bool skip = false;
        auto k = static_cast<std::size_t>(i);
        double v = panel_row_quantity(panel->accessory_unit[k], panel->accessory_ids[k], panel->accessory_qty[k],
                                      first, length, area, skip);
        if (!skip)
            add_item(result->accessory_items, panel->accessory_ids[k], v);
    }
}

void add_clip_fastener_quantities(PLANE_RESULT* result, int first, int last, double u, double head,
                                  double tail, double area, const INF_REC& defaults)
{
    if (!result)
        return;
    const double length = piece_length_less_cuts(first, last, u, head, tail);
    double clips = 0.0;
    ITEM_REC item;
    if (defaults.clip_material != -1 && defaults.clip_amount > 0.0 && item_record(defaults.clip_material, item)) {
        // The amount is a spacing that divides length * 12: 19.25 with 24 gives 9.625 clips, or 10
        // for a discrete item.
        clips = length * 12.0 / defaults.clip_amount;
        if (item.type == 'D')
            clips = round_discrete(clips);
        add_item(result->accessory_items, defaults.clip_material, clips);
    }
    const double a = defaults.fastener_amount;
    if (defaults.fastener_material != -1 && a > 0.0 && item_record(defaults.fastener_material, item)) {
        double fasteners = 0.0;
        switch (defaults.fastener_unit) {
        // Uses the clip count after rounding, so clips must be worked out first: 10 clips with a =
        // 2 give 20, and no clips give no fasteners.
        case 0: fasteners = a * clips; break;
        case 1: fasteners = length * 12.0 / a; break;
        case 2: fasteners = area * a; break;
        case 3: fasteners = area * a * 0.01; break;
        case 4: fasteners = a; break;
        default: break;
        }
        if (item.type == 'D')
            fasteners = round_discrete(fasteners);
        add_item(result->accessory_items, defaults.fastener_material, fasteners);
    }
}

void add_substrate_quantities(V3D_SECTLIST& node)
{
    INF_REC defaults;
    if (!coverage_node_defaults(node, defaults) || defaults.substrate_material < 0)
        return;
    ITEM_REC item;
    // Without its item record the substrate is counted as continuous.
    const bool discrete = item_record(defaults.substrate_material, item) && item.type == 'D';
    for (PLANE_RESULT& r : node.results) {
        double q = to_display_units(r.area, UT_AREA);
        // Rounded per plane result, not on the total: areas of 100.3 and 50.3 give 101 and 51.
        if (discrete)
            q = round_discrete(q);
        add_item(r.substrate_items, defaults.substrate_material, q);
    }
}

void ItemsReadAhead::read(int id)
{
    if (id < 0)
        return;
    for (const auto& [at, rec] : records_)
        if (at == id)
            return;
    ITEM_REC rec;
    // A failed read is kept as an empty entry, so the id is not read again and find reports it as
    // missing.
    records_.emplace_back(id, get_item_rec(id, rec) == 1 ? std::optional<ITEM_REC>(rec) : std::nullopt);
}

bool ItemsReadAhead::find(int id, ITEM_REC& rec) const
{
    for (const auto& [at, kept] : records_)
        if (at == id) {
            if (kept)
                rec = *kept;
            return kept.has_value();
        }
    return false;
}

// Keeps the set installed before, so nested uses unwind to it. Only a pointer is held: the set
// must outlive the use, and the use must end on the thread that began it.
ItemsReadAhead::Use::Use(const ItemsReadAhead& items) : saved_(t_items_read_ahead) { t_items_read_ahead = &items; }
ItemsReadAhead::Use::~Use() { t_items_read_ahead = saved_; }

bool count_item_record(int id, ITEM_REC& rec)
{
    if (id < 0)
        return false;
    if (t_items_read_ahead)
        return t_items_read_ahead->find(id, rec);
    return get_item_rec(id, rec) == 1;
}
