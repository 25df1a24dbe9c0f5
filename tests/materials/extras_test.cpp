// The file layer of EXTRAS.XTR.
#include <gtest/gtest.h>

#include <filesystem>

#include "materials/extras.h"
#include "model/dirs.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/materials/fixture.h"

namespace {

// Points the global program directories at the test's own directory, with a project named BARN.
// The old value is saved after the base set-up and put back before the base tear-down, so other
// tests do not inherit these paths.
class Extras : public MaterialsTest {
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        saved_ = program_dirs();
        program_dirs().projects_dir = aux("") + "/";
        program_dirs().project_name = "BARN";
        std::filesystem::create_directory(aux("BARN.DIR"));
    }
    void TearDown() override
    {
        program_dirs() = saved_;
        MaterialsTest::TearDown();
    }
    PROGRAM_DIRS saved_;
};

EXTRA_REC extra(const std::string& desc, double qty, double cost)
{
    EXTRA_REC e;
    e.description = desc;
    e.quantity = qty;
    e.unit = "Hours";
    e.cost = cost;
    e.markup = 0.15;
    e.order_info = "EX";
    return e;
}

}  // namespace

// A project file is a 4-byte version word followed by 125-byte records, so record n starts at 4 +
// 125 * n. The version word is written separately, after the open that creates the file.
TEST_F(Extras, RecordsAreWrittenAfterTheVersionWordAndReadBackInOrder)
{
    ASSERT_EQ(open_extrasfile(0, 1), 1);
    ASSERT_EQ(put_extras_version(0), 1);
    ASSERT_EQ(put_extrarec(0, extra("Crane", 2.0, 450.0), 0), 1);
    ASSERT_EQ(put_extrarec(1, extra("Permit", 1.0, 12.345678), 0), 1);
    close_extrasfile(0);

    std::string f = read_file(aux("BARN.DIR/EXTRAS.XTR"));
    ASSERT_EQ(f.size(), 4u + 2u * 125u);
    EXPECT_EQ(raw_i32(f, 0), 1);
    std::string r = f.substr(4 + 125);
    EXPECT_EQ(raw_text(r, 0, 31), "Permit");
    EXPECT_EQ(raw_f64(r, 31), 1.0);
    EXPECT_EQ(raw_text(r, 39, 21), "Hours");
    EXPECT_EQ(raw_f64(r, 60), 12.345678);
    EXPECT_EQ(raw_f64(r, 68), 0.15);
    EXPECT_EQ(raw_text(r, 76, 21), "EX");
    EXPECT_EQ(r.substr(97), std::string(28, '\0'));

    ASSERT_EQ(open_extrasfile(0, 0), 1);
    std::vector<std::string> seen;
    EXTRA_REC e;
    // Both calls return 0 when there is no further record, which ends the loop without a separate
    // count.
    for (int more = get_first_extrarec(e, 0); more; more = get_next_extrarec(e, 0))
        seen.push_back(e.description);
    EXPECT_EQ(seen, (std::vector<std::string>{"Crane", "Permit"}));
    close_extrasfile(0);
}

// The last argument picks the file: 1 is the default list, 0 the project's. Both are open
// together, so a shared handle would mix their contents.
TEST_F(Extras, DefaultAndProjectFilesHaveTheirOwnHandles)
{
    ASSERT_EQ(open_extrasfile(1, 1), 1);
    put_extras_version(1);
    put_extrarec(0, extra("Default line", 0.0, 5.0), 1);
    ASSERT_EQ(open_extrasfile(0, 1), 1);
    put_extras_version(0);
    close_extrasfile(0);
    close_extrasfile(1);
    EXPECT_EQ(read_file(aux("EXTRAS.XTR")).size(), 129u);
    // Just the version word, since no record was put in the project file.
    EXPECT_EQ(read_file(aux("BARN.DIR/EXTRAS.XTR")).size(), 4u);

    ASSERT_EQ(open_extrasfile(1, 0), 1);
    ASSERT_EQ(open_extrasfile(0, 0), 1);
    EXTRA_REC e;
    EXPECT_EQ(get_first_extrarec(e, 0), 0);  // an empty list
    EXPECT_EQ(get_first_extrarec(e, 1), 1);
    EXPECT_EQ(e.description, "Default line");
    EXPECT_EQ(get_next_extrarec(e, 1), 0);
}

TEST_F(Extras, MissingFileWrongVersionAndClosedFile)
{
    // With a second argument of 0 the open does not create the file.
    EXPECT_EQ(open_extrasfile(0, 0), 0);  // missing: silent
    EXTRA_REC e;
    EXPECT_EQ(get_first_extrarec(e, 0), 0);
    EXPECT_EQ(put_extrarec(0, e, 0), 0);

    // The length is given because the literal contains zero bytes; without it the string would end
    // after the first byte and the version word would be incomplete.
    write_file(aux("BARN.DIR/EXTRAS.XTR"), std::string("\x02\x00\x00\x00", 4) + std::string(125, 'a'));
    msgbox_script::expect(IDOK, "ERROR(open_extrasfile): Unknown version.");
    EXPECT_EQ(open_extrasfile(0, 0), 0);
    // A refused version leaves nothing to read, although a full record follows the version word.
    EXPECT_EQ(get_first_extrarec(e, 0), 0);
    EXPECT_EQ(close_extrasfile(0), 1);
}
