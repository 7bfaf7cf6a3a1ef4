#pragma once
// Endless drags: at the press the system cursor is hidden, and after every move it is put back
// where the press happened, so a drag never runs into the edge of the screen. Every hide is
// matched by exactly one show, by whichever operation leaves the locked mode.
//
// The cursor is reached through `ui::current_cursor_control()`: the window's during its events,
// a counting fake in tests (`ui::ScopedCursorControl`). GUI thread only.
#include <cstdint>

#include "toolkit/ui/geometry.h"

namespace lumbrel {

struct CursorLock {
    enum class Mode : uint32_t {
        Unlocked = 0,  // dragging, the cursor visible; deltas from the last point
        Locked = 1,    // dragging, the cursor hidden and warped back to the press
        Idle = 2,
    };

    Mode mode = Mode::Idle;
    float anchor_x = 0.0f, anchor_y = 0.0f;  // the press, window coordinates
    int32_t screen_x = 0, screen_y = 0;      // the cursor on the screen at the press (locked only)
    float last_x = 0.0f, last_y = 0.0f;      // the last point seen (unlocked)

    bool idle() const { return mode == Mode::Idle; }
    bool hides_cursor() const { return mode == Mode::Locked; }
};

// A lock at the press point (x, y). With `lock` (mouse, not touch) and a readable screen position
// the cursor is hidden and the lock is Locked; otherwise it is Unlocked with the cursor visible.
CursorLock begin_cursor_lock(float x, float y, bool lock);
// The movement of this step. Locked: from the anchor, warping the cursor back when it moved.
// Otherwise: from the last point, which becomes (x, y).
ui::Point cursor_lock_delta(CursorLock& lock, float x, float y);
void show_cursor();
// Shows the cursor when the lock hides it; the mode stays. For states being discarded.
void release_cursor_lock(const CursorLock& lock);
// Ends a drag: shows the cursor when the lock hides it, and the lock becomes Idle.
void end_cursor_lock(CursorLock& lock);

}  // namespace lumbrel
