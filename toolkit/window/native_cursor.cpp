#include "toolkit/window/native_cursor.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "src/pugl.hpp"
// pugl sets the pointer to the cursor its view holds on every WM_SETCURSOR: the shape goes there.
namespace DGL_NAMESPACE {
#include "src/pugl-upstream/src/win.h"
}
#else
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#endif

namespace ui {

#ifdef _WIN32

NativeCursor::NativeCursor(void*, uintptr_t window, void* view) : display_(nullptr), window_(window), view_(view) {}

NativeCursor::~NativeCursor() {
    if (hidden_) ShowCursor(TRUE);
}

void NativeCursor::apply(CursorKind kind, bool hidden) {
    // Hidden for an endless drag: the pointer stays hidden wherever the drag takes it (no
    // WM_SETCURSOR reaches a window that captured the mouse). ShowCursor counts, so one call each way.
    if (hidden) {
        if (!hidden_) ShowCursor(FALSE);
        hidden_ = true;
        return;
    }
    if (hidden_) ShowCursor(TRUE);
    hidden_ = false;

    LPCTSTR id = IDC_ARROW;
    switch (kind) {
        case CursorKind::Pointer: id = IDC_HAND; break;
        case CursorKind::Grab:
        case CursorKind::Grabbing: id = IDC_SIZEALL; break;
        case CursorKind::Crosshair: id = IDC_CROSS; break;
        case CursorKind::ResizeHorizontal: id = IDC_SIZEWE; break;
        case CursorKind::ResizeVertical: id = IDC_SIZENS; break;
        case CursorKind::Text: id = IDC_IBEAM; break;
        default: break;
    }
    // Shared system cursors, never destroyed; no cursor at all hides the pointer over the window only.
    const HCURSOR cursor = kind == CursorKind::Hidden ? nullptr : LoadCursor(nullptr, id);
    auto* view = static_cast<DGL_NAMESPACE::PuglView*>(view_);
    if (!view) return;
    view->impl->cursor = cursor;
    // Now if the pointer is over the window; otherwise when it comes back.
    if (view->impl->mouseTracked) SetCursor(cursor);
}

std::optional<ScreenPoint> NativeCursor::position() {
    POINT p;
    if (!GetCursorPos(&p)) return std::nullopt;
    return ScreenPoint{int(p.x), int(p.y)};
}

void NativeCursor::warp(ScreenPoint p) { SetCursorPos(p.x, p.y); }

#else

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }

::Cursor load(Display* d, std::initializer_list<const char*> names, unsigned font_shape) {
    for (const char* n : names)
        if (::Cursor c = XcursorLibraryLoadCursor(d, n)) return c;
    return XCreateFontCursor(d, font_shape);
}

// X11 has no hidden cursor: a cursor of one transparent bitmap.
::Cursor blank(Display* d, ::Window w) {
    char none[8] = {};
    Pixmap p = XCreateBitmapFromData(d, w, none, 8, 8);
    XColor black{};
    ::Cursor c = XCreatePixmapCursor(d, p, p, &black, &black, 0, 0);
    XFreePixmap(d, p);
    return c;
}
}  // namespace

NativeCursor::NativeCursor(void* display, uintptr_t window, void*) : display_(display), window_(window), view_(nullptr) {}

NativeCursor::~NativeCursor() {
    for (unsigned long c : cursors_)
        if (c) XFreeCursor(dpy(display_), c);
}

void NativeCursor::apply(CursorKind kind, bool hidden) {
    if (hidden) kind = CursorKind::Hidden;
    size_t i = size_t(kind);
    if (cursors_.size() <= i) cursors_.resize(i + 1, 0);
    if (!cursors_[i]) {
        Display* d = dpy(display_);
        switch (kind) {
            case CursorKind::Pointer: cursors_[i] = load(d, {"pointer", "hand2"}, XC_hand2); break;
            case CursorKind::Grab: cursors_[i] = load(d, {"grab", "openhand", "hand1"}, XC_hand1); break;
            case CursorKind::Grabbing: cursors_[i] = load(d, {"grabbing", "closedhand", "fleur"}, XC_fleur); break;
            case CursorKind::Crosshair: cursors_[i] = load(d, {"crosshair"}, XC_crosshair); break;
            case CursorKind::ResizeHorizontal: cursors_[i] = load(d, {"ew-resize", "sb_h_double_arrow"}, XC_sb_h_double_arrow); break;
            case CursorKind::ResizeVertical: cursors_[i] = load(d, {"ns-resize", "sb_v_double_arrow"}, XC_sb_v_double_arrow); break;
            case CursorKind::Text: cursors_[i] = load(d, {"text", "xterm"}, XC_xterm); break;
            case CursorKind::Hidden: cursors_[i] = blank(d, ::Window(window_)); break;
            default: cursors_[i] = load(d, {"default", "left_ptr"}, XC_left_ptr); break;
        }
    }
    XDefineCursor(dpy(display_), ::Window(window_), cursors_[i]);
    XFlush(dpy(display_));
}

std::optional<ScreenPoint> NativeCursor::position() {
    Display* d = dpy(display_);
    ::Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
    return ScreenPoint{rx, ry};
}

void NativeCursor::warp(ScreenPoint p) {
    Display* d = dpy(display_);
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, p.x, p.y);
    XFlush(d);
}

#endif

}  // namespace ui
