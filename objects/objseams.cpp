#include "objects/objseams.h"


namespace {
int g_walk_active = 0;
}

int objectwalk_active() { return g_walk_active; }
void objectwalk_setflag(int active) { g_walk_active = active ? 1 : 0; }


int copyobject_fn() { return 0; }
