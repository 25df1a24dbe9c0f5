/*
 * Passes calls made at this level up to drawing and shell code, through two hook tables and two
 * single function pointers. Each forwarder tests its entry at the call, so a null one does nothing
 * or answers null or 0. Installing replaces a whole table, so entries left unset in the new one
 * are cleared.
 */
#include "model/planview_hooks.h"

#include "model/shellhooks.h"

#include "model/sections.h"
#include "model/storehooks.h"
#include "platform/dialog.h"

namespace {

int g_hilite_section = -1;

PLANVIEW_DRAWING& drawing()
{
    // Built at first use, so an install made during another file's static initialisation finds it
    // ready.
    static PLANVIEW_DRAWING d;
    return d;
}

}  // namespace

void set_hilitesection()
{
    // Keeps the number, not the node, so the highlight stays on that section when the current one
    // changes, until the next call.
    const SECT_NODE* cur = current_section();
    g_hilite_section = cur ? cur->rec.number : -1;
}

int hilite_section() { return g_hilite_section; }

void install_planview_drawing_hooks(const PLANVIEW_DRAWING& d) { drawing() = d; }

// Null without a hook; planview_release_dc and planview_wipe hand the value on unchecked to their
// hooks.
HDC planview_open_dc() { return drawing().open_dc ? drawing().open_dc() : nullptr; }

void planview_release_dc(HDC dc)
{
    if (drawing().release_dc)
        drawing().release_dc(dc);
}

void planview_wipe(HDC dc, int list)
{
    if (drawing().wipe_pointlist)
        drawing().wipe_pointlist(dc, list);
}

namespace {
void (*g_redraw_view)(int, int) = nullptr;
}

void set_redraw_view(void (*redraw)(int full, int notify)) { g_redraw_view = redraw; }

void redraw_view(int full, int notify)
{
    if (g_redraw_view)
        g_redraw_view(full, notify);
}

void planview_clear()
{
    if (drawing().clear)
        drawing().clear();
}

namespace {
SHELL_VIEW_HOOKS& shell_hooks()
{
    static SHELL_VIEW_HOOKS h;
    return h;
}
}  // namespace

void install_shell_view_hooks(const SHELL_VIEW_HOOKS& hooks) { shell_hooks() = hooks; }
const SHELL_VIEW_HOOKS& shell_view_hooks() { return shell_hooks(); }

void update_scrollbars(int on, int notify)
{
    if (shell_hooks().update_scrollbars)
        shell_hooks().update_scrollbars(on, notify);
}
int worldmap_exists() { return shell_hooks().worldmap_exists ? shell_hooks().worldmap_exists() : 0; }
void worldmap_create()
{
    if (shell_hooks().worldmap_create)
        shell_hooks().worldmap_create();
}
void worldmap_destroy()
{
    if (shell_hooks().worldmap_destroy)
        shell_hooks().worldmap_destroy();
}
void worldmap_redrawtemp()
{
    if (shell_hooks().worldmap_redrawtemp)
        shell_hooks().worldmap_redrawtemp();
}
void worldmap_enable(int on)
{
    if (shell_hooks().worldmap_enable)
        shell_hooks().worldmap_enable(on);
}
void worldmap_setshown(int on)
{
    if (shell_hooks().worldmap_show)
        shell_hooks().worldmap_show(on);
}

INT_PTR planlocked_dialog(HWND owner, const char* template_name, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM))
{
    enable_planwindow(0);
    worldmap_enable(0);
    // Returns only once the dialog has ended, so both windows stay disabled throughout; a failed
    // start also comes back here and enables them again.
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), template_name, owner, proc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    return r;
}

namespace {
void (*g_planwindow_enable)(int) = nullptr;
}

void install_planwindow_enable(void (*enable)(int on)) { g_planwindow_enable = enable; }

void enable_planwindow(int on)
{
    if (g_planwindow_enable)
        g_planwindow_enable(on);
}
