/*
 * Keeps the detail colour in one file-local variable, 4 until set.
 */
#include "materials/settings_seam.h"

namespace {
int g_detail_color = 4;
}

int detail_color_setting() { return g_detail_color; }
void set_detail_color_setting(int color) { g_detail_color = color; }
