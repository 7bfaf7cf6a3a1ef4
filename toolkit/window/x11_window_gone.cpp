#include "toolkit/window/x11_window_gone.h"

#include <algorithm>
#include <vector>

#include "toolkit/window/x11_error_trap.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToEvent; after the standard headers, as it defines min and max

namespace ui {

// Xlib converts every event it reads through a function per display and event type, whoever reads
// it: one in front of the usual one for DestroyNotify sees them all.
struct X11WindowWatches {
    using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
    struct Hook {
        Display* display;
        WireToEvent previous;
    };
    static std::vector<Hook>& hooks() {
        static std::vector<Hook> h;
        return h;
    }
    static std::vector<X11WindowWatch*>& watches() {
        static std::vector<X11WindowWatch*> w;
        return w;
    }
    static X11WindowWatch* find(Display* d, unsigned long window) {
        for (X11WindowWatch* w : watches())
            if (w->display_ == d && w->window_ == window) return w;
        return nullptr;
    }
    static Bool on_wire(Display* d, XEvent* event, xEvent* wire) {
        WireToEvent previous = nullptr;
        for (const Hook& h : hooks())
            if (h.display == d) previous = h.previous;
        const Bool converted = previous ? previous(d, event, wire) : False;
        if (converted && event->type == DestroyNotify) mark_gone(d, event->xdestroywindow.window);
        return converted;
    }
    static void add(X11WindowWatch& w) {
        if (std::none_of(hooks().begin(), hooks().end(), [&](const Hook& h) { return h.display == w.display_; }))
            hooks().push_back({w.display_, XESetWireToEvent(w.display_, DestroyNotify, &on_wire)});
        watches().push_back(&w);
    }
    static void remove(X11WindowWatch& w) {
        std::erase(watches(), &w);
        if (std::any_of(watches().begin(), watches().end(), [&](X11WindowWatch* o) { return o->display_ == w.display_; }))
            return;
        std::erase_if(hooks(), [&](const Hook& h) {
            if (h.display != w.display_) return false;
            XESetWireToEvent(w.display_, DestroyNotify, h.previous);
            return true;
        });
    }
    static void mark_gone(Display* d, unsigned long window) {
        if (X11WindowWatch* w = find(d, window)) w->gone_ = true;
    }
};

X11WindowWatch::X11WindowWatch(Display* display, unsigned long window) : display_(display), window_(window) {
    if (display_ && window_) X11WindowWatches::add(*this);
}

X11WindowWatch::~X11WindowWatch() {
    if (display_ && window_) X11WindowWatches::remove(*this);
}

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
