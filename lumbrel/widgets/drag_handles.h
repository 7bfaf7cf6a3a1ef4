#pragma once
// Draggable points of the displays: hover, press, drag, release and double click of handles given
// as points in window coordinates. The display decides what a handle's position means; this only
// turns mouse events into `HandleEvent`s. A handle is within reach up to 10 px (straight line,
// 10 included). GUI thread, inside a widget's update.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/ui/click.h"
#include "toolkit/ui/event.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

inline constexpr float kHandleReach = 10.0f;

struct HandleDragState {
    bool dragging = false;
    size_t dragged = 0;
    ui::Point drag_last;  // the cursor at the drag's last step
    bool hovered = false;
    size_t hover_index = 0;  // kept when the flag clears
    std::optional<ui::Click> last_click;
};

struct HandleEvent {
    enum class Kind : int8_t { Nothing = -1, Pressed = 0, DoubleClicked = 1, Dragged = 2, Released = 3, Redraw = 4 };

    Kind kind = Kind::Nothing;
    size_t index = 0;  // Pressed, DoubleClicked, Dragged, Released
    ui::Point point;   // Dragged: the cursor

    static HandleEvent nothing() { return {}; }
    friend bool operator==(const HandleEvent&, const HandleEvent&) = default;
};

// The nearest handle within reach of `p`; of equally near ones the earliest.
std::optional<size_t> hit_test_handles(std::span<const ui::Point> handles, ui::Point p);
// One step of that search: keeps `best` unless a handle after it is strictly nearer and within
// reach. `best_distance` is the best distance so far (infinity for none).
std::optional<size_t> nearest_handle_from(std::optional<size_t> best, float best_distance,
                                          std::span<const ui::Point> handles, size_t first, ui::Point p);

// `now` is the shell's clock, for double clicks.
HandleEvent update_drag_handles(HandleDragState& state, const ui::Event& event, ui::Cursor cursor,
                                const ui::Rect& bounds, std::span<const ui::Point> handles, ui::Millis now);
template <class M>
HandleEvent update_drag_handles(HandleDragState& state, const ui::Event& event, ui::Cursor cursor,
                                const ui::Rect& bounds, std::span<const ui::Point> handles, const ui::Shell<M>& shell) {
    return update_drag_handles(state, event, cursor, bounds, handles, shell.now());
}

}  // namespace lumbrel
