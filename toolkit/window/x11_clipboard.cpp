#include "toolkit/window/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include "toolkit/window/x11_clipboard_keeper.h"
#include "toolkit/window/x11_error_trap.h"

namespace ui {
namespace {

using Clock = std::chrono::steady_clock;

Error empty_error() { return Error{std::string(kClipboardEmptyError)}; }

// The owner's SelectionNotify for `window`, or false when none came before `deadline`. Other events
// stay queued for the window's own event loop.
bool wait_for_answer(Display* display, ::Window window, Atom selection, Clock::time_point deadline, XEvent& answer) {
    for (;;) {
        // Flushes the request and reads whatever the server has sent, without blocking.
        while (XCheckTypedWindowEvent(display, window, SelectionNotify, &answer))
            if (answer.xselection.selection == selection) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
}

}  // namespace

Result<std::string> read_x11_clipboard(Display* display, unsigned long window_id, std::chrono::milliseconds timeout) {
    if (!display || !window_id) return Error{std::string(kClipboardNotSupportedError)};
    // What this process holds is read without a round trip through the server.
    if (auto held = x11_clipboard_keeper::held_text(DisplayString(display))) return std::move(*held);
    const ::Window window = window_id;
    X11ErrorTrap trap(display);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    // Where the owner puts the text: a property of our own window.
    const Atom property = XInternAtom(display, "_UI_CLIPBOARD_TEXT", False);

    const ::Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) return empty_error();

    // An answer to an earlier read that came after its deadline is not this read's.
    XEvent answer{};
    while (XCheckTypedWindowEvent(display, window, SelectionNotify, &answer)) {
    }
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    if (!wait_for_answer(display, window, clipboard, Clock::now() + timeout, answer))
        return Error{std::string(kClipboardOccupiedError)};
    // The owner has no text (only other formats), or it left in the meantime.
    if (answer.xselection.property == None) return empty_error();

    Atom type = None;
    int format = 0;
    unsigned long count = 0, size = 0;
    unsigned char* data = nullptr;
    // First the type and the size only.
    const int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                          &count, &size, &data);
    if (data) XFree(data);
    data = nullptr;
    if (status != Success) type = None;
    if (auto error = trap.take_error()) return Error{unknown_clipboard_error(*error)};
    if (type == None) return empty_error();
    if (type == incr) {
        // Left where it is: the owner gives up on a transfer that never starts.
        return Error{unknown_clipboard_error("the clipboard text is too large to be read")};
    }
    std::string text;
    unsigned long remaining = 0;
    if (XGetWindowProperty(display, window, property, 0, long((size + 3) / 4), True, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success &&
        data) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (auto error = trap.take_error()) return Error{unknown_clipboard_error(*error)};
    if (format != 8) return Error{std::string(kClipboardConversionError)};
    return text;
}

Result<Ok> write_x11_clipboard(Display* display, std::string_view text) {
    if (!display) return Error{std::string(kClipboardNotSupportedError)};
    return x11_clipboard_keeper::hold(DisplayString(display), std::string(text));
}

}  // namespace ui
