#pragma once
// Real input through the XTEST extension (libxtst-dev), as a user's mouse and keyboard give it:
// the server moves its own pointer and clicks where it is, so the window under it takes the
// keyboard; keys then go where the server's focus is. The server keeps the order of what it is
// sent, so a sequence of them needs no wait in between.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>
#include <utility>

namespace x11_xtest {

// Whether the server offers XTEST.
inline bool available(Display* display) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
}

// Moves the pointer to (x, y) in `window`; where that is on the screen.
inline std::pair<int, int> move_to(Display* display, ::Window window, int x, int y) {
    int root_x = 0, root_y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    XSync(display, False);
    return {root_x, root_y};
}

// The left button pressed or released where the pointer is.
inline void button(Display* display, bool press) {
    XTestFakeButtonEvent(display, 1, press, CurrentTime);
    XSync(display, False);
}

// A left click at (x, y) in `window`.
inline void click(Display* display, ::Window window, int x, int y) {
    move_to(display, window, x, y);
    button(display, true);
    button(display, false);
}

inline void key(Display* display, KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Each character as the key of its name (letters and digits).
inline void type(Display* display, const std::string& text) {
    for (char c : text) key(display, XStringToKeysym(std::string(1, c).c_str()));
}

}  // namespace x11_xtest
