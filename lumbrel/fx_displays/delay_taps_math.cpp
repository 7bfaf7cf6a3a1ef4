/*
 * Turns the delay's settings into bars, curve heights and handle points, and cursor positions back
 * into settings. delay_taps_geometry comes first, and the other functions measure against its
 * result. The drag functions invert the mappings used for drawing, so a change to a scale must be
 * made on both sides or the handle will slip from the cursor.
 */
#include "lumbrel/fx_displays/delay_taps_math.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {

namespace {

float time_axis_end(const DelayTapsInputs& in) {
    // With the echo point the axis depends on the parameter's range and not on the current time,
    // so it doesn't rescale under a drag. Without it the axis shows 6.5 delay times within 0.6 to
    // 8 s: 0.25 s gives 1.625 s.
    if (in.echo) return std::max(finite_or(in.time_max, 2.0f), 0.6f);
    return std::min(std::max(0.6f, 6.5f * std::max(finite_or(in.time, 0.001f), 0.001f)), 8.0f);
}

float bar_height(const DelayTapsGeometry& g, float fraction) { return std::max(0.9f * g.hu * fraction, 1.0f); }

}  // namespace

DelayTapsGeometry delay_taps_geometry(const ui::Rect& bounds, const DelayTapsInputs& in) {
    DelayTapsGeometry g;
    g.plot = plot_area(bounds);
    g.loop = in.loop;
    if (in.loop) {
        // For a plot 200 high: upper pane 116, lower pane starting at 148 and 48 high, ending 4 px
        // above the bottom.
        g.hu = std::round(0.58f * g.plot.height);
        g.yl = g.plot.top + g.hu + 32.0f;
        g.hl = std::max(g.plot.height - g.hu - 36.0f, 1.0f);
    } else {
        g.hu = g.plot.height;
    }
    g.yb = g.plot.top + g.hu;
    g.t_end = time_axis_end(in);
    return g;
}

float delay_level_fraction(float gain) {
    const float e = 1.0f + 20.0f * std::log10(gain) / 48.0f;
    // Zero gain gives minus infinity, clamped to 0; a negative gain gives NaN, also turned into 0.
    // A gain of 0.5 gives about 0.87.
    return std::isnan(e) ? 0.0f : std::clamp(e, 0.0f, 1.0f);
}

std::vector<DelayTap> delay_taps(const DelayTapsGeometry& g, const DelayTapsInputs& in, ui::Color accent) {
    const float fb = std::clamp(finite_or(in.feedback, 0.0f), 0.0f, 0.99f);
    const float d = std::max(finite_or(in.time, 0.001f), 0.001f);
    // The narrower the loop band, the faster the repeats turn blue.
    float k = 0.12f;
    if (in.loop) {
        // 20 Hz to 20 kHz gives band 1 and leaves k at 0.12; 200 Hz to 2 kHz gives 1/3 and k of
        // about 0.45.
        const float band = std::log(in.high_cut / std::max(in.low_cut, 20.0f)) / std::log(1000.0f);
        k += 0.5f * std::clamp(finite_or(1.0f - band, 0.0f), 0.0f, 1.0f);
    }
    const ui::Color blue = display_colors::kLoopBlue;
    std::vector<DelayTap> taps;
    float level = 1.0f;
    // Feedback 0.5 loses about 6 dB per repeat, so j = 8 falls below the floor and 8 bars remain.
    // Feedback 0 leaves the dry tap alone.
    for (int j = 0; j < 64; ++j, level *= fb) {
        if (level <= 0.0f) break;
        const float x = g.plot.left + d * float(j) / g.t_end * g.plot.width;
        if (x > g.plot.right()) break;
        const float e = delay_level_fraction(level);
        if (e <= 0.0f) break;
        const float b = bar_height(g, e);
        ui::Color c = display_colors::kLegend;
        if (j > 0) {
            const float a = std::clamp(0.4f * float(j) * k, 0.0f, 1.0f);
            c = {accent.r + a * (blue.r - accent.r), accent.g + a * (blue.g - accent.g),
                 accent.b + a * (blue.b - accent.b), 0.35f + 0.65f * e};
        }
        taps.push_back({{x, g.yb - b}, b, c});
    }
    return taps;
}

std::vector<ui::Point> delay_tap_points(const DelayTapsGeometry& g, const DelayTapsInputs& in) {
    std::vector<ui::Point> points;
    if (in.echo) {
        // The same time and level as the first repeat, so the handle sits on top of that bar.
        const float x = g.plot.left + std::max(finite_or(in.time, 0.001f), 0.001f) / g.t_end * g.plot.width;
        const float fb = finite_or(in.feedback, 0.0f);
        const float m = fb > 0.0f ? delay_level_fraction(std::clamp(fb, 0.0f, 0.99f)) : 0.0f;
        points.push_back({x, g.yb - bar_height(g, m)});
    }
    if (in.loop) {
        const auto pair = korvane::effects::compute_cut_coefficients(in.low_cut, in.high_cut, kDisplayRate);
        for (float v : {in.low_cut, in.high_cut}) {
            const float m = korvane::effects::compute_cut_response(pair, v, kDisplayRate);
            points.push_back({g.plot.left + g.plot.width * log_axis_pos(v), delay_loop_y(g, m, 1.0f)});
        }
    }
    return points;
}

float delay_loop_y(const DelayTapsGeometry& g, float magnitude, float passes) {
    // Passes multiply the loss in dB: 0.5 loses 6 dB once and 18 dB after three.
    const float loss = -20.0f * std::log10(std::max(finite_or(magnitude, 1e-6f), 1e-6f));
    return g.yl + g.hl * std::clamp((6.0f + passes * loss) / 42.0f, 0.0f, 1.0f);
}

EchoDrag delay_echo_drag(const DelayTapsGeometry& g, ui::Point p) {
    const float time = std::max((p.x - g.plot.left) / g.plot.width * g.t_end, 0.0f);
    const float r = std::clamp((g.yb - p.y) / (0.9f * g.hu), 0.0f, 1.0f);
    // Inverts bar_height and delay_level_fraction: half height means -24 dB, a feedback of about
    // 0.063. The lowest result is about 0.004.
    return {time, std::pow(10.0f, (r - 1.0f) * 48.0f / 20.0f)};
}

float delay_loop_drag(const DelayTapsGeometry& g, ui::Point p) {
    return 20.0f * std::pow(1000.0f, std::clamp((p.x - g.plot.left) / g.plot.width, 0.0f, 1.0f));
}

}  // namespace lumbrel
