#pragma once
// The program's command line: nothing (the program starts), "/rp FOLDER"
// (the planes regression run) or "--help". Anything else is reported with
// the usage and the program ends with code 2.
#include <cstdio>
#include <string>

// The usage text, one line per form, each line ending in '\n'.
const char* command_line_usage();

enum class CommandLineKind { Run, Help, Unknown };
// What the arguments (joined by blanks, as WinMain sees them) ask for.
CommandLineKind classify_command_line(const std::string& command_line);

// Checks the command line before the program starts: -1 to go on, else the
// exit code. "--help" prints the usage to out (0); an argument not
// understood prints it to err after a line naming the argument (2), and
// shows it in a message box when show_box is set (a display is open).
int check_command_line(const std::string& command_line, std::FILE* out, std::FILE* err, bool show_box);
