#pragma once
// The program's entry: start-up in its fixed order, the one message loop
// (also the digitizer's reader) and the single-instance guard.
#include <array>
#include <cstdint>
#include <string>

#include "platform/win32.h"

// The digitizer's receive side of the loop. dig_handle is the open port's
// descriptor, -1 when none is open.
struct DIGITIZER_BUFFER {
    std::intptr_t dig_handle = -1;
    std::array<std::uint8_t, 1024> dig_buffer{};
    std::int32_t dig_count = 0;
};
DIGITIZER_BUFFER& digitizer_buffer();

// The regression run asked for on the command line.
struct REGRESSION_REQUEST {
    int active = 0;
    std::string folder;
};
REGRESSION_REQUEST& regression_request();

// The whole run: start-up, the loop, shutdown. Returns 0, or 1 when a
// regression run was asked for and did not run (the folder could not be
// used, or another instance holds the program directory).
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

// Start-up steps 1 to 13 (up to the loop); false when the program is not to
// run its loop (a second instance was refused).
bool shell_startup(HINSTANCE instance, const char* command_line);
// One iteration of the message loop; false once WM_QUIT was taken.
bool message_loop_iteration();
// After the loop: the accelerator table goes, the instance lock is freed.
void shell_shutdown();

// The accelerator table of the loop.
HACCEL shell_accelerators();
// Builds the accelerator table in use again (after the shortcuts changed).
void rebuild_shortcuts();

// The single-instance lock ("VANTREL.LCK" in the program directory), held
// from the check to the end of the run; false when another process holds it.
bool acquire_instance_lock();
void release_instance_lock();

// Registers the shell's window classes (step 7).
void register_shell_classes(HINSTANCE instance);
