#pragma once
// A saved project for the file preview, built through the store: a hip
// roof with a low area (its first edge without slope), a barrel and a
// quarter cone, "SMITH HOUSE" as its "PROJECT:" value.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "model/header.h"
#include "model/lifecycle.h"
#include "model/points.h"
#include "model/sections.h"

namespace previewtest {

inline void add_section(const char* name, char kind, std::initializer_list<double> xy)
{
    char buf[32];
    std::strcpy(buf, name);
    ASSERT_EQ(create_section(buf, kind), 1) << name;
    place_newsect(0, nullptr);
    int prev = -1;
    for (auto it = xy.begin(); it != xy.end(); it += 2)
        prev = add_pnt(PL_OUTLINE, *it, *(it + 1), 0, 45, 0, 0, 1, prev, -1);
}

// Builds the sections into the open project (whose title dialog the
// caller answered) and saves and closes it.
inline void build_and_close(HWND main)
{
    add_section("HIP", SK_REGULAR, {1000, 1000, 1400, 1000, 1400, 1200, 1000, 1200});
    int prev = -1;
    const double low[3][3] = {{1000, 1000, -1}, {1400, 1000, 45}, {1200, 1100, 45}};
    for (const auto& p : low)
        prev = add_pnt(PL_LOWAREA, p[0], p[1], 0, p[2], 0, 0, 1, prev, -1);
    add_section("BARREL", SK_BARREL, {1600, 1000, 1800, 1000, 1800, 1200, 1600, 1200});
    add_section("CONE", SK_CONE, {2000, 2000, 2100, 2000, 2000, 2100});
    h_put_value(4, "SMITH HOUSE");
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
}

// Every file of a folder with its bytes.
inline std::map<std::string, std::string> folder_bytes(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

}  // namespace previewtest
