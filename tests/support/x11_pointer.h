#pragma once
// The pointer as an X server gives it to an editor embedded in a stand-in host window (whose
// parent sits at the root's origin): real motion by moving the pointer itself, so that a drag
// that hides the cursor can read and warp it; buttons sent to the window under the pointer.
#include <X11/Xlib.h>

namespace x11_pointer {

inline void move_to(Display* display, int x, int y) {
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

inline void button(Display* display, ::Window target, bool press, int x, int y) {
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = target;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    e.xbutton.state = press ? 0 : Button1Mask;
    XSendEvent(display, target, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(display, False);
}

// A click at (x, y) sent to `target`, wherever the pointer is.
inline void click(Display* display, ::Window target, int x, int y) {
    button(display, target, true, x, y);
    button(display, target, false, x, y);
}

// A vertical drag from (x, y) in `steps` moves of `dy` each, every one from the press point again
// (where an endless drag puts the hidden pointer back), released there. `pump` lets the editor
// handle what arrived.
template <class Pump>
void drag_vertically(Display* display, ::Window target, int x, int y, int steps, int dy, Pump&& pump) {
    move_to(display, x, y);
    pump();
    button(display, target, true, x, y);
    pump();
    for (int i = 0; i < steps; ++i) {
        move_to(display, x, y + dy);
        pump();
    }
    button(display, target, false, x, y);
    pump();
}

}  // namespace x11_pointer
