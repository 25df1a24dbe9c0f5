// main() of every test program: each process gets its own program
// directory ($VANTREL_HOME), each test a fresh working folder, the built-in
// font, and every test runs with scripted message boxes, dialogs and menus
// (tests/support/driver.h), so a modal that no test expected fails the test
// that showed it. Every test
// starts with no windows and the virtual clock at 0.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <memory>

#include "platform/msgbox.h"
#include "tests/support/driver.h"
#include "tests/support/message_boxes.h"
#include "tests/support/temp_dir.h"

namespace {

// The folder the tests of this process work in: each test starts in a
// fresh, empty working folder of its own under it, so that nothing a test
// leaves in the working folder (or a relative path it follows) meets
// another test, another suite or the folder ctest was started from.
std::string& work_base()
{
    static std::string base;
    return base;
}

void enter_fresh_working_folder()
{
    if (work_base().empty())
        return;
    static int count = 0;
    std::string dir = work_base() + "/" + std::to_string(++count);
    mkdir(dir.c_str(), 0755);
    if (chdir(dir.c_str()) != 0)
        ADD_FAILURE() << "cannot enter the working folder " << dir;
}

class MessageBoxGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        enter_fresh_working_folder();
        test::driver().begin();
        msgbox_script::begin();
        test::fail_unexpected_boxes();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (msgbox_script::pending() != 0)
            ADD_FAILURE() << msgbox_script::pending() << " queued message box answer(s) not used";
        msgbox_script::end();
        test::driver().end();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Text is drawn with the built-in font in tests, so pixels and extents
    // do not depend on the fonts a machine has; a test on a real X server,
    // run by itself as ctest runs each, draws with the machine's fonts, as
    // a person sees the program.
    const std::string filter = ::testing::GTEST_FLAG(filter);
    const bool one_x11_test = filter.find("X11") != std::string::npos &&
                              filter.find_first_of("*?:-") == std::string::npos;
    setenv("VANTREL_FONT_ENGINE", one_x11_test ? "freetype" : "builtin", 0);
    // A stamp of a section's lists taken as unchanged after the lists
    // were written stops the test program.
    setenv("VANTREL_CHECK_STEADY_SECTIONS", "1", 0);
    static std::unique_ptr<TempDir> home;
    if (!std::getenv("VANTREL_KEEP_HOME")) {
        home = std::make_unique<TempDir>();
        setenv("VANTREL_HOME", home->path().c_str(), 1);
        // The "Windows directory" where an older settings file may wait:
        // never the user's real configuration folder in a test.
        std::string windir = home->file("WINDOWS");
        mkdir(windir.c_str(), 0755);
        setenv("VANTREL_WINDIR", windir.c_str(), 0);
        // Printing never reaches the machine's own CUPS: a test that wants
        // CUPS starts its own (tests/support/private_cups.h).
        setenv("CUPS_SERVER", home->file("no-cups.sock").c_str(), 1);
        // The working folders, beside the program directory (never inside
        // it, where the program makes its own folders).
        static std::unique_ptr<TempDir> work = std::make_unique<TempDir>();
        work_base() = work->path().string();
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new MessageBoxGuard);
    return RUN_ALL_TESTS();
}
