/*
 * Writes small material files for tests from ids or pairs. The functions here build a vector of
 * records, with named() supplying the id and a readable description for most kinds, and end in
 * replace(), which passes the records through the shared list of that kind to its writer and then
 * clears the list. So the data outlives a call only through what the writer stored, and a test has
 * to load it again.
 */
#include "tests/materials/stock.h"

#include <string>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"

namespace {

// Fields other than id and description keep what Rec's own construction gives them. The id is
// narrowed to 16 bits, so ids should stay within 32767: 70000 would become 4464.
template <class Rec>
Rec named(int id, const char* kind)
{
    Rec r;
    r.id = static_cast<std::int16_t>(id);
    r.description = std::string(kind) + " " + std::to_string(id);
    return r;
}

// The type of records depends on List, so the compiler takes List from the first argument alone.
// write takes no argument and works on the shared list, hence the records must be in place before
// it runs and cleared only afterwards.
template <class List, class Write>
void replace(List& list, Write write, std::vector<typename decltype(List::records)::value_type> records)
{
    list.records = std::move(records);
    list.loaded = true;
    write();
    list.clear();
}

}  // namespace

void stock_items(const std::vector<int>& ids)
{
    std::vector<ITEM_REC> recs;
    for (int id : ids)
        recs.push_back(named<ITEM_REC>(id, "Item"));
    replace(item_list(), write_itemlist, recs);
}

void stock_suppliers(const std::vector<int>& ids)
{
    std::vector<SUPPLIER_REC> recs;
    for (int id : ids) {
        SUPPLIER_REC r;
        r.id = static_cast<std::int16_t>(id);
        r.company = "Supplier " + std::to_string(id);
        recs.push_back(r);
    }
    replace(supplier_list(), write_supplierlist, recs);
}

void stock_flatsheets(const std::vector<int>& ids)
{
    std::vector<FLATSHEETS_REC> recs;
    for (int id : ids)
        recs.push_back(named<FLATSHEETS_REC>(id, "Sheet"));
    replace(flatsheets_list(), write_flatsheets_list, recs);
}

void stock_tiles(const std::vector<int>& ids)
{
    std::vector<TILESHINGLE_REC> recs;
    for (int id : ids)
        recs.push_back(named<TILESHINGLE_REC>(id, "Tile"));
    replace(tileshingle_list(), write_tileshingle_list, recs);
}

// Materials point to types by id: types {{5, 1}} with materials {{9, 5}} give "Type 5" (T5, kind
// 1) and "Detail 9" of type 5. The colour list joins both, so it is built after both have been
// written.
void stock_details(const std::vector<std::pair<int, int>>& types, const std::vector<std::pair<int, int>>& materials)
{
    std::vector<DETAILTYPE_REC> type_recs;
    for (auto [id, kind] : types) {
        DETAILTYPE_REC t;
        t.id = static_cast<std::int16_t>(id);
        t.description = "Type " + std::to_string(id);
        t.abbreviation = "T" + std::to_string(id);
        t.kind = static_cast<std::int16_t>(kind);
        type_recs.push_back(t);
    }
    replace(detailtype_list(), write_detailtype_list, type_recs);
    std::vector<DETAIL_REC> recs;
    for (auto [id, type] : materials) {
        DETAIL_REC d = named<DETAIL_REC>(id, "Detail");
        d.detail_type = static_cast<std::int16_t>(type);
        recs.push_back(d);
    }
    replace(detail_list(), write_detaillist, recs);
    build_detailcolor_list();
}

void stock_metpan(int id, const std::vector<std::pair<double, double>>& sizes) { stock_metpans({{id, sizes}}); }

void stock_metpans(const std::vector<std::pair<int, PanelSizes>>& panels)
{
    std::vector<METPAN_REC> recs;
    for (const auto& [id, sizes] : panels) {
        METPAN_REC r = named<METPAN_REC>(id, "Panel");
        r.size_count = static_cast<std::int16_t>(sizes.size());
        // Rows fill sizes from index 0 without gaps, matching size_count.
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            r.sizes[i].width = sizes[i].first;
            r.sizes[i].length = sizes[i].second;
        }
        recs.push_back(r);
    }
    replace(metpan_list(), write_metpanlist, recs);
}

// Goes to the same list and writer as stock_tiles, so the later call of the two wins.
void stock_tile_exposures(const std::vector<std::pair<int, double>>& tiles)
{
    std::vector<TILESHINGLE_REC> recs;
    for (auto [id, exposure] : tiles) {
        TILESHINGLE_REC r = named<TILESHINGLE_REC>(id, "Tile");
        r.exposure = exposure;
        recs.push_back(r);
    }
    replace(tileshingle_list(), write_tileshingle_list, recs);
}
