#include "toolkit/window/native_focus.h"

#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <X11/Xlib.h>

#include "toolkit/window/x11_event_watch.h"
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

// pugl reads X11's focus-out events and drops them: the watch sees them as they are read.
NativeFocus::NativeFocus(void* display, uintptr_t window, uintptr_t parent)
    : display_(display), window_(window), parent_(parent) {
    auto* d = static_cast<Display*>(display_);
    if (!d) return;
    focus_out_ = std::make_unique<X11EventWatch>(d, FocusOut, [this](const XEvent& event) {
        // Focus moving into a child window, or only following the pointer, is no loss.
        if (::Window(window_) == event.xfocus.window && event.xfocus.detail != NotifyInferior &&
            event.xfocus.detail != NotifyPointer)
            lost_ = true;
    });
}

NativeFocus::~NativeFocus() = default;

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
