#pragma once
// Empty object lists and default object settings in an open project of
// the store's fixture (temporary project, undo and auxiliary-files
// directories), and an identity plan mapping (one pixel is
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
#include "tests/model/store_fixture.h"

class ObjectsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        objects_free();
        object_settings() = OBJECT_SETTINGS{};
        program_settings() = PROGRAM_SETTINGS{};
        set_objects_viewmap(nullptr, nullptr);
    }
    void TearDown() override
    {
        objects_free();
        object_settings() = OBJECT_SETTINGS{};
        StoreTest::TearDown();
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
    // A section that only holds a name.
    static void add_named_section(const char* name)
    {
        auto node = std::make_unique<SECT_NODE>();
        std::strcpy(node->rec.name, name);
        sec_list().push_back(std::move(node));
    }
};
