/*
 * Passes the detail colour through to program_settings(), keeping no copy here.
 */
#include "materials/program_settings.h"

#include "model/settings.h"

int detail_color_setting() { return program_settings().colors.detail; }
void set_detail_color_setting(int color) { program_settings().colors.detail = color; }
