#include "toolkit/window/x11_window_gone.h"

#include <X11/Xlib.h>

#include "toolkit/window/x11_error_trap.h"

namespace ui {

bool x11_window_gone(Display* display, unsigned long window, bool ask_server) {
    if (!display || !window) return true;
    // Searches what has arrived, reading what the connection holds; pugl drops these events.
    XEvent destroyed;
    if (XCheckTypedWindowEvent(display, ::Window(window), DestroyNotify, &destroyed)) return true;
    if (!ask_server) return false;
    X11ErrorTrap trap(display);
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const Status known = XGetGeometry(display, ::Window(window), &root, &x, &y, &width, &height, &border, &depth);
    return !known || trap.take_error().has_value();
}

}  // namespace ui
