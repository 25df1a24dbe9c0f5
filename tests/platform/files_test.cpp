/*
 * Exercises the crt file calls, the path helpers and the Win32-style directory functions on real
 * files inside a temporary directory. Most tests prepare a file with one call, act on it through
 * the layer, and then compare raw bytes from read_file or a name from resolve_ci, so newline
 * translation and case matching become visible. Two pieces of state outlive a single call, the
 * default stream mode and the file call hook, and the tests that change them put them back. The
 * rest of the setup belongs to each test's own TempDir.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

TEST(TextStreams, WriteTurnsNewlineIntoCrLfAndBinaryIsUntouched)
{
    TempDir dir;
    FILE* f = crt::fopen(dir.file("a.txt").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    // Translation looks at the newline alone, not at what stands before it. The "\r\n" after "two"
    // therefore comes out as "\r\r\n", and the newline from fprintf is expanded in the same way.
    std::fputs("one\ntwo\r\n", f);
    std::fprintf(f, "%d\n", 3);
    std::fclose(f);
    EXPECT_EQ(read_file(dir.file("a.txt")), "one\r\ntwo\r\r\n3\r\n");

    f = crt::fopen(dir.file("b.bin").c_str(), "wb");
    std::fputs("one\n", f);
    std::fclose(f);
    EXPECT_EQ(read_file(dir.file("b.bin")), "one\n");
}

TEST(TextStreams, ReadTurnsCrLfIntoNewlineAndKeepsLoneCr)
{
    TempDir dir;
    write_file(dir.file("a.txt"), "ab\r\ncd\re\r\n\r\nlast\r");
    FILE* f = crt::fopen(dir.file("a.txt").c_str(), "r");  // text by default
    ASSERT_NE(f, nullptr);
    char line[64];
    std::vector<std::string> lines;
    // fgets stops after a newline or at the end of the file, and 64 bytes hold the longest line
    // here, so each pass yields one whole line. The final "last\r" has no newline and comes back
    // through the end of the file.
    while (std::fgets(line, sizeof line, f))
        lines.emplace_back(line);
    std::fclose(f);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab\n", "cd\re\n", "\n", "last\r"}));
}

TEST(TextStreams, PositionsSurviveCrLfTranslation)
{
    TempDir dir;
    write_file(dir.file("a.txt"), "first\r\nsecond\r\nthird\r\n");
    FILE* f = crt::fopen(dir.file("a.txt").c_str(), "rt");
    char line[64];
    std::fgets(line, sizeof line, f);
    fpos_t pos;
    ASSERT_EQ(std::fgetpos(f, &pos), 0);
    // "first\r\n" takes 7 bytes on disk although the reader received the 6 characters "first\n". A
    // count of translated characters would give 6 here.
    EXPECT_EQ(std::ftell(f), 7);  // raw file position, as on Windows
    std::fgets(line, sizeof line, f);
    std::fgets(line, sizeof line, f);
    // Two more reads have moved the stream past "third". Restoring the saved position must land on
    // byte 7, the start of the second line, or the following read returns the wrong text.
    ASSERT_EQ(std::fsetpos(f, &pos), 0);
    std::fgets(line, sizeof line, f);
    EXPECT_STREQ(line, "second\n");
    std::fclose(f);
}

TEST(TextStreams, FmodeBinaryMakesPlainStreamsBinary)
{
    TempDir dir;
    crt::set_fmode(crt::O_BINARY_);
    FILE* f = crt::fopen(dir.file("a.txt").c_str(), "w");
    std::fputs("x\n", f);
    std::fclose(f);
    // The mode set here stays in force after the stream is closed. Other tests open with a bare
    // "r" and expect text, so it has to go back before this one ends.
    crt::set_fmode(crt::O_TEXT_);
    EXPECT_EQ(read_file(dir.file("a.txt")), "x\n");
}

namespace {

// Fails the writes of the file named as the counter says: -1 every one,
// n > 0 the next n.
struct FailingWrites {
    // The hook captures this, so the object must stay alive and in place while the hook is
    // installed; the destructor takes it out again. The path argument is unnamed and unused, so a
    // write to whichever file counts.
    explicit FailingWrites(int n) : left(n)
    {
        crt::set_file_call_hook([this](crt::FileCall call, const char*) {
            // Zero lets the call go ahead. Starting from 2, left goes 2, 1, 0 and later writes
            // pass; starting from -1 it is not decremented, so the failures go on until the hook
            // is removed.
            if (call != crt::FileCall::Write || left == 0)
                return 0;
            if (left > 0)
                --left;
            return EIO;
        });
    }
    ~FailingWrites() { crt::set_file_call_hook({}); }
    int left;
};

}  // namespace

TEST(TextStreams, AWriteThatStillFailsFailsTheStreamAndItsClose)
{
    TempDir dir;
    for (const char* mode : {"wt", "wb"}) {
        SCOPED_TRACE(mode);
        std::string path = dir.file("s.txt");
        FILE* f = crt::fopen(path.c_str(), mode);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(std::fputs("kept\n", f), EOF);
        {
            // Two failures in a row are tried again: nothing is lost.
            FailingWrites two(2);
            // The two failures are used up by retries inside this one call, so the caller sees
            // success and the text reaches the file once.
            ASSERT_NE(std::fputs("retried\n", f), EOF);
            EXPECT_FALSE(crt::stream_failed(f));
            // Three fail the stream; it writes nothing more, not even
            // after the device works again.
            FailingWrites always(-1);
            std::fputs(std::string(300, 'x').c_str(), f);
            EXPECT_TRUE(crt::stream_failed(f));
        }
        std::fputs("after\n", f);
        EXPECT_TRUE(crt::stream_failed(f));
        // The close reports the earlier failure too, so a caller that checks nothing but fclose
        // still learns that text was lost.
        EXPECT_EQ(std::fclose(f), EOF);
        std::string text = read_file(path);
        // Neither the 300 x's nor "after" may show up. What was written before the failure stays,
        // with newlines translated in "wt" mode only.
        EXPECT_EQ(text, std::string(mode) == "wt" ? "kept\r\nretried\r\n" : "kept\nretried\n");
    }
}

TEST(LowLevelFiles, ReplacePutsAFileInThePlaceOfAnother)
{
    TempDir dir;
    write_file(dir.file("NEW.TMP"), "new");
    write_file(dir.file("file.dat"), "old");
    // The target is found ignoring case and keeps its name.
    EXPECT_EQ(crt::replace(dir.file("NEW.TMP").c_str(), dir.file("FILE.DAT").c_str()), 0);
    EXPECT_EQ(read_file(dir.file("file.dat")), "new");
    EXPECT_EQ(crt::access(dir.file("NEW.TMP").c_str(), 0), -1);
    EXPECT_EQ(crt::sync_dir(dir.path().c_str()), 0);
}

TEST(LowLevelFiles, RenameRefusesExistingTargetAndRemoveRefusesDirectories)
{
    TempDir dir;
    write_file(dir.file("a"), "A");
    write_file(dir.file("b"), "B");
    // POSIX rename would silently overwrite the target; this call must fail and leave both files
    // as they were.
    EXPECT_EQ(crt::rename(dir.file("a").c_str(), dir.file("b").c_str()), -1);
    EXPECT_EQ(read_file(dir.file("b")), "B");
    EXPECT_EQ(crt::rename(dir.file("a").c_str(), dir.file("c").c_str()), 0);
    EXPECT_EQ(read_file(dir.file("c")), "A");
    EXPECT_EQ(crt::mkdir(dir.file("d").c_str()), 0);
    // The C library's remove on POSIX also deletes an empty directory, so the refusal has to come
    // from the layer itself.
    EXPECT_EQ(crt::remove(dir.file("d").c_str()), -1);
    EXPECT_EQ(crt::remove(dir.file("c").c_str()), 0);
    EXPECT_EQ(crt::access(dir.file("c").c_str(), 0), -1);
}

TEST(LowLevelFiles, ProgramNamesFallBackToCaseInsensitiveMatch)
{
    TempDir dir;
    ASSERT_EQ(crt::mkdir(dir.file("proj.dir").c_str()), 0);
    write_file(dir.file("proj.dir/file00.sec"), "data");
    std::string upper = dir.file("PROJ.DIR/FILE00.SEC");
    EXPECT_EQ(crt::access(upper.c_str(), 0), 0);
    int fd = crt::open(upper.c_str(), crt::O_RDONLY_ | crt::O_BINARY_);
    ASSERT_GE(fd, 0);
    char buf[8] = {};
    // The buffer has room for 8 bytes but the file holds 4, and the count returned is what was
    // actually read.
    EXPECT_EQ(crt::read(fd, buf, sizeof buf), 4);
    crt::close(fd);
    // A name found in no case is missing, whatever the lookup tried.
    errno = 0;
    EXPECT_EQ(crt::open(dir.file("PROJ.DIR/FILE01.SEC").c_str(), crt::O_RDONLY_ | crt::O_BINARY_), -1);
    EXPECT_EQ(errno, ENOENT);
    // The directory part given by the caller is used as it stands when it exists.
    EXPECT_EQ(resolve_ci(dir.path().string()), dir.path().string());
    // Nothing matches in any case, so the name comes back unchanged instead of as an error or an
    // empty string.
    EXPECT_EQ(resolve_ci(dir.file("nothing/HERE")), dir.file("nothing/HERE"));
    // A file about to be made in a directory spelled in another case goes
    // into that directory, its own name as given.
    EXPECT_EQ(resolve_ci(dir.file("PROJ.DIR/SECT01.SHP")), dir.file("proj.dir/SECT01.SHP"));
    int made = crt::open(dir.file("Proj.Dir/SETTINGS.G80").c_str(), crt::O_RDWR_ | crt::O_CREAT_ | crt::O_BINARY_);
    ASSERT_GE(made, 0);
    crt::close(made);
    EXPECT_TRUE(std::filesystem::exists(dir.file("proj.dir/SETTINGS.G80")));
    // Here the directory NEW is missing as well. The name is then returned entirely as given, and
    // even PROJ.DIR is not replaced by the existing proj.dir.
    EXPECT_EQ(resolve_ci(dir.file("PROJ.DIR/NEW/FILE")), dir.file("PROJ.DIR/NEW/FILE"));
}

// Within a lookup scope a directory is read once: the names the layer's
// own calls make, rename and remove are followed; a kept name whose file
// went behind the layer's back is looked up again; a name made behind its
// back is found once the scope has ended.
TEST(LowLevelFiles, ALookupScopeReadsADirectoryOnceAndFollowsTheLayersOwnChanges)
{
    TempDir dir;
    write_file(dir.file("file.dat"), "old");
    write_file(dir.file("b.DAT"), "b");
    write_file(dir.file("B.dat"), "B");
    // Creates through the layer, so an open lookup scope learns of the name, unlike write_file
    // further down. A failed ASSERT inside the lambda leaves just the lambda, not the test.
    auto make = [&](const std::string& name) {
        int fd = crt::open(dir.file(name).c_str(), crt::O_RDWR_ | crt::O_CREAT_ | crt::O_BINARY_ | crt::O_EXACTNAME_);
        ASSERT_GE(fd, 0);
        crt::close(fd);
    };
    {
        CaseLookupScope scope;
        EXPECT_EQ(resolve_ci(dir.file("FILE.DAT")), dir.file("file.dat"));
        // Neither b.DAT nor B.dat is an exact match. 'B' is 0x42 and 'b' is 0x62, so B.dat sorts
        // first and wins.
        EXPECT_EQ(resolve_ci(dir.file("b.dat")), dir.file("B.dat"));  // the first in byte order
        make("other.dat");
        EXPECT_EQ(resolve_ci(dir.file("OTHER.DAT")), dir.file("other.dat"));
        EXPECT_EQ(crt::rename(dir.file("OTHER.DAT").c_str(), dir.file("moved.dat").c_str()), 0);
        EXPECT_EQ(resolve_ci(dir.file("OTHER.DAT")), dir.file("OTHER.DAT"));
        EXPECT_EQ(resolve_ci(dir.file("MOVED.DAT")), dir.file("moved.dat"));
        EXPECT_EQ(crt::remove(dir.file("FILE.DAT").c_str()), 0);
        EXPECT_EQ(resolve_ci(dir.file("FILE.DAT")), dir.file("FILE.DAT"));
        make("File.Dat");
        EXPECT_EQ(resolve_ci(dir.file("FILE.DAT")), dir.file("File.Dat"));
        // The removal resolves B.DAT by the same rule and takes B.dat, which leaves b.DAT as the
        // match for the next lookup.
        EXPECT_EQ(crt::remove(dir.file("B.DAT").c_str()), 0);
        EXPECT_EQ(resolve_ci(dir.file("B.DAT")), dir.file("b.DAT"));
        std::filesystem::remove(dir.file("moved.dat"));
        write_file(dir.file("Moved.Dat"), "m");
        EXPECT_EQ(resolve_ci(dir.file("MOVED.DAT")), dir.file("Moved.Dat"));
        write_file(dir.file("late.dat"), "l");
        // The directory was last read before late.dat appeared, and a miss does not cause another
        // read, so the name comes back as asked.
        EXPECT_EQ(resolve_ci(dir.file("LATE.DAT")), dir.file("LATE.DAT"));
    }
    EXPECT_EQ(resolve_ci(dir.file("LATE.DAT")), dir.file("late.dat"));
}

TEST(Paths, PlainFileNamesOnly)
{
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"SECT01", true}, {"METAL.VNI", true}, {"my template", true}, {"", false}, {".", false},
        {"..", false}, {"../ESCAPE", false}, {"A/B", false}, {"A\\B", false}, {"/tmp/X", false},
        {"X..Y", false}, {"TAB\tNAME", false},
    };
    // Two dots in a row are refused anywhere, as in "X..Y", and so is a control character such as
    // a tab, while a space is accepted.
    for (const Case& c : cases)
        EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

TEST(FindFiles, PatternsMatchIgnoringCaseInNameOrderWithDotEntries)
{
    TempDir dir;
    for (const char* n : {"SECT2.SHP", "sect1.shp", "FILE00.SEC", "notes"})
        write_file(dir.file(n), "x");
    ::mkdir(dir.file("SUB.DIR").c_str(), 0755);

    auto list = [&](const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(dir.file(pattern).c_str(), &d);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileA has already filled d with the first match, so the name is stored before
        // the next one is fetched.
        do
            names.emplace_back(d.cFileName);
        while (FindNextFileA(h, &d));
        // Read straight after the call that ended the loop, since FindClose could change the last
        // error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        FindClose(h);
        return names;
    };
    EXPECT_EQ(list("*.SHP"), (std::vector<std::string>{"SECT2.SHP", "sect1.shp"}));
    EXPECT_EQ(list("SECT?.shp"), (std::vector<std::string>{"SECT2.SHP", "sect1.shp"}));
    // "*.*" also matches "notes", which has no dot. The order is by byte value: the dot entries,
    // then upper case, then lower case.
    EXPECT_EQ(list("*.*"), (std::vector<std::string>{".", "..", "FILE00.SEC", "SECT2.SHP", "SUB.DIR", "notes",
                                                     "sect1.shp"}));
    EXPECT_TRUE(list("*.XYZ").empty());

    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(dir.file("SUB.DIR").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

TEST(Directories, CreateRemoveAndTempNames)
{
    TempDir dir;
    std::string sub = dir.file("X.TMP");
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    char name[MAX_PATH];
    // A unique number of 0 makes the call create the file as well as name it. Of the prefix
    // "VANTREL" just the first three letters are used.
    UINT n = GetTempFileNameA(sub.c_str(), "VANTREL", 0, name);
    EXPECT_NE(n, 0u);
    EXPECT_EQ(path_name(name).substr(0, 3), "VAN");
    EXPECT_EQ(crt::access(name, 0), 0);
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));  // not empty
    crt::remove(name);
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));

    char module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, module, sizeof module), 0u);
    // path_dir drops the separator at the end while program_dir keeps it, so one is added before
    // comparing.
    EXPECT_EQ(with_trailing_sep(path_dir(module)), program_dir());
}

TEST(Paths, JoinAndSeparators)
{
    EXPECT_EQ(path_join("/a/b", "C.DIR"), "/a/b/C.DIR");
    EXPECT_EQ(path_join("/a/b/", "/C.DIR"), "/a/b/C.DIR");
    EXPECT_EQ(with_trailing_sep("/a"), "/a/");
    EXPECT_EQ(without_trailing_sep("/a//"), "/a");
    // The root keeps its separator, because stripping it would leave an empty path.
    EXPECT_EQ(without_trailing_sep("/"), "/");
    EXPECT_EQ(path_dir("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(path_name("/a/b/c.txt"), "c.txt");
    EXPECT_TRUE(iequals("Project", "PROJECT"));
    EXPECT_EQ(to_upper("sect1.shp"), "SECT1.SHP");
}

TEST(BinaryStreams, AppendAndPositionsFollowTheFile)
{
    TempDir dir;
    write_file(dir.file("log.bin"), "abc");
    FILE* f = crt::fopen(dir.file("log.bin").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("de", f);
    // The position counts from the start of the file, so 3 old bytes plus 2 appended give 5.
    EXPECT_EQ(std::ftell(f), 5);
    std::fclose(f);
    f = crt::fopen(dir.file("log.bin").c_str(), "r+b");
    std::fseek(f, 1, SEEK_SET);
    std::fputs("XY", f);
    EXPECT_EQ(std::ftell(f), 3);
    // The read follows the write with no seek between them and must go on at byte 3, just past
    // "XY".
    EXPECT_EQ(std::fgetc(f), 'd');
    std::fclose(f);
    EXPECT_EQ(read_file(dir.file("log.bin")), "aXYde");
}
