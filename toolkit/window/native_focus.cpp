#include "toolkit/window/native_focus.h"

#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToEvent; after the standard headers, as it defines min and max
#endif

namespace ui {

bool NativeFocus::take_loss() { return std::exchange(lost_, false); }

#ifdef _WIN32

// pugl's window procedure reports the focus but passes the mouse capture's changes to
// DefWindowProc: a procedure in front of it sees them first.
struct LossWatch {
    static constexpr const wchar_t* kProp = L"VorlixNativeFocus";

    static LRESULT CALLBACK on_message(HWND w, UINT message, WPARAM wp, LPARAM lp) {
        auto* self = static_cast<NativeFocus*>(GetPropW(w, kProp));
        if (!self) return DefWindowProcW(w, message, wp, lp);
        // Another window took the mouse: the release of a held button goes there, not here.
        if (message == WM_CAPTURECHANGED && lp && reinterpret_cast<HWND>(lp) != w) self->lost_ = true;
        return CallWindowProcW(reinterpret_cast<WNDPROC>(self->previous_proc_), w, message, wp, lp);
    }
};

NativeFocus::NativeFocus(void* display, uintptr_t window, uintptr_t parent)
    : display_(display), window_(window), parent_(parent) {
    HWND w = reinterpret_cast<HWND>(window_);
    if (IsWindow(w) && SetPropW(w, LossWatch::kProp, this))
        previous_proc_ = reinterpret_cast<void*>(
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LossWatch::on_message)));
}

NativeFocus::~NativeFocus() {
    HWND w = reinterpret_cast<HWND>(window_);
    if (!IsWindow(w)) return;
    if (previous_proc_ && GetWindowLongPtrW(w, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&LossWatch::on_message))
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_proc_));
    RemovePropW(w, LossWatch::kProp);
}

bool NativeFocus::has_focus() const { return GetFocus() == reinterpret_cast<HWND>(window_); }

void NativeFocus::take() {
    HWND w = reinterpret_cast<HWND>(window_);
    if (IsWindowVisible(w) && GetFocus() != w) SetFocus(w);
}

void NativeFocus::give_back() {
    if (has_focus() && IsWindow(reinterpret_cast<HWND>(parent_))) SetFocus(reinterpret_cast<HWND>(parent_));
}

#else

// pugl reads X11's focus-out events and drops them. Xlib converts every event it reads from the
// connection through a per-display function, whoever reads it: one in front of the usual one sees
// the focus-outs first.
struct LossWatch {
    using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
    struct Hook {
        Display* display;
        WireToEvent previous;
    };
    static std::vector<Hook>& hooks() {
        static std::vector<Hook> h;
        return h;
    }
    static std::vector<NativeFocus*>& watchers() {
        static std::vector<NativeFocus*> w;
        return w;
    }

    static Bool on_wire(Display* d, XEvent* event, xEvent* wire) {
        WireToEvent previous = nullptr;
        for (const Hook& h : hooks())
            if (h.display == d) previous = h.previous;
        const Bool converted = previous ? previous(d, event, wire) : False;
        // Focus moving into a child window, or only following the pointer, is no loss.
        if (converted && event->type == FocusOut && event->xfocus.detail != NotifyInferior &&
            event->xfocus.detail != NotifyPointer) {
            for (NativeFocus* f : watchers())
                if (f->display_ == d && ::Window(f->window_) == event->xfocus.window) f->lost_ = true;
        }
        return converted;
    }
    static bool hooked(Display* d) {
        return std::any_of(hooks().begin(), hooks().end(), [&](const Hook& h) { return h.display == d; });
    }
    static void watch(NativeFocus& f) {
        auto* d = static_cast<Display*>(f.display_);
        if (!d) return;
        if (!hooked(d)) hooks().push_back({d, XESetWireToEvent(d, FocusOut, &on_wire)});
        watchers().push_back(&f);
    }
    static void unwatch(NativeFocus& f) {
        auto* d = static_cast<Display*>(f.display_);
        std::erase(watchers(), &f);
        if (!d || std::any_of(watchers().begin(), watchers().end(), [&](NativeFocus* w) { return w->display_ == d; }))
            return;
        std::erase_if(hooks(), [&](const Hook& h) {
            if (h.display != d) return false;
            XESetWireToEvent(d, FocusOut, h.previous);
            return true;
        });
    }
};

NativeFocus::NativeFocus(void* display, uintptr_t window, uintptr_t parent)
    : display_(display), window_(window), parent_(parent) {
    LossWatch::watch(*this);
}

NativeFocus::~NativeFocus() { LossWatch::unwatch(*this); }

namespace {
// Focusing a window that is not viewable is an X error, which would end the host.
bool viewable(Display* d, ::Window w) {
    XWindowAttributes attrs{};
    return w && XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable;
}
}  // namespace

bool NativeFocus::has_focus() const {
    auto* d = static_cast<Display*>(display_);
    if (!d) return false;
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(d, &focused, &revert);
    return focused == ::Window(window_);
}

void NativeFocus::take() {
    auto* d = static_cast<Display*>(display_);
    if (!d || has_focus() || !viewable(d, ::Window(window_))) return;
    // Should the window vanish while focused, the focus falls back to the host's window.
    XSetInputFocus(d, ::Window(window_), RevertToParent, CurrentTime);
    XFlush(d);
}

void NativeFocus::give_back() {
    auto* d = static_cast<Display*>(display_);
    if (!d || !has_focus() || !viewable(d, ::Window(parent_))) return;
    XSetInputFocus(d, ::Window(parent_), RevertToParent, CurrentTime);
    XFlush(d);
}

#endif

}  // namespace ui
