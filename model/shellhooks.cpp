/*
 * Passes calls from the model library on to operations that higher libraries hand over at run
 * time. An install function overwrites its slot, and the matching call tests that slot, then runs
 * what it holds or takes a fixed fallback. Installing again replaces the earlier operation, and
 * installing an empty one brings the fallback back. Pruning the name list and setting up a new
 * project's view do work of their own around the hooks they use.
 */
#include "model/shellhooks.h"

#include "model/points.h"

#include "geometry/plan_scale.h"

#include "model/namelist.h"
#include "model/project.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/secinfo.h"

namespace {
// The members are tested one by one at each call, so a store may fill in some operations and leave
// the others null.
OBJECT_STORE g_object_store;
}

void install_object_store(const OBJECT_STORE& store) { g_object_store = store; }
int project_objects_save(int to_project, int slot)
{
    return g_object_store.save ? g_object_store.save(to_project, slot) : 1;
}
int project_objects_load(int from_path, const char* path)
{
    return g_object_store.load ? g_object_store.load(from_path, path) : 1;
}
void project_objects_delete_undofile(int slot)
{
    if (g_object_store.delete_undofile)
        g_object_store.delete_undofile(slot);
}
void project_objects_free()
{
    if (g_object_store.free)
        g_object_store.free();
}
// Survivors are gathered in list 2 and then copied back, so list 0 takes the order of the sections
// and groups, not its old one. With A, B and C in list 0, sections C and A, and no group B, the
// names are added as C, then A, and B is dropped.
int prune_namelist()
{
    // Names left over from an earlier use of list 2 would otherwise end up in list 0.
    namelist_clear(2);
    for (const auto& node : sec_list())
        if (namelist_contains(node->rec.name, 0))
            namelist_add(node->rec.name, 2);
    if (g_object_store.group_names)
        for (const std::string& name : g_object_store.group_names())
            if (namelist_contains(name.c_str(), 0))
                namelist_add(name.c_str(), 2);
    // List 0 is the membership test for both loops, so it may be overwritten only after they
    // finish, and list 2 may be emptied only after this copy.
    namelist_copy(2, 0);
    namelist_clear(2);
    return 1;
}

namespace {

// A static inside a function is built on first use, so an install that runs during another file's
// static initialization still finds a constructed object.
std::function<void(double&)>& set_dpsqr_fn()
{
    static std::function<void(double&)> fn;
    return fn;
}

}  // namespace

void install_set_dpsqr(std::function<void(double&)> fn) { set_dpsqr_fn() = std::move(fn); }

namespace {

PlanWindowFitter& plan_window_fn()
{
    static PlanWindowFitter fn;
    return fn;
}

}  // namespace

void install_plan_window(PlanWindowFitter fn) { plan_window_fn() = std::move(fn); }

namespace {

PlanWindowGetter& planview_window_getter()
{
    static PlanWindowGetter fn;
    return fn;
}

}  // namespace

void install_planview_window_getter(PlanWindowGetter fn) { planview_window_getter() = std::move(fn); }

void get_planview_window(double& xmax, double& ymax, double& xmin, double& ymin)
{
    if (planview_window_getter()) {
        planview_window_getter()(xmax, ymax, xmin, ymin);
        return;
    }
    xmax = ymax = xmin = ymin = -1;
}

void set_plan_window(double xmax, double ymax, double xmin, double ymin)
{
    // The four corners are this function's own copies, so the fitter's adjustments do not reach
    // the caller.
    if (plan_window_fn())
        plan_window_fn()(xmax, ymax, xmin, ymin, false);
}

void init_project_view()
{
    // The new project's window, fitted to the plan area, is kept as the
    // root's saved view corners.
    if (!plan_window_fn())
        return;
    // The zeros are only a start: with initial true the fitter fills in the window before it is
    // stored. Without a fitter the early return keeps zeros out of the saved corners.
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    plan_window_fn()(xmax, ymax, xmin, ymin, true);
    put_mem_org(0, xmax, ymax);
    put_mem_org(1, xmin, ymin);
}

void project_set_dpsqr()
{
    // The hook takes a double&, so it works on the very scale that project_scale refers to and not
    // on a temporary.
    if (set_dpsqr_fn())
        set_dpsqr_fn()(project_scale());
}

namespace {
VIEW3D_HOOKS& view3d_hooks()
{
    static VIEW3D_HOOKS hooks;
    return hooks;
}
}  // namespace

// The whole set is replaced, so a member left empty here switches off the one installed before.
void install_view3d_hooks(VIEW3D_HOOKS hooks) { view3d_hooks() = std::move(hooks); }
void close_view3d()
{
    if (view3d_hooks().close)
        view3d_hooks().close();
}
namespace {

std::function<void()>& maintitle_fn()
{
    static std::function<void()> fn;
    return fn;
}

std::function<void(int)>& help_context_fn()
{
    static std::function<void(int)> fn;
    return fn;
}

}  // namespace

void install_shell_title(std::function<void()> fn) { maintitle_fn() = std::move(fn); }
void install_help_context(std::function<void(int)> fn) { help_context_fn() = std::move(fn); }

void set_maintitle()
{
    if (maintitle_fn())
        maintitle_fn()();
}
void set_help_context(int topic)
{
    if (help_context_fn())
        help_context_fn()(topic);
}

namespace {
int (*g_validate_coverage)() = nullptr;
}
void install_validate_coverage(int (*check)()) { g_validate_coverage = check; }
int validate_coverage() { return g_validate_coverage ? g_validate_coverage() : 0; }
void set_project_colors(const unsigned char* color_rec)
{
    if (view3d_hooks().set_colors)
        view3d_hooks().set_colors(color_rec);
}
void free_view3d_list()
{
    if (view3d_hooks().free_list)
        view3d_hooks().free_list();
}

namespace {
ProjectChooser g_project_chooser = nullptr;
}

namespace {
int (*g_title_dialog)(int) = nullptr;
}

void install_title_dialog(int (*dialog)(int)) { g_title_dialog = dialog; }
int open_titledlg(int is_new) { return g_title_dialog ? g_title_dialog(is_new) : 1; }

void install_project_chooser(ProjectChooser chooser) { g_project_chooser = chooser; }
// The fallback is 0 where the title dialog's is 1: without a chooser no directory or name has been
// picked for a caller to use.
int run_opendlg(HWND window, int mode) { return g_project_chooser ? g_project_chooser(window, mode) : 0; }

namespace {

VIEW_UPKEEP& view_upkeep()
{
    static VIEW_UPKEEP upkeep;
    return upkeep;
}

}  // namespace

void install_view_upkeep(VIEW_UPKEEP upkeep) { view_upkeep() = std::move(upkeep); }

void refill_selection_bar()
{
    if (view_upkeep().refill_bar)
        view_upkeep().refill_bar();
}

void refill_detail_box()
{
    if (view_upkeep().refill_details)
        view_upkeep().refill_details();
}

void project_reset_refpoint()
{
    if (view_upkeep().reset_refpoint)
        view_upkeep().reset_refpoint();
}
