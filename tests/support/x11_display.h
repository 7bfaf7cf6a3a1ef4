#pragma once
// The window tests' side of their private X server (started by tests/support/with-xvfb): the
// connection, opened with retries until a deadline, and the state of a window, to wait on.
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "tests/support/wait.h"

namespace test_support {

// Connects to $DISPLAY, retrying until the deadline; null when there is no display to reach.
inline Display* open_x_display() {
    if (!std::getenv("DISPLAY")) return nullptr;
    Display* d = nullptr;
    wait_until([&] { return d != nullptr; }, [&] { d = XOpenDisplay(nullptr); });
    return d;
}

// Says which display could not be reached, so a failed start is not mistaken for a test's fault.
inline std::string no_x_display_message() {
    const char* name = std::getenv("DISPLAY");
    if (!name) return "no DISPLAY: run this test under tests/support/with-xvfb";
    return std::string("the X server at DISPLAY=") + name + " took no connection within the deadline";
}

// True when `window` exists and is mapped with all its ancestors.
inline bool viewable(Display* display, ::Window window) {
    if (!window) return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
}

}  // namespace test_support
