#pragma once
// The shell started as the program starts it (headless), its modes replaced
// by a recording procedure; closed through the main window's own close path.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/bars/toolwindows.h"
#include "planview/modes/modes.h"
#include "platform/user.h"
#include "tests/support/driver.h"

// The steps of the fixture, for fixtures of their own (X11 tests): the
// modes and settings made ready; the shell started (the main window
// returned); the shell closed and shut down.
namespace shelltest {
void prepare();
HWND start(const char* command_line = "");
// The shell with the modes it installs itself instead of the recording
// procedures (the modes' messages are not recorded).
HWND start_real(const char* command_line = "");
void finish(HWND main);
}  // namespace shelltest
// The messages the mode procedures receive: a recording procedure stands
// for every mode number (and the three sub-modes) while a ShellTest runs.
namespace modetest {
struct Message {
    int mode = 0;  // the current mode when it arrived
    UINT msg = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
};
std::vector<Message>& messages();
// What the recording procedure does besides recording (none: nothing).
using Reaction = std::function<void(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)>;
void react(int mode, Reaction reaction);
// The recording procedure.
MODEPROC recorder();
void install();
void remove();
}  // namespace modetest

// The tool-window buttons as the user sees them: every strip of the shell
// is watched while a ShellTest runs, and each repaint notes the buttons
// whose state (0 up, 1 pressed) changed since the last one, oldest first.
// A command without a button shows nothing, so it notes nothing.
namespace buttontest {
std::vector<std::pair<int, int>>& changes();
// The strips of the live tool-window list watched from their current
// button states on.
void watch();
void unwatch();
// Forgets the changes noted; the current states become the starting point.
void clear();
// 1 when the command has a button.
inline bool has_button(int command) { return find_toolbutton(command) != nullptr; }
}  // namespace buttontest

// Forgets the button changes and the modes' messages.
inline void clear_records()
{
    buttontest::clear();
    modetest::messages().clear();
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the shell with command_line; the main window afterwards.
    void start(const char* command_line = "");
    // A placed (not maximised) main window at x, y of width x height.
    static void set_placement(int x, int y, int width, int height);
    // The position of a window relative to the main window's client area.
    RECT client_rect_of(HWND hwnd) const;
    // Pretends a project is open (for what does not touch its files).
    static void open_fake_project(const std::string& dir, const std::string& name);
    // The plan drawings since the fake project was opened.
    static int fake_plan_drawings();
    // Creates and opens project JOB in dir (with its trailing separator).
    void open_new_project(const std::string& dir);
    // Project JOB of `sections` generated sections (hips, gables, a dormer,
    // a skylight, a connected gable) saved in dir and closed.
    void save_generated_project(const std::string& dir, int sections);

    HWND main = nullptr;
    test::Driver& drv = test::driver();
};
