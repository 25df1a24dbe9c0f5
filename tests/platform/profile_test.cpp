#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/crt.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace {

std::string get(const std::string& file, const char* section, const char* key, const char* def = "dflt")
{
    char buf[256];
    GetPrivateProfileStringA(section, key, def, buf, sizeof buf, file.c_str());
    return buf;
}

}  // namespace

TEST(Profile, ReadsValuesIgnoringCaseAndWholeNumbersOrTheirDefault)
{
    TempDir dir;
    std::string ini = dir.file("VANTREL.INI");
    write_file(ini, "; comment\r\n[Vantrel]\r\nSnapVal = 12abc\r\nname=\"quoted\"\r\nneg=-7\r\nword=abc\r\nempty=\r\n"
                    "huge=99999999999999999999\r\ntiny=-99999999999999999999\r\nsign=-x\r\n");
    EXPECT_EQ(get(ini, "VANTREL", "snapval"), "12abc");
    EXPECT_EQ(get(ini, "vantrel", "NAME"), "quoted");
    EXPECT_EQ(get(ini, "vantrel", "missing"), "dflt");
    EXPECT_EQ(get(ini, "nosection", "name"), "dflt");
    EXPECT_EQ(get(ini, "vantrel", "empty"), "");
    EXPECT_EQ(GetPrivateProfileIntA("VANTREL", "snapval", 5, ini.c_str()), 12u);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("VANTREL", "neg", 5, ini.c_str())), -7);
    EXPECT_EQ(GetPrivateProfileIntA("VANTREL", "absent", 5, ini.c_str()), 5u);
    // A value that is no number keeps the default (0 would be a black plan
    // for a colour); a number beyond the int range is cut to it.
    EXPECT_EQ(GetPrivateProfileIntA("VANTREL", "word", 5, ini.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("VANTREL", "empty", 5, ini.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("VANTREL", "sign", 5, ini.c_str()), 5u);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("VANTREL", "huge", 5, ini.c_str())), INT_MAX);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("VANTREL", "tiny", 5, ini.c_str())), INT_MIN);
}

TEST(Profile, WritesKeepUnknownLinesAndCrLf)
{
    TempDir dir;
    std::string ini = dir.file("VANTREL.INI");
    write_file(ini, "; keep me\r\n[VANTREL]\r\na=1\r\nstray line\r\n\r\n[OTHER]\r\nx=9\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("vantrel", "A", "2", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("VANTREL", "b", "3", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("NEW", "k", "v", ini.c_str()));
    EXPECT_EQ(read_file(ini),
              "; keep me\r\n[VANTREL]\r\nA=2\r\nstray line\r\nb=3\r\n\r\n[OTHER]\r\nx=9\r\n\r\n[NEW]\r\nk=v\r\n");
    // A null value deletes the key, a null key the whole section.
    EXPECT_TRUE(WritePrivateProfileStringA("VANTREL", "a", nullptr, ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("other", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(read_file(ini), "; keep me\r\n[VANTREL]\r\nstray line\r\nb=3\r\n\r\n[NEW]\r\nk=v\r\n");
}

TEST(Profile, CreatesMissingFileAndListsKeysAndSections)
{
    TempDir dir;
    std::string ini = dir.file("NEW.INI");
    EXPECT_TRUE(WritePrivateProfileStringA("S1", "one", "1", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("S1", "two", "2", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("S2", "three", "3", ini.c_str()));
    EXPECT_EQ(read_file(ini), "[S1]\r\none=1\r\ntwo=2\r\n\r\n[S2]\r\nthree=3\r\n");
    char buf[64];
    DWORD n = GetPrivateProfileStringA("S1", nullptr, "", buf, sizeof buf, ini.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("one\0two\0\0", 9));
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, ini.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("S1\0S2\0\0", 7));
    // A value longer than the buffer is cut to size - 1.
    char small[4];
    EXPECT_EQ(GetPrivateProfileStringA("S2", "three", "", small, sizeof small, ini.c_str()), 1u);
    WritePrivateProfileStringA("S2", "long", "abcdef", ini.c_str());
    EXPECT_EQ(GetPrivateProfileStringA("S2", "long", "", small, sizeof small, ini.c_str()), 3u);
    EXPECT_STREQ(small, "abc");
}

TEST(Profile, ReadsFollowEveryChangeAndTheFirstOfRepeatedNamesCounts)
{
    TempDir dir;
    std::string ini = dir.file("VANTREL.INI");
    write_file(ini, "[A]\r\nk=1\r\nk=2\r\n;x=0\r\n[B]\r\nb=1\r\n[a]\r\nk=3\r\nlate=4\r\n");
    EXPECT_EQ(get(ini, "a", "K"), "1");
    EXPECT_EQ(get(ini, "A", "late"), "dflt");  // only the first [A] is read
    EXPECT_EQ(get(ini, "A", ";x"), "dflt");
    // Lines added or removed above a section move it; reads find it after.
    EXPECT_TRUE(WritePrivateProfileStringA("A", "new", "5", ini.c_str()));
    EXPECT_EQ(get(ini, "B", "b"), "1");
    EXPECT_EQ(get(ini, "A", "new"), "5");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "k", nullptr, ini.c_str()));
    EXPECT_EQ(get(ini, "A", "k"), "2");
    EXPECT_EQ(get(ini, "B", "b"), "1");
    EXPECT_TRUE(WritePrivateProfileStringA("B", "b", "7", ini.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("b", "B", 0, ini.c_str()), 7u);
    EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(get(ini, "A", "k"), "3");  // the second [A] is now the first
    EXPECT_EQ(get(ini, "A", "late"), "4");
    // A change made to the file by someone else is read again.
    write_file(ini, "[B]\r\nb=8\r\n[C]\r\nc=9\r\n");
    EXPECT_EQ(get(ini, "C", "c"), "9");
    EXPECT_EQ(get(ini, "B", "b"), "8");
}

TEST(Profile, ManyNewKeysInEverySectionReadBackBeforeAndAfterTheFileIsReadAgain)
{
    TempDir dir;
    std::string ini = dir.file("VANTREL.INI");
    write_file(ini, "[A]\r\na0=x\r\n\r\n[B]\r\n\r\n[C]\r\nc0=y\r\n[a]\r\nlate=1\r\n");
    const char* sections[] = {"A", "b", "C", "D"};
    std::vector<std::string> written;
    unsigned seed = 7;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::string section = sections[(seed >> 16) % 4];
        std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), std::to_string(i * 3).c_str(),
                                               ini.c_str()));
        written.push_back(section + "/" + key);
        if (i % 37 == 0) {  // now and then an existing key changes in place
            ASSERT_TRUE(WritePrivateProfileStringA("C", "c0", key.c_str(), ini.c_str()));
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < written.size(); ++i) {
            std::string section = written[i].substr(0, written[i].find('/'));
            std::string key = written[i].substr(written[i].find('/') + 1);
            EXPECT_EQ(get(ini, section.c_str(), key.c_str()), std::to_string(i * 3)) << written[i];
        }
        EXPECT_EQ(get(ini, "A", "a0"), "x");
        EXPECT_EQ(get(ini, "C", "c0"), "k185");
        EXPECT_EQ(get(ini, "A", "late"), "dflt");  // still only the first [A]
        profile_forget_all();  // the second pass reads the written file
    }
}

namespace {

// Counts the opens and renames of files and fails the reads while told to.
struct FileCalls {
    FileCalls()
    {
        crt::set_file_call_hook([this](crt::FileCall call, const char*) {
            if (call == crt::FileCall::Open)
                ++opens;
            if (call == crt::FileCall::Rename)
                ++renames;
            return call == crt::FileCall::Read && fail_reads ? EIO : 0;
        });
    }
    ~FileCalls() { crt::set_file_call_hook({}); }
    int opens = 0;
    int renames = 0;
    bool fail_reads = false;
};

}  // namespace

TEST(Profile, TheFileIsReadOnceAndHeldWritesGoOutOnce)
{
    TempDir dir;
    std::string ini = dir.file("KEPT.INI");
    write_file(ini, "[S]\r\na=1\r\nb=2\r\n");
    FileCalls calls;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(get(ini, "S", "a"), "1");
    EXPECT_EQ(calls.opens, 1);
    profile_hold_writes();
    for (const char* key : {"a", "b", "c"})
        EXPECT_TRUE(WritePrivateProfileStringA("S", key, "9", ini.c_str()));
    EXPECT_EQ(get(ini, "S", "c"), "9");
    EXPECT_EQ(read_file(ini), "[S]\r\na=1\r\nb=2\r\n");
    EXPECT_TRUE(profile_release_writes());
    EXPECT_EQ(calls.renames, 1);
    EXPECT_EQ(read_file(ini), "[S]\r\na=9\r\nb=9\r\nc=9\r\n");
    // A section removed and written again as it was leaves the file alone.
    profile_hold_writes();
    EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, ini.c_str()));
    for (const char* key : {"a", "b", "c"})
        EXPECT_TRUE(WritePrivateProfileStringA("S", key, "9", ini.c_str()));
    EXPECT_TRUE(profile_release_writes());
    EXPECT_EQ(calls.renames, 1);
    // A change made by someone else is read again, and a write that puts
    // back the old text still reaches the file.
    write_file(ini, "[S]\r\na=5\r\n");
    EXPECT_EQ(get(ini, "S", "a"), "5");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "a", "9", ini.c_str()));
    EXPECT_EQ(calls.renames, 2);
    EXPECT_EQ(read_file(ini), "[S]\r\na=9\r\n");
}

TEST(Profile, AFileThatCannotBeReadIsNeverWrittenFromNothing)
{
    TempDir dir;
    std::string ini = dir.file("LOCKED.INI");
    write_file(ini, "[S]\r\na=1\r\nb=2\r\n");
    {
        FileCalls calls;
        calls.fail_reads = true;
        EXPECT_EQ(get(ini, "S", "a"), "dflt");
        EXPECT_FALSE(profile_readable(ini.c_str()));
        EXPECT_FALSE(WritePrivateProfileStringA("S", "a", "7", ini.c_str()));
        EXPECT_EQ(read_file(ini), "[S]\r\na=1\r\nb=2\r\n");
    }
    // Readable again: read then, and written with every key.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "a", "7", ini.c_str()));
    EXPECT_EQ(read_file(ini), "[S]\r\na=7\r\nb=2\r\n");
}

// A file rewritten in place to the same size with its modification time
// put back (as a copy that keeps the times leaves it) shows its change only
// in the inode's change time: the kept copy is read again.
TEST(Profile, AChangeSeenOnlyInTheChangeTimeIsReadAgain)
{
    TempDir dir;
    std::string ini = dir.file("KEPT.INI");
    write_file(ini, "[S]\r\na=1\r\n");
    struct stat before;
    ASSERT_EQ(::stat(ini.c_str(), &before), 0);
    EXPECT_EQ(get(ini, "S", "a"), "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // past a tick of the file times
    write_file(ini, "[S]\r\na=2\r\n");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, ini.c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(::stat(ini.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(get(ini, "S", "a"), "2");
}
