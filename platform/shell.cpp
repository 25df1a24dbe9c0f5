#include "platform/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace shell {
namespace {

std::vector<Call>& record()
{
    static std::vector<Call> calls;
    return calls;
}

Launcher& launcher()
{
    static Launcher l;
    return l;
}

bool launch(const std::string& target)
{
    if (!launcher())
        return true;  // recorded only
    return launcher()(target);
}

// Without a launcher the call is only noted; with one nothing is kept.
void note(const Call& c)
{
    if (!launcher())
        record().push_back(c);
}

}  // namespace

const std::vector<Call>& calls() { return record(); }
void clear_calls() { record().clear(); }
void set_launcher(Launcher l) { launcher() = std::move(l); }

bool xdg_open(const std::string& target)
{
    // Detached: a child that forks the opener and exits at once, so no
    // zombie is left behind and the program never waits on the desktop.
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        setsid();
        const char* argv[] = {"xdg-open", target.c_str(), nullptr};
        pid_t grandchild = 0;
        int rc = posix_spawnp(&grandchild, "xdg-open", nullptr, nullptr, const_cast<char**>(argv),
                              environ);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string program_folder()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace shell

HWND HtmlHelpA(HWND, LPCSTR file, UINT command, DWORD_PTR data)
{
    shell::Call c;
    c.function = "HtmlHelpA";
    c.target = file ? file : "";
    c.command = command;
    c.data = data;
    shell::note(c);
    if (command == HH_CLOSE_ALL)
        return nullptr;
    // The opener cannot jump to a topic: it shows the help file.
    return shell::launch(c.target) ? reinterpret_cast<HWND>(1) : nullptr;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int)
{
    shell::Call c;
    c.function = "ShellExecuteA";
    c.target = file ? file : "";
    c.verb = verb ? verb : "open";
    shell::note(c);
    if (c.target.empty())
        return reinterpret_cast<HINSTANCE>(2);  // file not found
    return reinterpret_cast<HINSTANCE>(shell::launch(c.target) ? 42 : 31);
}

UINT GetDriveTypeA(LPCSTR path)
{
    std::string p = path ? path : "";
    for (const char* removable : {"/media/", "/run/media/", "/mnt/"})
        if (p.rfind(removable, 0) == 0)
            return DRIVE_REMOVABLE;
    // The first existing directory on the way up decides.
    while (!p.empty()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0)
            return DRIVE_FIXED;
        auto slash = p.find_last_of('/');
        if (slash == std::string::npos)
            break;
        p.erase(slash);
        if (p.empty())
            return DRIVE_FIXED;  // the root
    }
    return DRIVE_NO_ROOT_DIR;
}
