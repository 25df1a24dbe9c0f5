/*
 * Adds items and details into ordered lists, one entry at a time. A shared search returns either
 * an entry to add to or the position that keeps the order, and the caller sums or inserts
 * accordingly. The list overloads feed their source in order through the single-entry ones.
 */
#include "estimating/quantities.h"

#include <cmath>

namespace {

// Finds the entry to add to, or the place a copy goes before.
template <typename List, typename Node, typename Key>
typename List::iterator find_place(List& target, const Node& entry, Key key, bool& same)
{
    // The whole list is tried for a match first, since the sorted place may lie before a matching
    // entry: 30.5 degrees merges onto 30, but 31 does not.
    for (auto it = target.begin(); it != target.end(); ++it) {
        if (key(*it) == key(entry) && std::fabs(it->angle - entry.angle) < 1.0) {
            same = true;
            return it;
        }
    }
    same = false;
    for (auto it = target.begin(); it != target.end(); ++it) {
        if (key(*it) < key(entry) || (key(*it) == key(entry) && it->angle < entry.angle))
            return it;
    }
    return target.end();
}

}  // namespace

void merge_items(ItemList& target, const REPORT_ITEM_NODE& entry)
{
    // Written as a negated test so that a quantity that is not a number is refused too.
    if (entry.item < 0 || !(entry.quantity > 0.0))
        return;
    bool same = false;
    auto it = find_place(target, entry, [](const REPORT_ITEM_NODE& n) { return n.item; }, same);
    if (same)
        it->quantity += entry.quantity;
    else
        target.insert(it, entry);
}

void merge_items(ItemList& target, const ItemList& source)
{
    for (const REPORT_ITEM_NODE& entry : source)
        merge_items(target, entry);
}

void merge_details(DetailList& target, const REPORT_DETAIL_NODE& entry)
{
    bool same = false;
    auto it = find_place(target, entry, [](const REPORT_DETAIL_NODE& n) { return n.material; }, same);
    if (same) {
        it->length += entry.length;
        it->pieces += entry.pieces;
    } else {
        target.insert(it, entry);
    }
}

void merge_details(DetailList& target, const DetailList& source)
{
    for (const REPORT_DETAIL_NODE& entry : source)
        merge_details(target, entry);
}
