/*
 * Tests the conversion of a project from the old LE layouts to the current ones, on real files in
 * a test folder. Each test starts from the same LE project, freshly written as OLD.DIR, and either
 * calls the converter directly or goes through the Open Project command with its message boxes
 * scripted. The layout checks read converted files at fixed byte offsets, so a field that moves or
 * changes width shows up as a wrong value. The remaining tests cover recognition, the backup, a
 * cancelled open and a conversion that fails.
 */
#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <string>

#include "model/leconvert.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/model/lifecycle_fixture.h"
#include "tests/model/le_files.h"
#include "tests/support/raw_bytes.h"

namespace fs = std::filesystem;

namespace {

using le_files::old_cvi;

class LeProjectTest : public ClosedProjectTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it saves the settings and project state that its TearDown
        // puts back, and leaves no project open.
        ClosedProjectTest::SetUp();
        make_le_project("OLD");
    }
    std::string pdir(const std::string& name) const { return dir_.file(name + ".DIR"); }
    // Looks only inside OLD.DIR, whatever other projects a test makes.
    std::string file(const std::string& name) const { return dir_.file("OLD.DIR/" + name); }
    void make_le_project(const std::string& name)
    {
        // The folder has to exist before the files are written into it.
        fs::create_directory(pdir(name));
        for (const auto& [file_name, bytes] : le_files::project())
            write_file(pdir(name) + "/" + file_name, bytes);
    }
};

}  // namespace

TEST_F(LeProjectTest, RecognisedByTheVersionWordsOfSecinfoCvi)
{
    EXPECT_EQ(is_le_project(pdir("OLD")), 1);
    // The first word alone does not decide: 9 with 2 is still LE, while 9 with 8, the pair the
    // converter itself writes, is current.
    write_file(file("SECINFO.CVI"), old_cvi(9, 2, 112, 1));
    EXPECT_EQ(is_le_project(pdir("OLD")), 1);
    write_file(file("SECINFO.CVI"), old_cvi(9, 8, 112, 1));
    EXPECT_EQ(is_le_project(pdir("OLD")), 0);
    fs::remove(file("SECINFO.CVI"));
    EXPECT_EQ(is_le_project(pdir("OLD")), 0);
    EXPECT_EQ(is_le_project(pdir("MISSING")), 0);
}

TEST_F(LeProjectTest, EveryFileIsConvertedToTheCurrentLayout)
{
    ASSERT_EQ(convert_le_project(pdir("OLD")), 1);
    EXPECT_FALSE(fs::exists(file("SECINFO.CVI")));
    for (const char* tmp : {"SECINFO.TEM", "FILE00.TEM", "SECT01.TEM", "FILE00.LEO"})
        EXPECT_FALSE(fs::exists(file(tmp))) << tmp;

    // A 12-byte header, then one record grown from 96 to 159 bytes. The slope 4.0 moves from
    // offset 4 to 8 and the waste factor 7.5 from 12 to 151; the 18.0 at offset 0 has no source in
    // the old record.
    std::string vni = read_file(file("SECINFO.VNI"));
    ASSERT_EQ(vni.size(), 12u + 159u);
    EXPECT_EQ(raw_i16(vni, 0), 9);
    EXPECT_EQ(raw_i16(vni, 2), 8);
    EXPECT_EQ(raw_f64(vni, 4), 0.25);
    EXPECT_EQ(raw_f64(vni, 12 + 0), 18.0);
    EXPECT_EQ(raw_f64(vni, 12 + 8), 4.0);
    EXPECT_EQ(raw_f64(vni, 12 + 32), 1.0);
    EXPECT_EQ(raw_f64(vni, 12 + 80), 6.0);
    EXPECT_EQ(raw_i16(vni, 12 + 110), -1);
    EXPECT_EQ(raw_byte(vni, 12 + 112), 'V');
    // A 96-byte record ends before offset 100, where the longer kind holds this value, so it
    // becomes 0.
    EXPECT_EQ(raw_f64(vni, 12 + 135), 0.0);
    EXPECT_EQ(raw_i32(vni, 12 + 145), 1);
    EXPECT_EQ(raw_f64(vni, 12 + 151), 7.5);

    // Records shrink from 96 to 88 bytes behind the 2-byte count, so EAST, the second, starts at 2
    // + 88 = 90. The kind, a 16-bit number before, is now one character.
    std::string sec = read_file(file("FILE00.SEC"));
    ASSERT_EQ(sec.size(), 2u + 2u * 88u);
    EXPECT_EQ(raw_i16(sec, 0), 1);
    EXPECT_EQ(raw_byte(sec, 2 + 40), '1');
    EXPECT_EQ(raw_byte(sec, 2 + 88 + 40), '0');  // old kind 9
    EXPECT_EQ(raw_text(sec, 2 + 88 + 42, 21), "EAST");
    EXPECT_EQ(raw_text(sec, 2 + 88 + 63, 21), "SECT01");
    EXPECT_EQ(raw_f64(sec, 2 + 88 + 32), 40.0);
    EXPECT_EQ(raw_i16(sec, 2 + 88 + 86), -1);

    // The header shrinks from 58 to 50 bytes and each point grows from 48 to 58, so the triangle
    // takes 50 + 3 * 58 = 224 bytes.
    std::string shp = read_file(file("SECT01.SHP"));
    ASSERT_EQ(shp.size(), 50u + 3u * 58u);
    EXPECT_EQ(raw_i16(shp, 0), 9);
    EXPECT_EQ(raw_f64(shp, 4), 9000);
    EXPECT_EQ(raw_f64(shp, 24), 100);
    EXPECT_EQ(raw_i16(shp, 44), 0);
    EXPECT_EQ(raw_f64(shp, 50 + 58 + 2), 2000);
    EXPECT_EQ(raw_f64(shp, 50 + 26), 45);
    EXPECT_EQ(raw_i16(shp, 50 + 50), 1);
    EXPECT_EQ(raw_i16(shp, 50 + 54), 1);
    EXPECT_EQ(raw_i16(shp, 50 + 2 * 58 + 56), 1);
    // The root's shape has no points, so only the header remains.
    EXPECT_EQ(read_file(file("SECT00.SHP")).size(), 50u);

    std::string hdr = read_file(file("MULT.HDR"));
    ASSERT_EQ(hdr.size(), 2u + 2u * 436u);
    // The first header's old text was "Whatever": the converter replaces it, while the second
    // keeps its own.
    EXPECT_EQ(raw_text(hdr, 2 + 3, 20), "Cut List");
    EXPECT_EQ(raw_text(hdr, 2 + 436 + 3, 20), "Customer");
    EXPECT_EQ(raw_text(hdr, 2 + 436 + 23, 30), "Smith & Sons");
    EXPECT_EQ(raw_f64(hdr, 2 + 436 + 53), 1.5);
    EXPECT_EQ(raw_byte(hdr, 2 + 436 + 61), 'Y');
    EXPECT_EQ(raw_byte(hdr, 2 + 436 + 75), 'N');
    // This number was 16 bits wide at offset 80 and is now 32 bits at 76.
    EXPECT_EQ(raw_i32(hdr, 2 + 436 + 76), 77);
    EXPECT_EQ(raw_text(hdr, 2 + 436 + 236, 32), "Arial");
    EXPECT_EQ(raw_f64(hdr, 2 + 436 + 428), 9.5);

    // The name field loses one byte, so everything behind it moves down by one: 32 to 31 and 42 to
    // 41.
    std::string color = read_file(file("COLOR.PRJ"));
    ASSERT_EQ(color.size(), 43u);
    EXPECT_EQ(raw_text(color, 0, 31), "Autumn");
    EXPECT_EQ(raw_i16(color, 31), 1);
    EXPECT_EQ(raw_i16(color, 41), 6);

    // Records go from 80 to 66 bytes, and the 20-byte text moves from offset 56 to 46.
    std::string dim = read_file(file("DIMEN.DAT"));
    ASSERT_EQ(dim.size(), 4u + 2u * 66u);
    EXPECT_EQ(raw_f64(dim, 4 + 6), 11);
    EXPECT_EQ(raw_f64(dim, 4 + 34), 44);
    EXPECT_EQ(raw_text(dim, 4 + 46, 20), "NNNN");
    EXPECT_EQ(raw_byte(dim, 4 + 66 + 46 + 19), 20);  // an arrow's raw bytes

    std::string help = read_file(file("HLPPNT.HPT"));
    ASSERT_EQ(help.size(), 40u);
    EXPECT_EQ(raw_f64(help, 20), 3.5);

    std::string extras = read_file(file("EXTRAS.XTR"));
    ASSERT_EQ(extras.size(), 4u + 125u);
    EXPECT_EQ(raw_text(extras, 4, 31), "Skylight");
    EXPECT_EQ(raw_f64(extras, 4 + 31), 2);
    EXPECT_EQ(raw_text(extras, 4 + 39, 21), "EA");
    EXPECT_EQ(raw_f64(extras, 4 + 60), 150);
    EXPECT_EQ(read_file(file("REPORT.TXT")), "report");
}

TEST_F(LeProjectTest, LongerOldDefaultsRecordsCarryTheConePartialPanel)
{
    // Two records, so that the second also proves the stride: its slope is 4.0 + 1 = 5.0, and its
    // 0.5 moves from offset 100 to 135.
    write_file(file("SECINFO.CVI"), old_cvi(9, 2, 112, 2));
    ASSERT_EQ(convertvnle_convert_cvifile(pdir("OLD"), "SECINFO.CVI"), 1);
    std::string vni = read_file(file("SECINFO.VNI"));
    ASSERT_EQ(vni.size(), 12u + 2u * 159u);
    EXPECT_EQ(raw_f64(vni, 12 + 159 + 135), 0.5);
    EXPECT_EQ(raw_f64(vni, 12 + 159 + 8), 5.0);
}

TEST_F(LeProjectTest, OpenCommandBacksUpConvertsAndOpens)
{
    // With the first two backup names taken, the backup must go to OLD3_VNLE and leave these
    // folders alone.
    fs::create_directory(pdir("OLD_VNLE"));
    fs::create_directory(pdir("OLD2_VNLE"));
    project_state().chosen_dir = dir_.path().string() + "/";
    project_state().chosen_name = "OLD";
    msgbox_script::expect(IDYES, "OLD is a Vantrel LE Project.  Do you wish a backup to be made before conversion?");
    msgbox_script::expect(IDOK, "Old Vantrel LE project saved as " + pdir("OLD3_VNLE") + ".");
    msgbox_script::expect(IDOK, "Note: Vantrel LE project has been converted");
    openproj_cmd(nullptr, 0);

    // The old defaults file in the backup shows that the copy was made before the conversion; the
    // report is left out of it.
    EXPECT_TRUE(fs::exists(pdir("OLD3_VNLE") + "/SECINFO.CVI"));
    EXPECT_FALSE(fs::exists(pdir("OLD3_VNLE") + "/REPORT.TXT"));
    ASSERT_EQ(project_flags().project_open, 1);
    // The root record, PROJECT, is not listed as a section.
    EXPECT_EQ(section_names(), (std::vector<std::string>{"EAST"}));
    EXPECT_EQ(project_scale(), 0.25);
}

TEST_F(LeProjectTest, CancelLeavesEverythingAndAFailedConversionDoesNotOpen)
{
    std::string before = read_file(file("FILE00.SEC"));
    project_state().chosen_dir = dir_.path().string() + "/";
    project_state().chosen_name = "OLD";
    msgbox_script::expect(IDCANCEL, "is a Vantrel LE Project");
    openproj_cmd(nullptr, 0);
    EXPECT_EQ(read_file(file("FILE00.SEC")), before);
    EXPECT_EQ(project_flags().project_open, 0);

    // Links are skipped because the one placed below points at a missing file and has no bytes to
    // compare.
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(pdir("OLD")))
            if (!fs::is_symlink(e.path()))
                files[e.path().filename().string()] = read_file(e.path().string());
        return files;
    };
    auto unconverted = contents();
    // The link is named like a shape file but its target does not exist, so the conversion fails
    // on opening it.
    fs::create_symlink(dir_.path() / "nowhere", file("SECT07.SHP"));
    // The backup is declined here, which is why no OLD_VNLE folder may appear.
    msgbox_script::expect(IDNO, "is a Vantrel LE Project");
    msgbox_script::expect(IDOK, "ERROR(convertvnle_convert_shpfile): Could not open file.");
    msgbox_script::expect(IDOK, "could not be converted completely");
    openproj_cmd(nullptr, 0);
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_FALSE(fs::exists(pdir("OLD_VNLE")));
    // Nothing was converted: the project is still LE and converts whole
    // once the failing file is gone.
    EXPECT_EQ(contents(), unconverted);
    EXPECT_EQ(is_le_project(pdir("OLD")), 1);
    fs::remove(file("SECT07.SHP"));
    EXPECT_EQ(convert_le_project(pdir("OLD")), 1);
    EXPECT_EQ(is_le_project(pdir("OLD")), 0);
    EXPECT_TRUE(fs::exists(file("SECINFO.VNI")));
}
