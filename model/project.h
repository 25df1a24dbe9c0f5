#pragma once
// Program-wide state of the open project beside its directory and name
// (model/dirs.h) and the store's flags (model/sections.h): whether it is
// new, and its time.
#include <ctime>
#include <string>

struct PROJECT_STATE {
    // From creating a project until its first save.
    bool project_new = false;
    // Minutes recorded for the project when it was opened ("projecttime").
    int project_time = 0;
    // Clock time (seconds) at which the project was opened.
    std::time_t project_open_time = 0;
    // The directory (with its trailing separator) and the name the project
    // chooser returned; the commands that use the chooser read them.
    std::string chosen_dir;
    std::string chosen_name;
    // The import scale the chooser read (DXF scale, or project scale over
    // plan scale).
    double import_scale = 0;
};

PROJECT_STATE& project_state();

// The stored minutes plus the minutes since opening at clock time now,
// rounded half away from zero.
int get_project_minutes(std::time_t now);
int get_project_minutes();
// Writes that sum as "projecttime" of the project settings; 1 when written.
int save_project_time(std::time_t now);
int save_project_time();
