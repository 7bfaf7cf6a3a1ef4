#include "toolkit/window/x11_window_gone.h"

#include <X11/Xlib.h>

#include <vector>

#include "toolkit/window/x11_error_trap.h"

namespace ui {

// The live watches, for the check to read and note what it finds.
struct X11WindowWatches {
    static std::vector<X11WindowWatch*>& watches() {
        static std::vector<X11WindowWatch*> w;
        return w;
    }
    static X11WindowWatch* find(Display* d, unsigned long window) {
        for (X11WindowWatch* w : watches())
            if (w->display_ == d && w->window_ == window) return w;
        return nullptr;
    }
    static void mark_gone(Display* d, unsigned long window) {
        if (X11WindowWatch* w = find(d, window)) w->gone_ = true;
    }
};

X11WindowWatch::X11WindowWatch(Display* display, unsigned long window)
    : display_(display), window_(window), destroyed_(display, DestroyNotify, [this](const XEvent& event) {
          if (event.xdestroywindow.window == ::Window(window_)) gone_ = true;
      }) {
    X11WindowWatches::watches().push_back(this);
}

X11WindowWatch::~X11WindowWatch() { std::erase(X11WindowWatches::watches(), this); }

namespace {

bool server_knows(Display* display, ::Window window) {
    // Only the error of this one request: an earlier request's error belongs to the trap around.
    X11ErrorTrap trap(display, XNextRequest(display));
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const Status known = XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    return known && !trap.take_error();
}

}  // namespace

bool x11_window_gone(Display* display, unsigned long window, bool ask_server) {
    if (!display || !window) return true;
    if (const X11WindowWatch* watch = X11WindowWatches::find(display, window); watch && watch->gone()) return true;
    // Searches what has arrived, reading what the connection holds.
    XEvent destroyed;
    const bool gone = XCheckTypedWindowEvent(display, ::Window(window), DestroyNotify, &destroyed) ||
                      (ask_server && !server_knows(display, ::Window(window)));
    if (gone) X11WindowWatches::mark_gone(display, window);
    return gone;
}

}  // namespace ui
