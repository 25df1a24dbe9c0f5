// Vantrel: roof measuring and material estimating.
#include <cstdio>
#include <string>

#include "app/regress.h"
#include "app/winmain.h"
#include "platform/paths.h"

int main(int argc, char** argv)
{
    if (program_dir().empty()) {
        std::fprintf(stderr, "Vantrel: cannot create the program directory\n");
        return 1;
    }
    // The command line as the program sees it: the arguments joined by
    // blanks ("vantrel /rp FOLDER" or "vantrel \"/rp FOLDER\"").
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command_line += ' ';
        command_line += argv[i];
    }
    // No display back end exists yet: the window manager runs headless.
    // Message boxes of an unattended run go to standard error.
    char folder[MAX_PATH];
    if (!parse_regressionarg(command_line.c_str(), folder))
        std::fprintf(stderr,
                     "Vantrel: no display is available to this build; "
                     "\"vantrel /rp FOLDER\" runs the planes regression test.\n");
    return WinMain(nullptr, nullptr, command_line.data(), 0);
}
