/*
 * Chooses the back end at program start from two environment variables and installs it.
 * choose_backend only turns the strings into a decision, and platform_init_backend acts on it. An
 * unknown value, or X11 asked for by name and not available, makes the start fail with false; an
 * automatic choice of X11 that fails prints a message and carries on headless.
 */
#include "platform/x11/select.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/x11/x11_backend.h"

namespace x11 {

BackendChoice choose_backend(const char* requested, const char* display)
{
    std::string want = requested ? requested : "";
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(want.begin(), want.end(), want.begin(), [](unsigned char c) { return std::tolower(c); });
    BackendChoice c;
    if (want.empty() || want == "auto") {
        // An empty DISPLAY counts the same as an unset one.
        c.kind = display && *display ? BackendKind::X11 : BackendKind::Headless;
    } else if (want == "headless") {
        c.kind = BackendKind::Headless;
        c.required = true;
    } else if (want == "x11") {
        c.kind = BackendKind::X11;
        c.required = true;
    } else {
        c.error = "VANTREL_BACKEND is \"" + std::string(requested) + "\"; it can be headless or x11";
    }
    return c;
}

}  // namespace x11

bool platform_raise_other_instance(const char* window_class)
{
    return window_class && backend::current().raise_other_instance(window_class);
}

bool platform_init_backend()
{
    x11::BackendChoice c = x11::choose_backend(std::getenv("VANTREL_BACKEND"), std::getenv("DISPLAY"));
    if (!c.error.empty()) {
        std::fprintf(stderr, "%s\n", c.error.c_str());
        return false;
    }
    if (c.kind == x11::BackendKind::Headless) {
        // The headless back end is the one in force from the start.
        return true;
    }
    std::string error;
    if (x11::install(nullptr, &error))
        return true;
    if (c.required) {
        std::fprintf(stderr,
                     "%s. Run the program on a desktop, or under a virtual X server: xvfb-run -a <command>.\n",
                     error.c_str());
        return false;
    }
    std::fprintf(stderr, "%s; running without a window.\n", error.c_str());
    return true;
}
