#pragma once
// Help files and web pages: HtmlHelpA and ShellExecuteA, and the drive
// type of a path.
//
// On Linux both open their target with the desktop's opener (xdg-open).
// The display back end installs that launcher; until one is installed
// (headless runs and the tests) every call is only recorded, so tests can
// see what would have been opened.
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
inline constexpr UINT HH_DISPLAY_TOC = 0x0001;
inline constexpr UINT HH_HELP_CONTEXT = 0x000F;
inline constexpr UINT HH_CLOSE_ALL = 0x0012;

// Opens help file with command (HH_HELP_CONTEXT: data is the topic number).
// Returns a non-null handle when the opener was started (or recorded).
HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// Opens file (a path or an address) with verb ("open"); a value above 32
// on success, as the Windows call.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;
// The kind of the file system a path lies on: DRIVE_REMOVABLE below the
// usual mount points of removable media (/media, /run/media, /mnt),
// DRIVE_NO_ROOT_DIR when the path's first existing directory is missing,
// else DRIVE_FIXED.
UINT GetDriveTypeA(LPCSTR path);

namespace shell {

// One call as it was recorded.
struct Call {
    std::string function;  // "HtmlHelpA" or "ShellExecuteA"
    std::string target;    // the file or address
    UINT command = 0;      // HtmlHelpA's command
    DWORD_PTR data = 0;    // HtmlHelpA's topic
    std::string verb;      // ShellExecuteA's verb
};
const std::vector<Call>& calls();
void clear_calls();

// What became of a target handed to the desktop's opener.
enum class Opened {
    yes,          // a program shows it (or is still starting to)
    no_opener,    // the opener itself could not be started (not installed)
    nothing_opens // the opener ran but found no program for the target
};
// Starts the desktop opener on a target.
using Launcher = std::function<Opened(const std::string& target)>;
// Installs the launcher (an empty one: record only).
void set_launcher(Launcher launcher);
// What the last launch came to (Opened::yes when only recorded).
Opened last_opened();
// The launcher of a desktop session: runs "xdg-open target" and waits
// up to `wait` milliseconds for its answer: xdg-open ends at once when it
// hands the target to the desktop and when it finds nothing to open it
// with (its exit status says which); still running after that, it is
// showing the target itself (a browser started in its place), and the
// program stops waiting. The opener is never left a zombie.
Opened xdg_open_waiting(const std::string& target, int wait);
Opened xdg_open(const std::string& target);

// The folder of the running program's executable, with a trailing '/';
// empty when the system does not tell.
std::string program_folder();

}  // namespace shell
