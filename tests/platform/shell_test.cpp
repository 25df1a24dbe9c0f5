// Help and web openers: recorded, or handed to the installed launcher.
#include <gtest/gtest.h>

#include "platform/shell.h"

namespace {

TEST(ShellOpen, RecordsWithoutALauncherAndLaunchesWithOne)
{
    shell::clear_calls();
    EXPECT_NE(HtmlHelpA(nullptr, "/p/VANTREL.CHM", HH_HELP_CONTEXT, 352), nullptr);
    EXPECT_GT(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", "http://x", nullptr, nullptr, 1)), 32);
    ASSERT_EQ(shell::calls().size(), 2u);
    EXPECT_EQ(shell::calls()[0].function, "HtmlHelpA");
    EXPECT_EQ(shell::calls()[0].data, 352u);
    EXPECT_EQ(shell::calls()[1].verb, "open");

    std::vector<std::string> launched;
    shell::set_launcher([&](const std::string& target) {
        launched.push_back(target);
        return target != "fails";
    });
    ShellExecuteA(nullptr, "open", "http://y", nullptr, nullptr, 1);
    EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", "fails", nullptr, nullptr, 1)), 32);
    EXPECT_EQ(HtmlHelpA(nullptr, "fails", HH_HELP_CONTEXT, 1), nullptr);
    EXPECT_EQ(launched, (std::vector<std::string>{"http://y", "fails", "fails"}));
    EXPECT_EQ(shell::calls().size(), 2u);  // the program that opens keeps no record
    shell::set_launcher({});
    shell::clear_calls();
}

TEST(ShellOpen, DriveTypes)
{
    EXPECT_EQ(GetDriveTypeA("/media/usb/BACKUP.DIR"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeA("/run/media/u/stick/X.DIR"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeA("/tmp/not/there/X.DIR"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("nowhere-relative"), DRIVE_NO_ROOT_DIR);
}

}  // namespace
