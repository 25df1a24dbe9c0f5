#include "objects/objseams.h"

int objects_erase_fn() { return 0; }
int copyobject_fn() { return 0; }
int setupobjecttemplates_dlg(HWND, int) { return 0; }
