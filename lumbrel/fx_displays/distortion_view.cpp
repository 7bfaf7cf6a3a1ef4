/*
 * Draws a distortion's settings on one canvas as a transfer square, an input and output sine,
 * harmonic bars and filter curves, and takes no input. Each draw derives the pane layout from the
 * bounds, then computes its curves afresh from the values held in the view. What is drawn later
 * covers what came before, so grid and reference lines precede the curves that cross them.
 * distortion_view() packs the view into a DistortionProgram for the canvas.
 */
#include "lumbrel/fx_displays/distortion_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lumbrel/fx_displays/display_draw.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

namespace {

namespace dc = display_colors;

// Empty because nothing carries over from one draw to the next.
struct DistortionState {};

struct DistortionProgram {
    using State = DistortionState;
    DistortionView view;

    void draw(State&, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const PlotArea p = plot_area(bounds);
        const DistortionLayout g = distortion_layout(p.left, p.top, p.width, p.height);
        const DistortionValues& v = view.values;
        const ui::Color accent = view.accent;

        // Transfer.
        draw_hline(canvas, g.x0, g.o + g.m / 2.0f, g.m, dc::kGrid);
        draw_vline(canvas, g.x0 + g.m / 2.0f, g.o, g.m, dc::kGrid);
        // The diagonal from bottom left to top right is the curve of an unshaped signal, output
        // equal to input.
        stroke_line(canvas, {g.x0, g.o + g.m}, {g.x0 + g.m, g.o}, 1.0f, dc::kReference);
        stroke_finite_points(canvas, transfer_curve_points(v, g), 2.0f, accent);
        draw_display_text(canvas, "transfer", g.x0 + 4.0f, g.o + 8.0f, TextAlign::Left, dc::kTitle, bounds);

        // In and out.
        draw_display_text(canvas, "in and out", g.c, p.top + 6.0f, TextAlign::Left, dc::kTitle, bounds);
        draw_hline(canvas, g.c, g.p1 + g.b / 2.0f, g.l, dc::kGrid);
        stroke_points(canvas, input_sine_points(g), 1.2f, dc::kReference);
        stroke_finite_points(canvas, output_sine_points(v, g), 1.8f, accent);

        // Harmonics.
        const bool biased = std::fabs(v.bias) > 0.01f;
        // The title and the bar colours below depend on the same flag, so cyan is announced
        // exactly when it is used. A NaN bias compares false and counts as unbiased.
        draw_display_text(canvas, biased ? "harmonics (even in cyan)" : "harmonics", g.c, g.p1 + g.b + 14.0f,
                          TextAlign::Left, dc::kTitle, bounds);
        const auto levels = harmonic_levels(v, shaped_sine_samples(v));
        const float slot = g.l / float(kHarmonicCount);
        for (size_t k = 1; k <= kHarmonicCount; ++k) {
            // Replaced before the clamps, since std::clamp and std::max would pass a NaN on into
            // the bar's height and alpha.
            const float level = finite_or(levels[k - 1], 0.0f);
            const float s = g.c + float(k - 1) * slot;
            // A level of 1.3 or more fills the pane's largest height and 0.65 fills half of it.
            // The 1 px minimum keeps a silent harmonic visible.
            const float hb = std::max(std::clamp(level / 1.3f, 0.0f, 1.0f) * g.d2, 1.0f);
            ui::Color c = k == 1 ? dc::kReference : (biased && k % 2 == 0 ? dc::kSecond : accent);
            // Opacity runs from 0.35 at level 0 to full at 0.5; a level of 0.25 gives 0.675. The
            // fundamental keeps its solid grey.
            if (k > 1) c = c.with_alpha(0.35f + 0.65f * std::clamp(2.0f * level, 0.0f, 1.0f));
            canvas.fill_rect({s + 2.0f, g.y2 - hb, std::max(slot - 4.0f, 1.0f), hb}, c);
            draw_display_text(canvas, std::to_string(k), s + slot / 2.0f, g.y2 + 8.0f, TextAlign::Center,
                              dc::kAxisLabel, bounds);
        }

        // Filters.
        draw_display_text(canvas, "filters", g.c, g.t - 10.0f, TextAlign::Left, dc::kTitle, bounds);
        for (auto [f, label] : {std::pair{100.0f, "100"}, std::pair{1000.0f, "1k"}, std::pair{10000.0f, "10k"}}) {
            const float x = g.c + log_axis_pos(f) * g.l;
            draw_vline(canvas, x, g.t, g.i, dc::kGrid);
            draw_display_text(canvas, label, x, g.t + g.i + 8.0f, TextAlign::Center, dc::kAxisLabel, bounds);
        }
        draw_hline(canvas, g.c, g.t + g.i / 7.0f, g.l, dc::kEmphasis);
        stroke_finite_points(
            canvas, filter_curve_points(g, [&](float f) { return low_cut_magnitude(v.low_cut, f, kDisplayRate); }), 1.6f,
            dc::kLoopBlue);
        stroke_finite_points(canvas, filter_curve_points(g, [&](float f) {
                                 return tone_presence_magnitude(v.tone, v.presence, f, kDisplayRate);
                             }),
                             1.6f, accent);
        const bool clean_lows = v.low_keep > 0.0f;
        if (clean_lows) {
            // The share scales the magnitude, so 0.5 draws the curve about 6 dB lower than a full
            // share would.
            stroke_finite_points(canvas, filter_curve_points(g, [&](float f) {
                                     return v.low_keep * cut_magnitude(v.crossover, f, kDisplayRate).low;
                                 }),
                                 1.4f, dc::kSecond);
        }

        // Legend, right-aligned from the right edge leftwards.
        float x = g.c + g.l;
        auto legend = [&](const char* text, ui::Color color) {
            draw_display_text(canvas, text, x, g.t - 10.0f, TextAlign::Right, color, bounds);
            // Text width is estimated at 0.6 of the 9 px size, or 5.4 px a character, plus a 12 px
            // gap: the ten characters of "clean lows" move the next entry 66 px left. Bytes are
            // counted, so this holds for ASCII labels only.
            x -= float(std::char_traits<char>::length(text)) * 9.0f * 0.6f + 12.0f;
        };
        if (clean_lows) legend("clean lows", dc::kSecond);
        legend("tone + presence", accent);
        legend("low cut", dc::kLoopBlue);
    }
};

}  // namespace

ui::Element<ParamGesture> distortion_view(const DistortionView& view) {
    return ui::canvas<ParamGesture>(DistortionProgram{view}, view.width, view.height);
}

}  // namespace lumbrel
