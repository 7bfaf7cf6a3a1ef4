// Built into DGL's library: pugl's XCreateWindow call comes here (pugl.cpp is built with the name
// changed to vorlix_pugl_create_window).
#include <X11/Xlib.h>

// pugl gives its window the visual its renderer chose and the parent's border: where the visual's
// depth is not the parent's (an OpenGL visual of 24 or 32 bits in a 16- or 30-bit host window) the
// server refuses that border with BadMatch. The window has no border, so any pixel will do.
extern "C" Window vorlix_pugl_create_window(Display* display, Window parent, int x, int y, unsigned width,
                                            unsigned height, unsigned border_width, int depth, unsigned window_class,
                                            Visual* visual, unsigned long value_mask, XSetWindowAttributes* attributes) {
    XSetWindowAttributes with_border = attributes ? *attributes : XSetWindowAttributes{};
    with_border.border_pixel = 0;
    return XCreateWindow(display, parent, x, y, width, height, border_width, depth, window_class, visual,
                         value_mask | CWBorderPixel, &with_border);
}
