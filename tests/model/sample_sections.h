#pragma once
// A project of the store with chains A-B and D-E, a cone, a barrel with a
// barrel dormer, a cutout and an interior under A, and an unconnected
// roof with a name of the full 20 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "model/namelist.h"
#include "model/points.h"
#include "model/sections.h"

namespace sample {

inline constexpr const char* LONG_NAME = "ABCDEFGHIJKLMNOPQRST";

// Creates a section with an outline under parent (an outline with all
// coordinates 0 would be erased by the store) (null: placed as the
// store places it without asking); its number.
inline int add(const char* name, char kind, const char* parent, std::initializer_list<double> xy)
{
    char buf[32];
    std::strncpy(buf, name, sizeof buf - 1);
    buf[sizeof buf - 1] = '\0';
    EXPECT_EQ(create_section(buf, kind), 1) << name;
    int number = current_section()->rec.number;
    place_newsect(parent ? 1 : 0, parent);
    int prev = -1;
    for (auto it = xy.begin(); it != xy.end(); it += 2)
        prev = add_pnt(PL_OUTLINE, *it, *(it + 1), 0, 45, 0, 0, 1, prev, -1);
    return number;
}

inline SECT_REC& rec(const char* name)
{
    for (auto& n : sec_list())
        if (std::strcmp(n->rec.name, name) == 0)
            return n->rec;
    ADD_FAILURE() << "no section " << name;
    return sec_list().front()->rec;
}

// Joins the named sections into one chain, in order.
inline void chain(std::initializer_list<const char*> names)
{
    const char* prev = nullptr;
    for (const char* n : names) {
        if (prev) {
            rec(prev).next_connected = rec(n).number;
            rec(n).prev_connected = rec(prev).number;
        }
        prev = n;
    }
}

// Builds the project into the open store (root already made) and puts
// every chain head in name list 0.
inline void build()
{
    add("A", SK_REGULAR, nullptr, {1000, 1000, 1100, 1000, 1100, 1100, 1000, 1100});
    add("B", SK_REGULAR, nullptr, {1100, 1000, 1200, 1000, 1200, 1100, 1100, 1100});
    add("D", SK_REGULAR, nullptr, {1000, 1200, 1100, 1200, 1100, 1300, 1000, 1300});
    add("E", SK_REGULAR, nullptr, {1100, 1200, 1200, 1200, 1200, 1300, 1100, 1300});
    add("CONE1", SK_CONE, nullptr, {1500, 1500, 1550, 1500, 1500, 1550});
    add("BARREL1", SK_BARREL, nullptr, {1300, 1000, 1400, 1000, 1400, 1100, 1300, 1100});
    add("CUT1", SK_CUTOUT, "A", {1010, 1010, 1020, 1010, 1020, 1020, 1010, 1020});
    add("INT1", SK_INTERIOR, "A", {1030, 1030, 1040, 1030, 1040, 1040, 1030, 1040});
    add("BDORM1", SK_BARREL_DORMER, "BARREL1", {1320, 1020, 1340, 1020, 1340, 1040, 1320, 1040});
    add(LONG_NAME, SK_REGULAR, nullptr, {1600, 1000, 1700, 1000, 1700, 1100, 1600, 1100});
    chain({"A", "B"});
    chain({"D", "E"});
    for (const char* head : {"A", "D", "CONE1", "BARREL1", LONG_NAME})
        namelist_add(head, 0);
    start_sec(0, 0);
}

}  // namespace sample
