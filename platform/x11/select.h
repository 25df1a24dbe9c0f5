#pragma once
// Which back end the program starts with.
#include <string>

namespace x11 {

enum class BackendKind { Headless, X11 };

struct BackendChoice {
    BackendKind kind = BackendKind::Headless;
    bool required = false;  // asked for by name: failing to start is an error
    std::string error;      // a value nobody understands; the choice is unusable
};

// From VANTREL_BACKEND ("headless", "x11", empty or unset: automatic; any
// case) and DISPLAY (automatic: X11 when it names a display).
BackendChoice choose_backend(const char* requested, const char* display);

}  // namespace x11
