#include "objects/objseams.h"

#include "objects/objrecords.h"

namespace {
int g_walk_active = 0;
}

int objectwalk_active() { return g_walk_active; }
void objectwalk_setflag(int active) { g_walk_active = active ? 1 : 0; }

int objects_compute_planes() { return 1; }
int objects_compute_details(void*, void*) { return 0; }

int draw_objects(HDC, int, int, int, int, int, int) { return 0; }
void highlight_currentobject(HDC) {}

void objects_fill_combo(HWND, int, int) {}
int objects_combo_getid(HWND, int, int& id)
{
    id = -1;
    return 0;
}
void giline_fill_objecttree(HWND) {}
void objects_combo_select(HWND, int, int) {}
int objects_combo_get(HWND, int& kind, int& id)
{
    kind = OBJ_NONE;
    id = -1;
    return 0;
}

int objects_erase_fn() { return 0; }
int importobjects_fn(HWND) { return 0; }
int copyobject_fn() { return 0; }
int setupobjecttemplates_dlg(HWND, int) { return 0; }
