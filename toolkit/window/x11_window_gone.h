#pragma once
// Whether the server has destroyed an X11 window. A host may destroy its own window, and with it the
// editor's inside it, before it closes the editor, and go on calling the editor's timer: from then
// on nothing may draw into the window or ask about it (Mesa's drivers corrupt their memory drawing
// into a window that is gone, and a failed query leaves pugl reading uninitialised sizes).
// Linux only; GUI thread.
#include "toolkit/window/x11_event_watch.h"

namespace ui {

// While it lives, the window's DestroyNotify is noted whoever reads it from the connection: pugl
// reads events and drops that one, and it may arrive in the middle of pugl's reading.
class X11WindowWatch {
public:
    X11WindowWatch(Display* display, unsigned long window);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;
    // Known to be gone from what was read or asked already.
    bool gone() const { return gone_; }

private:
    friend struct X11WindowWatches;
    Display* display_;
    unsigned long window_;
    bool gone_ = false;
    X11EventWatch destroyed_;
};

// True once `window` (which selects StructureNotify events) is known to be gone: a watch saw its
// DestroyNotify, it has arrived (read without waiting), or, with `ask_server`, the server no longer
// knows it (one round trip; only that request's own error counts, and it is kept from the host's
// handler, while errors of requests sent before go to the error trap around the call).
bool x11_window_gone(Display* display, unsigned long window, bool ask_server);

}  // namespace ui
