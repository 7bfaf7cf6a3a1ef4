/*
 * Turns mouse and modifier events into Begin, Set and End gestures for one parameter, and draws
 * the slider from the parameter's value. The update function works out the cursor's place on the
 * track, 0 to 1, and passes it to the drag steps, which share the drag state. In a plain drag the
 * value is that position plus a residual; in a fine drag a tenth of the cursor's travel is added
 * to the value reached. Each step first checks for a restored state, so that it continues from the
 * restored value.
 */
#include "lumbrel/widgets/param_slider.h"

#include <algorithm>
#include <cmath>

#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/kit_program.h"
#include "lumbrel/widgets/open_gestures.h"

namespace lumbrel {
namespace {

// The value after one step, pushed as Set only when the drag moves it: the pointer reported where
// it is (by a warp, or before the release) sends nothing, whatever the host has set meanwhile.
void move_to(ParamSliderState& state, ui::Shell<ParamGesture>& shell, ParamRef param, float value) {
    // Storing the clamped value means fine travel beyond an end does not pile up. A residual does
    // persist: with 0.2, position 0.9 gives 1, and the value leaves 1 once the cursor is back
    // below 0.8.
    value = std::clamp(value, 0.0f, 1.0f);
    if (value != state.value) gesture_set_normalized(shell, param, value);
    state.value = value;
}

// A restore since the drag last looked is its new start: the drag goes on from the restored value
// by the cursor's travel from here, also where it set the value under the cursor.
void follow_slider_restore(ParamSliderState& state) {
    if (!follow_restore(*state.target.param, state.value, state.restores)) return;
    // Uses the position of the last step, so this must run before that is overwritten. Last
    // position 0.5 and restored value 0.2 give -0.3; a move to 0.6 then yields 0.3.
    state.residual = state.value - state.position;
}

// Ends a drag: End for the parameter it began on, the cursor shown, the state idle.
void finish_drag(ParamSliderState& state, ui::Shell<ParamGesture>& shell) {
    // The End names the stored target, not the widget's present parameter, which may have changed.
    // Without a running drag nothing is published, so calling this at any time is harmless.
    if (state.dragging) shell.publish(ParamGesture::end(state.target));
    end_cursor_lock(state.drag);
    state.residual = 0.0f;
    state.dragging = false;
}

// Leaves 6 pixels at each side, half the thumb's width, so the thumb stays inside the bounds at
// both ends. The floor of 1 keeps the divisions by this width finite.
float track_width(const ui::Rect& b) { return std::max(b.width - 12.0f, 1.0f); }

}  // namespace

// There is no shell to publish through here, so the End waits in the abandoned list until an
// editor settles it.
ParamSliderState::~ParamSliderState() {
    release_cursor_lock(drag);
    if (dragging) abandon_gesture(target);
}

void slider_drag_begin(ParamSliderState& state, ui::Shell<ParamGesture>& shell, ParamRef param, float x, float y,
                       float position, bool fine, bool lock) {
    // Begin comes first so that the Set of a plain press falls inside the gesture.
    shell.publish(ParamGesture::begin(param));
    state.dragging = true;
    state.target = param;
    state.residual = 0.0f;
    state.value = param.param->normalized_value();
    state.position = position;
    state.restores = param.param->restores();
    end_cursor_lock(state.drag);
    if (fine) {
        state.drag = begin_cursor_lock(x, y, lock);
        return;
    }
    // A plain press jumps to the cursor, whatever value the drag starts from.
    gesture_set_normalized(shell, param, position);
    // Stored even when no Set was needed, so a following move that reports the same position
    // counts as no change.
    state.value = position;
}

void slider_drag_move(ParamSliderState& state, ui::Shell<ParamGesture>& shell, ParamRef param, float x, float y,
                      float position, bool fine, bool lock, float track_width) {
    if (!state.dragging) return;
    follow_slider_restore(state);
    float value;
    if (fine) {
        // Shift pressed during the drag: the fine drag goes on from the value reached.
        if (state.drag.idle()) state.drag = begin_cursor_lock(x, y, lock);
        const ui::Point d = cursor_lock_delta(state.drag, x, y);
        // 30 pixels on a 300 pixel track change the value by 0.01.
        value = state.value + d.x * 0.1f / std::max(track_width, 1.0f);
    } else {
        // Does nothing unless a fine drag was still running. In that case the new residual makes
        // the next line return the value already reached, so the thumb does not jump.
        end_slider_drag(state, position, false);
        value = position + state.residual;
    }
    state.position = position;
    move_to(state, shell, param, value);
}

void end_slider_drag(ParamSliderState& state, float position, bool hold) {
    if (!state.dragging) return;
    follow_slider_restore(state);
    if (hold || state.drag.idle()) return;
    end_cursor_lock(state.drag);
    // A fine drag that reached 0.52 with the cursor at 0.80 leaves -0.28, so moving on to 0.85
    // gives 0.57.
    state.residual = state.value - position;
}

float slider_height(const ParamSlider& s) {
    if (s.height.kind() == ui::Length::Kind::Fixed) return s.height.value();
    return s.label ? 31.0f : 12.0f;
}

// Reports the lengths as configured, while param_slider lays out with the resolved slider_height.
ui::Lengths slider_size(const ParamSlider& s) { return {s.width, s.height}; }

void draw_param_slider(const ParamSlider& s, const ParamSliderState& state, ui::Canvas& canvas, const ui::Rect& b,
                       ui::Cursor cursor) {
    const plug::Param& p = *s.param.param;
    float v = p.modulated_normalized_value();
    // NaN is caught first because clamp would let it through into the geometry.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    const bool dragging = state.dragging && !s.disabled;
    const float a = s.disabled ? 0.4f : 1.0f;
    const ui::Color fill = s.disabled ? ui::rgb(58, 63, 70) : s.accent;
    const ui::Color value_text = s.disabled ? ui::rgb(90, 96, 104) : dragging ? s.accent : ui::rgb(233, 235, 238);
    const ui::Color label_text = s.disabled ? ui::rgb(90, 96, 104) : ui::rgb(154, 160, 168);

    if (s.label) {
        draw_text(canvas, *s.label, s.font, s.text_size, b.x, b.y + 7.5f, TextAlign::Left, label_text, kNoClip);
        draw_text(canvas, p.normalized_to_text(p.modulated_normalized_value()), ui::Font::geist_mono(), s.text_size,
                  b.right(), b.y + 7.5f, TextAlign::Right, value_text, kNoClip);
    }
    const float tw = track_width(b);
    const float cy = b.y + b.height - 6.0f;
    draw_inset_panel(canvas, {b.x + 3, cy - 3, tw + 6, 6}, 3.0f, a);
    const float start = s.bipolar ? b.x + 6 + tw / 2 : b.x + 6;
    const float end = b.x + 6 + v * tw;
    // The value may lie on either side of the start. With b.x 0, a 200 pixel track, bipolar and v
    // 0.25, start is 106 and end 56, so the bar begins at 54 and is 54 wide. The padding leaves 4
    // pixels visible when both meet.
    fill_rounded_rect(canvas, {std::min(start, end) - 2, cy - 2, std::abs(end - start) + 4, 4}, 2.0f, fill);
    const float lift = !s.disabled && (cursor.is_over(b) || state.dragging) ? 0.08f : 0.0f;
    const ui::Rect thumb{end - 6, cy - 6, 12, 12};
    fill_gradient_box(canvas, thumb, 6.0f, lerp_color(ui::rgb(164, 170, 177), ui::Color::white(), lift),
                      lerp_color(ui::rgb(128, 134, 142), ui::Color::white(), lift), a);
    if (dragging) {
        ui::Quad ring;
        ring.bounds = thumb;
        ring.border = {s.accent.with_alpha(0.6f), 1.0f, ui::Radius::all(6.0f)};
        canvas.fill_quad(ring);
    }
}

ui::Status update_param_slider(const ParamSlider& s, ParamSliderState& state, const ui::Event& event,
                               const ui::Rect& b, ui::Cursor cursor, ui::Shell<ParamGesture>& shell) {
    if (s.disabled) {
        finish_drag(state, shell);
        if (state.hovered) {
            state.hovered = false;
            shell.request_redraw();
        }
        return ui::Status::Ignored;
    }
    // A drag whose widget was bound to another parameter since the press ends on the old one.
    if (state.dragging && !(state.target == s.param)) finish_drag(state, shell);

    const ui::Point pt = cursor.position().value_or(ui::Point{});
    const float tw = track_width(b);
    // With b.x 10 and width 212 the track is 200 wide and starts at 16, so a cursor at 66 gives
    // 0.25.
    const float position = std::clamp((pt.x - (b.x + 6)) / tw, 0.0f, 1.0f);
    const bool fine = state.modifiers.shift;
    const bool over = cursor.is_over(b);

    if (auto* m = std::get_if<ui::ModifiersChanged>(&event)) {
        state.modifiers = m->modifiers;
        // Shift released without any movement leaves fine mode at once, taking the residual from
        // the cursor's present place.
        end_slider_drag(state, position, m->modifiers.shift);
        return ui::Status::Ignored;
    }
    if (std::holds_alternative<ui::CursorMoved>(event)) {
        if (state.hovered != over) shell.request_redraw();
        state.hovered = over;
        if (!state.dragging) return ui::Status::Ignored;
        slider_drag_move(state, shell, s.param, pt.x, pt.y, position, fine, true, tw);
        shell.request_redraw();
        return ui::Status::Captured;
    }
    if (auto* p = std::get_if<ui::ButtonPressed>(&event); p && p->button == ui::MouseButton::Left) {
        // A press while dragging means the last release never arrived: that drag ends first.
        finish_drag(state, shell);
        if (!over) return ui::Status::Ignored;
        state.last_click = ui::Click::classify(pt, ui::MouseButton::Left, shell.now(), state.last_click);
        // A reset sends its own Begin and End and leaves dragging false, so later moves and the
        // release do nothing to the parameter.
        if (state.modifiers.ctrl || state.last_click->is_double()) gesture_reset_default(shell, s.param);
        else slider_drag_begin(state, shell, s.param, pt.x, pt.y, position, fine, true);
        shell.request_redraw();
        return ui::Status::Captured;
    }
    if (auto* r = std::get_if<ui::ButtonReleased>(&event); r && r->button == ui::MouseButton::Left) {
        // Being over the slider is not required, since a drag may end anywhere.
        if (!state.dragging) return ui::Status::Ignored;
        finish_drag(state, shell);
        state.hovered = over;
        shell.request_redraw();
        return ui::Status::Captured;
    }
    return ui::Status::Ignored;
}

ui::CursorKind slider_mouse_interaction(const ParamSlider& s, const ParamSliderState& state, const ui::Rect& b,
                                        ui::Cursor cursor) {
    const bool over = cursor.is_over(b);
    if (s.disabled) return over ? ui::CursorKind::Default : ui::CursorKind::None;
    if (state.drag.hides_cursor()) return ui::CursorKind::Hidden;
    if (state.dragging || over) return ui::CursorKind::Pointer;
    return ui::CursorKind::None;  // outside: no say
}

ui::Element<ParamGesture> param_slider(ParamSlider slider) {
    // Both lengths are read before the slider is moved into the program.
    const ui::Length w = slider.width;
    const ui::Length h = slider_height(slider);
    using Program = KitProgram<ParamSlider, ParamSliderState, draw_param_slider, update_param_slider,
                               slider_mouse_interaction>;
    return ui::canvas<ParamGesture>(Program{std::move(slider)}, w, h);
}

}  // namespace lumbrel
