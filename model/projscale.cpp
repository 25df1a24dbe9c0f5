/*
 * Holds the project scale and two values derived from it, which stay as they were after
 * set_project_scale until set_dpsqr runs.
 */
#include "model/projscale.h"

#include "model/message.h"

namespace {

struct ScaleState {
    double scale = 0.125;
    double units_per_foot = 12.5;
    double tolerance = 1.0;
};

ScaleState& state()
{
    static ScaleState s;
    return s;
}

}  // namespace

double project_scale() { return state().scale; }

void set_project_scale(double scale) { state().scale = scale; }

void set_dpsqr()
{
    ScaleState& s = state();
    if (s.scale == 0.0) {
        show_message("ERROR(set_dpsqr): Project Scale is Zero");
        s.scale = 0.125;
    }
    // After the zero check: 0.125 gives 12.5 units and tolerance 1.0, the initial state.
    s.units_per_foot = s.scale * 100.0;
    s.tolerance = s.scale * 8.0;
}

double world_units_per_foot() { return state().units_per_foot; }

double point_tolerance() { return state().tolerance; }
