#pragma once
// Item and detail quantity lists: small lists of what a roof needs, kept in
// order of id descending and, within one id, of angle descending, with
// entries of the same id and an angle less than 1 degree apart merged.
#include <cstdint>
#include <list>

struct REPORT_ITEM_NODE {
    std::int32_t item = -1;  // negative: none
    double quantity = 0.0;
    double angle = -1.0;     // degrees; -1 when the item has no angle
};
using ItemList = std::list<REPORT_ITEM_NODE>;

struct REPORT_DETAIL_NODE {
    std::int32_t material = -1;
    double length = 0.0;  // feet
    double pieces = 0.0;
    double angle = 0.0;   // degrees
};
using DetailList = std::list<REPORT_DETAIL_NODE>;

// Merges the source entries into the target list; entries with a negative
// id or a quantity of 0 or less are passed over.
void merge_items(ItemList& target, const ItemList& source);
void merge_items(ItemList& target, const REPORT_ITEM_NODE& entry);
// Merges the source entries into the target list (lengths and pieces add).
void merge_details(DetailList& target, const DetailList& source);
void merge_details(DetailList& target, const REPORT_DETAIL_NODE& entry);
