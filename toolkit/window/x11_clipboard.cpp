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
Error too_large_error() {
    return Error{unknown_clipboard_error("the clipboard text is too large to be read (over 1 MB)")};
}
Error stalled_error() {
    return Error{unknown_clipboard_error("the program holding the clipboard stopped sending its text before the end")};
}

// Waits for an event that `matches` (a predicate of XCheckIfEvent) until `deadline`; false when none
// came. Other events stay queued for the window's own event loop.
bool wait_for_event(Display* display, Clock::time_point deadline, XEvent& event,
                    Bool (*matches)(Display*, XEvent*, XPointer), XPointer argument) {
    for (;;) {
        // Flushes what was sent and reads whatever the server has sent, without blocking.
        if (XCheckIfEvent(display, &event, matches, argument)) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
}

// The owner's SelectionNotify for `window`, or false when none came before `deadline`.
bool wait_for_answer(Display* display, ::Window window, Atom selection, Clock::time_point deadline, XEvent& answer) {
    struct Wanted {
        ::Window window;
        Atom selection;
    } wanted{window, selection};
    return wait_for_event(
        display, deadline, answer,
        [](Display*, XEvent* e, XPointer p) -> Bool {
            const auto& w = *reinterpret_cast<const Wanted*>(p);
            return e->type == SelectionNotify && e->xselection.requestor == w.window &&
                   e->xselection.selection == w.selection;
        },
        reinterpret_cast<XPointer>(&wanted));
}

// A change of `property` on `window`: a new value (`state`), or any change with state -1. Only one
// that happened at or after the request numbered `since`, so none made before it counts.
struct PropertyChange {
    ::Window window;
    Atom property;
    int state;
    unsigned long since;
};
Bool is_change(Display*, XEvent* e, XPointer p) {
    const auto& c = *reinterpret_cast<const PropertyChange*>(p);
    return e->type == PropertyNotify && e->xproperty.window == c.window && e->xproperty.atom == c.property &&
           (c.state < 0 || e->xproperty.state == c.state) && e->xproperty.serial >= c.since;
}

// While a text is read, the window hears of its properties' changes: the parts of a large text
// come as new values. The window's events are put back as they were afterwards, and the changes
// the read caused are taken out of its queue.
class PropertyChanges {
public:
    PropertyChanges(Display* display, ::Window window, Atom property)
        : display_(display), window_(window), property_(property) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && !(attributes.your_event_mask & PropertyChangeMask)) {
            mask_ = attributes.your_event_mask;
            XSelectInput(display, window, mask_ | PropertyChangeMask);
            added_ = true;
        }
    }
    ~PropertyChanges() {
        if (added_) XSelectInput(display_, window_, mask_);
        PropertyChange any{window_, property_, -1, 0};
        XEvent e;
        while (XCheckIfEvent(display_, &e, is_change, reinterpret_cast<XPointer>(&any))) {
        }
    }
    PropertyChanges(const PropertyChanges&) = delete;
    PropertyChanges& operator=(const PropertyChanges&) = delete;

private:
    Display* display_;
    ::Window window_;
    Atom property_;
    long mask_ = 0;
    bool added_ = false;
};

// A text the owner sends in parts (INCR): deleting the property asks for the next part, and an
// empty part ends the text. The property is deleted however the read ends: the owner waits for
// that before each part, and would otherwise wait for a read that has given up.
Result<std::string> read_in_parts(Display* display, ::Window window, Atom property, Clock::time_point deadline,
                                  X11ErrorTrap& trap) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Its value is at least the text's size; deleting it starts the transfer.
    XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
    const unsigned long announced = data && format == 32 && count == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
    if (data) XFree(data);
    unsigned long since = NextRequest(display);
    XDeleteProperty(display, window, property);
    if (announced > kX11ClipboardLargestText) return too_large_error();
    std::string text;
    for (;;) {
        PropertyChange next_part{window, property, PropertyNewValue, since};
        XEvent e;
        if (!wait_for_event(display, deadline, e, is_change, reinterpret_cast<XPointer>(&next_part))) {
            XDeleteProperty(display, window, property);
            return stalled_error();
        }
        // One byte past the largest text: a part that brings the text over it is not read whole.
        const long longs = long((kX11ClipboardLargestText - text.size()) / 4 + 1);
        since = NextRequest(display);
        data = nullptr;
        const int status = XGetWindowProperty(display, window, property, 0, longs, True, AnyPropertyType, &type,
                                              &format, &count, &after, &data);
        if (status == Success && data && format == 8) text.append(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        if (auto error = trap.take_error()) return Error{unknown_clipboard_error(*error)};
        if (status != Success || type == None) return stalled_error();  // the owner deleted it itself
        if (after > 0 || text.size() > kX11ClipboardLargestText) {
            XDeleteProperty(display, window, property);  // only a part read whole was deleted
            return too_large_error();
        }
        if (format != 8) return Error{std::string(kClipboardConversionError)};
        if (count == 0) return text;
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

    const auto deadline = Clock::now() + timeout;
    const PropertyChanges changes(display, window, property);
    // An answer to an earlier read that came after its deadline is not this read's.
    XEvent answer{};
    while (XCheckTypedWindowEvent(display, window, SelectionNotify, &answer)) {
    }
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    if (!wait_for_answer(display, window, clipboard, deadline, answer))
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
    if (type == incr) return read_in_parts(display, window, property, deadline, trap);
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
