#pragma once
// The host's side of a window test: its connection to the test's private X server and the
// stand-in window a host gives an editor (or a toolkit window) to embed into. A fixture derives
// from it and opens it in SetUp.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "tests/support/x11_display.h"

namespace test_support {

class X11Host {
protected:
    // Connects (with retries) and maps a `width` × `height` host window at the root's origin, so
    // that a point in it is the same point on the screen. A failure says which server took no
    // connection, so it is not mistaken for the test's fault.
    ::testing::AssertionResult open_host(unsigned width, unsigned height) {
        display = open_x_display();
        if (!display) return ::testing::AssertionFailure() << no_x_display_message();
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        return ::testing::AssertionSuccess();
    }
    // The host's window, unless the test destroyed it already (and set `parent` to 0).
    void close_host() {
        if (!display) return;
        if (parent) XDestroyWindow(display, parent);
        XCloseDisplay(display);
        display = nullptr;
    }
    // The window embedded in the host's (its first child); 0 while there is none.
    ::Window embedded_window() const {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &up, &children, &count);
        const ::Window child = count ? children[0] : 0;
        if (children) XFree(children);
        return child;
    }

    Display* display = nullptr;
    ::Window parent = 0;
};

}  // namespace test_support
