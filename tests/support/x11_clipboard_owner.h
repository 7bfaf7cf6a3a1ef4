#pragma once
// Other programs on the X11 clipboard. `Owner`: one holding the CLIPBOARD selection, with a
// connection and a thread of its own that answer requests for it, with a text (as UTF8_STRING) or
// without one (it offers only an image format and refuses requests for text). `read_text`: one
// asking for the clipboard's text.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/wait.h"

namespace x11_clipboard_owner {

// A program's connection and window, and a thread that hands it every event the server sends once
// `start` is called. The thread ends before the connection closes.
class Client {
public:
    Client() : display_(XOpenDisplay(nullptr)) {
        if (display_) window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    }
    ~Client() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Null without a display.
    Display* display() const { return display_; }
    ::Window window() const { return window_; }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    void start(std::function<void(const XEvent&)> on_event) {
        if (!display_) return;
        XSync(display_, False);
        thread_ = std::thread([this, on_event = std::move(on_event)] {
            while (!stop_.load()) {
                pollfd connection{ConnectionNumber(display_), POLLIN, 0};
                poll(&connection, 1, 20);  // wakes to look at the stop flag
                while (XPending(display_)) {
                    XEvent e;
                    XNextEvent(display_, &e);
                    on_event(e);
                }
            }
        });
    }
    // Answers `request` with the property that holds the conversion, or None for a refusal.
    void reply(const XSelectionRequestEvent& request, Atom property) {
        XEvent e{};
        e.xselection.type = SelectionNotify;
        e.xselection.display = display_;
        e.xselection.requestor = request.requestor;
        e.xselection.selection = request.selection;
        e.xselection.target = request.target;
        e.xselection.property = property;
        e.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, 0, &e);
        XFlush(display_);
    }

private:
    Display* display_ = nullptr;
    ::Window window_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class Owner {
public:
    explicit Owner(std::optional<std::string> text) : text_(std::move(text)) {
        if (!client_.display()) return;
        clipboard_ = client_.atom("CLIPBOARD");
        targets_ = client_.atom("TARGETS");
        utf8_ = client_.atom("UTF8_STRING");
        image_ = client_.atom("image/png");
        XSetSelectionOwner(client_.display(), clipboard_, client_.window(), CurrentTime);
        client_.start([this](const XEvent& e) {
            if (e.type == SelectionRequest) answer(e.xselectionrequest);
        });
    }

    // The window that owns the clipboard (0 without a display).
    ::Window window() const { return client_.window(); }
    int requests() const { return requests_.load(); }

private:
    void answer(const XSelectionRequestEvent& request) {
        ++requests_;
        Display* display = client_.display();
        Atom given = None;  // refused
        if (request.target == targets_) {
            const Atom offered[] = {targets_, text_ ? utf8_ : image_};
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            given = request.property;
        } else if (request.target == utf8_ && text_) {
            XChangeProperty(display, request.requestor, request.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_->data()), int(text_->size()));
            given = request.property;
        }
        client_.reply(request, given);
    }

    std::optional<std::string> text_;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, image_ = 0;
    std::atomic<int> requests_{0};
    Client client_;  // last: its thread ends before the rest goes
};

// The 8-bit text in `window`'s `property`, which is deleted; nothing when there is none.
inline std::optional<std::string> take_text(Display* display, ::Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                       &data);
    std::optional<std::string> text;
    if (data && format == 8) text = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

// The clipboard's text as another program reads it, asking on `display` for `window`; `step` runs
// while it waits for the answer (a turn of a host's loop, say). Nothing when the owner refuses or
// does not answer before the deadline.
template <class Step>
std::optional<std::string> read_text(Display* display, ::Window window, Step&& step) {
    const Atom property = XInternAtom(display, "READ_CLIPBOARD_TEXT", False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "UTF8_STRING", False),
                      property, window, CurrentTime);
    XEvent answer{};
    const bool answered = test_support::wait_until(
        [&] { return XCheckTypedWindowEvent(display, window, SelectionNotify, &answer); },
        [&] {
            XSync(display, False);
            step();
        });
    if (!answered || answer.xselection.property == None) return std::nullopt;
    return take_text(display, window, property);
}

}  // namespace x11_clipboard_owner
