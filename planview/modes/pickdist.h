#pragma once
// Measuring on the plan: a mode in its measuring step hands its input here,
// takes two points with a rubber line or rectangle and gets the distance
// between them, or the rectangle's width and height, in feet.
#include <string>

#include "platform/win32.h"

// PICKDIST_KIND: what is measured.
enum PICKDIST_KIND : int {
    PICKDIST_LINE = 0,
    PICKDIST_RECT = 1,  // width and height
};

struct PICKDIST_STATE {
    std::string caption;  // at most 79 characters, shown in the prompts
    int kind = PICKDIST_LINE;
    int step = 0;         // 0 first point, 1 second point
    double x1 = 0, y1 = 0;  // the first point (world)
    double x2 = 0, y2 = 0;  // the last input point (world)
};
const PICKDIST_STATE& pickdist_state();

// Starts a measurement: cross cursor, "INPUT FIRST POINT OF <caption>".
int pickdist_start(const char* caption, int kind);
int pickdist_mousemove(int px, int py);
// Step 0 takes the first point (0); step 1 the second and answers 1 with
// a (distance or width) and b (height) in feet.
int pickdist_click(int px, int py, double& a, double& b);
int pickdist_keydown(HWND window, int key);
int pickdist_setcursor();
// Draws the marker and, in step 1, the rubber figure again after a redraw.
int pickdist_redraw();
// Erases the marker and the figure and forgets the marker (backing out).
int pickdist_erase();

// What pickdist_message made of a message.
enum PICKDIST_ANSWER : int {
    PICKDIST_GOING_ON = 0,
    PICKDIST_TAKEN = 1,      // the second point: a and b hold the result
    PICKDIST_BACKED_OUT = 2  // the right button: marker and figure erased
};
// The measuring step of a mode in one call: mouse moves, left clicks,
// keys, the right button, UM_RESETCURSOR and UM_REDRAWTEMP go where they
// belong.
int pickdist_message(HWND window, UINT msg, WPARAM wparam, LPARAM lparam, double& a, double& b);
