/*
 * Opens the user's guide in the desktop's viewer and decides which topic goes with a request.
 * Requests come from a command id, looked up in TOPICS, from the current topic register, or from
 * the F1 hook, which picks between the 3D view, the register and the tool windows. They all end in
 * open_user_guide, which finds the guide on disk and explains a failure in a message box. The main
 * window installs and removes the hook, whose handle is kept here.
 */
#include "app/shell/help.h"

#include <filesystem>
#include <string>
#include <utility>

#include "planview/bars/toolwindows.h"
#include "app/viewing/view3d.h"
#include "model/dirs.h"
#include "platform/shell.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

// Kept for CallNextHookEx and for unhooking when the main window is destroyed; null while no hook
// is installed.
HHOOK g_hook = nullptr;

// Both ends are inclusive, so a single command has first equal to last.
struct TopicRange {
    int first;
    int last;
    int topic;
};

// Command id (or id range) and its topic.
constexpr TopicRange TOPICS[] = {
    {1000, 1000, 50},   {1100, 1100, 51},   {1200, 1200, 52},   {1300, 1300, 53},
    {1400, 1400, 54},   {1425, 1425, 58},   {1500, 1500, 55},   {1501, 1509, 56},
    {2000, 2000, 100},  {2020, 2020, 107},  {2104, 2104, 124},  {2400, 2400, 140},
    {2500, 2500, 110},  {2501, 2501, 111},  {2502, 2502, 112},  {2503, 2503, 113},
    {2504, 2504, 114},  {2505, 2505, 115},  {2506, 2506, 116},  {2507, 2507, 117},
    {2508, 2508, 118},  {2509, 2509, 119},  {2510, 2510, 120},  {2511, 2511, 121},
    {3000, 3000, 220},  {3001, 3001, 221},  {3002, 3002, 222},  {3003, 3003, 223},
    {3004, 3004, 224},  {3005, 3005, 225},  {3008, 3008, 228},  {3009, 3009, 229},
    {3010, 3010, 230},  {3011, 3011, 231},  {3012, 3012, 232},  {3013, 3013, 233},
    {3014, 3014, 234},  {3015, 3015, 235},  {3016, 3016, 236},  {3017, 3017, 237},
    {3018, 3018, 238},  {3019, 3019, 239},  {3020, 3020, 258},  {3021, 3021, 259},
    {3100, 3100, 240},  {3101, 3101, 241},  {3107, 3107, 247},  {3108, 3108, 248},
    {3111, 3111, 256},  {3112, 3112, 252},  {3113, 3113, 253},  {3114, 3114, 254},
    {3115, 3115, 257},  {3300, 3300, 260},  {3301, 3301, 261},  {3302, 3302, 262},
    {3303, 3303, 263},  {3400, 3400, 204},  {3405, 3405, 205},  {3406, 3406, 206},
    {4000, 4000, 300},  {4300, 4300, 303},  {4400, 4400, 304},  {4500, 4500, 305},
    {5000, 5000, 350},  {5100, 5100, 370},  {5101, 5101, 371},  {5103, 5103, 373},
    {5106, 5106, 372},  {5200, 5200, 352},  {5300, 5300, 353},  {5400, 5400, 354},
    {5600, 5600, 356},  {5700, 5700, 357},  {6000, 6000, 400},  {6100, 6100, 401},
    {6200, 6200, 402},  {6300, 6300, 403},  {6400, 6400, 420},  {6402, 6402, 422},
    {6403, 6403, 423},  {6404, 6404, 424},  {6405, 6405, 425},  {6406, 6406, 426},
    {6500, 6500, 430},  {6501, 6501, 431},  {6502, 6502, 432},  {6503, 6503, 433},
    {6504, 6504, 434},  {6600, 6600, 440},  {6601, 6601, 441},  {6602, 6602, 442},
    {6603, 6603, 443},  {6604, 6604, 444},  {6650, 6650, 445},  {6651, 6651, 446},
    {6652, 6652, 104},  {6653, 6653, 302},  {6700, 6700, 408},  {6800, 6800, 409},
    {6900, 6900, 1011}, {6910, 6910, 410},  {6911, 6911, 411},  {6912, 6912, 412},
    {6913, 6913, 413},  {6914, 6914, 414},  {6920, 6920, 427},  {6921, 6921, 417},
    {6922, 6922, 418},  {6923, 6923, 421},  {6950, 6950, 1100}, {7000, 7000, 451},
    {8000, 8000, 453},  {8400, 8400, 505},  {8500, 8500, 500},  {8600, 8600, 506},
    {9100, 9100, 551},  {9101, 9101, 557},  {9102, 9102, 558},  {9200, 9200, 567},
    {9201, 9201, 559},  {9202, 9202, 569},  {9300, 9300, 553},  {9350, 9350, 570},
    {10000, 10000, 604}, {10004, 10004, 1005}, {10200, 10200, 601}, {10400, 10400, 603},
    {10600, 10600, 606}, {10700, 10700, 1001}, {10701, 10701, 1002}, {10702, 10702, 1003},
    {10703, 10703, 1004}, {12000, 12000, 2000}, {12001, 12001, 2001},
};

constexpr const char* USER_GUIDE = "guide.html";
constexpr const char* HELP_CAPTION = "Vantrel Help";

// Bits 28..31 of a key event's lparam: context (Alt), previous state,
// transition.
constexpr LPARAM KEY_FLAG_BITS = static_cast<LPARAM>(0xF0000000u);

}  // namespace

std::string user_guide_path(const std::string& program_folder)
{
    // With an empty folder the places below would be looked up relative to the current directory.
    if (program_folder.empty())
        return {};
    // The folder beside the program is tried first, so it wins over an installed guide.
    for (const char* place : {"help/", "../share/vantrel/help/"}) {
        std::string path = program_folder + place + USER_GUIDE;
        std::error_code ec;
        // The error_code form does not throw; a missing or unreadable place just leads to the next
        // one.
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return {};
}

HWND open_user_guide(const std::string& program_folder, int topic)
{
    if (topic == 0)
        topic = HELP_CONTENTS;
    const std::string guide = user_guide_path(program_folder);
    if (guide.empty()) {
        const std::string text = "Help cannot be shown: the user's guide \"" + std::string(USER_GUIDE) +
                                 "\" is missing. It belongs in the folder " + program_folder +
                                 "help/ beside the program; building or installing the program again puts "
                                 "it there.";
        MessageBoxA(GetActiveWindow(), text.c_str(), HELP_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The topic is passed along with the path, although the opener shows the guide from its start.
    HWND shown = HtmlHelpA(GetDesktopWindow(), guide.c_str(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(topic));
    if (!shown) {
        const std::string why =
            shell::last_opened() == shell::Opened::nothing_opens
                ? "the desktop's opener \"xdg-open\" found no program to open it with (a web browser is needed)."
                : "the desktop's opener \"xdg-open\" could not be started (it comes with the Debian package "
                  "xdg-utils).";
        const std::string text =
            "Help cannot be shown: " + why + " The user's guide is the file " + guide + "; open it in a web browser.";
        MessageBoxA(GetActiveWindow(), text.c_str(), HELP_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    }
    return shown;
}

// Takes the folder of the running program, so the guide is found whatever the current directory
// is.
HWND open_help(int topic) { return open_user_guide(shell::program_folder(), topic); }

// A register of 0, meaning no topic set, becomes the contents in open_user_guide.
HWND open_current_help() { return open_help(get_helptopic()); }

// The first matching range wins and the table need not be sorted. Id 1505 lies in 1501 to 1509 and
// gives 56; id 1510 matches nothing and gives the contents.
int command_helptopic(int id)
{
    for (const auto& t : TOPICS)
        if (id >= t.first && id <= t.last)
            return t.topic;
    return HELP_CONTENTS;
}

// Also serves F1 on an open menu, where the main window turns the chosen command into a help
// request.
HWND menu_help(int id) { return open_help(command_helptopic(id)); }

void set_f1_hook(HHOOK hook) { g_hook = hook; }
HHOOK f1_hook() { return g_hook; }

LRESULT f1_hookproc(int code, WPARAM wparam, LPARAM lparam)
{
    // Lets through only the first press of a plain F1. Repeats of a held key, its release, Alt+F1
    // and presses while a window has the mouse captured go to the next hook.
    if (code != HC_ACTION || wparam != VK_F1 || (lparam & KEY_FLAG_BITS) != 0 || GetCapture() != nullptr)
        return CallNextHookEx(g_hook, code, wparam, lparam);
    HWND view3d = view3d_window();
    // The 3D view comes first because the topic register may still hold the topic of a mode
    // running in the main window.
    if (view3d && IsWindow(view3d) && GetActiveWindow() == view3d) {
        open_help(HELP_VIEW3D);
    } else if (get_helptopic() != 0) {
        open_current_help();
    } else if (!toolwindow_help()) {
        open_current_help();
    }
    // Zero lets the key message go on to its window; the main window's WM_KEYDOWN ignores F1 for
    // that reason.
    return 0;
}
