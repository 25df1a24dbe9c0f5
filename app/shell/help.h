#pragma once
// Context help: the current topic register, opening the help file at a
// topic, the topics of the commands, and the F1 keyboard hook.
#include <string>

#include "planview/modes/helptopic.h"
#include "platform/win32.h"

// Fixed topics.
inline constexpr int HELP_CONTENTS = 1006;
inline constexpr int HELP_VIEW3D = 1100;
inline constexpr int HELP_SNAP = 1003;
inline constexpr int HELP_REFPOINT = 1004;
inline constexpr int HELP_REDRAW = 1005;
inline constexpr int HELP_ESTIMATE = 1011;

// The user's guide of a program in program_folder (with its trailing
// '/'): "help/guide.html" beside the program, or, installed, in
// "../share/vantrel/help/"; empty when neither exists.
std::string user_guide_path(const std::string& program_folder);
// Opens the user's guide of the program in program_folder with the
// desktop's opener; says in a message box when the guide is missing, the
// opener cannot be started or no program could open the guide (null then). The opener shows the guide
// from its start: it cannot jump to a topic.
HWND open_user_guide(const std::string& program_folder, int topic);
// Opens the running program's user's guide for topic (0: the contents).
HWND open_help(int topic);
HWND open_current_help();
// The help topic of a command id (HELP_CONTENTS for an id without one).
int command_helptopic(int id);
// Opens the help topic of a command id.
HWND menu_help(int id);

// The WH_KEYBOARD hook that opens help on F1.
LRESULT f1_hookproc(int code, WPARAM wparam, LPARAM lparam);
void set_f1_hook(HHOOK hook);
HHOOK f1_hook();
