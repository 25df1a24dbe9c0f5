#include "platform/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

Opened& last()
{
    static Opened o = Opened::yes;
    return o;
}

bool launch(const std::string& target)
{
    last() = launcher() ? launcher()(target) : Opened::yes;  // without one: recorded only
    return last() == Opened::yes;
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

Opened last_opened() { return last(); }

Opened xdg_open_waiting(const std::string& target, int wait)
{
    // A child of its own session starts the opener and waits for its
    // answer; the program waits for the child. An opener still running
    // when the child gives up is left to init, so no zombie stays behind.
    constexpr int NOT_STARTED = 127, FAILED = 1;
    pid_t child = fork();
    if (child < 0)
        return Opened::no_opener;
    if (child == 0) {
        setsid();
        const char* argv[] = {"xdg-open", target.c_str(), nullptr};
        pid_t opener = 0;
        if (posix_spawnp(&opener, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            _exit(NOT_STARTED);
        constexpr int STEP_MS = 10;
        for (int waited = 0; waited < wait; waited += STEP_MS) {
            int status = 0;
            if (waitpid(opener, &status, WNOHANG) == opener)
                _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : FAILED);
            usleep(STEP_MS * 1000);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return Opened::nothing_opens;
    switch (WEXITSTATUS(status)) {
    case 0: return Opened::yes;
    case NOT_STARTED: return Opened::no_opener;
    default: return Opened::nothing_opens;
    }
}

Opened xdg_open(const std::string& target) { return xdg_open_waiting(target, 2000); }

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
