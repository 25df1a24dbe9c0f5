/*
 * Decides before start-up whether the arguments let the program run. The text is trimmed and
 * classified; a run request yields -1, and the other outcomes write the usage and yield an exit
 * code. Classifying writes nothing, so it can be called alone.
 */
#include "app/shell/cmdline.h"

#include "app/shell/regress.h"
#include "platform/msgbox.h"

namespace {

std::string trimmed(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    // Both ends are inclusive, hence the + 1: in "  /rp X " b is 2 and the last non-blank is at 6,
    // giving 5 characters.
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

const char* command_line_usage()
{
    return "Usage: vantrel [/rp FOLDER | --help]\n"
           "  (no argument)  start the program\n"
           "  /rp FOLDER     run the planes regression test over the projects of FOLDER\n"
           "  --help         show this text\n";
}

CommandLineKind classify_command_line(const std::string& command_line)
{
    std::string line = trimmed(command_line);
    if (line.empty())
        return CommandLineKind::Run;
    if (line == "--help" || line == "-h" || line == "/?")
        return CommandLineKind::Help;
    char folder[MAX_PATH];
    if (parse_regressionarg(line.c_str(), folder))
        return CommandLineKind::Run;
    return CommandLineKind::Unknown;
}

int check_command_line(const std::string& command_line, std::FILE* out, std::FILE* err, bool show_box)
{
    switch (classify_command_line(command_line)) {
    case CommandLineKind::Run: return -1;
    case CommandLineKind::Help:
        std::fputs(command_line_usage(), out);
        return 0;
    case CommandLineKind::Unknown: break;
    }
    std::string text = "Vantrel does not understand the command line \"" + trimmed(command_line) + "\".\n";
    std::fputs(text.c_str(), err);
    std::fputs(command_line_usage(), err);
    if (show_box) {
        // The text already ends in a newline, so this one leaves an empty line above the usage in
        // the box.
        text += "\n";
        text += command_line_usage();
        MessageBoxA(nullptr, text.c_str(), "Vantrel", MB_OK | MB_ICONSTOP);
    }
    return 2;
}
