#pragma once
// The system cursor of one window: its shape, and its screen position for endless drags.
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/ui/event.h"
#include "toolkit/ui/services.h"

namespace ui {

class NativeCursor {
public:
    // `display`: the X11 Display of the window's connection. `view`: the window's pugl view, which
    // on Windows re-applies its own cursor whenever the pointer moves (unused on Linux).
    NativeCursor(void* display, uintptr_t window, void* view);
    ~NativeCursor();
    NativeCursor(const NativeCursor&) = delete;
    NativeCursor& operator=(const NativeCursor&) = delete;

    void apply(CursorKind kind, bool hidden);
    std::optional<ScreenPoint> position();
    void warp(ScreenPoint p);

private:
    void* display_;
    uintptr_t window_;
    void* view_;
    std::vector<unsigned long> cursors_;  // X11: one per kind, loaded when first used
    bool hidden_ = false;                 // Windows: the pointer is hidden by one ShowCursor(FALSE)
};

}  // namespace ui
