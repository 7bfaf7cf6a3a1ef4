#pragma once
// Another program holding the X11 clipboard: a connection and a thread of its own that own the
// CLIPBOARD selection and answer requests for it, with a text (as UTF8_STRING) or without one
// (it offers only an image format and refuses requests for text).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace x11_clipboard_owner {

class Owner {
public:
    explicit Owner(std::optional<std::string> text) : text_(std::move(text)) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        image_ = XInternAtom(display_, "image/png", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~Owner() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    // The window that owns the clipboard (0 without a display).
    ::Window window() const { return window_; }
    int requests() const { return requests_.load(); }

private:
    void serve() {
        while (!stop_.load()) {
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 20);  // wakes to look at the stop flag
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == SelectionRequest) answer(e.xselectionrequest);
            }
        }
    }
    void answer(const XSelectionRequestEvent& request) {
        ++requests_;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display_;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;  // refused
        if (request.target == targets_) {
            const Atom offered[] = {targets_, text_ ? utf8_ : image_};
            XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            reply.property = request.property;
        } else if (request.target == utf8_ && text_) {
            XChangeProperty(display_, request.requestor, request.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_->data()), int(text_->size()));
            reply.property = request.property;
        }
        XEvent e{};
        e.xselection = reply;
        XSendEvent(display_, request.requestor, False, 0, &e);
        XFlush(display_);
    }

    std::optional<std::string> text_;
    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, image_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace x11_clipboard_owner
