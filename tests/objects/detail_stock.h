#pragma once
// Detail types and materials for the tests: the types (id, kind and
// abbreviation) and materials (id, type, description) written to the
// materials files of the auxiliary-files directory, and the colour list
// built from them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "materials/details.h"

inline void stock_detail_materials(const std::vector<std::tuple<int, int, std::string>>& types,
                                   const std::vector<std::tuple<int, int, std::string>>& materials)
{
    detailtype_list().records.clear();
    for (const auto& [id, kind, abbreviation] : types) {
        DETAILTYPE_REC t;
        t.id = static_cast<std::int16_t>(id);
        t.kind = static_cast<std::int16_t>(kind);
        t.abbreviation = abbreviation;
        t.description = "Type " + std::to_string(id);
        detailtype_list().records.push_back(t);
    }
    detailtype_list().loaded = true;
    write_detailtype_list();
    detailtype_list().clear();
    detail_list().records.clear();
    for (const auto& [id, type, description] : materials) {
        DETAIL_REC d;
        d.id = static_cast<std::int16_t>(id);
        d.detail_type = static_cast<std::int16_t>(type);
        d.description = description;
        detail_list().records.push_back(d);
    }
    detail_list().loaded = true;
    write_detaillist();
    detail_list().clear();
    ASSERT_EQ(build_detailcolor_list(), 1);
}
