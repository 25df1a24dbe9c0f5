// A program ended while the worker still makes a snapshot's files: it ends
// cleanly, and the snapshot is whole (the worker finishes first), even
// where the worker's file calls were the first the program made.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/savetx.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kFiles = 2000;
constexpr const char* kDirVariable = "VANTREL_TEST_SNAPSHOT_AT_EXIT";

}  // namespace

// Run by the test below in a process of its own: a first snapshot, all of
// whose files are left to the worker, and the program ended at once.
TEST(SnapshotAtExit, DISABLED_EndsWhileTheWorkerWrites)
{
    const char* dir = std::getenv(kDirVariable);
    if (!dir)
        GTEST_SKIP() << "run by SnapshotAtExit.TheProgramEndsCleanlyAndTheSnapshotIsWhole";
    {
        SaveTransaction snap(dir, SaveTransaction::Kind::Snapshot, snapshot_mark_name(1));
        snap.carry_snapshot(-1, 1);
        snap.link_behind([](std::string_view) { return true; });
        for (int i = 0; i < kFiles; ++i)
            snap.put("S" + std::to_string(i) + ".SH1", "shape " + std::to_string(i));
        if (!snap.commit())
            std::_Exit(3);
    }
    std::exit(0);
}

TEST(SnapshotAtExit, TheProgramEndsCleanlyAndTheSnapshotIsWhole)
{
    for (int run = 0; run < 2; ++run) {
        TempDir dir;
        const pid_t child = fork();
        if (child == 0) {
            setenv(kDirVariable, dir.path().c_str(), 1);
            // Memory freed is filled and the heap checked at each call: a
            // worker using what the program's end let go shows.
            setenv("MALLOC_PERTURB_", "165", 1);
            setenv("GLIBC_TUNABLES", "glibc.malloc.check=3:glibc.malloc.tcache_count=0", 1);
            execl("/proc/self/exe", "savetx_exit", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=SnapshotAtExit.DISABLED_EndsWhileTheWorkerWrites", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run << ": ended by signal " << WTERMSIG(status);
        ASSERT_EQ(WEXITSTATUS(status), 0) << "run " << run;
        std::vector<std::string> names;
        EXPECT_TRUE(snapshot_complete(dir.path().string(), 1, &names)) << "run " << run;
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles)) << "run " << run;
    }
}
