#pragma once
// Program settings read by the materials database.

// The plan colour of details (setting "detail" of the program settings, a
// COLOR_INDEX; default 4).
int detail_color_setting();
void set_detail_color_setting(int color);
