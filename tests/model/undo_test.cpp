#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/points.h"
#include "model/project.h"
#include "model/projset.h"
#include "model/savetx.h"
#include "model/secinfo.h"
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
        EXPECT_EQ(finish_snapshot_links((dir_.path() / "JOB.TMP").string()), -1);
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

// The project settings with the project's time left out: every save writes
// the minutes the project has been open by the clock, so two saves of one
// state a minute apart differ there and nowhere else.
std::string without_project_time(std::string bytes)
{
    for (std::size_t at = 0; at + PRJSET_REC_SIZE <= bytes.size(); at += PRJSET_REC_SIZE) {
        auto* rec = reinterpret_cast<unsigned char*>(bytes.data() + at);
        PRJSET_REC r = prjset_from_bytes(rec);
        if (r.key == "projecttime") {
            r.value.clear();
            prjset_to_bytes(r, rec);
        }
    }
    return bytes;
}

// The project's files as a save writes them (the save's own work and the
// project's time left out).
std::map<std::string, std::string> saved_files(const fs::path& dir)
{
    EXPECT_EQ(project_checkpoint(0), 1);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (is_save_work_name(name))
            continue;
        files[name] = read_file(e.path().string());
        if (name == PRJSET_FILE)
            files[name] = without_project_time(std::move(files[name]));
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

namespace {

// Every section node as bytes: record, corners, first ids and lists in
// their order.
std::string node_bytes(const SECT_NODE& n)
{
    std::string out;
    unsigned char rec[SECT_REC_SIZE];
    pack_sect_rec(n.rec, rec);
    out.append(reinterpret_cast<const char*>(rec), sizeof rec);
    for (const VIEW_CORNER& c : n.corner)
        out.append(reinterpret_cast<const char*>(&c), sizeof c);
    out.append(reinterpret_cast<const char*>(n.first_id.data()), sizeof n.first_id);
    for (const auto& list : n.points) {
        out += std::to_string(list.size()) + ':';
        for (const POINT_REC& p : list) {
            unsigned char point[POINT_REC_SIZE];
            pack_point_rec(p, point);
            out.append(reinterpret_cast<const char*>(point), sizeof point);
        }
    }
    return out;
}

std::vector<std::string> sections_bytes()
{
    std::vector<std::string> out;
    for (const auto& n : sec_list())
        out.push_back(node_bytes(*n));
    return out;
}

// The sections as a reading of the whole snapshot at the undo position
// makes them; the list in memory is put back after.
std::vector<std::string> full_reading()
{
    // The files on the disk, once the links of the last snapshot are made.
    EXPECT_EQ(finish_snapshot_links(project_tmp_path()), -1);
    const int slot = undo_list().entries[static_cast<std::size_t>(undo_list().position)].slot;
    SECT_NODE* current = current_section();
    std::vector<std::unique_ptr<SECT_NODE>> held = std::move(sec_list());
    EXPECT_EQ(readin_sec(0, slot), 1);
    std::vector<std::string> out = sections_bytes();
    sec_list() = std::move(held);
    set_current_section(current);
    return out;
}

POINT_REC& outline_point(const char* name, std::size_t i)
{
    SECT_REC rec;
    EXPECT_EQ(s_find_name(name, rec), 0);
    return sec_list()[static_cast<std::size_t>(rec.number)]->points[0][i];
}

}  // namespace

// Undo and Redo read again only the sections whose stored records differ
// from what their nodes hold; every other node stays as it is. Whatever the
// nodes held, the sections are those a reading of the whole snapshot gives.
TEST_F(UndoTest, UndoAndRedoReadOnlyTheSectionsThatDiffer)
{
    for (int i = 0; i < 6; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    // The nodes as a reading makes them.
    undo_fn(nullptr);
    redo_fn(nullptr);
    struct Case {
        const char* what;
        // The change checkpointed, and what is done to the nodes after it.
        std::function<void()> change, after;
        // The sections read again by the undo, by name.
        std::set<std::string> read;
    };
    const std::vector<Case> cases = {
        {"a point moved", [] { outline_point("R2", 1).x += 10; }, {}, {"R2"}},
        {"a change not checkpointed", [] { outline_point("R2", 1).x += 10; },
         [] { outline_point("R4", 0).y += 5; }, {"R2", "R4"}},
        {"a list whose order is not its chain's",
         [] { outline_point("R2", 1).x += 10; },
         [] {
             SECT_REC rec;
             s_find_name("R1", rec);
             auto& outline = sec_list()[static_cast<std::size_t>(rec.number)]->points[0];
             std::reverse(outline.begin(), outline.end());
         },
         {"R1", "R2"}},
        {"a section erased", [] { erase_section(nullptr, "R3", 1); }, {}, {"R3"}},
        {"a section added", [] { add_section("N", SK_REGULAR, {500, 500, 900, 500, 900, 900}); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = sections_bytes();
        c.change();
        ASSERT_EQ(project_checkpoint(2000), 1);
        const std::vector<std::string> changed = sections_bytes();
        if (c.after)
            c.after();
        std::map<std::string, const SECT_NODE*> nodes;
        for (const auto& n : sec_list())
            nodes[n->rec.name] = n.get();
        undo_fn(nullptr);
        EXPECT_EQ(sections_bytes(), before);
        EXPECT_EQ(sections_bytes(), full_reading());
        for (const auto& n : sec_list()) {
            auto was = nodes.find(n->rec.name);
            const bool kept = was != nodes.end() && was->second == n.get();
            EXPECT_EQ(kept, !c.read.count(n->rec.name)) << n->rec.name;
        }
        redo_fn(nullptr);
        EXPECT_EQ(sections_bytes(), changed);
        EXPECT_EQ(sections_bytes(), full_reading());
        undo_fn(nullptr);
        EXPECT_EQ(sections_bytes(), before);
    }
}

// Undo and Redo keep a section found unchanged since it was last found to
// read as the same snapshot bytes without going through them again. Over a
// random run of changes checkpointed or not, changes made to the nodes and
// left unrecorded (one of them made and taken back, one only of a zero's
// sign), undos and redos, the sections after every step are exactly those
// a reading of the whole snapshot gives.
TEST_F(UndoTest, RandomUndosAndRedosLeaveTheSectionsAWholeReadingGives)
{
    for (int i = 0; i < 8; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    std::mt19937 random(7901);
    auto any_node = [&]() -> SECT_NODE& {
        auto& list = sec_list();
        return *list[1 + random() % (list.size() - 1)];
    };
    std::size_t unchanged = 0, steps = 0;
    int added = 0;
    for (int step = 0; step < 150 && !HasFailure(); ++step) {
        const int what = static_cast<int>(random() % 9);
        SCOPED_TRACE("step " + std::to_string(step) + ", action " + std::to_string(what));
        if (what <= 2 && undo_list().position >= 1) {
            undo_fn(nullptr);
        } else if (what <= 4 && undo_list().position < undo_list().top) {
            redo_fn(nullptr);
        } else {
            if (sec_list().size() < 3 || what == 5) {
                add_section(("N" + std::to_string(++added)).c_str(), SK_REGULAR, {500, 500, 900, 500, 900, 900});
            } else if (what == 6 && sec_list().size() > 4) {
                erase_section(nullptr, any_node().rec.name, 1);
            } else {
                SECT_NODE& node = any_node();
                auto& outline = node.points[0];
                if (!outline.empty()) {
                    POINT_REC& p = outline[random() % outline.size()];
                    switch (random() % 5) {
                    case 0: p.x += 10; break;
                    // The same value with another bit pattern.
                    case 1: p.z = p.z == 0.0 ? -0.0 : p.z; break;
                    case 2: std::swap(outline.front(), outline.back()); break;
                    case 3: node.first_id[0] = static_cast<std::int16_t>(node.first_id[0] + 1); break;
                    default: {
                        // Changed and changed back: the node is what it was.
                        const double x = p.x;
                        p.x = x + 1;
                        p.x = x;
                    }
                    }
                }
                // Left unrecorded now and then: the next step finds the node
                // changed.
                if (random() % 3 == 0)
                    continue;
                project_changed();
            }
            if (undo_list().position == UNDO_SLOTS - 1 || random() % 2) {
                ASSERT_EQ(project_checkpoint(2000), 1);
            }
            continue;
        }
        ++steps;
        unchanged += last_undo_sections_read().unchanged;
        EXPECT_EQ(sections_bytes(), full_reading());
    }
    // Most sections were kept without going through their files.
    EXPECT_GT(steps, 20u);
    EXPECT_GT(unchanged, steps * 3);
    // Every snapshot on the disk is whole, and every state comes back from
    // the files alone as it does from what the program knows of them.
    const std::string tmp = (dir_.path() / "JOB.TMP").string();
    std::vector<std::vector<std::string>> states;
    while (undo_list().position < undo_list().top)
        redo_fn(nullptr);
    states.push_back(sections_bytes());
    while (undo_list().position >= 1) {
        EXPECT_TRUE(snapshot_complete(tmp, undo_list().entries[static_cast<std::size_t>(undo_list().position)].slot));
        undo_fn(nullptr);
        states.push_back(sections_bytes());
    }
    forget_snapshot_files(tmp, -1);
    forget_section_readings();
    for (std::size_t at = states.size(); at-- > 0;) {
        EXPECT_EQ(sections_bytes(), states[at]) << "state " << at;
        EXPECT_EQ(sections_bytes(), full_reading()) << "state " << at;
        if (undo_list().position < undo_list().top)
            redo_fn(nullptr);
    }
}

namespace {

// Changes of a section's first ids, lists or corners, each in one place
// (of the third section of three added with six corners each).
struct ListsChange {
    const char* what;
    std::function<void(SECT_NODE&)> change;
};
std::vector<ListsChange> lists_changes()
{
    return {
        {"a coordinate's last bit", [](SECT_NODE& n) { n.points[0][1].x = std::nextafter(n.points[0][1].x, 1e9); }},
        {"a zero's sign", [](SECT_NODE& n) { n.points[0][0].z = n.points[0][0].z == 0.0 ? -0.0 : 0.0; }},
        {"a link", [](SECT_NODE& n) { n.points[0][0].next_id = 7; }},
        {"an id", [](SECT_NODE& n) { n.points[0][2].id = 9; }},
        {"a point more", [](SECT_NODE& n) { n.points[2].push_back(POINT_REC{}); }},
        {"a point less", [](SECT_NODE& n) { n.points[0].pop_back(); }},
        {"a first id", [](SECT_NODE& n) { n.first_id[2] = 3; }},
        {"a corner", [](SECT_NODE& n) { n.corner[1].y = 4; }},
    };
}

}  // namespace

// The stamp of a section's reading names the first ids, lists and corners
// its node held when an undo or redo last found it to read as its file:
// the same number while the node holds exactly those (changed and changed
// back included), 0 once any byte of them differs, and a number never
// given before once the node was found to read as other bytes.
TEST_F(UndoTest, ASectionsReadingStampStandsForItsListsAsTheyWereRead)
{
    for (int i = 0; i < 3; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    // Nothing read yet: no stamp.
    EXPECT_EQ(section_reading_stamp(2, *sec_list()[2]), 0u);
    undo_fn(nullptr);
    redo_fn(nullptr);
    SECT_NODE& node = *sec_list()[2];
    const std::uint64_t read = section_reading_stamp(2, node);
    EXPECT_NE(read, 0u);
    EXPECT_NE(section_reading_stamp(1, *sec_list()[1]), read);
    // Another place's reading does not stand for this node.
    EXPECT_EQ(section_reading_stamp(1, node), 0u);
    const std::vector<ListsChange> cases = lists_changes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SECT_NODE was = node;
        c.change(node);
        EXPECT_EQ(section_reading_stamp(2, node), 0u);
        node.first_id = was.first_id;
        node.points = was.points;
        node.corner = was.corner;
        EXPECT_EQ(section_reading_stamp(2, node), read);
    }
    // A change checkpointed, undone and redone: read again, a new stamp.
    node.points[0][1].x += 10;
    ASSERT_EQ(project_checkpoint(2000), 1);
    undo_fn(nullptr);
    const std::uint64_t undone = section_reading_stamp(2, *sec_list()[2]);
    EXPECT_NE(undone, 0u);
    EXPECT_NE(undone, read);
    redo_fn(nullptr);
    const std::uint64_t redone = section_reading_stamp(2, *sec_list()[2]);
    EXPECT_NE(redone, 0u);
    EXPECT_NE(redone, undone);
    EXPECT_NE(redone, read);
}

// The stamp of a section's lists names its first ids, lists and corners as
// they are now, read by an undo or not: never 0, the same number while they
// stay byte for byte, a number never given before once a byte differs from
// what was last seen, and the reading's stamp while the node holds what an
// undo or redo read.
TEST_F(UndoTest, ASectionsListsStampStandsForItsListsAsTheyAreNow)
{
    for (int i = 0; i < 3; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    std::set<std::uint64_t> given;
    auto fresh = [&](std::uint64_t stamp) { return stamp != 0 && given.insert(stamp).second; };
    SECT_NODE& node = *sec_list()[2];
    // Nothing read yet: a stamp all the same.
    const std::uint64_t first = section_lists_stamp(2, node);
    EXPECT_TRUE(fresh(first));
    EXPECT_EQ(section_lists_stamp(2, node), first);
    EXPECT_TRUE(fresh(section_lists_stamp(1, *sec_list()[1])));
    const std::vector<ListsChange> cases = lists_changes();
    // Each change a new stamp; back as they were, the reading's stamp, else
    // a new one (what was seen last was the change).
    auto each_change = [&](SECT_NODE& n, std::uint64_t restored_as) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const SECT_NODE was = n;
            c.change(n);
            const std::uint64_t changed = section_lists_stamp(2, n);
            EXPECT_TRUE(fresh(changed));
            EXPECT_EQ(section_lists_stamp(2, n), changed);
            n.first_id = was.first_id;
            n.points = was.points;
            n.corner = was.corner;
            const std::uint64_t back = section_lists_stamp(2, n);
            if (restored_as != 0)
                EXPECT_EQ(back, restored_as);
            else
                EXPECT_TRUE(fresh(back));
            EXPECT_EQ(section_lists_stamp(2, n), back);
        }
    };
    each_change(node, 0);
    // Read by an undo and a redo: the reading's stamp.
    ASSERT_EQ(project_checkpoint(2000), 1);
    undo_fn(nullptr);
    redo_fn(nullptr);
    SECT_NODE& read_node = *sec_list()[2];
    const std::uint64_t read = section_reading_stamp(2, read_node);
    ASSERT_NE(read, 0u);
    EXPECT_EQ(section_lists_stamp(2, read_node), read);
    given.insert(read);
    each_change(read_node, read);
    // Forgotten with the undo history: never a stamp given before.
    forget_section_readings();
    EXPECT_TRUE(fresh(section_lists_stamp(2, read_node)));
}

// The undo history reset (as opening a project does after its first
// build): what was built or drawn from a section's lists still stands for
// them. Each section keeps the stamp of its lists, read by an undo or only
// seen, while they stay as they are; no reading's stamp is given again, and
// a change after is a stamp never given before.
TEST_F(UndoTest, ASectionsListsStampOutlivesTheUndoHistory)
{
    for (int i = 0; i < 3; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    undo_fn(nullptr);
    redo_fn(nullptr);
    ASSERT_NE(section_reading_stamp(2, *sec_list()[2]), 0u);
    // One section changed after its reading: its lists only seen.
    sec_list()[1]->points[0][1].x += 10;
    std::vector<std::uint64_t> before;
    for (std::size_t i = 0; i < sec_list().size(); ++i)
        before.push_back(section_lists_stamp(i, *sec_list()[i]));
    reset_undo_list();
    for (std::size_t i = 0; i < sec_list().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(section_reading_stamp(i, *sec_list()[i]), 0u);
        EXPECT_EQ(section_lists_stamp(i, *sec_list()[i]), before[i]);
    }
    SECT_NODE& node = *sec_list()[2];
    node.points[0][0].x += 1;
    const std::uint64_t changed = section_lists_stamp(2, node);
    EXPECT_NE(changed, 0u);
    EXPECT_EQ(std::count(before.begin(), before.end(), changed), 0);
    // The base state taken after it holds the lists as they are, and so
    // does the state after the change back.
    const double moved = node.points[0][0].x;
    ASSERT_EQ(project_checkpoint(-1), 1);
    node.points[0][0].x -= 1;
    ASSERT_EQ(project_checkpoint(2000), 1);
    undo_fn(nullptr);
    EXPECT_EQ(sec_list()[2]->points[0][0].x, moved);
    redo_fn(nullptr);
    EXPECT_EQ(sec_list()[2]->points[0][0].x, moved - 1);
}

// A point written straight into a section's list after the stamps of every
// section were taken (as the rebuild after an edit takes them) and before
// the checkpoint reaches the snapshot, written any way, read by an undo or
// only seen: the snapshot is what a reading of the lists as they are gives.
TEST_F(UndoTest, APointWrittenAfterTheStampsWereTakenReachesTheSnapshot)
{
    for (int i = 0; i < 3; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    const std::vector<std::pair<const char*, std::function<void(SECT_POINTS&)>>> writes = {
        {"an element", [](SECT_POINTS& pts) { pts[1].x += 3; }},
        {"through its data", [](SECT_POINTS& pts) { pts.data()[2].y -= 2; }},
        {"through its iterators", [](SECT_POINTS& pts) {
             for (POINT_REC& p : pts)
                 p.z += 1;
         }},
        {"the whole list", [](SECT_POINTS& pts) {
             std::vector<POINT_REC> changed = pts.read();
             changed[0].angle += 1;
             pts = changed;
         }},
    };
    for (bool read : {true, false}) {
        if (read) {
            undo_fn(nullptr);
            redo_fn(nullptr);
            ASSERT_NE(section_reading_stamp(2, *sec_list()[2]), 0u);
        }
        for (const auto& [what, write] : writes) {
            SCOPED_TRACE(std::string(what) + (read ? ", read" : ", seen"));
            for (std::size_t i = 0; i < sec_list().size(); ++i)
                section_lists_stamp(i, *sec_list()[i]);
            write(sec_list()[2]->points[0]);
            const std::vector<std::string> now = sections_bytes();
            ASSERT_EQ(project_checkpoint(2000), 1);
            EXPECT_EQ(full_reading(), now);
            undo_fn(nullptr);
            redo_fn(nullptr);
            EXPECT_EQ(sections_bytes(), now);
        }
    }
}

// A section that an undo or redo keeps goes on with the stamp its lists had
// when last seen (its reading stands for the same lists); one read again, or
// changed after, has a stamp never given before; the sections are those a
// reading of the whole snapshot gives, and later changes are found.
TEST_F(UndoTest, ASectionKeptByAnUndoKeepsTheStampOfItsListsAsLastSeen)
{
    for (int i = 0; i < 3; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    auto stamps = [] {
        std::vector<std::uint64_t> out;
        for (std::size_t i = 0; i < sec_list().size(); ++i)
            out.push_back(section_lists_stamp(i, *sec_list()[i]));
        return out;
    };
    const std::vector<std::uint64_t> seen = stamps();
    SECT_REC rec;
    ASSERT_EQ(s_find_name("R2", rec), 0);
    const auto changed = static_cast<std::size_t>(rec.number);
    outline_point("R2", 1).x += 10;
    ASSERT_EQ(project_checkpoint(2000), 1);
    undo_fn(nullptr);
    ASSERT_EQ(last_undo_sections_read().read, 1u);
    const std::vector<std::uint64_t> undone = stamps();
    for (std::size_t i = 0; i < undone.size(); ++i) {
        if (i == changed) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), undone[i]), 0) << i;
        } else {
            EXPECT_EQ(undone[i], seen[i]) << i;
            EXPECT_EQ(section_reading_stamp(i, *sec_list()[i]), seen[i]) << i;
        }
    }
    EXPECT_EQ(sections_bytes(), full_reading());
    // A kept section changed: a new stamp, its file written anew.
    outline_point("R0", 2).y += 5;
    ASSERT_EQ(s_find_name("R0", rec), 0);
    const auto kept = static_cast<std::size_t>(rec.number);
    const std::uint64_t after = section_lists_stamp(kept, *sec_list()[kept]);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), after), 0);
    EXPECT_EQ(std::count(undone.begin(), undone.end(), after), 0);
    const std::vector<std::string> edited = sections_bytes();
    ASSERT_EQ(project_checkpoint(2000), 1);
    EXPECT_EQ(full_reading(), edited);
    undo_fn(nullptr);
    redo_fn(nullptr);
    EXPECT_EQ(sections_bytes(), edited);
    EXPECT_EQ(sections_bytes(), full_reading());
}

namespace {

// Checks that count a stamp that no longer holds at a steady scope's end
// rather than stop the program, for the tests' lifetime.
struct CountedSteadyChecks {
    CountedSteadyChecks() { set_section_lists_steady_checks(2); }
    ~CountedSteadyChecks() { set_section_lists_steady_checks(1); }
};

}  // namespace

// Inside a steady scope a section's lists stamp is worked out once and
// given again while the same node is asked for at its place; an undo or
// redo gives the nodes it read or kept their readings' stamps; a scope
// inside another changes nothing.
TEST_F(UndoTest, InsideASteadyScopeEachSectionsListsStampIsWorkedOutOnce)
{
    for (int i = 0; i < 3; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    const std::size_t count = sec_list().size();
    std::vector<std::uint64_t> outside;
    for (std::size_t i = 0; i < count; ++i)
        outside.push_back(section_lists_stamp(i, *sec_list()[i]));
    const SECTION_LISTS_STEADY_COUNT before = section_lists_steady_count();
    {
        const SectionListsSteady steady;
        for (int round = 0; round < 3; ++round) {
            const SectionListsSteady inner;
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(section_lists_stamp(i, *sec_list()[i]), outside[i]);
        }
    }
    const SECTION_LISTS_STEADY_COUNT after = section_lists_steady_count();
    EXPECT_EQ(after.worked_out - before.worked_out, count);
    EXPECT_EQ(after.given - before.given, 2 * count);
    EXPECT_EQ(after.breaches, before.breaches);
    // Outside a scope nothing is given.
    section_lists_stamp(0, *sec_list()[0]);
    EXPECT_EQ(section_lists_steady_count().given, after.given);

    // An undo or a redo inside a scope: the stamps given before it go with
    // the list it replaced, and every node it read or kept has its
    // reading's stamp.
    outline_point("R1", 1).x += 10;
    ASSERT_EQ(project_checkpoint(2000), 1);
    for (auto step : {undo_fn, redo_fn}) {
        const SectionListsSteady steady;
        for (std::size_t i = 0; i < sec_list().size(); ++i)
            section_lists_stamp(i, *sec_list()[i]);
        step(nullptr);
        const SECTION_LISTS_STEADY_COUNT was = section_lists_steady_count();
        for (std::size_t i = 0; i < sec_list().size(); ++i) {
            const std::uint64_t read = section_reading_stamp(i, *sec_list()[i]);
            EXPECT_NE(read, 0u);
            EXPECT_EQ(section_lists_stamp(i, *sec_list()[i]), read);
        }
        const SECTION_LISTS_STEADY_COUNT now = section_lists_steady_count();
        EXPECT_EQ(now.given - was.given, sec_list().size());
        EXPECT_EQ(now.worked_out, was.worked_out);
    }
    EXPECT_EQ(section_lists_steady_count().breaches, after.breaches);
}

// A node written inside a steady scope, or taken from the list, is found
// at the scope's end: the stamp given for it no longer holds.
TEST_F(UndoTest, ASectionWrittenInsideASteadyScopeIsFoundAtItsEnd)
{
    const CountedSteadyChecks counted;
    for (int i = 0; i < 3; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    undo_fn(nullptr);
    redo_fn(nullptr);
    std::size_t breaches = section_lists_steady_count().breaches;
    for (bool read : {true, false}) {
        if (!read)
            section_lists_stamp(2, *sec_list()[2]);  // seen, not read
        for (const auto& c : lists_changes()) {
            SCOPED_TRACE(c.what);
            SECT_NODE& node = *sec_list()[2];
            const SECT_NODE was = node;
            {
                const SectionListsSteady steady;
                const std::uint64_t stamp = section_lists_stamp(2, node);
                c.change(node);
                // The scope trusts what it gave: only its end finds out.
                EXPECT_EQ(section_lists_stamp(2, node), stamp);
            }
            EXPECT_EQ(section_lists_steady_count().breaches, ++breaches);
            node.first_id = was.first_id;
            node.points = was.points;
            node.corner = was.corner;
            if (!read)
                section_lists_stamp(2, node);
        }
        if (read)
            forget_section_readings();
    }
    // A node other than the list's asked for at a place has a stamp of its
    // own (and is not in the list at the end).
    {
        const SectionListsSteady steady;
        const std::uint64_t stamp = section_lists_stamp(2, *sec_list()[2]);
        SECT_NODE other = *sec_list()[2];
        other.points[0][0].x += 1;
        EXPECT_NE(section_lists_stamp(2, other), stamp);
    }
    EXPECT_EQ(section_lists_steady_count().breaches, ++breaches);
    // Taken from the list.
    {
        const SectionListsSteady steady;
        section_lists_stamp(2, *sec_list()[2]);
        sec_list()[2] = std::make_unique<SECT_NODE>(*sec_list()[2]);
    }
    EXPECT_EQ(section_lists_steady_count().breaches, ++breaches);
    // Nothing written: nothing found.
    {
        const SectionListsSteady steady;
        for (std::size_t i = 0; i < sec_list().size(); ++i)
            section_lists_stamp(i, *sec_list()[i]);
    }
    EXPECT_EQ(section_lists_steady_count().breaches, breaches);
}

// A state that cannot be read completely leaves the one the project had:
// its sections as they were (kept or read again), the same position.
// Undo and redo take the section defaults and the scale of a snapshot's
// file from what the checkpoint wrote: the same as the file gives when read
// from the disk; a file of another size there than the one written is read
// from the disk.
TEST_F(UndoTest, UndoReadsTheSectionDefaultsAsTheFileGivesThem)
{
    change("A");
    INF_REC rec;
    ASSERT_EQ(i_get_rec(0, rec), INF_REC_SIZE);
    rec.panel_width = 3.5;
    i_put_rec(0, rec);
    set_project_scale(0.5);
    change("B");
    set_project_scale(0.25);
    change("C");
    auto defaults = [] {
        std::vector<std::string> packed;
        for (int i = 0; i < inf_count(); ++i)
            packed.emplace_back(reinterpret_cast<const char*>(packed_inf_rec(i)), INF_REC_SIZE);
        return std::make_pair(packed, project_scale());
    };
    const std::string tmp = (dir_.path() / "JOB.TMP").string();
    const int slot = undo_list().entries[static_cast<std::size_t>(undo_list().position - 1)].slot;
    undo_fn(nullptr);
    const auto taken = defaults();
    EXPECT_EQ(taken.second, 0.5);
    ASSERT_EQ(readin_inf(0, slot), 1);
    EXPECT_EQ(defaults(), taken);
    forget_snapshot_files(tmp, slot);
    ASSERT_EQ(readin_inf(0, slot), 1);
    EXPECT_EQ(defaults(), taken);

    // The file on the disk no longer what was written: it is what is read.
    redo_fn(nullptr);
    const int last = undo_list().entries[static_cast<std::size_t>(undo_list().position)].slot;
    const fs::path file = dir_.path() / "JOB.TMP" / ("SECINFO.VN" + std::to_string(last));
    fs::resize_file(file, static_cast<std::uintmax_t>(INF_FILE_HEADER));
    undo_fn(nullptr);
    redo_fn(nullptr);
    EXPECT_EQ(inf_count(), 0);
    EXPECT_EQ(project_scale(), 0.25);
}

TEST_F(UndoTest, AStateThatCannotBeReadLeavesTheProjectAsItWas)
{
    change("A");
    change("B");
    outline_point("A", 1).x += 10;
    ASSERT_EQ(project_checkpoint(2000), 1);
    undo_fn(nullptr);
    redo_fn(nullptr);
    const std::vector<std::string> before = sections_bytes();
    const int position = undo_list().position;
    // The section defaults of the state before cannot be read.
    const int slot = undo_list().entries[static_cast<std::size_t>(position - 1)].slot;
    const fs::path inf = dir_.path() / "JOB.TMP" / ("SECINFO.VN" + std::to_string(slot));
    fs::remove(inf);
    fs::create_directory(inf);
    msgbox_script::expect(IDOK, "The state to go back to could not be read; nothing was changed.");
    undo_fn(nullptr);
    EXPECT_EQ(undo_list().position, position);
    EXPECT_EQ(sections_bytes(), before);
    EXPECT_EQ(section_names(), (std::vector<std::string>{"A", "B"}));
}

// A checkpoint writes each section's file over what the snapshot before
// holds: the file of a section that changed is written anew, that of one
// whose records are still those the file holds is the same file (linked),
// and every file holds what writing the section over the one before gives.
TEST_F(UndoTest, ACheckpointWritesTheFilesOfTheChangedSectionsAndLinksTheRest)
{
    for (int i = 0; i < 5; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    const fs::path tmp = dir_.path() / "JOB.TMP";
    auto slot_at = [](int position) { return undo_list().entries[static_cast<std::size_t>(position)].slot; };
    auto shape_file = [&](const SECT_NODE& n, int slot) { return tmp / shape_file_name(n.rec.shape_name, 0, slot); };
    struct Case {
        const char* what;
        std::function<void()> change;
        // The sections whose files are written anew, by name.
        std::set<std::string> written;
    };
    const std::vector<Case> cases = {
        {"a point moved", [] { outline_point("R2", 1).x += 10; }, {"R2"}},
        {"a point moved by its last bit",
         [] { outline_point("R0", 0).y = std::nextafter(outline_point("R0", 0).y, 0.0); }, {"R0"}},
        {"a list in another order, its chain the same",
         [] {
             SECT_REC rec;
             s_find_name("R1", rec);
             auto& outline = sec_list()[static_cast<std::size_t>(rec.number)]->points[0];
             std::reverse(outline.begin(), outline.end());
         },
         {}},
        {"nothing", [] {}, {}},
        {"a section added", [] { add_section("N", SK_REGULAR, {500, 500, 900, 500, 900, 900}); }, {"N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = slot_at(undo_list().position);
        // What each section's file becomes, written over the one before.
        c.change();
        std::map<std::string, std::string> expected;
        for (const auto& n : sec_list()) {
            const fs::path old = shape_file(*n, before);
            expected[n->rec.name] = shape_file_bytes(*n, fs::exists(old) ? read_file(old.string()) : std::string());
        }
        ASSERT_EQ(project_checkpoint(2000), 1);
        ASSERT_EQ(finish_snapshot_links(tmp.string()), -1);
        const int after = slot_at(undo_list().position);
        ASSERT_NE(after, before);
        for (const auto& n : sec_list()) {
            SCOPED_TRACE(n->rec.name);
            const fs::path now = shape_file(*n, after), old = shape_file(*n, before);
            EXPECT_EQ(read_file(now.string()), expected[n->rec.name]);
            const bool linked = fs::exists(old) && fs::equivalent(now, old);
            EXPECT_EQ(linked, !c.written.count(n->rec.name));
        }
        EXPECT_TRUE(snapshot_complete(tmp.string(), after));
    }
    // Every state comes back from the files alone as it does from what the
    // program knows of them.
    // (A list in memory in another order than its chain reads in the
    // chain's order.)
    const std::vector<std::string> last = full_reading();
    while (undo_list().position >= 1) {
        undo_fn(nullptr);
        EXPECT_EQ(sections_bytes(), full_reading());
    }
    forget_snapshot_files(tmp.string(), -1);
    while (undo_list().position < undo_list().top) {
        redo_fn(nullptr);
        EXPECT_EQ(sections_bytes(), full_reading());
    }
    EXPECT_EQ(sections_bytes(), last);
}

namespace {

// The project's files as a save would write them now: the files of the
// stores a snapshot holds, by name (the save is staged, never committed).
std::map<std::string, std::string> saved_store_files()
{
    SaveTransaction save(project_dir_path());
    EXPECT_EQ(stage_project_save(save), 1);
    std::map<std::string, std::string> files;
    for (const std::string& name : save.staged_names()) {
        const std::string ext = name.size() > 4 ? to_upper(name.substr(name.size() - 4)) : std::string();
        if (ext != ".SEC" && ext != ".SHP" && ext != ".VNI" && ext != ".DAT" && ext != ".HPT" && ext != ".OBI")
            continue;
        EXPECT_TRUE(save.content(name, files[to_upper(name)])) << name;
    }
    return files;
}

}  // namespace

// Over a random run of changes, undos and redos that wraps the history many
// times (its oldest states dropped, their slots taken again, undone states
// cut off), with the links of the last snapshot made or still in flight,
// every undo and redo gives the project exactly as it was at that step: the
// files a save would write are the state's, byte for byte. So do the
// snapshots' files alone, read from the disk.
TEST_F(UndoTest, AfterManyChangesEveryUndoAndRedoGivesTheProjectAsItWasAtThatStep)
{
    const std::string tmp = (dir_.path() / "JOB.TMP").string();
    // The states the history holds, oldest first, and the one shown.
    using Files = std::map<std::string, std::string>;
    std::vector<Files> states{saved_store_files()};
    for (int i = 0; i < 6; ++i)
        add_section(("R" + std::to_string(i)).c_str(), SK_REGULAR, {1000.0 + i, 1000, 2000, 1000, 2000, 2000});
    ASSERT_EQ(project_checkpoint(2000), 1);
    states.push_back(saved_store_files());
    std::size_t at = 1;
    std::mt19937 random(4711);
    int added = 0, undos = 0, redos = 0, changes = 0;
    for (int step = 0; step < 120 && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const unsigned what = random() % 8;
        if (what <= 1 && at > 0) {
            undo_fn(nullptr);
            --at;
            ++undos;
        } else if (what <= 3 && at + 1 < states.size()) {
            redo_fn(nullptr);
            ++at;
            ++redos;
        } else {
            auto& list = sec_list();
            if (what == 4 || list.size() < 4) {
                add_section(("N" + std::to_string(++added)).c_str(), SK_REGULAR,
                            {500.0 + added, 500, 900, 500, 900, 900});
            } else {
                SECT_NODE& node = *list[1 + random() % (list.size() - 1)];
                if (what == 5 && list.size() > 5) {
                    erase_section(nullptr, node.rec.name, 1);
                } else {
                    node.points[0][random() % node.points[0].size()].x += 10;
                    project_changed();
                }
            }
            ASSERT_EQ(project_checkpoint(2000), 1);
            states.resize(at + 1);
            states.push_back(saved_store_files());
            if (states.size() > static_cast<std::size_t>(UNDO_SLOTS))
                states.erase(states.begin());
            at = states.size() - 1;
            ++changes;
        }
        if (random() % 3 == 0) {
            ASSERT_EQ(finish_snapshot_links(tmp), -1);
        }
        ASSERT_EQ(undo_list().position, static_cast<int>(at));
        EXPECT_EQ(saved_store_files(), states[at]);
    }
    EXPECT_GT(changes, 3 * UNDO_SLOTS);
    EXPECT_GT(undos, 10);
    EXPECT_GT(redos, 5);
    // The same from the snapshots' files alone.
    forget_snapshot_files(tmp, -1);
    forget_section_readings();
    while (undo_list().position >= 1) {
        undo_fn(nullptr);
        EXPECT_EQ(saved_store_files(), states[--at]) << "state " << at;
    }
    while (undo_list().position < undo_list().top) {
        redo_fn(nullptr);
        EXPECT_EQ(saved_store_files(), states[++at]) << "state " << at;
    }
}
