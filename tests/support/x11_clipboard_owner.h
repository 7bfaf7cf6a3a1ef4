#pragma once
// Other programs on the X11 clipboard. `Owner`: one holding the CLIPBOARD selection, with a
// connection and a thread of its own that answer requests for it, with a text (as UTF8_STRING, whole
// or in parts) or without one (it offers only an image format and refuses requests for text).
// `read_text`: one asking for the clipboard's text.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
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

// How an owner sends its text in parts (INCR), as programs do with large ones: it announces the
// transfer with a size, and each time the requestor deletes the property it puts the next part
// there, an empty one at the end.
struct InParts {
    size_t part = 500;                       // bytes a part
    std::optional<unsigned long> announced;  // the size announced; the text's own when unset
    std::optional<int> stop_after;           // sends only so many parts, and then nothing more
};

class Owner {
public:
    explicit Owner(std::optional<std::string> text, std::optional<InParts> in_parts = std::nullopt)
        : text_(std::move(text)), in_parts_(in_parts) {
        if (!client_.display()) return;
        clipboard_ = client_.atom("CLIPBOARD");
        targets_ = client_.atom("TARGETS");
        utf8_ = client_.atom("UTF8_STRING");
        image_ = client_.atom("image/png");
        incr_ = client_.atom("INCR");
        XSetSelectionOwner(client_.display(), clipboard_, client_.window(), CurrentTime);
        client_.start([this](const XEvent& e) {
            if (e.type == SelectionRequest) answer(e.xselectionrequest);
            if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) on_deleted(e.xproperty);
        });
    }

    // The window that owns the clipboard (0 without a display).
    ::Window window() const { return client_.window(); }
    int requests() const { return requests_.load(); }

    // A transfer in parts: the requestor's window and property; whether the requestor deleted the
    // announcement (it started the transfer, or refused it and left no property behind); whether
    // it deleted the empty last part (the transfer ended).
    ::Window requestor() const { return requestor_.load(); }
    Atom property() const { return property_.load(); }
    bool announcement_deleted() const { return announcement_deleted_.load(); }
    bool finished() const { return finished_.load(); }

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
        } else if (request.target == utf8_ && text_ && in_parts_) {
            requestor_.store(request.requestor);
            property_.store(request.property);
            sent_ = 0;
            parts_ = 0;
            ended_ = false;
            announcement_deleted_.store(false);
            finished_.store(false);
            // Told of the requestor's deletions from before the announcement on.
            XSelectInput(display, request.requestor, PropertyChangeMask);
            const long size = long(in_parts_->announced.value_or(text_->size()));
            XChangeProperty(display, request.requestor, request.property, incr_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            given = request.property;
        } else if (request.target == utf8_ && text_) {
            XChangeProperty(display, request.requestor, request.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_->data()), int(text_->size()));
            given = request.property;
        }
        client_.reply(request, given);
    }
    // The requestor deleted the property: it asks for the next part.
    void on_deleted(const XPropertyEvent& e) {
        if (e.window != requestor_.load() || e.atom != property_.load() || finished_.load()) return;
        if (ended_) {
            finished_.store(true);  // the empty part was taken
            XSelectInput(client_.display(), e.window, NoEventMask);
            XFlush(client_.display());
            return;
        }
        announcement_deleted_.store(true);
        if (in_parts_->stop_after && parts_ == *in_parts_->stop_after) return;
        const size_t part = std::min(in_parts_->part, text_->size() - sent_);
        XChangeProperty(client_.display(), e.window, e.atom, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_->data() + sent_), int(part));
        XFlush(client_.display());
        sent_ += part;
        ++parts_;
        ended_ = part == 0;
    }

    std::optional<std::string> text_;
    std::optional<InParts> in_parts_;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, image_ = 0, incr_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<::Window> requestor_{0};
    std::atomic<Atom> property_{0};
    std::atomic<bool> announcement_deleted_{false}, finished_{false};
    size_t sent_ = 0;  // the client's thread's
    int parts_ = 0;
    bool ended_ = false;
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
