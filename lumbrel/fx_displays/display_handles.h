#pragma once
// The drag handles of the effect displays: the kit's handle tracking, and the gestures a handle's
// report turns into. The drag remembers the parameters it began, so the Ends always go to them,
// whatever happened to the record in between (the handle vanished, the parameters changed, the
// state was dropped).
#include <array>
#include <span>

#include "framework/params/param.h"
#include "lumbrel/widgets/drag_handles.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

using GestureShell = ui::Shell<ParamGesture>;

// The parameters one handle edits, in gesture order (one or two; null for none).
using HandleParams = std::array<plug::FloatParam*, 2>;

struct DisplayDragState {
    HandleDragState handles;
    HandleParams begun{};  // the parameters whose Begin is open

    DisplayDragState() = default;
    // A state dropped mid-drag hands its Ends to the editor.
    ~DisplayDragState();
    DisplayDragState(const DisplayDragState&) = delete;
    DisplayDragState& operator=(const DisplayDragState&) = delete;

    bool dragging() const { return handles.dragging; }
    // Active: dragged, or hovered while nothing is dragged.
    bool is_active(size_t index) const;
};

// The kit's tracking. Every display keeps its handles inside its plot, so a press within reach of
// one is on or beside the display and starts its drag, and a press away from every handle starts
// nothing.
HandleEvent update_display_handles(DisplayDragState& state, const ui::Event& event, ui::Cursor cursor,
                                   const ui::Rect& bounds, std::span<const ui::Point> handles,
                                   const GestureShell& shell);

// Ends the drag in progress when the handle it began on no longer edits the same parameters.
void end_stale_drag(DisplayDragState& state, std::span<const HandleParams> handle_params, GestureShell& shell);

// Pressed: Begin for each parameter. Released: End for each parameter begun. DoubleClicked: reset
// each to its default. Any other report does nothing here.
void apply_handle_gestures(DisplayDragState& state, const HandleEvent& event, const HandleParams& params,
                           GestureShell& shell);

// Set towards a plain value (clamped by the range) when it differs from the unmodulated value;
// a value that is not finite sends nothing.
void set_plain_if_changed(GestureShell& shell, plug::FloatParam* param, float plain);

// Grabbing while a handle is dragged, grab while one is hovered, else no preference.
ui::CursorKind handle_cursor(const DisplayDragState& state);

// Captured for presses, drags, releases and double clicks; hover changes only redraw.
ui::Status handle_event_status(const HandleEvent& event, GestureShell& shell);

}  // namespace lumbrel
