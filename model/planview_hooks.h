#pragma once
// The plan view as the project store sees it: the highlighted section (the
// section whose outline the plan view draws highlighted), and the drawing
// the store asks for when it erases contents (they are drawn once more in
// the background colour on the plan view's back buffer) or when the open
// project is deleted (the plan view is cleared).
//
// The drawing belongs to the plan view library above this one; the shell
// installs it at start (install_planview_drawing, planview/draw/screendraw.h).
// Until then nothing is drawn and no device context is opened.
#include "platform/win32.h"

// Remembers the current section as the highlighted one (none without a
// current section); hilite_section gives its number, -1 for none.
void set_hilitesection();
int hilite_section();

struct PLANVIEW_DRAWING {
    // The plan view's back buffer, opened and released around the drawing.
    HDC (*open_dc)() = nullptr;
    void (*release_dc)(HDC dc) = nullptr;
    // Draws point list `list` (0 outline, 1 low area, 6 every detail run)
    // of the current section in the background colour.
    void (*wipe_pointlist)(HDC dc, int list) = nullptr;
    // Repaints the plan view's background on its own back buffer.
    void (*clear)() = nullptr;
};
void install_planview_drawing_hooks(const PLANVIEW_DRAWING& drawing);

HDC planview_open_dc();
void planview_release_dc(HDC dc);
void planview_wipe(HDC dc, int list);
void planview_clear();

// The scroll bars and the world map belong to the shell above this
// library, which installs them at start (planview/draw/navigate.h and
// app/viewing/worldmap.h). Until then each does nothing (worldmap_exists answers
// 0).
struct SHELL_VIEW_HOOKS {
    // on 0 disables the bars; 1 computes ranges, thumbs and pages from the
    // drawing's extent and the plan view's window; notify 1 also has the
    // world map redraw its temporary figures.
    void (*update_scrollbars)(int on, int notify) = nullptr;
    int (*worldmap_exists)() = nullptr;
    void (*worldmap_create)() = nullptr;
    void (*worldmap_destroy)() = nullptr;
    void (*worldmap_redrawtemp)() = nullptr;
    // Disables (0) or enables (1) the world map around modal dialogs.
    void (*worldmap_enable)(int on) = nullptr;
    // Hides (0) or shows again (1) the world map around the dialogs it
    // must not stand over.
    void (*worldmap_show)(int on) = nullptr;
};
void install_shell_view_hooks(const SHELL_VIEW_HOOKS& hooks);
const SHELL_VIEW_HOOKS& shell_view_hooks();

void update_scrollbars(int on, int notify);
int worldmap_exists();
void worldmap_create();
void worldmap_destroy();
void worldmap_redrawtemp();
void worldmap_enable(int on);
// Hides (0) or shows again without activating (1) an open world map.
void worldmap_setshown(int on);
// The "Plan Image" window disabled (0) or enabled (1) around modal
// dialogs, with the world map. The window belongs to the annotations
// library, which installs its operation at start; nothing until then.
void install_planwindow_enable(void (*enable)(int on));
void enable_planwindow(int on);
// A dialog template of the resources run modally over owner with the world
// map and the plan-image window disabled around it; the dialog's result.
INT_PTR planlocked_dialog(HWND owner, const char* template_name, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM));
