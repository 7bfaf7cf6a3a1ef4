#pragma once
// Keeps the X errors of the editor's own connection away from the host. Xlib has one error handler
// per process and the host's may end it (Xlib's default handler exits), so every stretch of work on
// the connection runs inside a trap: it installs a handler of its own, and on leaving waits for the
// server to answer everything sent so far (XSync, when anything is unanswered) and puts the
// previous handler back. Errors of other connections (the host's) still go to the host's handler.
// Linux only; GUI thread.
#include <optional>
#include <string>

typedef struct _XDisplay Display;

namespace ui {

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    // A trap for the one request numbered `request` (XNextRequest before sending it): the errors
    // of other requests go on to the trap around this one, as if this one were not there.
    X11ErrorTrap(Display* display, unsigned long request);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server's answers to everything sent so far; the first error caught since the
    // trap was set (or since the last `take_error`), described, and forgotten.
    std::optional<std::string> take_error();

private:
    friend struct X11ErrorTrapAccess;
    Display* display_;
    X11ErrorTrap* outer_;
    unsigned long request_ = 0;  // 0: every request's
    int (*previous_)(Display*, void*) = nullptr;
    bool caught_ = false;
    unsigned char error_code_ = 0;
    unsigned char request_code_ = 0;
    unsigned char minor_code_ = 0;
};

}  // namespace ui
