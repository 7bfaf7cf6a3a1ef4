#include "toolkit/window/x11_error_trap.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace ui {
namespace {

// The innermost trap; traps nest (a trap around the whole idle, one around a clipboard read).
X11ErrorTrap* innermost = nullptr;

// Waits for the server's answers to everything sent so far. When the last request sent has been
// answered already, every error has arrived too and no round trip is needed: a tick that drew
// nothing costs the host's GUI thread none.
void settle(Display* display) {
    if (XNextRequest(display) - 1 != XLastKnownRequestProcessed(display)) XSync(display, False);
}

}  // namespace

struct X11ErrorTrapAccess {
    static int on_error(Display* display, XErrorEvent* error) {
        bool trapped = false;
        for (X11ErrorTrap* trap = innermost; trap; trap = trap->outer_) {
            if (trap->display_ != display) continue;
            trapped = true;
            if (trap->request_ && trap->request_ != error->serial) continue;
            if (!trap->caught_) {
                trap->caught_ = true;
                trap->error_code_ = error->error_code;
                trap->request_code_ = error->request_code;
                trap->minor_code_ = error->minor_code;
            }
            return 0;
        }
        // One request's trap and none around it for the others: still not the host's.
        if (trapped) return 0;
        // Another connection's error: the handler that was there before the outermost trap.
        X11ErrorTrap* outermost = innermost;
        while (outermost && outermost->outer_) outermost = outermost->outer_;
        auto previous = outermost ? reinterpret_cast<XErrorHandler>(outermost->previous_) : nullptr;
        return previous ? previous(display, error) : 0;
    }
};

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(innermost) {
    previous_ = reinterpret_cast<int (*)(Display*, void*)>(XSetErrorHandler(&X11ErrorTrapAccess::on_error));
    innermost = this;
}

X11ErrorTrap::X11ErrorTrap(Display* display, unsigned long request) : X11ErrorTrap(display) { request_ = request; }

X11ErrorTrap::~X11ErrorTrap() {
    if (display_) settle(display_);
    innermost = outer_;
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
}

std::optional<std::string> X11ErrorTrap::take_error() {
    if (display_) settle(display_);
    if (!caught_) return std::nullopt;
    caught_ = false;
    char text[160] = {};
    XGetErrorText(display_, error_code_, text, int(sizeof text));
    char description[256];
    std::snprintf(description, sizeof description, "X error %s (request %u.%u)", text, unsigned(request_code_),
                  unsigned(minor_code_));
    return std::string(description);
}

}  // namespace ui
