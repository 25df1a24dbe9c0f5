#pragma once
// A CUPS scheduler of the test's own: cupsd runs from a temporary folder,
// listens only on its own socket (which becomes the CUPS server of this
// process: CUPS_SERVER), keeps every job's document in its spool, and is
// stopped by its pid. Queues are raw queues made with lpadmin.
//
//   PrivateCups cups;
//   if (!cups.started()) GTEST_SKIP() << cups.why();
//   cups.add_queue("beta", "Office printer", "Room 1");
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool started() const { return pid_ > 0; }
    // Why the scheduler is not running.
    const std::string& why() const { return why_; }
    const std::string& socket() const { return socket_; }

    bool add_queue(const std::string& name, const std::string& description = "", const std::string& location = "",
                   const std::string& device_uri = "file:///dev/null");
    bool remove_queue(const std::string& name);
    bool set_default(const std::string& name);
    // The spooled documents (d<job>-<n> files), oldest first.
    std::vector<std::string> documents() const;
    // Stops the scheduler (the CUPS server stays pointed at its dead socket).
    void stop();

private:
    int lpadmin(const std::vector<std::string>& args);

    TempDir dir_;
    std::string socket_;
    std::string why_;
    pid_t pid_ = -1;
    std::string old_server_;
    bool had_server_ = false;
};

// Runs a program (searched in PATH) with arguments; its exit status, -1
// when it cannot run. Standard output goes into *out when given, else away.
int run_program(const std::vector<std::string>& argv, std::string* out = nullptr);
