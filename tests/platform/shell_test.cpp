// Help and web openers: recorded, or handed to the installed launcher.
#include <gtest/gtest.h>

#include "platform/shell.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

TEST(ShellOpen, RecordsWithoutALauncherAndLaunchesWithOne)
{
    // The record is shared by the whole process, so it is emptied before the test and again at its
    // end.
    shell::clear_calls();
    EXPECT_NE(HtmlHelpA(nullptr, "/p/VANTREL.CHM", HH_HELP_CONTEXT, 352), nullptr);
    // ShellExecuteA reports success with a value above 32 and failure with 32 or less.
    EXPECT_GT(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", "http://x", nullptr, nullptr, 1)), 32);
    ASSERT_EQ(shell::calls().size(), 2u);
    EXPECT_EQ(shell::calls()[0].function, "HtmlHelpA");
    EXPECT_EQ(shell::calls()[0].data, 352u);
    EXPECT_EQ(shell::calls()[1].verb, "open");

    std::vector<std::string> launched;
    // The launcher holds a reference to launched, so it must be taken out again before this test
    // returns.
    shell::set_launcher([&](const std::string& target) {
        launched.push_back(target);
        return target != "fails" ? shell::Opened::yes : shell::Opened::nothing_opens;
    });
    ShellExecuteA(nullptr, "open", "http://y", nullptr, nullptr, 1);
    EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", "fails", nullptr, nullptr, 1)), 32);
    EXPECT_EQ(HtmlHelpA(nullptr, "fails", HH_HELP_CONTEXT, 1), nullptr);
    EXPECT_EQ(shell::last_opened(), shell::Opened::nothing_opens);
    EXPECT_EQ(launched, (std::vector<std::string>{"http://y", "fails", "fails"}));
    // Still the two calls made before the launcher was set.
    EXPECT_EQ(shell::calls().size(), 2u);  // the program that opens keeps no record
    shell::set_launcher({});
    shell::clear_calls();
}

// The desktop's opener run for real: a stand-in "xdg-open" on the PATH
// answers as xdg-open does (0 opened, 3 "no method available"), or stays
// running as a browser started in its place does.
TEST(ShellOpen, TheOpenersAnswerIsAwaited)
{
    TempDir dir;
    const std::string bin = dir.file("bin");
    std::filesystem::create_directories(bin);
    const char* old_path = std::getenv("PATH");
    // The text is copied because setenv may make the pointer from getenv invalid.
    const std::string saved = old_path ? old_path : "";
    // The test's directory comes first, so its xdg-open is found before an installed one; the
    // system directories stay for commands such as sleep.
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    auto opener = [&](const std::string& body) {
        const std::string script = bin + "/xdg-open";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    };
    struct Case {
        const char* body;
        shell::Opened result;
    };
    // An exit code of 0 means opened; other codes, and a death by signal that leaves no exit code,
    // mean nothing opens. An opener still running when the wait ends counts as opened.
    const Case cases[] = {
        {"exit 0", shell::Opened::yes},
        {"echo 'xdg-open: no method available for opening' \"$1\" >&2; exit 3", shell::Opened::nothing_opens},
        {"exit 4", shell::Opened::nothing_opens},
        {"kill -9 $$", shell::Opened::nothing_opens},
        {"exec sleep 5", shell::Opened::yes},  // a browser in the opener's place
    };
    for (const Case& c : cases) {
        opener(c.body);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(shell::xdg_open_waiting("/tmp/guide.html", 300), c.result) << c.body;
        // For "sleep 5" this shows that the call returns without waiting for the opener to end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.body;
    }
    std::filesystem::remove(bin + "/xdg-open");
    // PATH now names only the emptied directory. A missing opener has its own result, apart from
    // one that ran and failed.
    setenv("PATH", bin.c_str(), 1);  // no opener anywhere
    EXPECT_EQ(shell::xdg_open_waiting("/tmp/guide.html", 300), shell::Opened::no_opener);
    setenv("PATH", saved.c_str(), 1);
}

TEST(ShellOpen, DriveTypes)
{
    // The file need not exist: a path under /media or /run/media counts as removable, another
    // absolute path as fixed, and a relative one has no root.
    EXPECT_EQ(GetDriveTypeA("/media/usb/BACKUP.DIR"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeA("/run/media/u/stick/X.DIR"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeA("/tmp/not/there/X.DIR"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("nowhere-relative"), DRIVE_NO_ROOT_DIR);
}

}  // namespace
