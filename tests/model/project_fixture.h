/*
 * Swaps the process-wide directories, project state and flags for those of a throwaway project
 * while one object lives, and lists section names for tests to compare.
 */
#pragma once
// A project "TEST" open in a temporary projects directory, and the program
// directories put back afterwards.
#include <filesystem>
#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/project.h"
#include "model/sections.h"
#include "tests/support/temp_dir.h"

class OpenProjectFixture {
public:
    // The saved copies are taken in the initialisers, before the body overwrites the globals they
    // come from.
    explicit OpenProjectFixture(const std::string& name = "TEST")
        : saved_dirs_(program_dirs()), saved_state_(project_state()), saved_flags_(project_flags())
    {
        program_dirs().projects_dir = dir_.path().string() + "/";
        program_dirs().project_name = name;
        // The directory's path comes from the globals, so both assignments above must come first.
        std::filesystem::create_directory(project_dir_path());
        project_state() = PROJECT_STATE{};
        project_flags().project_open = 1;
    }
    ~OpenProjectFixture()
    {
        program_dirs() = saved_dirs_;
        project_state() = saved_state_;
        project_flags() = saved_flags_;
    }
    OpenProjectFixture(const OpenProjectFixture&) = delete;
    OpenProjectFixture& operator=(const OpenProjectFixture&) = delete;

    const TempDir& dir() const { return dir_; }
    std::string file(const std::string& name) const { return project_file_path(name); }

private:
    // Declared first and so destroyed last, after the destructor body has pointed the globals away
    // from it.
    TempDir dir_;
    PROGRAM_DIRS saved_dirs_;
    PROJECT_STATE saved_state_;
    PROJECT_FLAGS saved_flags_;
};

// Names of the sections in list order, the root left out.
inline std::vector<std::string> section_names()
{
    std::vector<std::string> names;
    for (auto& n : sec_list())
        if (std::string(n->rec.name) != "PROJECT")
            names.emplace_back(n->rec.name);
    return names;
}
