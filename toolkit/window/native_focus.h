#pragma once
// The keyboard focus of an embedded window. A host's plug-in window does not hand its keyboard on
// by itself: the editor takes the focus when it is clicked (so its text fields and keys work) and
// hands it back to the host's window when it closes while holding it (so the host's own keys work
// again instead of going nowhere). GUI thread.
#include <cstdint>

namespace ui {

class NativeFocus {
public:
    // `display`: the X11 Display of the window's connection (unused on Windows).
    NativeFocus(void* display, uintptr_t window, uintptr_t parent);

    bool has_focus() const;
    // Nothing while the window is not shown.
    void take();
    // When this window has the focus: to the parent window.
    void give_back();

private:
    void* display_;
    uintptr_t window_;
    uintptr_t parent_;
};

}  // namespace ui
