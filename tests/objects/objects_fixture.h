#pragma once
// Empty object lists, default object settings, temporary project and
// auxiliary-files directories, and an identity plan mapping (one pixel is
// one world unit; the pick box reaches 10 units each way).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "model/dirs.h"
#include "model/namelist.h"
#include "model/sections.h"
#include "model/settings.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "objects/objnames.h"
#include "objects/objpick.h"
#include "objects/objsettings.h"
#include "tests/support/temp_dir.h"

class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_dirs_ = program_dirs();
        PROGRAM_DIRS& d = program_dirs();
        d.projects_dir = dir_.path().string() + "/";
        d.auxfiles_dir = (dir_.path() / "AUX").string();
        d.project_name = "JOB";
        std::filesystem::create_directories(dir_.path() / "JOB.DIR");
        std::filesystem::create_directories(dir_.path() / "JOB.TMP");
        std::filesystem::create_directories(dir_.path() / "AUX");
        objects_free();
        object_settings() = OBJECT_SETTINGS{};
        program_settings() = PROGRAM_SETTINGS{};
        set_objects_viewmap(nullptr, nullptr);
        sec_list().clear();
        namelist_free_all();
    }
    void TearDown() override
    {
        objects_free();
        sec_list().clear();
        namelist_free_all();
        object_settings() = OBJECT_SETTINGS{};
        program_dirs() = saved_dirs_;
    }

    static std::vector<PNT2D> rect(double x1, double y1, double x2, double y2)
    {
        return {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}};
    }
    static int add(int kind, const std::vector<PNT2D>& pts)
    {
        int id = -1;
        EXPECT_EQ(objects_add(kind, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id), 1);
        return id;
    }
    static int add_group()
    {
        int id = -1;
        EXPECT_EQ(objects_add_group("DEFAULT", id), 1);
        return id;
    }
    // A plane with the given name owned by group.
    static int add_plane(int group, const std::vector<PNT2D>& pts, const char* name = nullptr)
    {
        int id = add(OBJ_PLANE, pts);
        find_plane(id)->owner_group = group;
        if (name)
            objname_set(find_plane(id)->name, name);
        return id;
    }
    static void add_section(const char* name)
    {
        auto node = std::make_unique<SECT_NODE>();
        std::strcpy(node->rec.name, name);
        sec_list().push_back(std::move(node));
    }

    TempDir dir_;
    PROGRAM_DIRS saved_dirs_;
};
