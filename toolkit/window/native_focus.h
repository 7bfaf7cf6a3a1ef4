#pragma once
// The keyboard focus of an embedded window. A host's plug-in window does not hand its keyboard on
// by itself: the editor takes the focus when it is clicked (so its text fields and keys work) and
// hands it back to the host's window when it closes while holding it (so the host's own keys work
// again instead of going nowhere). It also notices the losses that pugl does not report, so that a
// drag whose release will never arrive still ends. GUI thread.
#include <cstdint>
#include <memory>

namespace ui {

class X11EventWatch;

class NativeFocus {
public:
    // `display`: the X11 Display of the window's connection (unused on Windows).
    NativeFocus(void* display, uintptr_t window, uintptr_t parent);
    ~NativeFocus();
    NativeFocus(const NativeFocus&) = delete;
    NativeFocus& operator=(const NativeFocus&) = delete;

    bool has_focus() const;
    // Nothing while the window is not shown.
    void take();
    // When this window has the focus: to the parent window.
    void give_back();
    // True once after the window lost what pugl does not pass on: the keyboard focus on X11 (pugl
    // reads its focus-out events and drops them), the mouse capture to another window on Windows
    // (pugl reports the focus itself there).
    bool take_loss();

private:
    friend struct LossWatch;

    void* display_;
    uintptr_t window_;
    uintptr_t parent_;
    bool lost_ = false;
    void* previous_proc_ = nullptr;  // Windows: the window procedure this one passes messages on to
#ifndef _WIN32
    std::unique_ptr<X11EventWatch> focus_out_;
#endif
};

}  // namespace ui
