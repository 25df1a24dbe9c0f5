/*
 * Adds the minutes since opening to the stored ones; saving leaves the state unchanged, so
 * repeated saves don't count time twice.
 */
#include "model/project.h"

#include <cmath>

#include "model/projset.h"

PROJECT_STATE& project_state()
{
    static PROJECT_STATE state;
    return state;
}

int get_project_minutes(std::time_t now)
{
    const PROJECT_STATE& s = project_state();
    double elapsed = static_cast<double>(now - s.project_open_time) / 60.0;
    // With 10 stored minutes, 90 seconds open give 1.5, rounded to 2: 12.
    return s.project_time + static_cast<int>(std::lround(elapsed));
}

int get_project_minutes() { return get_project_minutes(std::time(nullptr)); }

int save_project_time(std::time_t now) { return projsettings_put_int("projecttime", get_project_minutes(now)); }

int save_project_time() { return save_project_time(std::time(nullptr)); }
