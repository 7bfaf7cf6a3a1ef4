/*
 * Draws the echo train and the loop filter pane, and turns drags of their handles into parameter
 * gestures. draw and update both rebuild the inputs, geometry and handle points from the view with
 * the same functions, so a handle is grabbed where it was drawn. One index names a handle in the
 * points, the parameter records and the drag state, so these must agree in order. Only the drag
 * state survives between events, and update closes a stale drag before it looks at the new event.
 */
#include "lumbrel/fx_displays/delay_taps.h"

#include <algorithm>
#include <cmath>

#include "lumbrel/fx_displays/display_draw.h"
#include "lumbrel/fx_displays/display_handles.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

// A handle group counts as present only when the parameters needed here are not null: the first of
// echo, both of loop. Otherwise the defaults of DelayTapsInputs stay, such as a time_max of 2 s.
// The second echo parameter may be null, since the gesture helpers skip null.
DelayTapsInputs delay_taps_inputs(const DelayTapsView& view) {
    DelayTapsInputs in;
    in.time = view.time;
    in.feedback = view.feedback;
    if (view.echo && view.echo->first) {
        in.echo = true;
        in.time_max = view.echo->first->range().max;
    }
    if (view.loop && view.loop->first && view.loop->second) {
        in.loop = true;
        // The cuts are read from the parameters themselves, while time and feedback are the values
        // the view was given.
        in.low_cut = view.loop->first->value();
        in.high_cut = view.loop->second->value();
    }
    return in;
}

namespace {

// Echo point: time, then feedback; loop points: one cut each.
std::vector<HandleParams> delay_handle_params(const DelayTapsView& view, const DelayTapsInputs& in) {
    std::vector<HandleParams> params;
    if (in.echo) params.push_back({view.echo->first, view.echo->second});
    if (in.loop) {
        params.push_back({view.loop->first, nullptr});
        params.push_back({view.loop->second, nullptr});
    }
    return params;
}

void draw_loop_pane(ui::Canvas& canvas, const DelayTapsGeometry& g, const DelayTapsInputs& in, ui::Color accent,
                    const ui::Rect& clip) {
    const PlotArea& p = g.plot;
    draw_display_text(canvas, "Feedback loop filter", p.left, g.yl - 14.0f, TextAlign::Left, display_colors::kTitle,
                      clip);
    draw_display_text(canvas, "three passes", p.right(), g.yl - 14.0f, TextAlign::Right, display_colors::kLoopBlue,
                      clip);
    // Ends left of "three passes": 12 characters of 9 px text at 0.6 of the size each take 64.8
    // px, plus a gap of 12, so 76.8 px from the right edge.
    draw_display_text(canvas, "one pass", p.right() - (12.0f * 9.0f * 0.6f) - 12.0f, g.yl - 14.0f, TextAlign::Right,
                      accent, clip);
    for (auto [f, label] : {std::pair{100.0f, "100"}, std::pair{1000.0f, "1k"}, std::pair{10000.0f, "10k"}}) {
        const float x = p.left + p.width * log_axis_pos(f);
        draw_vline(canvas, x, g.yl, g.hl, display_colors::kGrid);
        draw_display_text(canvas, label, x, g.yl + g.hl + 8.0f, TextAlign::Center, display_colors::kAxisLabel, clip);
    }
    // This is the 0 dB line: delay_loop_y puts zero loss at 6 / 42 = 1/7 of the pane.
    draw_hline(canvas, p.left, g.yl + g.hl / 7.0f, p.width, display_colors::kEmphasis);

    const auto pair = korvane::effects::compute_cut_coefficients(in.low_cut, in.high_cut, kDisplayRate);
    const int columns = plot_columns(p.width);
    // The response is evaluated once per column and used for both curves; only the number of
    // passes differs.
    std::vector<float> magnitudes(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        // Logarithmic from 20 Hz to 20 kHz, about 632 Hz in the middle. The clamp keeps a last
        // column beyond the width at 20 kHz.
        const float f = 20.0f * std::pow(1000.0f, std::clamp(float(i) / p.width, 0.0f, 1.0f));
        magnitudes[size_t(i)] = korvane::effects::compute_cut_response(pair, f, kDisplayRate);
    }
    // Three passes first, so that the one-pass curve, on which the handles sit, is drawn over it.
    for (auto [passes, width, color] : {std::tuple{3.0f, 1.5f, display_colors::kLoopBlue.with_alpha(0.9f)},
                                        std::tuple{1.0f, 1.75f, accent}}) {
        std::vector<ui::Point> curve;
        curve.reserve(magnitudes.size());
        for (int i = 0; i < columns; ++i)
            curve.push_back({p.left + float(i), delay_loop_y(g, magnitudes[size_t(i)], passes)});
        stroke_points(canvas, std::move(curve), width, color);
    }
}

struct DelayTapsProgram {
    using State = DisplayDragState;
    DelayTapsView view;

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const DelayTapsInputs in = delay_taps_inputs(view);
        const DelayTapsGeometry g = delay_taps_geometry(bounds, in);
        const PlotArea& p = g.plot;
        // A line each quarter second, none at 0 or at the right edge; each fourth falls on a whole
        // second. An axis of 0.6 s gets lines at 0.25 and 0.5.
        for (int q = 1; 0.25f * float(q) < g.t_end; ++q) {
            const bool whole = q % 4 == 0;
            draw_vline(canvas, p.left + 0.25f * float(q) / g.t_end * p.width, p.top, g.hu,
                       whole ? display_colors::kEmphasis : display_colors::kGrid);
        }
        canvas.fill_rect({p.left, g.yb - 1.0f, p.width, 1.0f}, display_colors::kEmphasis);

        std::vector<ui::Point> repeats;
        const auto taps = delay_taps(g, in, view.accent);
        for (size_t j = 0; j < taps.size(); ++j) {
            const DelayTap& tap = taps[j];
            fill_rounded_rect(canvas, {tap.top.x - 1.5f, tap.top.y, 3.0f, tap.height}, 1.5f, tap.color);
            fill_circle(canvas, tap.top.x, tap.top.y, 3.0f, tap.color);
            if (j > 0) repeats.push_back(tap.top);  // the dry tap is no repeat
        }
        // A connecting line needs two repeats; with one, only its bar and dot are drawn.
        if (repeats.size() >= 2) stroke_points(canvas, std::move(repeats), 1.0f, view.accent.with_alpha(0.5f));

        if (in.loop) draw_loop_pane(canvas, g, in, view.accent, bounds);

        // Drawn last, so the handles stay visible over bars and curves.
        const auto points = delay_tap_points(g, in);
        for (size_t k = 0; k < points.size(); ++k) draw_handle_dot(canvas, points[k], s.is_active(k), view.accent);
    }

    ui::Status update(State& s, const ui::Event& event, const ui::Rect& bounds, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) const {
        const DelayTapsInputs in = delay_taps_inputs(view);
        const auto params = delay_handle_params(view, in);
        // The echo point goes when the host switches the sync on: its drag ends with it.
        end_stale_drag(s, params, shell);
        // Must come after the stale drag was ended: when the last handle vanishes in mid-drag,
        // returning earlier would leave its gestures open.
        if (params.empty()) return ui::Status::Ignored;
        const DelayTapsGeometry g = delay_taps_geometry(bounds, in);
        const auto points = delay_tap_points(g, in);
        const HandleEvent e = update_display_handles(s, event, cursor, bounds, points, shell);
        if (e.kind == HandleEvent::Kind::Dragged && e.index < params.size()) {
            const HandleParams& h = params[e.index];
            // Index 0 is the echo point only while it exists; without it, index 0 is the low cut.
            if (in.echo && e.index == 0) {
                const EchoDrag d = delay_echo_drag(g, e.point);
                set_plain_if_changed(shell, h[0], d.time);
                set_plain_if_changed(shell, h[1], d.feedback);
            } else {
                set_plain_if_changed(shell, h[0], delay_loop_drag(g, e.point));
            }
        } else if (e.index < params.size()) {
            apply_handle_gestures(s, e, params[e.index], shell);
        } else {
            // A report without a matching record is still passed on, because a release ends the
            // parameters stored in the state, not those of the record.
            apply_handle_gestures(s, e, {}, shell);
        }
        return handle_event_status(e, shell);
    }

    ui::CursorKind mouse_interaction(const State& s, const ui::Rect&, ui::Cursor) const { return handle_cursor(s); }
};

}  // namespace

ui::Element<ParamGesture> delay_taps_view(const DelayTapsView& view) {
    return ui::canvas<ParamGesture>(DelayTapsProgram{view}, view.width, view.height);
}

}  // namespace lumbrel
