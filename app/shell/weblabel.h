#pragma once
// Web labels: static controls that show their text underlined with the
// hand cursor and open "http://<text>" in the desktop's browser when
// clicked (the About box's addresses).
#include "platform/win32.h"

void weblabel_subclass(HWND control);
// Gives the control its own procedure back; the underlined font goes with
// the last label released.
void weblabel_release(HWND control);
