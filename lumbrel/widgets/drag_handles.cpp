#include "lumbrel/widgets/drag_handles.h"

#include <limits>
#include <variant>

namespace lumbrel {

std::optional<size_t> nearest_handle_from(std::optional<size_t> best, float best_distance,
                                          std::span<const ui::Point> handles, size_t first, ui::Point p) {
    for (size_t i = first; i < handles.size(); ++i) {
        const float d = ui::distance(handles[i], p);
        if (d <= kHandleReach && d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

std::optional<size_t> hit_test_handles(std::span<const ui::Point> handles, ui::Point p) {
    return nearest_handle_from(std::nullopt, std::numeric_limits<float>::infinity(), handles, 0, p);
}

HandleEvent update_drag_handles(HandleDragState& state, const ui::Event& event, ui::Cursor cursor,
                                const ui::Rect& bounds, std::span<const ui::Point> handles, ui::Millis now) {
    // A release ends the drag wherever the cursor is, even outside the window: a drag left open
    // would leave the host's gesture open.
    if (auto* b = std::get_if<ui::ButtonReleased>(&event); b && b->button == ui::MouseButton::Left) {
        if (!state.dragging) return HandleEvent::nothing();
        state.dragging = false;
        return {HandleEvent::Kind::Released, state.dragged};
    }
    const auto position = cursor.position();
    if (!position) return HandleEvent::nothing();
    const ui::Point p = *position;

    if (std::holds_alternative<ui::CursorMoved>(event)) {
        if (state.dragging) {
            // The cursor reported where it already was (before a release, say) is no step: a
            // display that sets the values under the cursor would bring back what the host has
            // replaced meanwhile, such as a restored state.
            if (p == state.drag_last) return HandleEvent::nothing();
            state.drag_last = p;
            return {HandleEvent::Kind::Dragged, state.dragged, p};
        }
        const bool was = state.hovered;
        const auto hit = hit_test_handles(handles, p);
        if (!hit) {
            state.hovered = false;
            return was ? HandleEvent{HandleEvent::Kind::Redraw} : HandleEvent::nothing();
        }
        const bool over = bounds.contains(p);
        const bool changed_index = state.hover_index != *hit;
        state.hovered = over;
        state.hover_index = *hit;
        if (over ? (!was || changed_index) : was) return {HandleEvent::Kind::Redraw};
        return HandleEvent::nothing();
    }
    if (auto* b = std::get_if<ui::ButtonPressed>(&event); b && b->button == ui::MouseButton::Left) {
        const auto hit = hit_test_handles(handles, p);
        if (!hit) return HandleEvent::nothing();
        state.last_click = ui::Click::classify(p, ui::MouseButton::Left, now, state.last_click);
        if (state.last_click->is_double()) return {HandleEvent::Kind::DoubleClicked, *hit};
        state.dragging = true;
        state.dragged = *hit;
        state.drag_last = p;
        return {HandleEvent::Kind::Pressed, *hit};
    }
    return HandleEvent::nothing();
}

}  // namespace lumbrel
