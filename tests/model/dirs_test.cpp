/*
 * Runs the directory helpers (checking, copying, deleting and listing) against real files in a
 * temporary directory and compares what is left on disk. The fixture saves the shared program
 * directories and settings before a test and puts them back after it. Where a failure shows a
 * message box, the expected text is scripted just before the call that triggers it. One listing
 * failure is forced through a file call hook, which is also shared state and has to be removed
 * again.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/dircopy.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "model/recfile.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Names of all entries, subdirectories included, so an unwanted directory shows up too. A set is
// used because directory_iterator gives no particular order.
std::set<std::string> files_of(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// program_dirs() and program_settings() return references to shared objects, so whole copies are
// kept and assigned back. This also happens after a failed ASSERT, since TearDown still runs.
class DirsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = program_dirs();
        saved_settings_ = program_settings();
    }
    void TearDown() override
    {
        program_dirs() = saved_;
        program_settings() = saved_settings_;
    }
    TempDir tmp;

private:
    PROGRAM_DIRS saved_;
    PROGRAM_SETTINGS saved_settings_;
};

}  // namespace

TEST_F(DirsTest, ProjectsAndAuxiliaryDirectories)
{
    EXPECT_EQ(get_program_dir(), static_cast<int>(program_dirs().program_dir.size()));
    // The closing slash lets a file name be appended directly.
    EXPECT_EQ(program_dirs().program_dir.back(), '/');

    std::string roofs = tmp.file("Roofs");
    fs::create_directory(roofs);
    EXPECT_TRUE(dir_exists(roofs));
    EXPECT_FALSE(dir_exists(tmp.file("missing")));
    // Existing is not enough: a plain file is not a directory.
    write_file(tmp.file("plain"), "x");
    EXPECT_FALSE(dir_exists(tmp.file("plain")));
}

TEST_F(DirsTest, SaveasCopiesEveryFileOrLeavesOutReportTexts)
{
    fs::path src = tmp.path() / "A.DIR";
    fs::create_directory(src);
    fs::create_directory(src / "SUB");
    // With flag 0 only REPORT.TXT and MAT_TAB.TXT are left out. COMMENTS.TXT and the HDRNOTE texts
    // are kept, in lower case as well, so the choice cannot rest on the .TXT ending alone.
    const char* names[] = {"FILE00.SEC", "SECT00.SHP", "SECT01.SHP", "COMMENTS.TXT", "HDRNOTE3.TXT",
                           "REPORT.TXT", "MAT_TAB.TXT", "hdrnote1.txt"};
    // Each file holds its own name, so swapped contents would be noticed.
    for (const char* n : names)
        write_file((src / n).string(), std::string("data of ") + n + std::string(300, '#'));

    // A target with older files: the copies replace them, the rest go.
    fs::path dst = tmp.path() / "B.DIR";
    fs::create_directory(dst);
    write_file((dst / "FILE00.SEC").string(), "old");
    write_file((dst / "OLDREPORT.TXT").string(), "old");
    ASSERT_EQ(saveas(src.c_str(), dst.c_str(), 0), 1);
    EXPECT_EQ(files_of(dst), (std::set<std::string>{"FILE00.SEC", "SECT00.SHP", "SECT01.SHP", "COMMENTS.TXT",
                                                   "HDRNOTE3.TXT", "hdrnote1.txt"}));
    EXPECT_EQ(read_file((dst / "SECT01.SHP").string()), read_file((src / "SECT01.SHP").string()));
    EXPECT_EQ(read_file((dst / "FILE00.SEC").string()), read_file((src / "FILE00.SEC").string()));

    fs::path all = tmp.path() / "C.DIR";
    // C.DIR does not exist yet, so saveas has to create it. The count of 8 is the files alone; a
    // copied SUB would make it 9.
    ASSERT_EQ(saveas(src.c_str(), all.c_str(), 1), 1);
    EXPECT_EQ(files_of(all).size(), 8u);
    EXPECT_EQ(read_file((all / "MAT_TAB.TXT").string()), read_file((src / "MAT_TAB.TXT").string()));
}

TEST_F(DirsTest, SaveasFailuresAreReportedAndLoseNothing)
{
    fs::path src = tmp.path() / "A.DIR";
    fs::create_directory(src);
    write_file((src / "FILE00.SEC").string(), "new");
    // Opening follows the link and fails because its target does not exist. Unlike removed read
    // permission, this also fails for root.
    fs::create_symlink(tmp.path() / "nowhere", src / "SECT00.SHP");  // cannot be opened
    fs::path dst = tmp.path() / "B.DIR";
    fs::create_directory(dst);
    write_file((dst / "SECT00.SHP").string(), "kept shape");
    write_file((dst / "EXTRA.DAT").string(), "kept extra");

    // All or nothing: the target is left exactly as it was.
    msgbox_script::expect(IDOK, "ERROR(saveas): Could not open source file.");
    EXPECT_EQ(saveas(src.c_str(), dst.c_str(), 1), 0);
    EXPECT_EQ(read_file((dst / "SECT00.SHP").string()), "kept shape");
    EXPECT_EQ(read_file((dst / "EXTRA.DAT").string()), "kept extra");
    // Two files, not three: FILE00.SEC could be read, yet no copy of it stays in the target.
    EXPECT_EQ(files_of(dst).size(), 2u);

    // The parent NO is missing, and saveas does not create it on the way to X.DIR.
    msgbox_script::expect(IDOK, "ERROR(saveas): could not create directory");
    EXPECT_EQ(saveas(src.c_str(), (tmp.path() / "NO" / "X.DIR").c_str(), 1), 0);
}

TEST_F(DirsTest, CopyFileHandlesRewindsAndCopiesEverything)
{
    std::string content;
    // 7 is odd, so i * 7 modulo 256 passes through all 256 byte values, zero and line ends
    // included. A copy that treated the data as text would be caught.
    for (int i = 0; i < 1000; ++i)
        content += static_cast<char>(i * 7);
    write_file(tmp.file("in"), content);
    // Longer than the 1000 bytes copied over it: unless OPEN_CREATE empties the file, 1000 old x's
    // would remain at the end.
    write_file(tmp.file("out"), std::string(2000, 'x'));
    int in = retry_open(tmp.file("in").c_str(), OPEN_READ);
    int out = retry_open(tmp.file("out").c_str(), OPEN_CREATE);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    // Starts the source in the middle. Without a rewind in copy_file_handles only the last 500
    // bytes would arrive.
    retry_lseek(in, 500, crt::SEEK_SET_);
    EXPECT_EQ(copy_file_handles(in, out), 0);
    retry_close(in);
    retry_close(out);
    EXPECT_EQ(read_file(tmp.file("out")), content);
}

TEST_F(DirsTest, DeleteProjectDirRemovesItsFiles)
{
    // The project name goes straight after this prefix and gets .DIR added, so the prefix needs
    // its slash: "JOB" means JOB.DIR.
    std::string projects = tmp.path().string() + "/";
    fs::create_directory(tmp.path() / "JOB.DIR");
    write_file(tmp.file("JOB.DIR/FILE00.SEC"), "x");
    write_file(tmp.file("JOB.DIR/SECT00.SHP"), "y");
    fs::create_directory(tmp.path() / "OTHER.DIR");
    EXPECT_EQ(delete_project_dir(projects, "JOB"), 1);
    EXPECT_FALSE(fs::exists(tmp.path() / "JOB.DIR"));
    EXPECT_TRUE(fs::exists(tmp.path() / "OTHER.DIR"));
    // A directory holding a subdirectory keeps it and stays.
    fs::create_directories(tmp.path() / "KEEP.DIR" / "SUB");
    EXPECT_EQ(delete_project_dir(projects, "KEEP"), 0);
}

// A folder's files in name order, found ignoring the folder's case; its
// directories (also through a link) are left out, a link to a file and a
// dangling link are files; a folder that cannot be listed answers false.
TEST_F(DirsTest, ListDirFilesNamesTheFilesInOrder)
{
    fs::create_directory(tmp.path() / "JOB.DIR");
    // Created out of order, so that a sorted result is the work of list_dir_files.
    for (const char* name : {"SECT10.SHP", "FILE00.SEC", "SECT02.SHP", ".hidden"})
        write_file(tmp.file(std::string("JOB.DIR/") + name), "x");
    fs::create_directory(tmp.path() / "JOB.DIR" / "SUB");
    fs::create_directory_symlink(tmp.path() / "JOB.DIR" / "SUB", tmp.path() / "JOB.DIR" / "TO_SUB");
    fs::create_symlink(tmp.path() / "JOB.DIR" / "FILE00.SEC", tmp.path() / "JOB.DIR" / "TO_SEC");
    fs::create_symlink(tmp.path() / "JOB.DIR" / "GONE", tmp.path() / "JOB.DIR" / "DANGLING");
    // Plain byte order: the dot comes before the letters, and SECT02 before SECT10.
    const std::vector<std::string> expected{".hidden", "DANGLING", "FILE00.SEC", "SECT02.SHP", "SECT10.SHP", "TO_SEC"};
    // The second spelling differs in case and also ends in a slash.
    for (const std::string& dir : {tmp.path().string() + "/JOB.DIR", tmp.path().string() + "/job.dir/"}) {
        // The old entry must vanish: the list is replaced, not added to.
        std::vector<std::string> names{"left over"};
        EXPECT_TRUE(list_dir_files(dir, names)) << dir;
        EXPECT_EQ(names, expected) << dir;
        EXPECT_EQ(list_dir_files(dir), expected) << dir;
    }
    std::vector<std::string> names{"left over"};
    EXPECT_FALSE(list_dir_files(tmp.path().string() + "/NONE.DIR", names));
    // A failed listing empties the list too, so no stale names reach the caller.
    EXPECT_TRUE(names.empty());
    // Makes just the List call fail with EACCES; 0 lets other calls through. The hook stays set
    // until it is given nullptr, and would otherwise break later listings.
    crt::set_file_call_hook([](crt::FileCall call, const char*) { return call == crt::FileCall::List ? EACCES : 0; });
    EXPECT_FALSE(list_dir_files(tmp.path().string() + "/JOB.DIR", names));
    crt::set_file_call_hook(nullptr);
}

// Entries with sizes: asked only for the names the caller takes, of
// regular files (through a link too); a dangling link, a pipe and names
// not asked carry none.
TEST_F(DirsTest, ListedEntriesCarryTheSizesAskedFor)
{
    const fs::path job = tmp.path() / "JOB.DIR";
    fs::create_directory(job);
    write_file((job / "FILE00.SEC").string(), "abc");
    write_file((job / "empty.sec").string(), "");
    write_file((job / "NOTASKED").string(), "12345");
    fs::create_symlink(job / "FILE00.SEC", job / "TO_SEC");
    fs::create_symlink(job / "GONE", job / "DANGLING");
    ASSERT_EQ(mkfifo((job / "PIPE").c_str(), 0600), 0);
    std::vector<DIR_FILE> files{{"left over", 7}};
    ASSERT_TRUE(list_dir_files(tmp.path().string() + "/job.dir", files,
                               [](std::string_view name) { return name != "NOTASKED"; }));
    // -1 means unknown and is distinct from 0, the real size of empty.sec. That name comes last
    // because lower case letters sort after upper case ones.
    const std::vector<std::pair<std::string, std::int64_t>> expected{
        {"DANGLING", -1}, {"FILE00.SEC", 3}, {"NOTASKED", -1}, {"PIPE", -1}, {"TO_SEC", 3}, {"empty.sec", 0}};
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, expected[i].first);
        EXPECT_EQ(files[i].size, expected[i].second) << files[i].name;
    }
    // Asked of no name, every size is unknown.
    ASSERT_TRUE(list_dir_files(job.string(), files, nullptr));
    // files still held the earlier sizes, such as 3 for FILE00.SEC, so this also shows that they
    // are replaced.
    for (const DIR_FILE& f : files)
        EXPECT_EQ(f.size, -1) << f.name;
}
