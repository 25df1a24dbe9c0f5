#pragma once
// Object operations whose work belongs to parts of the program not built
// yet (the object walk procedure, the selection bar's and dialogs'
// controls, the object commands).
// Each stands here under its own name and does nothing, or answers the
// neutral value given; its owner replaces it.
#include "geometry/plangeom.h"
#include "platform/win32.h"

// The object walk's active flag (its sub-mode procedure comes later).
int objectwalk_active();
void objectwalk_setflag(int active);

// The object commands.
int objects_erase_fn();
int copyobject_fn();
int setupobjecttemplates_dlg(HWND window, int guard);

// The file preview's drawing list: one node (kind 0 line, 2 arc), its
// colour and three points. Nothing is drawn yet.
void addto_previewlist(int kind, int colour, const PNT2D& p1, const PNT2D& p2, const PNT2D& p3);
