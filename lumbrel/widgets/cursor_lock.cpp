/*
 * Turns cursor positions into per-step drag deltas, in a mode that begin_cursor_lock picks once
 * and that holds until end_cursor_lock.
 */
#include "lumbrel/widgets/cursor_lock.h"

#include <cmath>

#include "toolkit/ui/services.h"

namespace lumbrel {

CursorLock begin_cursor_lock(float x, float y, bool lock) {
    CursorLock l;
    l.anchor_x = l.last_x = x;
    l.anchor_y = l.last_y = y;
    l.mode = CursorLock::Mode::Unlocked;
    if (!lock) return l;
    ui::CursorControl& cursor = ui::current_cursor_control();
    // The position is read before hiding, so a failed read leaves nothing to undo.
    if (auto screen = cursor.position()) {
        cursor.hide();
        l.mode = CursorLock::Mode::Locked;
        l.screen_x = screen->x;
        l.screen_y = screen->y;
    }
    return l;
}

ui::Point cursor_lock_delta(CursorLock& lock, float x, float y) {
    if (lock.mode == CursorLock::Mode::Locked) {
        // With the anchor at x = 100, a move to 103 gives 3 and warps back; a following move to
        // 102 gives 2, not -1.
        const ui::Point d{x - lock.anchor_x, y - lock.anchor_y};
        // A move onto the anchor (as the warp itself reports) warps nothing, so the warp cannot feed itself.
        if (d.x != 0.0f || d.y != 0.0f) ui::current_cursor_control().set_position({lock.screen_x, lock.screen_y});
        return d;
    }
    const ui::Point d{x - lock.last_x, y - lock.last_y};
    lock.last_x = x;
    lock.last_y = y;
    return d;
}

void show_cursor() { ui::current_cursor_control().show(); }

void release_cursor_lock(const CursorLock& lock) {
    if (lock.hides_cursor()) show_cursor();
}

void end_cursor_lock(CursorLock& lock) {
    // Must run before the mode changes, since it reads the mode to decide whether to show the
    // cursor.
    release_cursor_lock(lock);
    lock.mode = CursorLock::Mode::Idle;
}

}  // namespace lumbrel
