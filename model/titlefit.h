#pragma once
// The width a top-level window needs for its title to be read whole.

// The width that keeps title readable in the program's own caption and in
// a window manager's title bar too, beside its icon and as many as three
// buttons (some managers keep buttons a window says it lacks).
int title_fit_width(const char* title);
