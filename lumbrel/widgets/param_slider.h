#pragma once
// A horizontal slider bound to a float parameter: a sunken track, a fill bar (from the left, or
// from the middle when bipolar), a round thumb, and optionally a label and the value text above.
// A press jumps to the cursor and drags; with Shift it drags finely (a tenth of the movement, the
// cursor hidden) and releasing Shift mid-drag carries on from there; Ctrl-click or a double click
// resets. A disabled slider ends a running drag at its next event.
#include <optional>
#include <string>

#include "lumbrel/widgets/cursor_lock.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct ParamSlider {
    ui::Font font = ui::Font::geist();
    ui::Length height = ui::kFill;  // not fixed: 31 with a label, 12 without
    ui::Length width = ui::kFill;
    ParamRef param;  // float
    ui::Color accent = ui::rgb(255, 138, 61);
    std::optional<std::string> label;
    float text_size = 11.0f;
    bool bipolar = false;
    bool disabled = false;
};

// Discarded in the middle of a drag, it shows a hidden cursor again and hands the End it owes to
// `abandon_gesture`.
struct ParamSliderState {
    ParamSliderState() = default;
    ~ParamSliderState();
    ParamSliderState(const ParamSliderState&) = delete;
    ParamSliderState& operator=(const ParamSliderState&) = delete;

    CursorLock drag;         // the fine drag's lock; Idle when no fine drag runs
    float value = 0.0f;      // the value the drag has reached
    float position = 0.0f;   // the cursor's track position at the drag's last step
    float residual = 0.0f;   // value minus the cursor's track position after leaving fine mode
    uint32_t restores = 0;   // the target's restores when the drag last looked
    bool dragging = false;
    ParamRef target;  // the parameter the drag began on
    std::optional<ui::Click> last_click;
    ui::Modifiers modifiers;
    bool hovered = false;
};

// The drag steps. `position` is the cursor's place on the track, 0..1; `fine` is Shift; `lock`
// hides the cursor (mouse, not touch); `track_width` is in pixels (at least 1).
void slider_drag_begin(ParamSliderState& state, ui::Shell<ParamGesture>& shell, ParamRef param, float x, float y,
                       float position, bool fine, bool lock);
void slider_drag_move(ParamSliderState& state, ui::Shell<ParamGesture>& shell, ParamRef param, float x, float y,
                      float position, bool fine, bool lock, float track_width);
// Leaves fine mode unless `hold` (Shift still held), keeping the value where the fine drag put it.
void end_slider_drag(ParamSliderState& state, float position, bool hold);

ui::Lengths slider_size(const ParamSlider& slider);
float slider_height(const ParamSlider& slider);
void draw_param_slider(const ParamSlider& slider, const ParamSliderState& state, ui::Canvas& canvas,
                       const ui::Rect& bounds, ui::Cursor cursor);
ui::Status update_param_slider(const ParamSlider& slider, ParamSliderState& state, const ui::Event& event,
                               const ui::Rect& bounds, ui::Cursor cursor, ui::Shell<ParamGesture>& shell);
ui::CursorKind slider_mouse_interaction(const ParamSlider& slider, const ParamSliderState& state,
                                        const ui::Rect& bounds, ui::Cursor cursor);

ui::Element<ParamGesture> param_slider(ParamSlider slider);

}  // namespace lumbrel
