/*
 * Puts on_wire in Xlib's wire-to-event table, so an event is first converted by the function that
 * was there before and then passed to the watches matching its display and type. Constructing a
 * watch registers it and destroying it unregisters it, through two process-wide lists without a
 * lock, so all of this belongs to one thread.
 */
#include "toolkit/window/x11_event_watch.h"

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToEvent; after the standard headers, as it defines min and max

namespace ui {

// One hook in front of Xlib's own converter per display and event type, for all the watches on it.
struct X11EventHooks {
    using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
    struct Hook {
        Display* display;
        int type;
        WireToEvent previous;
    };
    static std::vector<Hook>& hooks() {
        static std::vector<Hook> h;
        return h;
    }
    static std::vector<X11EventWatch*>& watches() {
        static std::vector<X11EventWatch*> w;
        return w;
    }

    static Bool on_wire(Display* d, XEvent* event, xEvent* wire) {
        const int type = wire->u.u.type & 0x7f;  // the top bit marks a sent event
        WireToEvent previous = nullptr;
        for (const Hook& h : hooks())
            if (h.display == d && h.type == type) previous = h.previous;
        // The callbacks run inside Xlib's reading and while the list is iterated, so they must not
        // create or destroy a watch.
        const Bool converted = previous ? previous(d, event, wire) : False;
        if (converted)
            for (X11EventWatch* w : watches())
                if (w->display_ == d && w->type_ == event->type) w->seen_(*event);
        return converted;
    }
    static void add(X11EventWatch& w) {
        // A second hook for the same pair would save on_wire as its own previous converter, and
        // on_wire would then call itself without end.
        if (std::none_of(hooks().begin(), hooks().end(), [&](const Hook& h) { return same(h, w); }))
            hooks().push_back({w.display_, w.type_, XESetWireToEvent(w.display_, w.type_, &on_wire)});
        watches().push_back(&w);
    }
    static void remove(X11EventWatch& w) {
        // Erased first, so the search below finds only other watches: of two on one pair, the
        // first to go leaves the hook and the second restores the converter.
        std::erase(watches(), &w);
        if (std::any_of(watches().begin(), watches().end(),
                        [&](X11EventWatch* o) { return o->display_ == w.display_ && o->type_ == w.type_; }))
            return;
        std::erase_if(hooks(), [&](const Hook& h) {
            if (!same(h, w)) return false;
            XESetWireToEvent(w.display_, w.type_, h.previous);
            return true;
        });
    }
    static bool same(const Hook& h, const X11EventWatch& w) { return h.display == w.display_ && h.type == w.type_; }
};

X11EventWatch::X11EventWatch(Display* display, int type, std::function<void(const XEvent&)> seen)
    : display_(display), type_(type), seen_(std::move(seen)) {
    if (display_) X11EventHooks::add(*this);
}

X11EventWatch::~X11EventWatch() {
    if (display_) X11EventHooks::remove(*this);
}

}  // namespace ui
