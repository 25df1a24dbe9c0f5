/*
 * Keeps one callback that project_set_dpsqr runs; the other entries have no effect, and those
 * returning int answer 1 for done.
 */
#include "model/project_seams.h"

#include "model/secinfo.h"

int objects_save(int, int) { return 1; }
int objects_load(int, const char*) { return 1; }
void objects_delete_undofile(int) {}
int write_helplist(int, int) { return 1; }
int readin_helplist(HWND, int, int) { return 1; }
void delete_helplist(int) {}
void prune_namelist() {}
void set_hilitesection() {}
void redraw_view(int, int) {}
void update_scrollbars(int, int) {}
void giline_fill_sections() {}
void giline_fill_objects() {}
void giline_select_section() {}
void giline_select_detail() {}
void giline_select_object() {}
void rescale_dxfimage(HWND, double) {}
void rescale_planimage(double) {}

namespace {

// Built on first use, so a callback can be installed even during another file's static
// initialization.
std::function<void(double&)>& set_dpsqr_fn()
{
    static std::function<void(double&)> fn;
    return fn;
}

}  // namespace

// A later install replaces the earlier callback; an empty one makes project_set_dpsqr do nothing
// again.
void install_set_dpsqr(std::function<void(double&)> fn) { set_dpsqr_fn() = std::move(fn); }

void project_set_dpsqr()
{
    if (set_dpsqr_fn())
        set_dpsqr_fn()(project_scale());
}

void write_dxfsettings() {}
void write_plansettings() {}
