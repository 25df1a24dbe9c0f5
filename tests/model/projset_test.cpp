/*
 * Exercises the project settings through their put and get calls and checks the result against the
 * raw bytes of the settings file. Each test opens a project of its own, so it starts without
 * stored settings. In these cases a put that writes returns 1, and a get returns 1 for a stored
 * key or 0 when it hands back the caller's default.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/projset.h"
#include "tests/model/project_fixture.h"

namespace {

std::string record(const std::string& key, const std::string& value)
{
    // The length is passed to the string explicitly because a record holds zero bytes that would
    // otherwise end it early.
    unsigned char bytes[PRJSET_REC_SIZE];
    prjset_to_bytes({key, value}, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), PRJSET_REC_SIZE);
}

}  // namespace

TEST(ProjectSettings, WithoutAnOpenProjectGetsGiveTheDefaultAndPutsWriteNothing)
{
    OpenProjectFixture project;
    project_flags().project_open = 0;
    double scale = 0;
    EXPECT_EQ(projsettings_get_double("dxf_scale", scale, 12), 0);
    EXPECT_EQ(scale, 12);
    EXPECT_EQ(projsettings_put_double("dxf_scale", 3), 0);
    EXPECT_FALSE(std::filesystem::exists(project.file(PRJSET_FILE)));

    // Open, but no file yet: still the default.
    project_flags().project_open = 1;
    std::string text;
    // The limit counts the terminating zero and applies to the default too: 3 leaves two
    // characters of "none".
    EXPECT_EQ(projsettings_get("plan_name", text, "none", 3), 0);
    EXPECT_EQ(text, "no");
}

TEST(ProjectSettings, RecordsAreKeyAndValueTextsOf290Bytes)
{
    OpenProjectFixture project;
    ASSERT_EQ(projsettings_put("projecttime", "12"), 1);
    ASSERT_EQ(projsettings_put_double("dxf_scale", 12.5), 1);
    std::string bytes = read_file(project.file(PRJSET_FILE));
    ASSERT_EQ(bytes.size(), 2u * PRJSET_REC_SIZE);
    EXPECT_EQ(bytes.substr(0, 12), std::string("projecttime\0", 12));
    // The value field starts 30 bytes into a record, after the key; the second record's value is
    // therefore at 290 + 30 = 320.
    EXPECT_EQ(bytes.substr(30, 3), std::string("12\0", 3));
    // A double is stored as text with ten decimals.
    EXPECT_EQ(bytes.substr(290 + 30, 14), std::string("12.5000000000\0", 14));
}

TEST(ProjectSettings, APutReplacesTheFirstRecordWithTheKeyIgnoringCase)
{
    OpenProjectFixture project;
    projsettings_put("dxf_name", "");
    projsettings_put("plan_name", "FIRST.PDF");
    projsettings_put("plan_name", "SECOND.PDF");
    projsettings_put("PLAN_NAME", "THIRD.PDF");
    // Four puts leave two records, since the second and third plan_name replace the first in
    // place.
    EXPECT_EQ(read_file(project.file(PRJSET_FILE)).size(), 2u * PRJSET_REC_SIZE);
    std::string text;
    EXPECT_EQ(projsettings_get("Plan_Name", text, "", 260), 1);
    EXPECT_EQ(text, "THIRD.PDF");
}

TEST(ProjectSettings, LongValuesAndKeysAreCutToTheirFields)
{
    OpenProjectFixture project;
    std::string v259(259, 'v');
    ASSERT_EQ(projsettings_put("plan_name", v259), 1);
    std::string text;
    ASSERT_EQ(projsettings_get("plan_name", text, "", 260), 1);
    EXPECT_EQ(text, v259);
    // A shorter limit cuts only what is returned: 10 gives nine characters and a zero.
    ASSERT_EQ(projsettings_get("plan_name", text, "", 10), 1);
    EXPECT_EQ(text, std::string(9, 'v'));

    // The stored value stops at 259 characters, so the wide limit of 1000 in the get cannot bring
    // back more.
    ASSERT_EQ(projsettings_put("dxf_name", std::string(400, 'w')), 1);
    ASSERT_EQ(projsettings_get("dxf_name", text, "", 1000), 1);
    EXPECT_EQ(text, std::string(259, 'w'));

    // The key is longer than its 30-byte field, so a lookup has to cut it in the same way to find
    // the record.
    std::string long_key(40, 'k');
    ASSERT_EQ(projsettings_put(long_key, "x"), 1);
    ASSERT_EQ(projsettings_get(long_key, text, "", 260), 1);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(read_file(project.file(PRJSET_FILE)).size(), 3u * PRJSET_REC_SIZE);
}

TEST(ProjectSettings, APutAfterAPartialRecordWritesAtTheRecordBoundary)
{
    OpenProjectFixture project;
    // One whole record and 100 stray bytes make 390; the put starts at 290, covers the strays and
    // ends the file at 580.
    write_file(project.file(PRJSET_FILE), record("dxf_name", "A.DXF") + std::string(100, '\x7f'));
    ASSERT_EQ(projsettings_put_int("plan_pagenumber", 3), 1);
    EXPECT_EQ(read_file(project.file(PRJSET_FILE)).size(), 2u * PRJSET_REC_SIZE);
    int page = 0;
    EXPECT_EQ(projsettings_get_int("plan_pagenumber", page, 1), 1);
    EXPECT_EQ(page, 3);
    std::string text;
    EXPECT_EQ(projsettings_get("dxf_name", text, "", 260), 1);
    EXPECT_EQ(text, "A.DXF");
}

TEST(ProjectSettings, TypedValues)
{
    OpenProjectFixture project;
    projsettings_put_bool("dxf_importtext", true);
    projsettings_put_bool("plan_invertcolors", false);
    projsettings_put("cutout_door_sideadd", "7");
    projsettings_put_int("plan_rotation", -2);
    projsettings_put_double("plan_rotationangle", -1);
    // Leading blanks and trailing text do not stop the number from being read.
    projsettings_put("plan_scalefactor", " 2.25xyz");

    bool b = false;
    EXPECT_EQ(projsettings_get_bool("dxf_importtext", b, false), 1);
    EXPECT_TRUE(b);
    // The default is the opposite of the stored value, so falling back to it would show.
    EXPECT_EQ(projsettings_get_bool("plan_invertcolors", b, true), 1);
    EXPECT_FALSE(b);
    // Any text put as a plain number such as 7 reads as true here, not just what the bool put
    // writes.
    EXPECT_EQ(projsettings_get_bool("cutout_door_sideadd", b, false), 1);
    EXPECT_TRUE(b);
    EXPECT_EQ(projsettings_get_bool("cutout_window_sideadd", b, true), 0);
    EXPECT_TRUE(b);
    int i = 0;
    EXPECT_EQ(projsettings_get_int("plan_rotation", i, 0), 1);
    EXPECT_EQ(i, -2);
    double d = 0;
    EXPECT_EQ(projsettings_get_double("plan_rotationangle", d, 5), 1);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(projsettings_get_double("plan_scalefactor", d, 1), 1);
    EXPECT_EQ(d, 2.25);
    std::string text;
    projsettings_get("plan_rotationangle", text, "", 260);
    EXPECT_EQ(text, "-1.0000000000");
}

TEST(ProjectSettings, ProjectTimeIsTheStoredMinutesPlusTheRoundedTimeSinceOpening)
{
    OpenProjectFixture project;
    const std::time_t opened = 1000000;
    project_state().project_time = 30;
    project_state().project_open_time = opened;
    // 44 minutes 40 seconds round to 45, added to the stored 30; below, 29 seconds round down to 0
    // and 30 seconds up to 1.
    EXPECT_EQ(get_project_minutes(opened + 44 * 60 + 40), 75);
    EXPECT_EQ(get_project_minutes(opened + 29), 30);
    EXPECT_EQ(get_project_minutes(opened + 30), 31);
    ASSERT_EQ(save_project_time(opened + 44 * 60 + 40), 1);
    // Writing again later replaces the total instead of adding to it.
    ASSERT_EQ(save_project_time(opened + 60 * 60), 1);
    // The total is counted from the 30 minutes held in the project state, giving 30 + 60 = 90, not
    // from the 75 saved before.
    int minutes = 0;
    EXPECT_EQ(projsettings_get_int("projecttime", minutes, 0), 1);
    EXPECT_EQ(minutes, 90);
    EXPECT_EQ(read_file(project.file(PRJSET_FILE)).size(), 1u * PRJSET_REC_SIZE);
}
