#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/recfile.h"
#include "model/savetx.h"
#include "platform/crt.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> files_of(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = read_file(e.path().string());
    return files;
}

class SaveTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(file("A.DAT"), "old a");
        write_file(file("B.DAT"), "old b");
        write_file(file("C.DAT"), "same c");
    }
    std::string file(const std::string& name) const { return dir_.file(name); }
    // A save of new A and B, the same C, and new file D.
    static void stage(SaveTransaction& save)
    {
        save.put("A.DAT", "new a");
        save.put("B.DAT", "new b");
        save.put("C.DAT", "same c");
        save.put("D.DAT", "new d");
    }
    const std::map<std::string, std::string> old_files_{
        {"A.DAT", "old a"}, {"B.DAT", "old b"}, {"C.DAT", "same c"}};
    const std::map<std::string, std::string> new_files_{
        {"A.DAT", "new a"}, {"B.DAT", "new b"}, {"C.DAT", "same c"}, {"D.DAT", "new d"}};
    TempDir dir_;
};

}  // namespace

TEST_F(SaveTransactionTest, ACommitPutsEveryNewFileInPlaceAndLeavesTheSameOnesAlone)
{
    auto c_time = fs::last_write_time(file("C.DAT"));
    SaveTransaction save(dir_.path().string());
    stage(save);
    std::string staged;
    ASSERT_TRUE(save.content("A.DAT", staged));
    EXPECT_EQ(staged, "new a");
    ASSERT_TRUE(save.content("C.DAT", staged));
    EXPECT_EQ(staged, "same c");
    EXPECT_EQ(files_of(dir_.path()), old_files_);  // nothing before the commit
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(files_of(dir_.path()), new_files_);  // no journal or temporary left
    EXPECT_EQ(fs::last_write_time(file("C.DAT")), c_time);
}

TEST_F(SaveTransactionTest, AFailedWriterOrAnAbandonedSaveChangesNothing)
{
    {
        SaveTransaction save(dir_.path().string());
        stage(save);
        std::string path = save.begin_file("E.DAT");
        write_file(path, "half");
        save.end_file("E.DAT", false);
        EXPECT_FALSE(save.commit());
    }
    {
        SaveTransaction save(dir_.path().string());
        stage(save);
        write_file(save.begin_file("E.DAT"), "never committed");
    }
    EXPECT_EQ(files_of(dir_.path()), old_files_);
}

TEST_F(SaveTransactionTest, AnInterruptedSaveIsCompletedOrClearedAtTheNextStart)
{
    struct Case {
        const char* what;
        crt::FileCall call;
        const char* ending;
        bool completed;
    } cases[] = {
        {"while the journal is written", crt::FileCall::Write, "SAVE.JN$", false},
        {"before the journal is in place", crt::FileCall::Rename, "SAVE.JN$", false},
        {"while the new files are written", crt::FileCall::Write, "B.DAT", true},
        {"before the last new file is written", crt::FileCall::Write, "D.DAT", true},
        {"before the journal is removed", crt::FileCall::Remove, "SAVE.JNL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir_.path()))
            fs::remove(e.path());
        SetUp();
        {
            DiesAt death(c.call, c.ending);
            SaveTransaction save(dir_.path().string());
            stage(save);
            save.commit();
            ASSERT_TRUE(death.dead());
        }
        EXPECT_EQ(recover_saved_dir(dir_.path().string()), c.completed ? Recovery::Completed : Recovery::Clean);
        EXPECT_EQ(files_of(dir_.path()), c.completed ? new_files_ : old_files_);
    }
}

// A name that is a link (to a file outside, or to none) is replaced by the
// new file when a save of several files puts its files in place: nothing is
// written through it. (The recovery of a journal does the same: see the
// hostile journals of the project's opening.)
TEST_F(SaveTransactionTest, ANameThatIsALinkIsReplacedNeverWrittenThrough)
{
    TempDir outside;
    for (bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link");
        for (const auto& e : fs::directory_iterator(dir_.path()))
            fs::remove(e.path());
        SetUp();
        fs::remove_all(outside.path() / "VICTIM");
        if (!dangling)
            write_file(outside.file("VICTIM"), "victim");
        fs::remove(file("A.DAT"));
        fs::create_symlink(outside.path() / "VICTIM", file("A.DAT"));
        SaveTransaction save(dir_.path().string());
        stage(save);
        EXPECT_TRUE(save.commit());
        EXPECT_EQ(files_of(dir_.path()), new_files_);
        EXPECT_FALSE(fs::is_symlink(file("A.DAT")));
        if (dangling) {
            EXPECT_FALSE(fs::exists(outside.path() / "VICTIM"));
        } else {
            EXPECT_EQ(read_file(outside.file("VICTIM")), "victim");
        }
    }
}

TEST_F(SaveTransactionTest, ALazySaveLeavesItsJournalWhichTheNextSaveCarriesOn)
{
    {
        SaveTransaction save(dir_.path().string());
        save.set_lazy(true);
        stage(save);
        ASSERT_TRUE(save.commit());
    }
    auto with_journal = files_of(dir_.path());
    ASSERT_TRUE(with_journal.count("SAVE.JNL"));
    with_journal.erase("SAVE.JNL");
    EXPECT_EQ(with_journal, new_files_);
    {
        // The next save changes A only: its journal still holds B and D.
        SaveTransaction save(dir_.path().string());
        save.set_lazy(true);
        save.put("A.DAT", "newer a");
        ASSERT_TRUE(save.commit());
    }
    // A crash loses what was not on the disk: the files of both saves are
    // written again from the journal at the next start.
    write_file(file("B.DAT"), "");
    fs::remove(file("D.DAT"));
    write_file(file("A.DAT"), "new");
    EXPECT_EQ(recover_saved_dir(dir_.path().string()), Recovery::Completed);
    auto now = new_files_;
    now["A.DAT"] = "newer a";
    EXPECT_EQ(files_of(dir_.path()), now);  // the journal is gone
    // A settled directory has no journal left.
    {
        SaveTransaction save(dir_.path().string());
        save.set_lazy(true);
        save.put("C.DAT", "new c");
        save.put("A.DAT", "a again");
        ASSERT_TRUE(save.commit());
    }
    EXPECT_TRUE(settle_saved_dir(dir_.path().string()));
    EXPECT_FALSE(fs::exists(file("SAVE.JNL")));
    EXPECT_EQ(read_file(file("C.DAT")), "new c");
}

TEST_F(SaveTransactionTest, WritersJoinTheActiveSaveOfTheirDirectoryOrSaveAlone)
{
    SaveTransaction save(dir_.path().string());
    {
        ActiveSave active(save);
        SaveScope scope(dir_.path().string());
        scope.put_file(file("A.DAT"), "joined");
        EXPECT_TRUE(scope.finish());
    }
    EXPECT_EQ(read_file(file("A.DAT")), "old a");  // not before the save commits
    {
        SaveScope alone(dir_.path().string());
        alone.put_file(file("B.DAT"), "alone");
        EXPECT_TRUE(alone.finish());
    }
    EXPECT_EQ(read_file(file("B.DAT")), "alone");
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(read_file(file("A.DAT")), "joined");
}

TEST_F(SaveTransactionTest, AReplacedFileKeepsItsPermissions)
{
    // One file replaced in one step, staged or written by its writer, and
    // files replaced under a journal; a new file gets the usual ones.
    struct Case {
        const char* what;
        bool writer_file;
        bool with_other;
    };
    for (const Case c : {Case{"staged alone", false, false}, Case{"written alone", true, false},
                         Case{"written with another", true, true}}) {
        SCOPED_TRACE(c.what);
        fs::permissions(file("A.DAT"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::group_write | fs::perms::others_read);
        SaveTransaction save(dir_.path().string());
        if (c.writer_file) {
            std::string temp = save.begin_file("A.DAT");
            write_file(temp, std::string("new a ") + c.what);
            save.end_file("A.DAT", true);
        } else {
            save.put("A.DAT", std::string("new a ") + c.what);
        }
        if (c.with_other)
            save.put("E.DAT", c.what);
        ASSERT_TRUE(save.commit());
        EXPECT_EQ(read_file(file("A.DAT")), std::string("new a ") + c.what);
        EXPECT_EQ(fs::status(file("A.DAT")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                      fs::perms::others_read);
    }
    // The same bytes: left alone, or put in place as a new file on request.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(file("C.DAT").c_str(), &before), 0);
    for (bool anew : {false, true}) {
        SaveTransaction save(dir_.path().string());
        save.put("C.DAT", "same c");
        if (anew)
            save.replace_even_if_same("C.DAT");
        ASSERT_TRUE(save.commit());
        ASSERT_EQ(::stat(file("C.DAT").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, anew);
        EXPECT_EQ(read_file(file("C.DAT")), "same c");
    }
}

TEST_F(SaveTransactionTest, ASnapshotCountsOnlyWhenItsMarkAndFilesAgree)
{
    auto write_snapshot = [&] {
        SaveTransaction snap(dir_.path().string(), SaveTransaction::Kind::Snapshot, snapshot_mark_name(3));
        snap.put("X.DA3", "x");
        write_file(snap.begin_file("Y.DA3"), "y");
        snap.end_file("Y.DA3", true);
        return snap.commit();
    };
    ASSERT_TRUE(write_snapshot());
    std::vector<std::string> names;
    ASSERT_TRUE(snapshot_complete(dir_.path().string(), 3, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"X.DA3", "Y.DA3"}));
    EXPECT_FALSE(snapshot_complete(dir_.path().string(), 4));

    write_file(file("Y.DA3"), "changed");
    EXPECT_FALSE(snapshot_complete(dir_.path().string(), 3));
    ASSERT_TRUE(write_snapshot());
    // Written again, the slot loses its mark first: a snapshot that dies
    // half written does not count.
    {
        DiesAt death(crt::FileCall::Write, "X.DA3");
        EXPECT_FALSE(write_snapshot());
    }
    EXPECT_FALSE(snapshot_complete(dir_.path().string(), 3));
    ASSERT_TRUE(write_snapshot());
    remove_snapshot_mark(dir_.path().string(), 3);
    EXPECT_FALSE(snapshot_complete(dir_.path().string(), 3));
}

TEST(SaveTransactionLargeFiles, AWrittenFileReplacesTheOldOneUnlessItHoldsTheSameBytes)
{
    // Files larger than the pieces they are compared in, differing at the
    // start, in the last piece, or in length, or the same.
    const std::string base = [] {
        std::string s(700 * 1024 + 17, '\0');
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char>('a' + (i * 7 + i / 3) % 26);
        return s;
    }();
    std::string last_piece = base;
    last_piece[last_piece.size() - 2] = '#';
    std::string first_byte = base;
    first_byte[0] = '#';
    struct Case {
        const char* what;
        std::string old_bytes;  // "" : no file in place
        bool replaced;
    } cases[] = {
        {"same bytes", base, false},
        {"differs in the last piece", last_piece, true},
        {"differs at the start", first_byte, true},
        {"one byte shorter", base.substr(0, base.size() - 1), true},
        {"no file in place", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.old_bytes.empty())
            write_file(dir.file("BIG.XML"), c.old_bytes);
        const bool existed = !c.old_bytes.empty();
        struct stat before {};
        if (existed) {
            ASSERT_EQ(::stat(dir.file("BIG.XML").c_str(), &before), 0);
        }
        SaveTransaction save(dir.path().string());
        write_file(save.begin_file("BIG.XML"), base);
        save.end_file("BIG.XML", true);
        save.put("SMALL.DAT", "small");
        save.put("small.dat", "staged again");  // the same file: staged again
        ASSERT_TRUE(save.commit());
        EXPECT_EQ(read_file(dir.file("BIG.XML")), base);
        EXPECT_EQ(read_file(dir.file("SMALL.DAT")), "staged again");
        EXPECT_EQ(files_of(dir.path()).size(), 2u);  // no temporary or journal left
        struct stat after {};
        ASSERT_EQ(::stat(dir.file("BIG.XML").c_str(), &after), 0);
        if (existed) {
            EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        }
        std::string whole;
        ASSERT_TRUE(read_whole_file(dir.file("BIG.XML"), whole));
        EXPECT_EQ(whole, base);
    }
}

// A snapshot's writers find the files carried from the snapshot before
// whatever order they ask for them in: as it staged them, with files gone
// or added between, out of order, in another case.
TEST_F(SaveTransactionTest, ACarriedFileIsFoundInAnyOrderTheWritersAskForIt)
{
    using SharedBytes = std::shared_ptr<const std::string>;
    const std::string dir = dir_.path().string();
    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F", "G"};
    {
        SaveTransaction first(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
        first.carry_snapshot(-1, 1);
        for (const std::string& n : names)
            first.put(n + ".DA1", "content of " + n);
        ASSERT_TRUE(first.commit());
    }
    const struct {
        const char* what;
        std::vector<std::string> asked;  // names of slot 2; "-" a file of no snapshot before
    } cases[] = {
        {"as staged", {"A.DA2", "B.DA2", "C.DA2", "D.DA2", "E.DA2", "F.DA2", "G.DA2"}},
        {"one gone", {"A.DA2", "C.DA2", "D.DA2", "E.DA2", "F.DA2", "G.DA2"}},
        {"two gone in a row", {"A.DA2", "D.DA2", "E.DA2", "G.DA2"}},
        {"one added", {"A.DA2", "-", "B.DA2", "C.DA2", "D.DA2"}},
        {"backwards", {"G.DA2", "F.DA2", "E.DA2", "D.DA2", "C.DA2", "B.DA2", "A.DA2"}},
        {"another case", {"a.da2", "b.Da2", "C.DA2", "d.dA2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveTransaction next(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(2));
        next.carry_snapshot(1, 2);
        for (const std::string& name : c.asked) {
            SCOPED_TRACE(name);
            if (name == "-") {
                EXPECT_FALSE(next.share_carried("X.DA2", [](const SharedBytes&) { return true; }));
                continue;
            }
            std::string seen;
            EXPECT_TRUE(next.share_carried(name, [&](const SharedBytes& bytes) {
                seen = *bytes;
                return true;
            }));
            EXPECT_EQ(seen, "content of " + to_upper(name.substr(0, 1)));
        }
        // Nothing committed: slot 1 is the one carried from in every case.
    }
}

TEST_F(SaveTransactionTest, ASnapshotSharesACarriedFileOnlyWhereItsWriterFindsItHoldsTheNewContent)
{
    using SharedBytes = std::shared_ptr<const std::string>;
    const std::string dir = dir_.path().string();
    {
        SaveTransaction first(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
        first.carry_snapshot(-1, 1);
        // Nothing to carry from.
        EXPECT_FALSE(first.share_carried("X.DA1", [](const SharedBytes&) { return true; }));
        first.put("X.DA1", "x");
        first.put("Y.DA1", "y");
        ASSERT_TRUE(first.commit());
    }
    const KnownSnapshotFile* x1 = known_snapshot_file(dir, 1, "X.DA1");
    ASSERT_NE(x1, nullptr);
    const std::shared_ptr<const std::string> x_bytes = x1->bytes;
    {
        SaveTransaction next(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(2));
        next.carry_snapshot(1, 2);
        std::string seen;
        EXPECT_TRUE(next.share_carried("x.da2", [&](const SharedBytes& bytes) {
            seen = *bytes;
            return true;
        }));
        EXPECT_EQ(seen, "x");
        // Staged already, or not held: nothing staged.
        EXPECT_FALSE(next.share_carried("X.DA2", [](const SharedBytes&) { return true; }));
        EXPECT_FALSE(next.share_carried("Y.DA2", [](const SharedBytes&) { return false; }));
        EXPECT_FALSE(next.share_carried("Z.DA2", [](const SharedBytes&) { return true; }));
        std::string content;
        ASSERT_TRUE(next.content("X.DA2", content));
        EXPECT_EQ(content, "x");
        next.put("Y.DA2", "y2");
        EXPECT_EQ(next.staged_names(), (std::vector<std::string>{"x.da2", "Y.DA2"}));
        ASSERT_TRUE(next.commit());
    }
    std::vector<std::string> names;
    ASSERT_TRUE(snapshot_complete(dir, 2, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"x.da2", "Y.DA2"}));
    EXPECT_EQ(read_file(file("x.da2")), "x");
    EXPECT_EQ(read_file(file("Y.DA2")), "y2");
    // The slot's record shares the content with the one it came from.
    const KnownSnapshotFile* x2 = known_snapshot_file(dir, 2, "X.DA2");
    ASSERT_NE(x2, nullptr);
    EXPECT_EQ(x2->bytes, x_bytes);
    EXPECT_EQ(x2->sum, save_sum_of("x"));
    // The first slot written again, from the second: the shared file stays
    // as it is there, the other one is written anew.
    {
        SaveTransaction again(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
        again.carry_snapshot(2, 1);
        EXPECT_TRUE(again.share_carried("X.DA1", [](const SharedBytes&) { return true; }));
        EXPECT_TRUE(again.share_carried("Y.DA1", [](const SharedBytes& bytes) { return *bytes == "y2"; }));
        ASSERT_TRUE(again.commit());
    }
    ASSERT_TRUE(snapshot_complete(dir, 1, &names));
    EXPECT_EQ(read_file(file("X.DA1")), "x");
    EXPECT_EQ(read_file(file("Y.DA1")), "y2");
    // The same from the files alone.
    forget_snapshot_files(dir, -1);
    EXPECT_TRUE(snapshot_complete(dir, 1));
    EXPECT_TRUE(snapshot_complete(dir, 2));
    // A journal takes nothing carried.
    SaveTransaction save(dir);
    save.carry_snapshot(1, 2);
    EXPECT_FALSE(save.share_carried("X.DA1", [](const SharedBytes&) { return true; }));
}

TEST_F(SaveTransactionTest, ASlotWrittenAgainKeepsARecordOfItsFilesInAnyOrderTheyAreStaged)
{
    using SharedBytes = std::shared_ptr<const std::string>;
    const std::string dir = dir_.path().string();
    const std::vector<std::string> names = {"A", "B", "C", "D", "E"};
    {
        SaveTransaction first(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
        first.carry_snapshot(-1, 1);
        for (const std::string& n : names)
            first.put(n + ".DA1", "content of " + n);
        ASSERT_TRUE(first.commit());
    }
    {
        SaveTransaction second(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(2));
        second.carry_snapshot(1, 2);
        for (const std::string& n : names)
            ASSERT_TRUE(second.share_carried(n + ".DA2", [](const SharedBytes&) { return true; }));
        ASSERT_TRUE(second.commit());
    }
    // Slot 1 written again from slot 2, case after case: each staging
    // step shares a file of slot 2 ("="), puts a content, or removes the
    // file ("-"); a file of slot 1 that is not staged goes.
    struct Step {
        std::string name;
        std::string content;  // "=" shared, "-" removed
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::map<std::string, std::string> files;  // what slot 1 holds then
    } cases[] = {
        {"as before",
         {{"A", "="}, {"B", "="}, {"C", "="}, {"D", "="}, {"E", "="}},
         {{"A", "content of A"}, {"B", "content of B"}, {"C", "content of C"}, {"D", "content of D"},
          {"E", "content of E"}}},
        {"backwards, one not staged, one new content",
         {{"E", "="}, {"D", "new D"}, {"C", "="}, {"A", "="}},
         {{"A", "content of A"}, {"C", "content of C"}, {"D", "new D"}, {"E", "content of E"}}},
        {"a file added, one removed, one staged as it is",
         {{"A", "="}, {"F", "new F"}, {"C", "-"}, {"D", "content of D"}, {"E", "="}},
         {{"A", "content of A"}, {"D", "content of D"}, {"E", "content of E"}, {"F", "new F"}}},
        {"a shared file put again by its writer",
         {{"A", "="}, {"B", "="}, {"A", "A put"}, {"E", "="}},
         {{"A", "A put"}, {"B", "content of B"}, {"E", "content of E"}}},
        {"every file again", {{"A", "="}, {"B", "="}, {"C", "="}, {"D", "="}, {"E", "="}},
         {{"A", "content of A"}, {"B", "content of B"}, {"C", "content of C"}, {"D", "content of D"},
          {"E", "content of E"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> staged;
        {
            SaveTransaction again(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
            again.carry_snapshot(2, 1);
            for (const Step& s : c.steps) {
                const std::string name = s.name + ".DA1";
                if (s.content == "=")
                    ASSERT_TRUE(again.share_carried(name, [](const SharedBytes&) { return true; }));
                else if (s.content == "-")
                    again.remove(name);
                else
                    again.put(name, s.content);
            }
            staged = again.staged_names();
            ASSERT_TRUE(again.commit());
        }
        std::vector<std::string> listed;
        ASSERT_TRUE(snapshot_complete(dir, 1, &listed));
        EXPECT_EQ(listed, staged);
        std::map<std::string, std::string> held;
        for (const auto& [name, bytes] : files_of(dir_.path()))
            if (name.size() == 5 && name.substr(1) == ".DA1")
                held[name.substr(0, 1)] = bytes;
        EXPECT_EQ(held, c.files);
        // What the program knows of the slot is what its files hold.
        for (const auto& [name, bytes] : c.files) {
            const KnownSnapshotFile* known = known_snapshot_file(dir, 1, name + ".DA1");
            ASSERT_NE(known, nullptr) << name;
            EXPECT_EQ(*known->bytes, bytes) << name;
            EXPECT_EQ(known->sum, save_sum_of(bytes)) << name;
        }
        EXPECT_EQ(known_snapshot_file(dir, 1, "C.DA1") != nullptr, c.files.count("C") != 0);
        EXPECT_TRUE(snapshot_complete_known(dir, 1));
    }
    // The slot carried from in turn: its files are found as staged last.
    {
        SaveTransaction third(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(3));
        third.carry_snapshot(1, 3);
        for (const std::string& n : names) {
            std::string seen;
            third.share_carried(n + ".DA3", [&](const SharedBytes& bytes) {
                seen = *bytes;
                return true;
            });
            EXPECT_EQ(seen, "content of " + n) << n;
        }
        ASSERT_TRUE(third.commit());
    }
    forget_snapshot_files(dir, -1);
    EXPECT_TRUE(snapshot_complete(dir, 1));
    EXPECT_TRUE(snapshot_complete(dir, 3));
}

TEST_F(SaveTransactionTest, ASlotsMarkIsWrittenOverItsMarkBeforeAndCountsOnlyWhole)
{
    const std::string dir = dir_.path().string();
    const fs::path mark = dir_.path() / snapshot_mark_name(1);
    const fs::path temp = dir_.path() / "UNDO1.CK$";
    auto write_snapshot = [&](int files) {
        SaveTransaction snap(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
        snap.carry_snapshot(-1, 1);
        for (int i = 0; i < files; ++i)
            snap.put("F" + std::to_string(i) + ".DA1", "content " + std::to_string(files));
        return snap.commit();
    };
    auto inode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.string().c_str(), &st) == 0 ? st.st_ino : 0;
    };
    ASSERT_TRUE(write_snapshot(20));
    const std::string long_mark = read_file(mark.string());
    const auto first = inode(mark);
    // Fewer files: the mark is shorter than the one it is written over.
    ASSERT_TRUE(write_snapshot(2));
    EXPECT_TRUE(snapshot_complete(dir, 1));
    EXPECT_LT(read_file(mark.string()).size(), long_mark.size());
    EXPECT_EQ(inode(mark), first);
    EXPECT_FALSE(fs::exists(temp));
    forget_snapshot_files(dir, -1);
    EXPECT_TRUE(snapshot_complete(dir, 1));
    const struct {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"no mark", [&] { fs::remove(mark); }},
        {"a mark being written left by a snapshot before", [&] { write_file(temp.string(), long_mark); }},
        {"the mark and the name of the mark being written one file", [&] { fs::create_hard_link(mark, temp); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        ASSERT_TRUE(write_snapshot(3));
        std::vector<std::string> listed;
        EXPECT_TRUE(snapshot_complete(dir, 1, &listed));
        EXPECT_EQ(listed.size(), 3u);
        EXPECT_FALSE(fs::exists(temp));
    }
    // Cut short: where the mark is written, the slot has none; where its
    // file is not even taken away, the snapshot before stays whole.
    const struct {
        const char* what;
        crt::FileCall call;
        const char* ending;
        bool before_whole;
    } deaths[] = {
        {"at the mark taken away", crt::FileCall::Rename, "UNDO1.CHK", true},
        {"at the first file", crt::FileCall::Write, "F0.DA1", false},
        {"at the mark written", crt::FileCall::Write, "UNDO1.CK$", false},
        {"at the mark put in place", crt::FileCall::Rename, "UNDO1.CK$", false},
    };
    for (const auto& d : deaths) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(write_snapshot(4));
        forget_snapshot_files(dir, -1);
        {
            DiesAt death(d.call, d.ending);
            EXPECT_FALSE(write_snapshot(5));
            EXPECT_TRUE(death.dead());
        }
        // Nothing is left but the slot's files and names of a save's work.
        for (const auto& [name, bytes] : files_of(dir_.path()))
            EXPECT_TRUE(name.find(".DA1") != std::string::npos || old_files_.count(name) != 0 ||
                        name == mark.filename().string() || is_save_work_name(name))
                << name;
        std::vector<std::string> listed;
        EXPECT_EQ(snapshot_complete(dir, 1, &listed), d.before_whole);
        if (d.before_whole) {
            EXPECT_EQ(listed.size(), 4u);
        }
        ASSERT_TRUE(write_snapshot(5));
        EXPECT_TRUE(snapshot_complete(dir, 1, &listed));
        EXPECT_EQ(listed.size(), 5u);
        EXPECT_EQ(read_file((dir_.path() / "F4.DA1").string()), "content 5");
    }
}

namespace {

// A snapshot of slot 1 with a sections file and forty shape files, and the
// one after it in slot 2: its sections file and one shape file changed, the
// others linked to slot 1's behind.
constexpr int kShapes = 40;

std::map<std::string, std::string> first_snapshot_files()
{
    std::map<std::string, std::string> files{{"FILE00.SE1", "sections 1"}, {"OBJECTS.OB1", "objects"}};
    for (int i = 0; i < kShapes; ++i)
        files["S" + std::to_string(i) + ".SH1"] = "shape " + std::to_string(i);
    return files;
}

std::map<std::string, std::string> second_snapshot_files()
{
    std::map<std::string, std::string> files{{"FILE00.SE2", "sections 2"}, {"OBJECTS.OB2", "objects"}};
    for (int i = 0; i < kShapes; ++i)
        files["S" + std::to_string(i) + ".SH2"] = i == 3 ? "shape 3 moved" : "shape " + std::to_string(i);
    return files;
}

// The sections' files, which the program reads from what it wrote.
bool is_sections_name(std::string_view name)
{
    return name.size() > 4 && (name.substr(name.size() - 3, 2) == "SH" || name.substr(name.size() - 3, 2) == "SE");
}

}  // namespace

// The links of a snapshot's unchanged files are made behind the commit (on
// a worker thread), and its mark only after the last of them: the slot
// counts once every file is there. Cut short at any file call of the
// snapshot (a kill: no call reaches the disk from there on), the slot holds
// the new snapshot whole or none, and the snapshot before stays whole. A
// link the worker cannot make is made, or its file written, by the wait
// for it; when even that fails the slot has no snapshot and the wait names
// it, once.
TEST_F(SaveTransactionTest, LinksLeftBehindCountOnlyOnceAllAreMadeAndACutLeavesTheSnapshotBeforeWhole)
{
    const std::string dir = dir_.path().string();
    // The first follows none: its files are all written, behind.
    auto start_first = [&] {
        forget_snapshot_files(dir, -1);
        for (const auto& e : fs::directory_iterator(dir_.path()))
            fs::remove_all(e.path());
        SaveTransaction snap(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
        snap.carry_snapshot(-1, 1);
        snap.link_behind(is_sections_name);
        snap.put("OBJECTS.OB1", "objects");
        for (const auto& [name, bytes] : first_snapshot_files())
            if (name != "FILE00.SE1" && name != "OBJECTS.OB1")
                snap.put(name, bytes);
        snap.put("FILE00.SE1", first_snapshot_files()["FILE00.SE1"]);
        return snap.commit();
    };
    auto write_first = [&] { return start_first() && finish_snapshot_links(dir) == -1; };
    auto write_second = [&] {
        SaveTransaction snap(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(2));
        snap.carry_snapshot(1, 2);
        snap.link_behind(is_sections_name);
        for (const auto& [name, bytes] : second_snapshot_files()) {
            const std::string content = bytes;
            if (!snap.share_carried(name, [&](const std::shared_ptr<const std::string>& b) { return *b == content; }))
                snap.put(name, bytes);
        }
        return snap.commit();
    };
    // The slot's snapshot, read from the disk: its files when whole.
    auto whole = [&](int slot, std::map<std::string, std::string>& files) {
        files.clear();
        std::vector<std::string> names;
        if (!snapshot_complete(dir, slot, &names))
            return false;
        for (const std::string& name : names)
            files[name] = read_file(file(name));
        return true;
    };
    std::map<std::string, std::string> files;
    // Behind, on the worker.
    ASSERT_TRUE(write_first());
    ASSERT_TRUE(write_second());
    EXPECT_EQ(finish_snapshot_links(dir), -1);
    EXPECT_FALSE(snapshot_links_pending(dir, 2));
    ASSERT_TRUE(whole(2, files));
    EXPECT_EQ(files, second_snapshot_files());
    EXPECT_TRUE(fs::equivalent(file("S0.SH2"), file("S0.SH1")));
    EXPECT_FALSE(fs::equivalent(file("S3.SH2"), file("S3.SH1")));
    ASSERT_TRUE(whole(1, files));
    EXPECT_EQ(files, first_snapshot_files());

    // Cut at every file call (with a hook set, the links are made in order
    // where the commit is).
    int calls = 0;
    ASSERT_TRUE(write_first());
    crt::set_file_call_hook([&](crt::FileCall, const char*) {
        ++calls;
        return 0;
    });
    ASSERT_TRUE(write_second());
    EXPECT_EQ(finish_snapshot_links(dir), -1);
    crt::set_file_call_hook({});
    ASSERT_GT(calls, kShapes);
    int new_whole = 0;
    for (int cut = 0; cut <= calls; ++cut) {
        SCOPED_TRACE("cut at call " + std::to_string(cut));
        ASSERT_TRUE(write_first());
        int made = 0;
        crt::set_file_call_hook([&](crt::FileCall, const char*) { return made++ < cut ? 0 : EIO; });
        const bool written = write_second() && finish_snapshot_links(dir) == -1;
        crt::set_file_call_hook({});
        EXPECT_EQ(finish_snapshot_links(dir), -1);
        forget_snapshot_files(dir, -1);
        EXPECT_TRUE(whole(1, files));
        EXPECT_EQ(files, first_snapshot_files());
        if (whole(2, files)) {
            EXPECT_EQ(files, second_snapshot_files());
            ++new_whole;
        } else {
            EXPECT_FALSE(written);
        }
        if (cut == calls) {
            EXPECT_TRUE(written);
        }
    }
    EXPECT_GE(new_whole, 1);

    // The first cut at every file call: its mark, or else its sections
    // file (which an undo directory without marks is looked into for),
    // comes only after every other file is there.
    int first_calls = 0;
    crt::set_file_call_hook([&](crt::FileCall, const char*) {
        ++first_calls;
        return 0;
    });
    ASSERT_TRUE(write_first());
    crt::set_file_call_hook({});
    for (int cut = 0; cut <= first_calls; ++cut) {
        SCOPED_TRACE("first cut at call " + std::to_string(cut));
        forget_snapshot_files(dir, -1);
        for (const auto& e : fs::directory_iterator(dir_.path()))
            fs::remove_all(e.path());
        int made = 0;
        crt::set_file_call_hook([&](crt::FileCall, const char*) { return made++ < cut ? 0 : EIO; });
        start_first();
        finish_snapshot_links(dir);
        crt::set_file_call_hook({});
        forget_snapshot_files(dir, -1);
        if (whole(1, files)) {
            EXPECT_EQ(files, first_snapshot_files());
        } else if (fs::exists(dir_.path() / "FILE00.SE1")) {
            for (const auto& [name, bytes] : first_snapshot_files())
                EXPECT_EQ(read_file(file(name)), bytes) << name;
        }
    }

    // A link that cannot be made at all: a folder holds its name.
    ASSERT_TRUE(write_first());
    fs::create_directory(dir_.path() / "S5.SH2");
    ASSERT_TRUE(write_second());
    EXPECT_EQ(finish_snapshot_links(dir), 2);
    EXPECT_EQ(finish_snapshot_links(dir), -1);
    EXPECT_FALSE(whole(2, files));
    EXPECT_FALSE(fs::exists(dir_.path() / "UNDO2.CK$"));
    ASSERT_TRUE(whole(1, files));
    EXPECT_EQ(files, first_snapshot_files());
}

// The checksum is the CRC-32 of the bytes (the check value of "123456789",
// and bytewise for every length about the eight bytes taken at once), for
// a file as for bytes held.
TEST(SaveChecksum, IsTheCrc32OfTheBytes)
{
    EXPECT_EQ(save_checksum(""), 0UL);
    EXPECT_EQ(save_checksum("123456789"), 0xCBF43926UL);
    auto bytewise = [](std::string_view bytes) {
        unsigned long c = 0xFFFFFFFFUL;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFUL;
    };
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        for (std::size_t from = 0; from < 9 && from <= bytes.size(); ++from)
            EXPECT_EQ(save_checksum(std::string_view(bytes).substr(from)), bytewise(std::string_view(bytes).substr(from)))
                << i << " " << from;
        bytes.push_back(static_cast<char>((i * 151 + 7) & 0xFF));
    }
    TempDir dir;
    const std::string big(600 * 1024 + 5, '\xA5');
    write_file(dir.file("BIG.DAT"), big);
    SaveFileSum sum;
    ASSERT_TRUE(read_save_sum(dir.file("BIG.DAT"), sum));
    EXPECT_EQ(sum, save_sum_of(big));
    EXPECT_EQ(sum.crc, bytewise(big));
}
