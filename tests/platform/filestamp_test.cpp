// The stamp of a file: what changes with its content on the disk, and
// whether a stamp is old enough to vouch for that content.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/filestamp.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::int64_t SECOND = 1'000'000'000;

FileStamp stamp_at(const std::string& path)
{
    FileStamp s;
    EXPECT_TRUE(read_file_stamp(path, s)) << path;
    return s;
}

// File times advance in steps of the system's clock tick.
void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace

TEST(FileStamp, SettledOnlyWhenBothTimesLieFarEnoughBack)
{
    const std::int64_t now = 1'700'000'000 * SECOND;
    struct Case {
        bool exists;
        std::int64_t modified_ago, changed_ago;
        bool settled;
    };
    const Case cases[] = {
        {true, 10 * SECOND, 10 * SECOND, true},
        {true, STAMP_SETTLE_NS, STAMP_SETTLE_NS, true},          // exactly the settling time
        {true, STAMP_SETTLE_NS - 1, 10 * SECOND, false},         // modified just now
        {true, 10 * SECOND, STAMP_SETTLE_NS - 1, false},         // inode changed just now
        {true, 0, 0, false},
        {true, -SECOND, 10 * SECOND, false},                     // a time ahead of the clock
        {false, 10 * SECOND, 10 * SECOND, false},                // no file vouches for nothing
    };
    for (const Case& c : cases) {
        FileStamp s;
        s.exists = c.exists;
        s.modified_ns = now - c.modified_ago;
        s.changed_ns = now - c.changed_ago;
        EXPECT_EQ(stamp_settled(s, now), c.settled) << c.modified_ago << " " << c.changed_ago << " " << c.exists;
    }
}

TEST(FileStamp, EveryKindOfChangeOnTheDiskGivesAnotherStamp)
{
    TempDir dir;
    const std::string path = dir.file("STAMPED.DAT");
    FileStamp missing;
    ASSERT_TRUE(read_file_stamp(path, missing));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing, FileStamp{});
    // Under a file that is no folder: missing too, and known to be.
    write_file(dir.file("PLAIN"), "x");
    FileStamp under;
    EXPECT_TRUE(read_file_stamp(dir.file("PLAIN") + "/INSIDE", under));
    EXPECT_FALSE(under.exists);

    write_file(path, "abcd");
    const FileStamp first = stamp_at(path);
    ASSERT_TRUE(first.exists);
    EXPECT_EQ(first.size, 4);
    EXPECT_NE(first.inode, 0u);
    EXPECT_EQ(stamp_at(path), first);  // left alone: the same
    EXPECT_TRUE(stamp_settled(first, first.changed_ns + STAMP_SETTLE_NS));

    struct Change {
        const char* what;
        void (*make)(const std::string& path, const std::string& dir);
    };
    const Change changes[] = {
        {"rewritten, same size", [](const std::string& p, const std::string&) { write_file(p, "wxyz"); }},
        {"grown", [](const std::string& p, const std::string&) { write_file(p, "abcdef"); }},
        {"replaced by a rename",
         [](const std::string& p, const std::string& d) {
             write_file(d + "/NEW", "abcd");
             ASSERT_EQ(std::rename((d + "/NEW").c_str(), p.c_str()), 0);
         }},
        {"modification time put back, inode touched",
         [](const std::string& p, const std::string&) {
             struct stat st;
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
        {"permissions", [](const std::string& p, const std::string&) { ASSERT_EQ(chmod(p.c_str(), 0600), 0); }},
    };
    FileStamp before = first;
    for (const Change& c : changes) {
        next_tick();
        c.make(path, dir.path().string());
        const FileStamp after = stamp_at(path);
        EXPECT_TRUE(after.exists) << c.what;
        EXPECT_NE(after, before) << c.what;
        before = after;
    }
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(stamp_at(path), FileStamp{});
}
