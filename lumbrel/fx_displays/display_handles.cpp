/*
 * Turns handle tracking into balanced parameter gestures for the displays. A display first calls
 * end_stale_drag, then update_display_handles, then passes the report to apply_handle_gestures or
 * sets values. The begun array is the shared record: it is filled on a press and cleared when the
 * Ends are sent, so each Begin gets its End even if the handles change meanwhile.
 */
#include "lumbrel/fx_displays/display_handles.h"

#include <cmath>

#include "lumbrel/widgets/open_gestures.h"

namespace lumbrel {

DisplayDragState::~DisplayDragState() {
    if (!handles.dragging) return;
    // No shell is at hand in a destructor, so the open gestures are handed over through
    // abandon_gesture.
    for (plug::FloatParam* p : begun)
        if (p) abandon_gesture({p});
}

bool DisplayDragState::is_active(size_t index) const {
    if (handles.dragging) return handles.dragged == index;
    return handles.hovered && handles.hover_index == index;
}

HandleEvent update_display_handles(DisplayDragState& state, const ui::Event& event, ui::Cursor cursor,
                                   const ui::Rect& bounds, std::span<const ui::Point> handles,
                                   const GestureShell& shell) {
    return update_drag_handles(state.handles, event, cursor, bounds, handles, shell);
}

namespace {
void end_begun(DisplayDragState& state, GestureShell& shell) {
    for (plug::FloatParam*& p : state.begun) {
        if (p) shell.publish(ParamGesture::end({p}));
        // Cleared after its End, so a second call sends nothing.
        p = nullptr;
    }
}
}  // namespace

void end_stale_drag(DisplayDragState& state, std::span<const HandleParams> handle_params, GestureShell& shell) {
    if (!state.handles.dragging) return;
    const size_t i = state.handles.dragged;
    // Compares the parameter pointers too, not just the index: when the echo point vanishes, index
    // 0 still exists but now means the low cut.
    if (i < handle_params.size() && handle_params[i] == state.begun) return;
    // Dropped together with the gestures; otherwise the drag would go on with no Begin open.
    state.handles.dragging = false;
    end_begun(state, shell);
    shell.request_redraw();
}

void apply_handle_gestures(DisplayDragState& state, const HandleEvent& event, const HandleParams& params,
                           GestureShell& shell) {
    switch (event.kind) {
        case HandleEvent::Kind::Pressed:
            end_begun(state, shell);  // never two open drags
            // Stored before the Begins go out; the Ends are later taken from here.
            state.begun = params;
            for (plug::FloatParam* p : params)
                if (p) shell.publish(ParamGesture::begin({p}));
            break;
        case HandleEvent::Kind::Released: end_begun(state, shell); break;
        case HandleEvent::Kind::DoubleClicked:
            for (plug::FloatParam* p : params)
                if (p) gesture_reset_default(shell, ParamRef{p});
            break;
        default: break;
    }
}

void set_plain_if_changed(GestureShell& shell, plug::FloatParam* param, float plain) {
    if (!param || !std::isfinite(plain)) return;
    gesture_set_normalized(shell, ParamRef{param}, param->plain_to_normalized(plain));
}

ui::CursorKind handle_cursor(const DisplayDragState& state) {
    if (state.handles.dragging) return ui::CursorKind::Grabbing;
    return state.handles.hovered ? ui::CursorKind::Grab : ui::CursorKind::None;
}

ui::Status handle_event_status(const HandleEvent& event, GestureShell& shell) {
    if (event.kind == HandleEvent::Kind::Nothing) return ui::Status::Ignored;
    shell.request_redraw();
    // Redraw stays Ignored, so a mere hover change doesn't claim the event.
    return event.kind == HandleEvent::Kind::Redraw ? ui::Status::Ignored : ui::Status::Captured;
}

}  // namespace lumbrel
