/*
 * Draws a filter's magnitude curve and, when both parameters are given, lets one handle edit
 * cutoff and resonance. The picture and the handle come from the view's plain values, while edits
 * go to the parameters, so the caller has to build a new view for a change to show. A press stores
 * the anchors in FilterResponseState, and the drag steps that follow measure the resonance from
 * them. The cutoff needs no anchor, as it follows the cursor's position. The parameters are held
 * by pointer and must outlive the element.
 */
#include "lumbrel/fx_displays/filter_response.h"

#include <algorithm>
#include <numbers>

#include "lumbrel/fx_displays/display_draw.h"
#include "lumbrel/fx_displays/display_handles.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

namespace {

// The anchors mean something only between a press and the end of its drag; each press sets them
// anew.
struct FilterResponseState {
    DisplayDragState drag;
    float anchor_y = 0.0f;           // the cursor's y at the press
    float anchor_resonance = 0.0f;   // the resonance's normalised value at the press
    float last_y = 0.0f;             // the cursor's y at the drag's last step
    uint32_t restores = 0;           // the resonance's restores when the drag last looked
};

// 160 px of vertical travel span the whole resonance range.
constexpr float kResonanceTravel = 160.0f;

struct FilterResponseProgram {
    using State = FilterResponseState;
    FilterResponseView view;

    // Both are needed because the one handle writes both parameters; with either missing, the
    // display is read-only.
    bool editable() const { return view.cutoff_param && view.resonance_param; }
    HandleParams params() const { return {view.cutoff_param, view.resonance_param}; }

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const PlotArea p = plot_area(bounds);
        // A cutoff that is not finite is drawn at 1 kHz, and update() uses the same fallback so
        // that the handle is hit where it is seen.
        const float cutoff = finite_or(view.cutoff, 1000.0f);
        draw_hline(canvas, p.left, p.top + 0.2f * p.height, p.width, display_colors::kGrid);
        const float cx = p.left + log_axis_pos(cutoff) * p.width;
        draw_vline(canvas, cx, p.top, p.height, display_colors::kEmphasis);

        const int columns = plot_columns(p.width);
        std::vector<ui::Point> curve;
        curve.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            const float f = log_axis_freq(float(i) / p.width);
            const float m = filter_response_magnitude(view.mode, cutoff, view.resonance, f);
            // filter_level_y() does not clamp: at full resonance Q is 20, so a lowpass peaks at
            // about +26 dB, well above the +12 dB at the plot's top.
            const float y = std::clamp(filter_level_y(m, p.top, p.height), p.top, p.bottom());
            fill_curve_column(canvas, p.left + float(i), y, p.bottom(), 1.0f, view.accent);
            curve.push_back({p.left + float(i), y});
        }
        stroke_points(canvas, std::move(curve), 1.75f, view.accent);

        if (!editable()) return;
        const ui::Point h = filter_handle_point(p, view.mode, cutoff, view.resonance);
        draw_handle_dot(canvas, h, s.drag.is_active(0), view.accent);
    }

    ui::Status update(State& s, const ui::Event& event, const ui::Rect& bounds, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) const {
        const HandleParams handle = editable() ? params() : HandleParams{};
        // The single handle is passed as a span of length one, or of length zero when read-only,
        // so a drag that was running when the parameters vanished meets an empty list.
        end_stale_drag(s.drag, std::span<const HandleParams>(&handle, editable() ? 1 : 0), shell);
        if (!editable()) return ui::Status::Ignored;
        const PlotArea p = plot_area(bounds);
        const ui::Point h = filter_handle_point(p, view.mode, finite_or(view.cutoff, 1000.0f), view.resonance);
        const HandleEvent e = update_display_handles(s.drag, event, cursor, bounds, {&h, 1}, shell);
        apply_handle_gestures(s.drag, e, handle, shell);
        if (e.kind == HandleEvent::Kind::Pressed) {
            // The handle's own height stands in when the cursor has no position.
            s.anchor_y = cursor.position() ? cursor.position()->y : h.y;
            s.anchor_resonance = view.resonance_param->normalized_value();
            s.restores = view.resonance_param->restores();
            s.last_y = s.anchor_y;
        } else if (e.kind == HandleEvent::Kind::Dragged) {
            // A restore since the drag last looked is the resonance's new anchor, from the cursor
            // where it was then; the cutoff follows the cursor as always.
            if (follow_restore(*view.resonance_param, s.anchor_resonance, s.restores)) s.anchor_y = s.last_y;
            // Updated only after the restore check above, which needs the cursor's height from the
            // previous step.
            s.last_y = e.point.y;
            const float t = std::clamp((e.point.x - p.left) / p.width, 0.0f, 1.0f);
            // Absolute, so the cutoff goes to the cursor even if the press was beside the handle's
            // centre; the middle of the plot is about 632 Hz.
            set_plain_if_changed(shell, view.cutoff_param, log_axis_freq(t));
            // Relative to the press: from an anchor of 0.25, moving up 80 px adds 0.5 and gives
            // 0.75. The anchor stays put when the result is clamped, so travel beyond either end
            // must be undone before the value moves again.
            const float res = std::clamp((s.anchor_y - e.point.y) / kResonanceTravel + s.anchor_resonance, 0.0f, 1.0f);
            // The sum is in normalised units, while the setter takes a plain value.
            set_plain_if_changed(shell, view.resonance_param, view.resonance_param->normalized_to_plain(res));
        }
        return handle_event_status(e, shell);
    }

    ui::CursorKind mouse_interaction(const State& s, const ui::Rect&, ui::Cursor) const { return handle_cursor(s.drag); }
};

}  // namespace

ui::Element<ParamGesture> filter_response_view(const FilterResponseView& view) {
    return ui::canvas<ParamGesture>(FilterResponseProgram{view}, view.width, view.height);
}

}  // namespace lumbrel
