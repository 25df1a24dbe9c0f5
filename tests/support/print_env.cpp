/*
 * Points the environment variables and the CUPS server that printing reads into a temporary
 * folder, and puts the variables back on destruction. The constructor makes the folders first,
 * then saves and replaces each variable, then hooks the print notices into the object's own
 * vectors. The hook captures this, so the destructor unhooks it before anything else.
 */
#include "tests/support/print_env.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/winspool.h"

PrintEnvironment::PrintEnvironment()
{
    namespace fs = std::filesystem;
    fs::create_directories(dir_.path() / "home" / "Documents");
    fs::create_directories(dir_.path() / "config");
    fs::create_directories(dir_.path() / "tmp");
    write_file(dir_.file("config/user-dirs.dirs"), "# documents\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    const std::pair<const char*, std::string> vars[] = {
        {"HOME", dir_.file("home")},
        {"XDG_CONFIG_HOME", dir_.file("config")},
        {"TMPDIR", dir_.file("tmp")},
        {"CUPS_SERVER", dir_.file("no-cups.sock")},
        {"PAPERSIZE", "letter"},
    };
    for (const auto& [name, value] : vars) {
        const char* old = std::getenv(name);
        // "\x01" stands for a variable that was not set, so one that was set but empty comes back
        // empty instead of being removed.
        saved_.emplace_back(name, old ? old : "\x01");
        setenv(name, value.c_str(), 1);
    }
    cupsSetServer(dir_.file("no-cups.sock").c_str());
    set_print_notice([this](const std::string& line, bool failed, const std::string& file) {
        notices.emplace_back(line, failed);
        if (!file.empty())
            files_saved.push_back(file);
    });
}

PrintEnvironment::~PrintEnvironment()
{
    set_print_notice(nullptr);
    for (const auto& [name, value] : saved_) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    cupsSetServer(nullptr);
}

std::vector<std::string> PrintEnvironment::files(const std::string& folder)
{
    std::vector<std::string> out;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
