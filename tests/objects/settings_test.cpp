/*
 * Checks that object settings, template names and undo files go correctly between memory and disk.
 * Values are put into the ini file or the template folder, read through the settings functions,
 * and then judged by the global settings and by the names and slopes that newly added objects
 * receive. The settings are global and the ini file is shared, so the fixture removes the file
 * around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "model/settings.h"
#include "objects/grouptemplate.h"
#include "objects/objfile.h"
#include "objects/objwalk.h"
#include "objects_fixture.h"
#include "platform/profile.h"

namespace {

// The file is removed before the test as well as after it, so a file left by an interrupted run
// cannot supply values. The base fixture is set up first and taken down last.
class Settings : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        std::remove(ini_file_path().c_str());
    }
    void TearDown() override
    {
        std::remove(ini_file_path().c_str());
        ObjectsTest::TearDown();
    }
    // The fallback text tells a missing key from one stored with an empty value. Values longer
    // than the 300-byte buffer would come back cut.
    static std::string key(const char* name)
    {
        char buffer[300];
        GetPrivateProfileStringA(INI_SECTION, name, "<absent>", buffer, sizeof buffer, ini_file_path().c_str());
        return buffer;
    }
};

}  // namespace

TEST_F(Settings, AFreshFileGivesTheDefaultNames)
{
    // These three values differ from the defaults, so the checks below show that reading a missing
    // file resets them instead of leaving them alone.
    object_settings().prefix[OBJ_PLANE] = "X";
    objectwalk_setflag(1);
    addobjectdlg_kind() = OBJ_PLANE;
    ASSERT_EQ(read_objectsettings(), 1);
    EXPECT_EQ(objectwalk_active(), 0);
    EXPECT_EQ(addobjectdlg_kind(), OBJ_GROUP);
    const OBJECT_SETTINGS& s = object_settings();
    EXPECT_EQ(s.defaultslope, 12.0);
    EXPECT_EQ(s.group_templatename, "DEFAULT");
    EXPECT_EQ(s.import_materialid[7], -1);
    EXPECT_EQ(s.import_filter[0], 1);
    EXPECT_EQ(s.addobjectdlg_ignoresnap, 1);
    int g = add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int h = add(OBJ_HOLE, rect(150, 150, 200, 200));
    int d = add(OBJ_DETAIL, {{110, 110, 0}, {120, 120, 0}});
    // Groups, planes and holes count with letters by default, details with numbers.
    EXPECT_STREQ(find_group(g)->name, "Group_A");
    EXPECT_STREQ(find_plane(p)->name, "Plane_A");
    EXPECT_STREQ(find_hole(h)->name, "Cutout_A");
    EXPECT_STREQ(find_detail(d)->name, "Detail_1");
}

TEST_F(Settings, ValuesAreReadTrimmedAndWrittenBack)
{
    WritePrivateProfileStringA(INI_SECTION, "objects_plane_autonameprefix", "  Pl  ", ini_file_path().c_str());
    // A key that is present but empty is kept as an empty prefix and not replaced by the default;
    // with name type 2, a number, the first hole is then called just "1".
    WritePrivateProfileStringA(INI_SECTION, "objects_hole_autonameprefix", "", ini_file_path().c_str());
    WritePrivateProfileStringA(INI_SECTION, "objects_hole_autonametype", "2", ini_file_path().c_str());
    WritePrivateProfileStringA(INI_SECTION, "objects_defaultslope", "6.5", ini_file_path().c_str());
    WritePrivateProfileStringA(INI_SECTION, "importobjects_path", "/data/Imports/", ini_file_path().c_str());
    WritePrivateProfileStringA(INI_SECTION, "importobjects_valley_materialid", "12", ini_file_path().c_str());
    WritePrivateProfileStringA(INI_SECTION, "objects_group_templatename", "Metal", ini_file_path().c_str());
    read_objectsettings();
    const OBJECT_SETTINGS& s = object_settings();
    EXPECT_EQ(s.prefix[OBJ_PLANE], "Pl");
    EXPECT_EQ(s.prefix[OBJ_HOLE], "");
    EXPECT_EQ(s.importobjects_path, "/data/Imports");
    EXPECT_EQ(s.import_materialid[2], 12);
    EXPECT_EQ(s.group_templatename, "Metal");

    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    // The trimmed prefix is joined directly to the letter: "Pl" and "A" give "PlA".
    EXPECT_STREQ(find_plane(p)->name, "PlA");
    EXPECT_EQ(find_plane(p)->slope, 6.5);
    int h = add(OBJ_HOLE, rect(150, 150, 200, 200));
    EXPECT_STREQ(find_hole(h)->name, "1");

    object_settings().defaultslope = 8;
    write_objectsettings();
    // Real values are written with four decimals, so 8 becomes "8.0000".
    EXPECT_EQ(key("objects_defaultslope"), "8.0000");
    EXPECT_EQ(key("objects_plane_autonameprefix"), "Pl");
    // This key was not in the file before, so writing stores defaults as well as values that were
    // read.
    EXPECT_EQ(key("objects_detail_autonametype"), "2");
    EXPECT_EQ(key("importobjects_headwall_filter"), "1");
    EXPECT_EQ(key("importobjects_path"), "/data/Imports");
}

TEST_F(Settings, TheProgramSettingsRunTheObjectSettings)
{
    // Installing links the object settings to the program settings: loading the latter reads the
    // former, and saving writes them.
    objects_install_settings();
    // A program that ran before: the unit system is not asked.
    WritePrivateProfileStringA(INI_SECTION, "snapval", "12.0000", ini_file_path().c_str());
    WritePrivateProfileStringA(INI_SECTION, "objects_detail_autonameprefix", "D-", ini_file_path().c_str());
    load_program_settings();
    EXPECT_EQ(object_settings().prefix[OBJ_DETAIL], "D-");
    object_settings().nametype[OBJ_GROUP] = 1;
    save_program_settings();
    EXPECT_EQ(key("objects_group_autonametype"), "1");
    // The hook is global, so it is taken out again before other tests run.
    set_settings_hook(HOOK_OBJECTS, nullptr, nullptr);
}

TEST_F(Settings, ImportPathKeepsItsCase)
{
    set_importobjects_path(1, "/home/Me/Roofs/");
    int use = 0;
    std::string dir;
    get_importobjects_path(use, dir);
    EXPECT_EQ(use, 1);
    EXPECT_EQ(dir, "/home/Me/Roofs");
}

TEST_F(Settings, TemplatesListedAndSelected)
{
    write_file((dir_.path() / "AUX" / "METAL.OTG").string(), "x");
    write_file((dir_.path() / "AUX" / "Tile.otg").string(), "x");
    write_file((dir_.path() / "AUX" / "NOTES.TXT").string(), "x");
    // Files are chosen by the extension in either case and listed without it; the text file is
    // left out.
    auto names = grouptemplate_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "METAL");
    EXPECT_EQ(names[1], "Tile");
    // With 1 the given name is looked up regardless of case, and an unknown name falls back to the
    // first entry. With 0 the result is -1 even for a listed name.
    EXPECT_EQ(grouptemplate_select_index(names, 1, "tile"), 1);
    EXPECT_EQ(grouptemplate_select_index(names, 1, "unknown"), 0);
    EXPECT_EQ(grouptemplate_select_index(names, 0, "tile"), -1);
    object_settings().group_templatename = "metal";
    EXPECT_EQ(grouptemplate_select_index(names, 2, nullptr), 0);
    EXPECT_EQ(grouptemplate_path("METAL"), (dir_.path() / "AUX" / "METAL.OTG").string());

    GROUPTEMPLATE_REC rec;
    // The changed overlap shows that the whole record is overwritten with defaults when the
    // template does not exist. Asking for it must not create the file.
    rec.overlap = 5;
    objects_grouptemplate_get(1, "NOSUCH", rec);
    EXPECT_EQ(rec, grouptemplate_defaults());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "AUX" / "NOSUCH.OTG"));
}

TEST_F(Settings, UndoCopiesAreRemovedBySlot)
{
    auto copy = dir_.path() / "JOB.TMP" / "OBJECTS.OB3";
    write_file(copy.string(), "<x/>");
    EXPECT_EQ(objects_undofile_path(3), copy.string());
    // Slots 10 and -1 are out of range: they return 0 and leave the existing copy of slot 3 alone.
    EXPECT_EQ(objects_delete_undofile(10), 0);
    EXPECT_EQ(objects_delete_undofile(-1), 0);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(objects_delete_undofile(3), 1);
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Deleting a copy that is already gone still returns 1, so the result tells a valid slot, not
    // that a file was removed.
    EXPECT_EQ(objects_delete_undofile(3), 1);
    EXPECT_EQ(objects_file_path(), (dir_.path() / "JOB.DIR" / "OBJECTS.OBI").string());
}
