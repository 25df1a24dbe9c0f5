/*
 * Runs a cupsd of its own out of a temporary folder and drives it with the lpadmin program. The
 * constructor writes the two configuration files, spawns the scheduler and waits until its socket
 * answers; only then does it record the pid and point this process at the socket. When a step
 * fails, why_ holds the reason and pid_ stays -1, so started() is false. Queue changes go through
 * lpadmin() and run_program(), while documents() reads the spool folder directly.
 */
#include "tests/support/private_cups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";

// Tries a real connection, since a socket file can exist without anybody listening on it.
bool socket_answers(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

int run_program(const std::vector<std::string>& argv, std::string* out)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument vector must end with a null pointer. The pointers before it refer to the
    // strings in argv, which stay alive until the child is waited for.
    args.push_back(nullptr);
    int pipe_fd[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on descriptor 1
    // does not inherit the flag, so standard output stays open there.
    if (out && pipe2(pipe_fd, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        // The parent's write end has to go before the loop: while it is open, read() would never
        // report the end of the output.
        close(pipe_fd[1]);
        if (rc == 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = read(pipe_fd[0], buffer, sizeof buffer)) > 0)
                out->append(buffer, static_cast<std::size_t>(n));
        }
        close(pipe_fd[0]);
    }
    // A failed spawn left no child to wait for.
    if (rc != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status and gives -1 too, the same as one that could
    // not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PrivateCups::PrivateCups()
{
    if (access(kCupsd, X_OK) != 0) {
        why_ = "cupsd is not installed (cups-daemon)";
        return;
    }
    namespace fs = std::filesystem;
    const fs::path& root = dir_.path();
    for (const char* sub : {"spool", "cache", "state", "log", "tmp"})
        fs::create_directories(root / sub);
    // cupsd wants its folders readable by its group.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    socket_ = dir_.file("cups.sock");
    // PreserveJobFiles keeps the documents in the spool after their jobs are done, which is what
    // documents() reads.
    write_file(dir_.file("cupsd.conf"),
               "Listen " + socket_ +
                   "\nLogLevel warn\nPreserveJobFiles Yes\nPreserveJobHistory Yes\nBrowsing No\nWebInterface No\n"
                   "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n");
    std::string r = root.string();
    // FileDevice lets queues have file: device URIs.
    write_file(dir_.file("cups-files.conf"), "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r +
                                                 "/cache\nStateDir " + r + "/state\nTempDir " + r +
                                                 "/tmp\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                                                 "/log/error_log\nPageLog " + r + "/log/page_log\nFileDevice Yes\n");
    // With -f cupsd stays in the foreground, so the spawned pid is the scheduler itself and can be
    // signalled and waited for.
    std::vector<std::string> argv = {kCupsd, "-f", "-c", dir_.file("cupsd.conf"), "-s", dir_.file("cups-files.conf")};
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, kCupsd, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        why_ = std::string("cupsd cannot be started: ") + std::strerror(rc);
        return;
    }
    // Polls every 20 ms for about 10 seconds; the steady clock is not moved by changes of the
    // system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!socket_answers(socket_)) {
        int status = 0;
        // WNOHANG returns the pid only once the child has ended. That call also reaps it, so
        // nothing is left to kill.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            why_ = "cupsd stopped at once (see " + dir_.file("log/error_log") + ")";
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            why_ = "cupsd did not open its socket";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = pid;
    if (const char* old = std::getenv("CUPS_SERVER")) {
        had_server_ = true;
        old_server_ = old;
    }
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    // The variable reaches programs started later, through environ; this call sets the server for
    // libcups in this process.
    cupsSetServer(socket_.c_str());
}

PrivateCups::~PrivateCups()
{
    // The scheduler must be gone before dir_ is destroyed, which happens after this body, or it
    // could still write into the folder being removed.
    stop();
    if (had_server_)
        setenv("CUPS_SERVER", old_server_.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

void PrivateCups::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Makes a second stop(), such as the destructor's, do nothing instead of signalling a pid the
    // system may have given to another process.
    pid_ = -1;
}

int PrivateCups::lpadmin(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"lpadmin", "-h", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

bool PrivateCups::add_queue(const std::string& name, const std::string& description, const std::string& location,
                            const std::string& device_uri)
{
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // it lpadmin would take it as a request for encryption.
    std::vector<std::string> args = {"-p", name, "-E", "-v", device_uri};
    if (!description.empty())
        args.insert(args.end(), {"-D", description});
    if (!location.empty())
        args.insert(args.end(), {"-L", location});
    return lpadmin(args) == 0;
}

bool PrivateCups::remove_queue(const std::string& name) { return lpadmin({"-x", name}) == 0; }

bool PrivateCups::set_default(const std::string& name) { return lpadmin({"-d", name}) == 0; }

std::vector<std::string> PrivateCups::documents() const
{
    std::vector<std::string> out;
    std::error_code ec;
    // Names starting with d are documents; the spool also holds control files, which start with c.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "spool", ec))
        if (e.path().filename().string().rfind('d', 0) == 0)
            out.push_back(e.path().string());
    // A directory is listed in no fixed order. CUPS pads the job number with zeros, so sorting by
    // name puts d00002-001 before d00010-001.
    std::sort(out.begin(), out.end());
    return out;
}
