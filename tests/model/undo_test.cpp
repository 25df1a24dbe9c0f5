#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/savetx.h"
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

namespace {

// The project's files as a save writes them (the save's own work left out).
std::map<std::string, std::string> saved_files(const fs::path& dir)
{
    EXPECT_EQ(project_checkpoint(0), 1);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (!is_save_work_name(name))
            files[name] = read_file(e.path().string());
    }
    return files;
}

// The names of the files of state that the project's saved files differ in
// (a shape file a state lacks is not looked at: saves leave those of
// sections they do not know).
std::vector<std::string> differing(const std::map<std::string, std::string>& state,
                                   const std::map<std::string, std::string>& saved)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : state) {
        auto it = saved.find(name);
        if (it == saved.end() || it->second != bytes)
            names.push_back(name);
    }
    return names;
}

}  // namespace

// Snapshots write only the files that changed and share the others: any
// run of changes, undos and redos gives back exactly the project of each
// state, from what the program knows it wrote and from the files alone,
// and leaves every snapshot whole and no file behind that no snapshot lists.
TEST_F(UndoTest, SnapshotsSharingUnchangedFilesGiveBackEveryStateByteForByte)
{
    const fs::path project = dir_.path() / "JOB.DIR";
    for (int i = 0; i < 12; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    // What each entry of the history stands for, by position.
    std::vector<std::map<std::string, std::string>> states(UNDO_SLOTS);
    states[static_cast<std::size_t>(undo_list().position)] = saved_files(project);
    auto checkpoint = [&] {
        if (undo_list().position == UNDO_SLOTS - 1) {
            // Full: the oldest entry goes.
            states.erase(states.begin());
            states.emplace_back();
        }
        ASSERT_EQ(project_checkpoint(2000), 1);
        states[static_cast<std::size_t>(undo_list().position)] = saved_files(project);
    };
    std::mt19937 random(79);
    int added = 0;
    for (int step = 0; step < 60 && !HasFailure(); ++step) {
        const int what = static_cast<int>(random() % 6);
        SCOPED_TRACE("step " + std::to_string(step) + ", action " + std::to_string(what));
        if (what == 0 && undo_list().position >= 1) {
            undo_fn(nullptr);
        } else if (what == 1 && undo_list().position < undo_list().top) {
            redo_fn(nullptr);
        } else {
            std::vector<std::string> names = section_names();
            const std::string name = names[random() % names.size()];
            if (what == 2) {
                add_section(("N" + std::to_string(++added)).c_str(), SK_REGULAR, {500, 500, 900, 500, 900, 900});
            } else if (what == 3 && name != "PROJECT") {
                erase_section(nullptr, name.c_str(), 1);
            } else {
                SECT_REC rec;
                ASSERT_EQ(s_find_name(name.c_str(), rec), 0);
                start_sec(0, rec.number);
                POINT_REC p;
                if (get_mem_rec(PL_OUTLINE, get_mem_list(PL_OUTLINE), p) >= 0) {
                    p.x += 10;
                    put_mem_rec(PL_OUTLINE, p.id, p);
                }
                project_changed();
            }
            checkpoint();
            continue;
        }
        EXPECT_EQ(differing(states[static_cast<std::size_t>(undo_list().position)], saved_files(project)),
                      std::vector<std::string>{});
    }
    auto walk_the_history = [&] {
        while (undo_list().position >= 1 && !HasFailure()) {
            undo_fn(nullptr);
            EXPECT_EQ(differing(states[static_cast<std::size_t>(undo_list().position)], saved_files(project)),
                      std::vector<std::string>{});
        }
        while (undo_list().position < undo_list().top && !HasFailure()) {
            redo_fn(nullptr);
            EXPECT_EQ(differing(states[static_cast<std::size_t>(undo_list().position)], saved_files(project)),
                      std::vector<std::string>{});
        }
    };
    walk_the_history();
    // Every snapshot is whole on the disk, and the undo folder holds nothing else.
    const std::string tmp = (dir_.path() / "JOB.TMP").string();
    std::set<std::string> listed;
    for (int i = 0; i <= undo_list().top; ++i) {
        std::vector<std::string> names;
        ASSERT_TRUE(snapshot_complete(tmp, undo_list().entries[static_cast<std::size_t>(i)].slot, &names));
        listed.insert(names.begin(), names.end());
        listed.insert(snapshot_mark_name(undo_list().entries[static_cast<std::size_t>(i)].slot));
    }
    std::set<std::string> present;
    for (const auto& e : fs::directory_iterator(tmp))
        present.insert(e.path().filename().string());
    EXPECT_EQ(present, listed);
    // The same from the files alone.
    forget_snapshot_files(tmp, -1);
    walk_the_history();
}
