/*
 * Draws the rotor with its two microphones and turns a drag of either one into distance and
 * spread. Draw and update get their scale from the same frame function, so the hit points lie
 * where the microphones are painted. A press stores the current frame in the widget state, moves
 * are read against it, and the end of the drag lets the pad fit itself to the new values.
 */
#include "lumbrel/fx_displays/rotary_pad.h"

#include <cmath>
#include <numbers>

#include "lumbrel/fx_displays/display_draw.h"
#include "lumbrel/fx_displays/display_handles.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The frame stays frozen during a drag, so the microphones follow the cursor on an unchanged scale.
struct RotaryPadState {
    DisplayDragState drag;
    bool frozen = false;
    RotaryPadFrame frozen_frame;
};

struct RotaryPadProgram {
    using State = RotaryPadState;
    RotaryPadView view;

    // Outside a drag the scale follows the values. If it did so during one, pulling a microphone
    // outward could shrink the scale, the same cursor point would then mean a greater distance,
    // and the value would run away.
    RotaryPadFrame frame(const State& s, const ui::Rect& bounds) const {
        return s.frozen ? s.frozen_frame : rotary_pad_frame(plot_area(bounds), view.distance, view.spread);
    }
    // Index 0 is the distance and index 1 the spread; update relies on this order. Without
    // parameters both are left at their defaults.
    HandleParams params() const {
        return view.params ? HandleParams{view.params->distance, view.params->spread} : HandleParams{};
    }

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const RotaryPadFrame f = frame(s, bounds);
        const ui::Color a = view.accent;
        draw_vline(canvas, f.cx - 0.26f * f.s, f.cy - f.s * f.hy, 2.0f * f.s * f.hy, display_colors::kReference);
        const auto mics = rotary_mic_points(f, view.distance, view.spread);
        for (size_t k = 0; k < mics.size(); ++k) {
            stroke_line(canvas, {f.cx, f.cy}, mics[k], 1.0f, a.with_alpha(0.25f));
            if (!view.params) {
                fill_circle(canvas, mics[k].x, mics[k].y, 4.0f, display_colors::kLegend);
                continue;
            }
            // Only the microphone being held gets the ring, although both move, because the second
            // is its mirror image.
            if (s.drag.is_active(k)) stroke_arc(canvas, mics[k].x, mics[k].y, 9.0f, 0.0f, kTwoPi, 1.5f, a.with_alpha(0.6f));
            fill_circle(canvas, mics[k].x, mics[k].y, 5.0f, a);
        }
        stroke_circle_segments(canvas, 0, 48, f.cx, f.cy, 0.15f * f.s, 1.5f, a.with_alpha(0.8f));
        stroke_circle_segments(canvas, 0, 48, f.cx, f.cy, 0.05f * f.s, 1.5f, a.with_alpha(0.5f));
        if (view.rotor.present) {
            const struct {
                float position, radius, width, alpha;
            } pointers[2] = {{view.rotor.position0, 0.15f, 2.5f, 1.0f}, {view.rotor.position1, 0.05f, 2.0f, 0.7f}};
            for (const auto& r : pointers) {
                // Positions are in turns. Since y grows downward on screen, 0.25 points straight
                // down and rising values turn clockwise.
                const float theta = kTwoPi * finite_or(r.position, 0.0f);
                const ui::Point end{f.cx + std::cos(theta) * r.radius * f.s, f.cy + std::sin(theta) * r.radius * f.s};
                stroke_line(canvas, {f.cx, f.cy}, end, r.width, a.with_alpha(r.alpha));
                fill_circle(canvas, end.x, end.y, 3.0f, a.with_alpha(r.alpha));
            }
        }
        fill_circle(canvas, f.cx, f.cy, 2.0f, a);
    }

    ui::Status update(State& s, const ui::Event& event, const ui::Rect& bounds, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) const {
        const HandleParams handle = params();
        // Both microphones carry the same two parameters, so either can be dragged with the same
        // effect.
        const HandleParams both[2] = {handle, handle};
        end_stale_drag(s.drag, std::span<const HandleParams>(both, view.params ? 2 : 0), shell);
        // Stands after the stale drag check, because a drag can end there without a release event
        // and the frame would otherwise stay frozen.
        if (!s.drag.dragging()) s.frozen = false;
        if (!view.params) return ui::Status::Ignored;
        const RotaryPadFrame f = frame(s, bounds);
        const auto mics = rotary_mic_points(f, view.distance, view.spread);
        const HandleEvent e = update_display_handles(s.drag, event, cursor, bounds, mics, shell);
        switch (e.kind) {
            case HandleEvent::Kind::Pressed:
                // Keeps the frame the press was tested against, so the scale does not jump between
                // the press and the first move.
                s.frozen = true;
                s.frozen_frame = f;
                break;
            case HandleEvent::Kind::Released: s.frozen = false; break;
            case HandleEvent::Kind::Dragged: {
                // One move sets both values. The distance arrives here unclamped, while drawing
                // limits it to 0.4 to 2 m, so a stored value outside that range is shown at the
                // nearest limit.
                const MicDrag d = rotary_mic_drag(f, e.point);
                set_plain_if_changed(shell, handle[0], d.distance);
                set_plain_if_changed(shell, handle[1], d.spread);
                break;
            }
            default: break;
        }
        apply_handle_gestures(s.drag, e, handle, shell);
        return handle_event_status(e, shell);
    }

    ui::CursorKind mouse_interaction(const State& s, const ui::Rect&, ui::Cursor) const { return handle_cursor(s.drag); }
};

}  // namespace

ui::Element<ParamGesture> rotary_pad_view(const RotaryPadView& view) {
    return ui::canvas<ParamGesture>(RotaryPadProgram{view}, view.width, view.height);
}

}  // namespace lumbrel
