#pragma once
// Object operations whose work belongs to parts of the program not built
// yet (the selection bar's and dialogs' controls, the object commands).
// Each stands here under its own name and does nothing, or answers the
// neutral value given; its owner replaces it.
#include "geometry/plangeom.h"
#include "platform/win32.h"

// The object command Copy Object.
int copyobject_fn();
