// Project templates: old template files turned into .VNI at the first
// listing, the record comparison and copying a template's file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "model/templates.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"
#include "tests/support/raw_bytes.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& p, const std::string& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << b;
}

class Templates : public StoreTest {
protected:
    fs::path aux() const { return dir_.path() / "AUX"; }
};

TEST_F(Templates, OldTemplatesBecomeVniAtTheFirstListing)
{
    // SECINFO.IFO layout: header, scale 0.25, a 131-byte record whose
    // outline slope (f64 at 8) is 6 and panel width in feet (f64 at 16) 2.
    std::string ifo(12 + 131, '\0');
    set_i16(ifo, 0, 9);
    set_i16(ifo, 2, 8);
    set_f64(ifo, 4, 0.25);
    set_f64(ifo, 12 + 8, 6.0);
    set_f64(ifo, 12 + 16, 2.0);
    write_bytes(aux() / "OLDROOF.IFO", ifo);
    // FILE00.INF layout: a 2-byte word, then 102 bytes; its scale is not
    // kept (0.125 whatever it holds).
    std::string inf(2 + 102, '\0');
    set_f64(inf, 2, 4.0);
    set_f64(inf, 2 + 25, 3.0);  // outline slope
    write_bytes(aux() / "FROMINF.INF", inf);
    // A CVI with a negative scale reads it as a project's scale does.
    std::string cvi(12 + 109, '\0');
    set_f64(cvi, 4, -0.5);
    write_bytes(aux() / "CVIROOF.CVI", cvi);
    // Too short for any record: somebody's notes, left alone.
    write_bytes(aux() / "NOTES.INF", "call the roofer");

    std::vector<std::string> names = template_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CVIROOF", "FROMINF", "OLDROOF"}));
    EXPECT_FALSE(fs::exists(aux() / "OLDROOF.IFO"));
    EXPECT_FALSE(fs::exists(aux() / "FROMINF.INF"));
    EXPECT_FALSE(fs::exists(aux() / "CVIROOF.CVI"));
    EXPECT_EQ(bytes_of(aux() / "NOTES.INF"), "call the roofer");

    // The new file, read as Python's struct reads it.
    const fs::path vni = aux() / "OLDROOF.VNI";
    ASSERT_TRUE(fs::exists(vni));
    EXPECT_EQ(fs::file_size(vni), 12u + INF_REC_SIZE);
    if (std::system("/usr/bin/python3 -c 'import struct' >/dev/null 2>&1") == 0) {
        const fs::path out = dir_.path() / "read.txt";
        std::string command = "/usr/bin/python3 -c \"import struct,sys; b=open(sys.argv[1],'rb').read(); "
                              "print(*struct.unpack_from('<hhd', b, 0), struct.unpack_from('<d', b, 20)[0], "
                              "struct.unpack_from('<d', b, 12)[0])\" '" +
                              vni.string() + "' > '" + out.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // version 9 8, scale 0.25, slope 6, cone panel width 24 in (2 ft).
        EXPECT_EQ(bytes_of(out), "9 8 0.25 6.0 24.0\n");
    }
    const std::string from_inf = bytes_of(aux() / "FROMINF.VNI");
    EXPECT_DOUBLE_EQ(raw_f64(from_inf, 4), 0.125);
    EXPECT_DOUBLE_EQ(raw_f64(from_inf, 12 + 8), 3.0);
    EXPECT_DOUBLE_EQ(raw_f64(bytes_of(aux() / "CVIROOF.VNI"), 4), 0.5);

    // A second listing finds nothing more to do.
    EXPECT_EQ(convert_old_templates(), 0);
}

TEST_F(Templates, RecordsDifferingOnlyInDormerOverhangsAreNotDifferent)
{
    INF_REC a = default_inf_rec();
    INF_REC b = a;
    b.dormer_side_overhang = 1.5;
    b.dormer_front_overhang = 2.5;
    EXPECT_EQ(inf_differs(a, b), 0);
    b.outline_slope = 4;
    EXPECT_EQ(inf_differs(a, b), 1);
    b = a;
    b.detail_material[ADI_VALLEY] = 7;
    EXPECT_EQ(inf_differs(a, b), 1);
}

TEST_F(Templates, CopyingNeverWritesOverAnotherTemplate)
{
    INF_REC rec = default_inf_rec();
    rec.outline_slope = 5;
    write_bytes(aux() / "A.VNI", inf_file_bytes(0.125, rec));
    rec.outline_slope = 9;
    write_bytes(aux() / "B.VNI", inf_file_bytes(0.125, rec));
    const std::string b_before = bytes_of(aux() / "B.VNI");

    EXPECT_EQ(copy_template_file("A", "C"), 1);
    EXPECT_EQ(bytes_of(aux() / "C.VNI"), bytes_of(aux() / "A.VNI"));

    msgbox_script::expect(IDOK, "Couldn't Open File");
    EXPECT_EQ(copy_template_file("A", "B"), 0);
    EXPECT_EQ(bytes_of(aux() / "B.VNI"), b_before);

    msgbox_script::expect(IDOK, "ERROR(copy_template): Could not open source file.");
    EXPECT_EQ(copy_template_file("MISSING", "D"), 0);
    EXPECT_FALSE(fs::exists(aux() / "D.VNI"));
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(Templates, AMissingTemplateIsMadeWithTheFactoryDefaults)
{
    INF_REC rec;
    ASSERT_EQ(read_template_rec("NEWONE", rec), 1);
    EXPECT_TRUE(fs::exists(aux() / "NEWONE.VNI"));
    EXPECT_EQ(inf_differs(rec, default_inf_rec()), 0);
}

}  // namespace

// A template write killed before its rename leaves "<NAME>.VN$": never
// listed as a template, removed at a listing once it is a quarter of an
// hour old (a younger one may be another running copy's).
TEST_F(Templates, TheTemporaryFileOfAKilledWriteIsRemovedWhenStale)
{
    write_bytes(aux() / "DEFAULT.VNI", inf_file_bytes(0.125, default_inf_rec()));
    write_bytes(aux() / "OLD.VN$", "part");
    write_bytes(aux() / "NEW.VN$", "part");
    fs::last_write_time(aux() / "OLD.VN$", fs::file_time_type::clock::now() - std::chrono::minutes(20));
    EXPECT_EQ(template_names(), (std::vector<std::string>{"DEFAULT"}));
    EXPECT_FALSE(fs::exists(aux() / "OLD.VN$"));
    EXPECT_TRUE(fs::exists(aux() / "NEW.VN$"));
}

// Only a template that does not exist is made anew: one that cannot be
// opened is reported and left as it is.
TEST_F(Templates, ATemplateThatCannotBeOpenedIsLeftAsItIs)
{
    INF_REC users = default_inf_rec();
    users.outline_slope = 7;
    const std::string bytes = inf_file_bytes(0.25, users);
    write_bytes(aux() / "DEFAULT.VNI", bytes);
    fs::permissions(aux() / "DEFAULT.VNI", fs::perms::none);
    INF_REC rec;
    if (::access((aux() / "DEFAULT.VNI").c_str(), R_OK) != 0) {  // not when the tests run as root
        msgbox_script::expect(IDOK, "could not be opened (Permission denied). It was left as it is.");
        EXPECT_EQ(read_template_rec("DEFAULT", rec), 0);
        EXPECT_EQ(msgbox_script::pending(), 0u);
    }
    fs::permissions(aux() / "DEFAULT.VNI", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(bytes_of(aux() / "DEFAULT.VNI"), bytes);
    ASSERT_EQ(read_template_rec("DEFAULT", rec), 1);
    EXPECT_EQ(rec.outline_slope, 7);
}
