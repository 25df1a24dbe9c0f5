#pragma once
// Object operations whose work belongs to parts of the program not built
// yet (the object walk procedure, the estimate of group objects, object
// drawing, the selection bar's and dialogs' controls, the object commands).
// Each stands here under its own name and does nothing, or answers the
// neutral value given; its owner replaces it.
#include "geometry/plangeom.h"
#include "platform/win32.h"

// The object walk's active flag (its sub-mode procedure comes later).
int objectwalk_active();
void objectwalk_setflag(int active);

// Drawing of the objects: nothing drawn yet; 0.
int draw_objects(HDC dc, int real_section, int pass, int section_labels, int plane_labels, int coverage_mode,
                 int purpose);
void highlight_currentobject(HDC dc);

// The object commands.
int objects_erase_fn();
int importobjects_fn(HWND window);
int copyobject_fn();
int setupobjecttemplates_dlg(HWND window, int guard);
