/*
 * Draws the EQ's response with five draggable handles and writes drags straight back to the
 * parameters. Both draw() and update() read the current values through eq_values() and derive the
 * handle points from them, so the picture and the hit test agree. The index of a handle is shared
 * by eq_handle_points() and eq_handle_params() and must mean the same band in both. Only the drag
 * state survives between calls. The view holds a plain pointer to the parameters, which must
 * outlive the element.
 */
#include "lumbrel/fx_displays/eq_curve.h"

#include <algorithm>
#include <cmath>

#include "lumbrel/fx_displays/display_draw.h"
#include "lumbrel/fx_displays/display_handles.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

// The braces fill EqValues by position, so the order here has to follow its fields; two swapped
// frequencies would still compile.
EqValues eq_values(const korvane::params::fx::EqParams& eq) {
    return {eq.lcut->plain_value(), eq.lfreq->plain_value(), eq.lgain->plain_value(),
            eq.mfreq->plain_value(), eq.mgain->plain_value(), eq.mq->plain_value(),
            eq.hfreq->plain_value(), eq.hgain->plain_value(), eq.hcut->plain_value()};
}

namespace {

// Frequency, then gain (shelves and peak), of each handle.
std::array<HandleParams, kEqHandleCount> eq_handle_params(const korvane::params::fx::EqParams& eq) {
    // The cuts have no gain, and their null second slot is what band_active() and the drag code
    // test to tell them from the shelves and the peak.
    return {HandleParams{eq.lcut.get(), nullptr}, HandleParams{eq.lfreq.get(), eq.lgain.get()},
            HandleParams{eq.mfreq.get(), eq.mgain.get()}, HandleParams{eq.hfreq.get(), eq.hgain.get()},
            HandleParams{eq.hcut.get(), nullptr}};
}

// A gain band is active beyond 0.01 dB; a cut while it is away from both ends of its range.
bool band_active(const HandleParams& h) {
    if (h[1]) return std::fabs(h[1]->plain_value()) > 0.01f;
    // The ends are compared with a margin of 0.001 in normalised units, so a cut at 0.0005 still
    // counts as parked.
    const float n = h[0]->normalized_value();
    return n > 0.001f && n < 0.999f;
}

struct EqCurveProgram {
    using State = DisplayDragState;
    EqCurveView view;

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const PlotArea p = plot_area(bounds);
        const auto clip = bounds;
        const float grid[3] = {100.0f, 1000.0f, 10000.0f};
        const char* labels[3] = {"100", "1k", "10k"};
        for (int i = 0; i < 3; ++i) {
            const float x = p.left + log_axis_pos(grid[i]) * p.width;
            draw_vline(canvas, x, p.top, p.height, display_colors::kGrid);
            draw_display_text(canvas, labels[i], x, p.bottom() - 8.0f, TextAlign::Center, display_colors::kAxisLabel,
                              clip);
        }
        // The fractions follow from the 48 dB span with 0 dB in the middle: (0.5 - 0.25) * 48 =
        // +12 dB and (0.5 - 0.75) * 48 = -12 dB.
        for (auto [frac, label] : {std::pair{0.25f, "+12"}, std::pair{0.75f, "-12"}}) {
            const float y = p.top + frac * p.height;
            draw_hline(canvas, p.left, y, p.width, display_colors::kGrid);
            draw_display_text(canvas, label, p.left + 4.0f, y - 7.0f, TextAlign::Left, display_colors::kAxisLabel, clip);
        }
        const float y0 = p.top + 0.5f * p.height;
        draw_hline(canvas, p.left, y0, p.width, display_colors::kEmphasis);
        // Without parameters the display stays an empty grid.
        if (!view.eq) return;

        const EqValues values = eq_values(*view.eq);
        // The bands are designed once per draw here, and the loop only evaluates them per pixel
        // column.
        const EqResponse response(values, kDisplayRate);
        const int columns = plot_columns(p.width);
        std::vector<ui::Point> curve;
        curve.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            const float y = eq_level_y(p, response.db(log_axis_freq(float(i) / p.width)));
            // The fill runs between the curve and the 0 dB line, so boosts fill below the curve
            // and cuts above it.
            fill_curve_column(canvas, p.left + float(i), y, y0, 1.0f, view.accent);
            curve.push_back({p.left + float(i), y});
        }
        stroke_points(canvas, std::move(curve), 1.75f, view.accent);

        const auto points = eq_handle_points(p, values);
        const auto params = eq_handle_params(*view.eq);
        for (size_t k = 0; k < kEqHandleCount; ++k) {
            const ui::Color c = band_active(params[k]) ? view.accent : display_colors::kReference;
            fill_circle(canvas, points[k].x, points[k].y, s.is_active(k) ? 6.0f : 4.5f, c);
        }
    }

    ui::Status update(State& s, const ui::Event& event, const ui::Rect& bounds, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) const {
        if (!view.eq) {
            // If the parameters went away during a drag, the empty list gives the shared drag code
            // no handle to match against.
            end_stale_drag(s, {}, shell);
            return ui::Status::Ignored;
        }
        const auto params = eq_handle_params(*view.eq);
        // This precedes the event handling, so a drag is checked against the current parameters
        // before the event can act on it.
        end_stale_drag(s, params, shell);
        const PlotArea p = plot_area(bounds);
        const auto points = eq_handle_points(p, eq_values(*view.eq));
        const HandleEvent e = update_display_handles(s, event, cursor, bounds, points, shell);
        if (e.kind == HandleEvent::Kind::Dragged) {
            const HandleParams& h = params[e.index];
            // The frequency comes from the cursor's absolute position, clamped to the plot: past
            // the left edge gives 20 Hz, past the right edge 20 kHz.
            set_plain_if_changed(shell, h[0], log_axis_freq(std::clamp((e.point.x - p.left) / p.width, 0.0f, 1.0f)));
            if (h[1]) {
                // The inverse of eq_level_y(): a cursor a quarter of the way down gives (0.5 -
                // 0.25) * 48 = +12 dB, and the plot's edges give +24 and -24 dB.
                const float gain = (0.5f - std::clamp((e.point.y - p.top) / p.height, 0.0f, 1.0f)) * 48.0f;
                set_plain_if_changed(shell, h[1], gain);
            }
        } else if (e.kind != HandleEvent::Kind::Nothing && e.kind != HandleEvent::Kind::Redraw) {
            // Drags were handled above, and Nothing and Redraw are kept out, so params is indexed
            // only for the remaining kinds.
            apply_handle_gestures(s, e, params[e.index], shell);
        }
        return handle_event_status(e, shell);
    }

    ui::CursorKind mouse_interaction(const State& s, const ui::Rect&, ui::Cursor) const { return handle_cursor(s); }
};

}  // namespace

ui::Element<ParamGesture> eq_curve_view(const EqCurveView& view) {
    return ui::canvas<ParamGesture>(EqCurveProgram{view}, view.width, view.height);
}

}  // namespace lumbrel
