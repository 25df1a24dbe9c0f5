#pragma once
// A project directory in a temporary folder with the store emptied, for the
// tests of the project store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "model/dimen.h"
#include "model/dirs.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "tests/support/raw_bytes.h"
#include "tests/support/temp_dir.h"

// Creates a section of the open project with an outline of the given
// points (x, y pairs) and makes it current; its number.
inline int add_outline_section(const char* name, char kind, std::initializer_list<double> xy)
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
    static int add_section(const char* name, char kind, std::initializer_list<double> xy)
    {
        return add_outline_section(name, kind, xy);
    }
    std::string project_file(const std::string& name) const { return dir_.file("JOB.DIR/" + name); }
    std::string tmp_file(const std::string& name) const { return dir_.file("JOB.TMP/" + name); }
    std::string aux_file(const std::string& name) const { return dir_.file("AUX/" + name); }

    TempDir dir_;
    PROGRAM_DIRS saved_;
};

