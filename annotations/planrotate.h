#pragma once
// Turning the own reader's tiles by any angle.
#include "annotations/planrec.h"

// Turns the tiles by angle degrees (positive: counter-clockwise on the
// screen): 1 turned; 0 after a message (destroyed stays 0: a failure keeps
// the old tiles).
int planimage_rotate_fn(double angle, int* destroyed);
// 0 done, -1 no own image, -2 x_dpi differs from y_dpi, -3 no memory for
// the tile list, -4 no memory for tile bits, -5 a bitmap could not be made.
// Every failure keeps the old tiles.
int planimage_rotate_tiles(double angle);
void plan_rotatedsize(double angle, std::int32_t width, std::int32_t height, std::int32_t& new_w1,
                      std::int32_t& new_h1, std::int32_t& shift_x, std::int32_t& shift_y);
void plan_rotatepixel(std::int32_t column, std::int32_t row, double angle, std::int32_t& out_column,
                      std::int32_t& out_row);
