#include "window/native_focus.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

namespace ui {

NativeFocus::NativeFocus(void* display, uintptr_t window, uintptr_t parent)
    : display_(display), window_(window), parent_(parent) {}

#ifdef _WIN32

bool NativeFocus::has_focus() const { return GetFocus() == reinterpret_cast<HWND>(window_); }

void NativeFocus::take() {
    HWND w = reinterpret_cast<HWND>(window_);
    if (IsWindowVisible(w) && GetFocus() != w) SetFocus(w);
}

void NativeFocus::give_back() {
    if (has_focus() && IsWindow(reinterpret_cast<HWND>(parent_))) SetFocus(reinterpret_cast<HWND>(parent_));
}

#else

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
