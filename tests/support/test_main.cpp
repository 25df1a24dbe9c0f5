// main() of every test program: each process gets its own program
// directory ($VANTREL_HOME), the built-in font, and every test runs with
// scripted message boxes, so a box that no test expected fails the test
// that showed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/msgbox.h"
#include "tests/support/temp_dir.h"

namespace {

class MessageBoxGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        msgbox_script::begin();
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box& box) {
            ADD_FAILURE() << "unexpected message box [" << box.caption << "] " << box.text;
        });
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (msgbox_script::pending() != 0)
            ADD_FAILURE() << msgbox_script::pending() << " queued message box answer(s) not used";
        msgbox_script::end();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Text is drawn with the built-in font in tests, so pixels and extents
    // do not depend on the fonts a machine has.
    setenv("VANTREL_FONT_ENGINE", "builtin", 0);
    static std::unique_ptr<TempDir> home;
    if (!std::getenv("VANTREL_KEEP_HOME")) {
        home = std::make_unique<TempDir>();
        setenv("VANTREL_HOME", home->path().c_str(), 1);
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new MessageBoxGuard);
    return RUN_ALL_TESTS();
}
