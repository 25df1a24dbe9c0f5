#pragma once
// A project directory in a temporary folder with the store emptied, for the
// tests of the project store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/dimen.h"
#include "model/dirs.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "tests/support/temp_dir.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = program_dirs();
        PROGRAM_DIRS& d = program_dirs();
        d.projects_dir = dir_.path().string() + "/";
        d.auxfiles_dir = (dir_.path() / "AUX").string();
        d.project_name = "JOB";
        std::filesystem::create_directories(dir_.path() / "JOB.DIR");
        std::filesystem::create_directories(dir_.path() / "JOB.TMP");
        std::filesystem::create_directories(dir_.path() / "AUX");
        reset_store();
        project_flags().project_open = 1;
    }
    void TearDown() override
    {
        reset_store();
        project_flags() = PROJECT_FLAGS{};
        program_dirs() = saved_;
    }
    static void reset_store()
    {
        free_sectlist();
        free_inflist();
        clear_sect_stack();
        free_dimenlist();
        namelist_free_all();
        set_current_detail(-1);
        set_project_scale(DEFAULT_PROJECT_SCALE);
        template_name() = "DEFAULT";
    }
    // A new project: FILE00.SEC with the root and SECINFO.VNI from the
    // default template.
    void new_project()
    {
        ASSERT_EQ(s_crt(), 1);
        ASSERT_EQ(i_crt(), 1);
        // The root existed before INF_LIST did; its record is record 0.
    }
    // Creates a section with an outline of the given points (x, y pairs).
    int add_section(const char* name, char kind, std::initializer_list<double> xy)
    {
        char buf[32];
        std::strncpy(buf, name, sizeof buf - 1);
        buf[sizeof buf - 1] = '\0';
        EXPECT_EQ(create_section(buf, kind), 1);
        int number = current_section()->rec.number;
        place_newsect(0, nullptr);
        int prev = -1;
        for (auto it = xy.begin(); it != xy.end(); it += 2)
            prev = add_pnt(PL_OUTLINE, *it, *(it + 1), 0, 45, 0, 0, 1, prev, -1);
        return number;
    }
    std::string project_file(const std::string& name) const { return dir_.file("JOB.DIR/" + name); }
    std::string tmp_file(const std::string& name) const { return dir_.file("JOB.TMP/" + name); }
    std::string aux_file(const std::string& name) const { return dir_.file("AUX/" + name); }

    TempDir dir_;
    PROGRAM_DIRS saved_;
};

// Raw little-endian reads of file bytes, independent of the record code.
inline std::int16_t raw_i16(const std::string& b, std::size_t off)
{
    return static_cast<std::int16_t>(static_cast<unsigned char>(b.at(off)) |
                                     (static_cast<unsigned char>(b.at(off + 1)) << 8));
}
inline std::int32_t raw_i32(const std::string& b, std::size_t off)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(v);
}
inline double raw_f64(const std::string& b, std::size_t off)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(off + static_cast<std::size_t>(i)));
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
inline std::string raw_text(const std::string& b, std::size_t off, std::size_t width)
{
    std::string s = b.substr(off, width);
    return s.substr(0, s.find('\0'));
}
// Little-endian builders for fixture files.
inline void set_i16(std::string& b, std::size_t off, int v)
{
    if (b.size() < off + 2)
        b.resize(off + 2, '\0');
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void set_f64(std::string& b, std::size_t off, double d)
{
    if (b.size() < off + 8)
        b.resize(off + 8, '\0');
    std::uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i)
        b[off + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void set_text(std::string& b, std::size_t off, const std::string& t)
{
    if (b.size() < off + t.size() + 1)
        b.resize(off + t.size() + 1, '\0');
    std::memcpy(&b[off], t.data(), t.size());
    b[off + t.size()] = '\0';
}
