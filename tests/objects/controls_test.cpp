/*
 * Checks the controls that list objects and templates by name, and the dialog that edits the
 * naming settings. The list tests share one drop-down list made by the fixture: the code under
 * test fills it or selects in it, and entries() and selection() read the result back through
 * window messages. The dialog tests queue their script before they open the dialog, as it plays
 * the user while that call is running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/grouptemplate.h"
#include "objects_fixture.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "tests/support/driver.h"

namespace {

class Controls : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // With this flag at 0 the object tree fills to an empty list, so the tests start with a
        // project open.
        project_flags().project_open = 1;
        InitCommonControls();
        combo_ = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 120, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(combo_, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(combo_);
        project_flags() = PROJECT_FLAGS{};
        ObjectsTest::TearDown();
    }
    std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (LRESULT i = 0, n = SendMessageA(combo_, CB_GETCOUNT, 0, 0); i < n; ++i) {
            char buffer[64] = "";
            SendMessageA(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            out.emplace_back(buffer);
        }
        return out;
    }
    int selection() { return static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)); }
    HWND combo_ = nullptr;
};

}  // namespace

TEST_F(Controls, SelectionBarTreeSelectsAndReadsObjects)
{
    int g = add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int h = add(OBJ_HOLE, rect(150, 150, 200, 200));
    giline_fill_objecttree(combo_);
    // Two spaces per level: the hole lies inside the plane and the plane belongs to the group,
    // which puts the hole at index 3.
    EXPECT_EQ(entries(), (std::vector<std::string>{"[NONE]", "Group_A", "  Plane_A", "    Cutout_A"}));
    objects_combo_select(combo_, OBJ_HOLE, h);
    EXPECT_EQ(selection(), 3);
    int kind = 0, id = 0;
    ASSERT_EQ(objects_combo_get(combo_, kind, id), 1);
    EXPECT_EQ(kind, OBJ_HOLE);
    EXPECT_EQ(id, h);
    // Id -1 is no object: reading back still succeeds and gives -1, unlike the deleted group
    // below.
    objects_combo_select(combo_, OBJ_PLANE, -1);
    EXPECT_EQ(objects_combo_get(combo_, kind, id), 1);
    EXPECT_EQ(id, -1);
    objects_combo_select(combo_, OBJ_GROUP, g);
    objects_delete_group(g);
    // The list is not refilled after the deletion, so its selected entry stands for a group that
    // is gone and the read fails.
    EXPECT_EQ(objects_combo_get(combo_, kind, id), 0);
    (void)p;

    project_flags().project_open = 0;
    giline_fill_objecttree(combo_);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(objects_combo_get(combo_, kind, id), 0);
    EXPECT_EQ(kind, -1);
}

TEST_F(Controls, DialogComboOfOneKind)
{
    add_group();
    int p1 = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int p2 = add(OBJ_PLANE, rect(400, 100, 600, 300));
    objects_fill_combo(combo_, OBJ_PLANE, p2);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Plane_A", "Plane_B"}));
    EXPECT_EQ(selection(), 1);
    int id = -1;
    ASSERT_EQ(objects_combo_getid(combo_, OBJ_PLANE, id), 1);
    EXPECT_EQ(id, p2);
    // No plane has id 99, so the first entry is selected.
    objects_fill_combo(combo_, OBJ_PLANE, 99);
    EXPECT_EQ(selection(), 0);
    objects_combo_getid(combo_, OBJ_PLANE, id);
    EXPECT_EQ(id, p1);
    EXPECT_EQ(objects_combo_getid(combo_, OBJ_HOLE, id), 0);
}

TEST_F(Controls, TemplateListSelectsByMode)
{
    write_file(grouptemplate_path("DEFAULT"), "x");
    write_file(grouptemplate_path("METAL"), "x");
    // The name is matched without regard to case; an unknown name falls back to the first entry,
    // and with the last number 0 nothing is selected even for a listed name.
    fill_grouptemplate_list(combo_, 1, 1, "metal");
    EXPECT_EQ(entries(), (std::vector<std::string>{"DEFAULT", "METAL"}));
    EXPECT_EQ(selection(), 1);
    fill_grouptemplate_list(combo_, 1, 1, "nothing");
    EXPECT_EQ(selection(), 0);
    fill_grouptemplate_list(combo_, 1, 0, "METAL");
    EXPECT_EQ(selection(), CB_ERR);
}

TEST_F(Controls, SettingsDialogStoresTrimmedPrefixesAndTypes)
{
    // 7 lies outside the three types; accepting the dialog stores the entry shown instead, so it
    // ends up as 0.
    object_settings().nametype[OBJ_GROUP] = 7;
    test::driver().expect_dialog("ObjectsSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Objects Settings");
        EXPECT_EQ(d.text(110), "Group_");
        EXPECT_EQ(d.selection(113), 0);  // an unknown type shows as the first
        EXPECT_EQ(d.selection(117), 2);
        EXPECT_EQ(d.items(114).size(), 3u);
        d.set_text(111, "  Roof ");
        d.select(115, "Numerical");
        d.set_text(116, "");
        d.click(100);
    });
    EXPECT_EQ(objectssettings_dlg(nullptr, 1), 1);
    const OBJECT_SETTINGS& s = object_settings();
    EXPECT_EQ(s.prefix[OBJ_PLANE], "Roof");
    EXPECT_EQ(s.nametype[OBJ_HOLE], NAMETYPE_NUMERIC);
    EXPECT_EQ(s.nametype[OBJ_GROUP], 0);
    EXPECT_EQ(s.prefix[OBJ_DETAIL], "");
    int d = add(OBJ_DETAIL, {{1, 1, 0}, {2, 2, 0}});
    // With an empty prefix the name is just the number.
    EXPECT_STREQ(find_detail(d)->name, "1");
}

TEST_F(Controls, SettingsDialogCancelChangesNothing)
{
    // A copy, not a reference, so that it keeps the values from before the dialog.
    const OBJECT_SETTINGS before = object_settings();
    test::driver().expect_dialog("ObjectsSettingsDlg", [](test::DialogModal& d) {
        d.set_text(110, "X");
        d.select(113, 2);
        d.cancel();
    });
    EXPECT_EQ(objectssettings_dlg(nullptr, 0), 0);
    EXPECT_EQ(object_settings().prefix, before.prefix);
    EXPECT_EQ(object_settings().nametype, before.nametype);
}
