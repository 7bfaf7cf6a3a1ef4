// How a knob turns mouse, wheel and modifier events into gestures, and which cursor it shows.
#include <algorithm>
#include <cmath>
#include <variant>

#include "lumbrel/widgets/knob.h"

namespace lumbrel {
namespace {

constexpr float kTravel = 300.0f;      // pixels for the whole range; up increases
constexpr float kFine = 0.2f;          // Shift
constexpr float kArmThreshold = 3.0f;  // pixels of travel before an armed press becomes a drag

float fine_factor(const KnobState& s) { return s.modifiers.shift ? kFine : 1.0f; }

void end_value_drag(KnobState& s, ui::Shell<ParamGesture>& shell) {
    if (s.value_drag.idle()) return;
    shell.publish(ParamGesture::end(s.value_target));
    end_cursor_lock(s.value_drag);
}

void end_amount_drag(KnobState& s, ui::Shell<ParamGesture>& shell) {
    if (!s.amount_drag) return;
    shell.publish(ParamGesture::end(s.amount_drag->target));
    end_cursor_lock(s.amount_drag->lock);
    s.amount_drag.reset();
}

// Everything running ends: each open gesture gets its End, each hidden cursor is shown.
void end_all(KnobState& s, ui::Shell<ParamGesture>& shell) {
    end_value_drag(s, shell);
    end_amount_drag(s, shell);
    end_cursor_lock(s.arm_press);
}

ui::Status on_move(const Knob& k, KnobState& s, const ui::Rect& b, ui::Cursor cursor, ui::Point p,
                   ui::Shell<ParamGesture>& shell) {
    const bool hovered = b.contains(p);
    if (hovered != s.hovered) shell.request_redraw();
    s.hovered = hovered;
    const bool ring_hot = is_over_mod_ring(k, b, cursor);
    if (ring_hot != s.ring_hot) shell.request_redraw();
    s.ring_hot = ring_hot;

    ui::Status status = ui::Status::Ignored;
    // On the move that turns an armed press into an amount drag, this move's step is applied once
    // to the new drag: asking the lock a second time would lose it when unlocked.
    std::optional<ui::Point> handed_over;
    if (!s.arm_press.idle() && k.route_arm) {
        const ui::Point d = cursor_lock_delta(s.arm_press, p.x, p.y);
        s.arm_travel += std::abs(d.x) + std::abs(d.y);
        status = ui::Status::Captured;
        if (s.arm_travel > kArmThreshold) {
            const KnobRouteArm& arm = *k.route_arm;
            for (const auto& u : arm.drag_updates) shell.publish(ParamGesture::set_once({u.target}, u.normalized));
            const plug::Param& amount = *arm.amount.param;
            const float start = arm.drag_updates.empty() ? amount.normalized_value() : amount.plain_to_normalized(0.0f);
            end_amount_drag(s, shell);
            shell.publish(ParamGesture::begin(arm.amount));
            s.amount_drag = AmountDrag{s.arm_press, start, arm.amount, amount.restores()};
            s.arm_press = CursorLock{};
            handed_over = d;
        }
    }
    if (s.amount_drag) {
        AmountDrag& drag = *s.amount_drag;
        follow_restore(*drag.target.param, drag.value, drag.restores);
        const ui::Point d = handed_over ? *handed_over : cursor_lock_delta(drag.lock, p.x, p.y);
        const float value = std::clamp(drag.value + d.y / -kTravel * fine_factor(s), 0.0f, 1.0f);
        // A Set only when the amount moves: the move a locked drag's warp reports, or a drag
        // held at an end, changes nothing. Compared with the drag's own value, not the host's,
        // which a new route's Src, Dst and Amt are still on their way to.
        if (value != drag.value) shell.publish(ParamGesture::set(drag.target, value));
        drag.value = value;
        status = ui::Status::Captured;
    }
    if (!s.value_drag.idle()) {
        const ui::Point d = cursor_lock_delta(s.value_drag, p.x, p.y);
        follow_restore(*s.value_target.param, s.drag_value, s.drag_restores);
        const float value = std::clamp(s.drag_value + d.y / -kTravel * fine_factor(s), 0.0f, 1.0f);
        // A Set only when the drag moves: the pointer reported where it is (by a warp, or before
        // the release) sends nothing, whatever the host has set meanwhile.
        if (value != s.drag_value) gesture_set_normalized(shell, s.value_target, value);
        s.drag_value = value;
        status = ui::Status::Captured;
    }
    return status;
}

ui::Status on_press(const Knob& k, KnobState& s, const ui::Rect& b, ui::Cursor cursor, ui::Point p,
                    ui::Shell<ParamGesture>& shell) {
    // A press while something still runs means its release never came: that ends first.
    end_all(s, shell);
    if (k.route_arm) {
        if (!b.contains(p) && !is_over_mod_ring(k, b, cursor)) return ui::Status::Ignored;
        s.arm_press = begin_cursor_lock(p.x, p.y, true);
        s.arm_travel = 0.0f;
        shell.request_redraw();
        return ui::Status::Captured;
    }
    if (is_over_mod_ring(k, b, cursor)) {
        shell.publish(ParamGesture::begin(*k.ring_target));
        const plug::Param& amount = *k.ring_target->param;
        s.amount_drag =
            AmountDrag{begin_cursor_lock(p.x, p.y, true), amount.normalized_value(), *k.ring_target, amount.restores()};
        shell.request_redraw();
        return ui::Status::Captured;
    }
    if (!b.contains(p)) return ui::Status::Ignored;
    s.last_click = ui::Click::classify(p, ui::MouseButton::Left, shell.now(), s.last_click);
    if (s.modifiers.ctrl || s.last_click->is_double()) {
        gesture_reset_default(shell, k.param);
        return ui::Status::Captured;
    }
    shell.publish(ParamGesture::begin(k.param));
    s.value_drag = begin_cursor_lock(p.x, p.y, true);
    s.value_target = k.param;
    s.drag_value = k.param.param->normalized_value();
    s.drag_restores = k.param.param->restores();
    shell.request_redraw();
    return ui::Status::Captured;
}

ui::Status on_release(const Knob& k, KnobState& s, const ui::Rect& b, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) {
    if (!s.amount_drag && s.arm_press.idle()) {
        if (s.value_drag.idle()) return ui::Status::Ignored;
        end_value_drag(s, shell);
        s.hovered = cursor.is_over(b);
        shell.request_redraw();
        return ui::Status::Captured;
    }
    if (s.amount_drag) {
        end_amount_drag(s, shell);
    } else {
        end_cursor_lock(s.arm_press);
        // A release that lands nowhere (the focus went in the middle of the press) is no click.
        if (k.route_arm && cursor.available())
            for (const auto& u : k.route_arm->click_updates)
                shell.publish(ParamGesture::set_once({u.target}, u.normalized));
    }
    s.ring_hot = is_over_mod_ring(k, b, cursor);
    shell.request_redraw();
    return ui::Status::Captured;
}

ui::Status on_wheel(const Knob& k, KnobState& s, const ui::WheelScrolled& w, const ui::Rect& b, ui::Cursor cursor,
                    ui::Shell<ParamGesture>& shell) {
    if (!s.value_drag.idle() || !cursor.is_over(b)) return ui::Status::Ignored;
    const plug::Param& p = *k.param.param;
    const int steps = p.step_count();
    float d;
    if (w.unit == ui::WheelScrolled::Unit::Pixels) d = w.y / kTravel;
    else d = steps > 0 ? w.y / float(steps) : w.y * 0.02f;
    if (steps == 0 && s.modifiers.shift) d *= kFine;
    s.wheel_accum += d;
    const float target = std::clamp(p.normalized_value() + s.wheel_accum, 0.0f, 1.0f);
    if (auto set = set_if_changed(k.param, target)) {
        shell.publish(ParamGesture::begin(k.param));
        shell.publish(*set);
        shell.publish(ParamGesture::end(k.param));
        s.wheel_accum = 0.0f;
    }
    return ui::Status::Captured;
}

}  // namespace

bool is_over_mod_ring(const Knob& k, const ui::Rect& b, ui::Cursor cursor) {
    const auto p = cursor.position();
    if (k.disabled || !k.ring_target || !k.mod_range || !p) return false;
    return std::abs(ui::distance(*p, knob_center(k, b)) - (k.size / 2 - 6)) <= 1.5f;
}

ui::Status update_knob(const Knob& k, KnobState& s, const ui::Event& event, const ui::Rect& b, ui::Cursor cursor,
                       ui::Shell<ParamGesture>& shell) {
    if (k.disabled) {
        end_all(s, shell);
        if (s.hovered) {
            s.hovered = false;
            shell.request_redraw();
        }
        return ui::Status::Ignored;
    }
    // The knob at this place was bound to another parameter since the press: the old drag ends.
    if (!s.value_drag.idle() && !(s.value_target == k.param)) end_value_drag(s, shell);

    if (auto* m = std::get_if<ui::ModifiersChanged>(&event)) {
        s.modifiers = m->modifiers;
        return ui::Status::Ignored;
    }
    if (auto* m = std::get_if<ui::CursorMoved>(&event)) return on_move(k, s, b, cursor, m->position, shell);
    if (auto* p = std::get_if<ui::ButtonPressed>(&event); p && p->button == ui::MouseButton::Left) {
        const auto position = cursor.position();
        return position ? on_press(k, s, b, cursor, *position, shell) : ui::Status::Ignored;
    }
    if (auto* r = std::get_if<ui::ButtonReleased>(&event); r && r->button == ui::MouseButton::Left)
        return on_release(k, s, b, cursor, shell);
    if (auto* w = std::get_if<ui::WheelScrolled>(&event)) return on_wheel(k, s, *w, b, cursor, shell);
    return ui::Status::Ignored;
}

ui::CursorKind knob_mouse_interaction(const Knob& k, const KnobState& s, const ui::Rect& b, ui::Cursor cursor) {
    // Outside the knob it has no say (None), so that its neighbours decide.
    const ui::CursorKind arrow = cursor.is_over(b) ? ui::CursorKind::Default : ui::CursorKind::None;
    if (k.disabled) return arrow;
    if (s.amount_drag)
        return s.amount_drag->lock.hides_cursor() ? ui::CursorKind::Hidden : ui::CursorKind::ResizeVertical;
    if (s.arm_press.hides_cursor()) return ui::CursorKind::Hidden;
    if (k.route_arm && cursor.is_over(b)) return ui::CursorKind::ResizeVertical;
    if (is_over_mod_ring(k, b, cursor)) return ui::CursorKind::ResizeVertical;
    if (s.value_drag.hides_cursor()) return ui::CursorKind::Hidden;
    if (!s.value_drag.idle()) return ui::CursorKind::Pointer;
    return cursor.is_over(b) ? ui::CursorKind::Pointer : arrow;
}

}  // namespace lumbrel
