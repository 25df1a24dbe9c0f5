#pragma once
// Program settings read by the materials database. Until the program
// settings are loaded from VANTREL.INI, these hold their defaults.

// The plan colour of details (setting "detail", a COLOR_INDEX; default 4).
int detail_color_setting();
void set_detail_color_setting(int color);
