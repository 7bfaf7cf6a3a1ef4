#include "lumbrel/modulation/lfo_shape_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lumbrel/modulation/lfo_shape.h"
#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/kit_program.h"
#include "lumbrel/widgets/open_gestures.h"

namespace lumbrel {
namespace {

constexpr float kInset = 8.0f;
constexpr float kPixelsPerDivision = 24.0f;
// A drag of 300 px to the left sweeps the whole rate range (a rightward drag lowers the rate).
constexpr float kPixelsPerRateRange = -300.0f;
constexpr float kFineFactor = 0.2f;
constexpr float kWheelRateStep = 0.02f;
constexpr float kWheelPixelsPerLine = 20.0f;

bool interactive(const LfoShapeView& v) { return v.rate_param.has_value(); }

// Ends a running drag: shows the cursor and sends the End the press owes.
void end_drag(LfoShapeState& s, ui::Shell<ParamGesture>& shell) {
    end_cursor_lock(s.lock);
    if (s.begun) shell.publish(ParamGesture::end(*s.begun));
    s.begun.reset();
    s.steps_division = false;
}

ui::Status press(const LfoShapeView& v, LfoShapeState& s, ui::Point at, ui::Shell<ParamGesture>& shell) {
    // A drag whose release never came is closed before anything new begins.
    if (!s.lock.idle()) end_drag(s, shell);
    const ParamRef rate = *v.rate_param;
    s.last_click = ui::Click::classify(at, ui::MouseButton::Left, shell.now(), s.last_click);
    if (s.last_click->is_double()) {
        gesture_reset_default(shell, rate);
        return ui::Status::Captured;
    }
    const int division = lfo_sync_division(v);
    if (division != 0) {
        s.steps_division = true;
        s.accum = float(division);
        s.restores = v.sync_param->param->restores();
    } else {
        shell.publish(ParamGesture::begin(rate));
        s.begun = rate;
        s.accum = rate.param->normalized_value();
        s.restores = rate.param->restores();
    }
    s.lock = begin_cursor_lock(at.x, at.y, true);
    return ui::Status::Captured;
}

ui::Status drag(const LfoShapeView& v, LfoShapeState& s, ui::Point at, ui::Shell<ParamGesture>& shell) {
    const float dx = cursor_lock_delta(s.lock, at.x, at.y).x;
    const float factor = s.modifiers.shift ? kFineFactor : 1.0f;
    // A restore since the drag last looked is its new start: the drag goes on from the restored
    // division or rate, and nothing it reached before comes back.
    if (s.steps_division && v.sync_param && restored_since(*v.sync_param->param, s.restores)) {
        // Restored to run free, the LFO's division is no longer the drag's to step.
        s.accum = float(lfo_sync_division(v));
        s.steps_division = s.accum != 0.0f;
    }
    if (s.steps_division) {
        s.accum += factor * dx / kPixelsPerDivision;
        if (v.sync_param) step_lfo_sync_division(shell, *v.sync_param, std::round(s.accum));
    } else if (s.begun) {
        follow_restore(*s.begun->param, s.accum, s.restores);
        const float value = std::clamp(s.accum + factor * dx / kPixelsPerRateRange, 0.0f, 1.0f);
        // Nothing when the rate does not move (the move the warp reports, a drag held at an end):
        // the skewed range's round trip would make the host's copy look different.
        if (value != s.accum) gesture_set_normalized(shell, *s.begun, value);
        s.accum = value;
    }
    return ui::Status::Captured;
}

ui::Status wheel(const LfoShapeView& v, const ui::WheelScrolled& w, ui::Shell<ParamGesture>& shell) {
    const float d = w.unit == ui::WheelScrolled::Unit::Pixels ? w.y / kWheelPixelsPerLine : w.y;
    const int division = lfo_sync_division(v);
    if (division != 0) {
        // Up steps to longer divisions; a zero (horizontal-only) delta counts as up.
        step_lfo_sync_division(shell, *v.sync_param, float(division) - (d >= 0.0f ? 1.0f : -1.0f));
        return ui::Status::Captured;
    }
    const ParamRef rate = *v.rate_param;
    shell.publish(ParamGesture::begin(rate));
    gesture_set_normalized(shell, rate, std::clamp(rate.param->normalized_value() + d * kWheelRateStep, 0.0f, 1.0f));
    shell.publish(ParamGesture::end(rate));
    return ui::Status::Captured;
}

}  // namespace

LfoShapeState::~LfoShapeState() {
    release_cursor_lock(lock);
    if (begun && !lock.idle()) abandon_gesture(*begun);
}

int lfo_sync_division(const LfoShapeView& view) {
    if (!view.sync_param) return 0;
    const int i = int(view.sync_param->param->plain_value());
    return i >= 1 && i <= 12 ? i : 0;
}

void draw_lfo_shape_view(const LfoShapeView& v, LfoShapeState&, ui::Canvas& canvas, const ui::Rect& b, ui::Cursor) {
    draw_display_background(canvas, b);
    const float a = std::max(b.height - 2 * kInset, 1.0f) * 0.5f;
    const float cy = b.y + kInset + a;
    const float inner = std::max(b.width - 2 * kInset, 1.0f);
    canvas.fill_rect({b.x + kInset, cy - 0.5f, inner, 1.0f}, ui::rgb(28, 31, 35));

    const float cycles = lfo_cycles_shown(v.rate_hz);
    const float depth = std::isnan(v.depth) ? 0.0f : std::clamp(v.depth, 0.0f, 1.0f);
    const float amplitude = a * depth;
    const float sign = v.polarity < 0.0f ? -1.0f : 1.0f;
    const ui::Color fill = v.colour.with_alpha(v.colour.a * 0.12f);
    const int n = int(inner);
    std::vector<ui::Point> points;
    points.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n) * cycles;
        const float cycle = std::floor(t);
        const float s = sign * lfo_shape_value(v.shape, t - cycle, int64_t(cycle));
        const ui::Point p{b.x + kInset + float(i), cy - s * amplitude};
        if (std::fabs(p.y - cy) > 0.5f) canvas.fill_rect({p.x, std::min(p.y, cy), 1.0f, std::fabs(p.y - cy)}, fill);
        points.push_back(p);
    }
    stroke_points(canvas, std::move(points), 1.75f, v.colour);
}

ui::Status update_lfo_shape_view(const LfoShapeView& v, LfoShapeState& s, const ui::Event& event,
                                 const ui::Rect& b, ui::Cursor cursor, ui::Shell<ParamGesture>& shell) {
    if (!interactive(v)) {
        // The view lost its rate parameter mid-drag: close what the press opened.
        if (!s.lock.idle()) end_drag(s, shell);
        return ui::Status::Ignored;
    }
    if (auto* m = std::get_if<ui::ModifiersChanged>(&event)) {
        // Remembered, not captured: the other widgets need to see Shift too.
        s.modifiers = m->modifiers;
        return ui::Status::Ignored;
    }
    if (auto* p = std::get_if<ui::ButtonPressed>(&event)) {
        if (p->button != ui::MouseButton::Left) return ui::Status::Ignored;
        if (auto at = cursor.position(); at && b.contains(*at)) return press(v, s, *at, shell);
        return ui::Status::Ignored;
    }
    if (auto* m = std::get_if<ui::CursorMoved>(&event)) {
        if (s.lock.idle()) return ui::Status::Ignored;
        return drag(v, s, m->position, shell);
    }
    if (auto* r = std::get_if<ui::ButtonReleased>(&event)) {
        if (r->button != ui::MouseButton::Left || s.lock.idle()) return ui::Status::Ignored;
        end_drag(s, shell);
        return ui::Status::Captured;
    }
    if (auto* w = std::get_if<ui::WheelScrolled>(&event)) {
        if (!s.lock.idle() || !cursor.is_over(b)) return ui::Status::Ignored;
        return wheel(v, *w, shell);
    }
    return ui::Status::Ignored;
}

ui::CursorKind lfo_shape_view_mouse_interaction(const LfoShapeView& v, const LfoShapeState& s, const ui::Rect& b,
                                                ui::Cursor cursor) {
    if (!interactive(v)) return ui::CursorKind::None;
    if (s.lock.hides_cursor()) return ui::CursorKind::Hidden;
    if (!s.lock.idle() || cursor.is_over(b)) return ui::CursorKind::ResizeHorizontal;
    return ui::CursorKind::None;
}

ui::Element<ParamGesture> lfo_shape_view(LfoShapeView view) {
    const ui::Length w = view.width, h = view.height;
    using Program = KitProgram<LfoShapeView, LfoShapeState, draw_lfo_shape_view, update_lfo_shape_view,
                               lfo_shape_view_mouse_interaction>;
    return ui::canvas<ParamGesture>(Program{std::move(view)}, w, h);
}

}  // namespace lumbrel
