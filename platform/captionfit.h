#pragma once
// The room a window's title needs to be read whole.
#include <string>

// The width of a title bar that shows caption whole, drawn by the layer's
// frame or by the desktop's window manager, whose title font may be larger
// and whose bar also holds its buttons (close, and often minimise and
// maximise) and the window's icon. Borders and margins come on top.
int caption_fit_width(const std::string& caption);
