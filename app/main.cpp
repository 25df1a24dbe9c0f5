// Vantrel: roof measuring and material estimating.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shell/cmdline.h"
#include "app/shell/regress.h"
#include "app/shell/winmain.h"
#include "platform/backend.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/x11/x11_backend.h"

int main(int argc, char** argv)
{
    // The command line as the program sees it: the arguments joined by
    // blanks ("vantrel /rp FOLDER" or "vantrel \"/rp FOLDER\"").
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command_line += ' ';
        command_line += argv[i];
    }
    // "--help" prints the usage; anything not understood is reported with
    // it (in a box too when a display is open) and ends the program.
    switch (classify_command_line(command_line)) {
    case CommandLineKind::Run: break;
    case CommandLineKind::Help: return check_command_line(command_line, stdout, stderr, false);
    case CommandLineKind::Unknown: {
        bool box = std::getenv("DISPLAY") && platform_init_backend() && x11::active();
        return check_command_line(command_line, stdout, stderr, box);
    }
    }
    if (program_dir().empty()) {
        std::fprintf(stderr, "Vantrel: cannot create the program directory\n");
        return 1;
    }
    // The regression run is unattended: it never needs a display, and its
    // message boxes go to standard error with their default answer. Any
    // other run opens its windows on the display when there is one.
    char folder[MAX_PATH];
    if (!parse_regressionarg(command_line.c_str(), folder)) {
        if (!platform_init_backend())
            return 1;
        if (x11::active())
            shell::set_launcher(shell::xdg_open);
        else
            std::fprintf(stderr,
                         "Vantrel: no display; nothing is shown. \"vantrel /rp FOLDER\" runs the planes "
                         "regression test without one.\n");
    }
    return WinMain(nullptr, nullptr, command_line.data(), 0);
}
