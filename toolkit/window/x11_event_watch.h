#pragma once
// Xlib converts every event it reads from a connection through one function per display and event
// type, whoever reads it: pugl reads and drops events the window needs (its focus-outs, its
// DestroyNotify). A watch sees each event of its type on its display as it is read. Linux only;
// GUI thread.
#include <functional>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace ui {

class X11EventWatch {
public:
    X11EventWatch(Display* display, int type, std::function<void(const XEvent&)> seen);
    ~X11EventWatch();
    X11EventWatch(const X11EventWatch&) = delete;
    X11EventWatch& operator=(const X11EventWatch&) = delete;

private:
    friend struct X11EventHooks;
    Display* display_;
    int type_;
    std::function<void(const XEvent&)> seen_;
};

}  // namespace ui
