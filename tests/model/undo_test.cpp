#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/model/project_fixture.h"
#include "tests/model/store_fixture.h"

namespace fs = std::filesystem;

namespace {

class UndoTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        reset_undo_list();
        new_project();
        ASSERT_EQ(project_checkpoint(-1), 1);
    }
    void TearDown() override
    {
        reset_undo_list();
        StoreTest::TearDown();
    }
    void change(const std::string& name)
    {
        add_section(name.c_str(), SK_REGULAR, {1000, 1000, 2000, 1000, 2000, 2000});
        ASSERT_EQ(project_checkpoint(2000), 1);
    }
    std::set<std::string> snapshot_files(const std::string& prefix) const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path() / "JOB.TMP")) {
            std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) == 0)
                names.insert(n);
        }
        return names;
    }
};

}  // namespace

TEST_F(UndoTest, TenCheckpointsDropTheBaseState)
{
    for (int i = 1; i <= 10; ++i)
        change("S" + std::to_string(i));
    EXPECT_EQ(undo_list().position, 9);
    EXPECT_EQ(snapshot_files("FILE00.SE").size(), 10u);
    for (int i = 0; i < 12; ++i)
        undo_fn(nullptr);
    EXPECT_EQ(undo_list().position, 0);
    // Back to the state after the first change, not to the opened state.
    EXPECT_EQ(section_names(), (std::vector<std::string>{"S1"}));
    for (int i = 0; i < 12; ++i)
        redo_fn(nullptr);
    EXPECT_EQ(undo_list().position, 9);
    EXPECT_EQ(section_names().size(), 10u);
}

TEST_F(UndoTest, AChangeAfterUndoDiscardsTheRedoEntriesWithTheirFiles)
{
    change("A");
    change("B");
    change("C");
    EXPECT_EQ(snapshot_files("FILE00.SE").size(), 4u);
    undo_fn(nullptr);
    undo_fn(nullptr);
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(redo_label(), "Add Roof Section...");  // the name of command 2000
    change("D");
    EXPECT_EQ(undo_list().position, 2);
    EXPECT_EQ(undo_list().top, 2);
    EXPECT_EQ(snapshot_files("FILE00.SE").size(), 3u);
    EXPECT_EQ(snapshot_files("SECINFO.VN").size(), 3u);
    redo_fn(nullptr);
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(redo_label(), "");
    EXPECT_EQ(undo_label(), "Add Roof Section...");

    // A command without a name labels its entry "ERROR".
    add_section("E", SK_REGULAR, {1000, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(99), 1);
    EXPECT_EQ(undo_label(), "ERROR");
}

TEST_F(UndoTest, UndoReloadsTheStoresAndKeepsTheCurrentSectionByName)
{
    change("A");
    change("B");
    SECT_REC rec;
    ASSERT_EQ(s_find_name("A", rec), 0);
    start_sec(0, rec.number);
    set_project_scale(0.25);
    dimen_list().push_back(DIMEN_REC{});
    change("C");
    ASSERT_EQ(std::string(current_section()->rec.name), "C");
    ASSERT_EQ(s_find_name("A", rec), 0);
    start_sec(0, rec.number);

    undo_fn(nullptr);
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(std::string(current_section()->rec.name), "A");
    EXPECT_EQ(project_scale(), DEFAULT_PROJECT_SCALE);
    EXPECT_TRUE(dimen_list().empty());
    EXPECT_EQ(project_flags().checkpoint_due, 0);
    EXPECT_EQ(project_flags().project_modified, 1);

    redo_fn(nullptr);
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(std::string(current_section()->rec.name), "A");
    EXPECT_EQ(project_scale(), 0.25);
    EXPECT_EQ(dimen_list().size(), 1u);

    // A current section that the restored state lacks gives way to the root.
    ASSERT_EQ(s_find_name("C", rec), 0);
    start_sec(0, rec.number);
    undo_fn(nullptr);
    EXPECT_EQ(std::string(current_section()->rec.name), "PROJECT");
}

TEST_F(UndoTest, SaveWritesTheProjectAndReportsAStoreThatFailed)
{
    change("A");
    project_state().project_new = true;
    ASSERT_EQ(project_checkpoint(0), 1);
    EXPECT_TRUE(fs::exists(project_file("FILE00.SEC")));
    EXPECT_TRUE(fs::exists(project_file("SECINFO.VNI")));
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_FALSE(project_state().project_new);

    project_changed();
    fs::remove_all(dir_.path() / "JOB.DIR");
    msgbox_script::expect(IDOK, "The project could not be saved; its files were left as they were.");
    EXPECT_EQ(project_checkpoint(0), 0);
    EXPECT_EQ(project_flags().project_modified, 1);
}
