/*
 * Draws two moving pictures: the delay of each chorus voice over time, and the flanger's left and
 * right comb responses. Each program holds a copy of its view and rebuilds the whole picture in
 * draw from those values and the time since its state was created. Events change nothing here:
 * update only asks for another frame, and draw then reads the clock, so the motion follows real
 * time and not the number of frames. Later strokes cover earlier ones, so the order of drawing is
 * part of the picture.
 */
#include "lumbrel/fx_displays/chorus_flanger_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "korvane/effects/chorus.h"
#include "lumbrel/fx_displays/display_draw.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

namespace {

namespace dc = display_colors;

// The animation clock: seconds since the display's state was created.
struct AnimationClock {
    // A steady clock, so a change of the system time can't make the modulation jump or run
    // backwards.
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    float elapsed() const {
        return std::chrono::duration<float>(std::chrono::steady_clock::now() - created).count();
    }
};

// Rounds to the nearest whole number. snprintf cuts anything longer than 31 characters, and the
// axis values passed here (-36 to 40) are far shorter.
std::string whole_number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", double(v));
    return text;
}

struct ChorusState : AnimationClock {};
struct FlangerState : AnimationClock {};

// The pictures move with time, so every event (the editor's tick after each audio block among
// them) asks for a new frame.
struct Animated {
    template <class State>
    ui::Status update(State&, const ui::Event&, const ui::Rect&, ui::Cursor, ui::Shell<ParamGesture>& shell) const {
        shell.request_redraw();
        // Ignored although a frame was requested: the picture needs the event as a tick but
        // doesn't claim it.
        return ui::Status::Ignored;
    }
};

struct ChorusProgram : Animated {
    using State = ChorusState;
    // Held by value, so drawing doesn't depend on the caller's view staying alive.
    ChorusView view;

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const PlotArea p = plot_area(bounds);
        const GraphArea g = chorus_graph(p.left, p.top, p.width, p.height);
        const ChorusValues& v = view.values;
        for (float ms : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}) {
            const float y = chorus_delay_y(g, ms);
            draw_hline(canvas, g.gl, y, g.w, dc::kGrid);
            draw_display_text(canvas, whole_number(ms), g.gl - 6.0f, y, TextAlign::Right, dc::kAxisLabel, bounds);
        }
        draw_display_text(canvas, "delay (ms)", p.left, p.top + 4.0f, TextAlign::Left, dc::kTitle, bounds);
        draw_display_text(canvas, "now", g.gl + g.w, p.top + 4.0f, TextAlign::Right, dc::kTitle, bounds);

        const float delay = finite_or(v.delay, 0.0f);
        const float depth = chorus_depth_limit(v);
        if (v.drift > 0.0f) {
            // Half the height of the drift band, limited so that delay minus depth minus drift
            // stays at 1 ms or more. With delay 5, depth 3 and drift 2, 1.6 * 2 = 3.2 is cut to 5
            // - 1 - 3 = 1, and the band covers 4 to 6 ms.
            const float drift = std::min(1.6f * v.drift, std::max(delay - 1.0f - depth, 0.0f));
            const float top = chorus_delay_y(g, delay + drift);
            canvas.fill_rect({g.gl, top, g.w, chorus_delay_y(g, delay - drift) - top}, dc::kLegend.with_alpha(0.1f));
        }
        draw_hline(canvas, g.gl, chorus_delay_y(g, delay), g.w, dc::kReference);

        // A count of 0 still draws one voice. The positions and the legend use this clamped
        // number.
        const uint8_t n = std::clamp<uint8_t>(v.voices, 1, 4);
        // Read once per frame, so all voices are drawn at the same instant.
        const float t = s.elapsed();
        for (uint32_t i = 0; i < n; ++i) {
            const float pos = korvane::effects::chorus_voice_position(n, i, finite_or(v.spread, 0.0f));
            // Maps a position of -1..1 to a mix of 0..1: a voice at 0 gets the colour halfway
            // between the two.
            const ui::Color c = lerp_color(view.accent, view.second, std::clamp((pos + 1.0f) / 2.0f, 0.0f, 1.0f));
            auto trace = chorus_voice_trace(v, i, g, depth, t);
            // Copied before trace is moved away below; the dot marks this last point of the trace.
            const ui::Point now = trace.back();
            stroke_points(canvas, std::move(trace), 1.8f, c);
            fill_circle(canvas, now.x, now.y, 3.5f, c);
        }
        char legend[32];
        std::snprintf(legend, sizeof legend, "%d %s", int(n), n == 1 ? "voice" : "voices");
        draw_display_text(canvas, legend, g.gl + 8.0f, g.gt + 8.0f, TextAlign::Left, dc::kLegend, bounds);

        // The inset appears only when the tone is set below 20 kHz. A value that is not finite
        // counts as 20 kHz, so the response below is computed from a finite tone.
        if (finite_or(v.tone, 20000.0f) < 20000.0f) {
            const ui::Rect box{g.gl + g.w - 138.0f, g.gt + 6.0f, 130.0f, 50.0f};
            fill_rounded_rect(canvas, box, 4.0f, ui::rgb(10, 11, 13).with_alpha(0.9f));
            std::vector<ui::Point> curve;
            curve.reserve(119);
            for (int i = 0; i <= 118; ++i) {
                // One point per pixel on a logarithmic sweep from 100 Hz to 20 kHz; the middle
                // point, i = 59, is about 1414 Hz.
                const float f = 100.0f * std::pow(200.0f, float(i) / 118.0f);
                const float m = korvane::effects::compute_tone_response(v.tone, f, kDisplayRate);
                // 0 is no loss and 1 is a loss of 24 dB or more. A magnitude of 0.5 loses 6 dB,
                // giving 0.25 and a point 7 px below the curve's top. The 1e-6 floor keeps log10
                // finite for silence.
                const float level = std::clamp(-20.0f * std::log10(std::max(finite_or(m, 1e-6f), 1e-6f)) / 24.0f, 0.0f, 1.0f);
                curve.push_back({box.x + 6.0f + float(i), box.y + 8.0f + level * 28.0f});
            }
            stroke_points(canvas, std::move(curve), 1.5f, view.accent);
            draw_display_text(canvas, "wet tone", box.x + 6.0f, box.y + 42.0f, TextAlign::Left, dc::kTitle, bounds);
        }
    }
};

struct FlangerProgram : Animated {
    using State = FlangerState;
    FlangerView view;

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const PlotArea p = plot_area(bounds);
        const GraphArea g = flanger_graph(p.left, p.top, p.width, p.height);
        const FlangerValues& v = view.values;
        for (int k = 0; k <= 10; k += 2) {
            const float x = g.gl + float(k) * g.w / 10.0f;
            draw_vline(canvas, x, g.gt, g.h, dc::kGrid);
            draw_display_text(canvas, k == 0 ? std::string("0") : std::to_string(k) + "k", x, g.bottom() + 10.0f,
                              TextAlign::Center, dc::kAxisLabel, bounds);
        }
        for (int row = 0; row < 4; ++row) {
            // The four rows are +18, 0, -18 and -36 dB from top to bottom; the 0 dB row is the
            // emphasised one.
            const float y = g.gt + float(row) * g.h / 3.0f;
            draw_hline(canvas, g.gl, y, g.w, row == 1 ? dc::kEmphasis : dc::kGrid);
            draw_display_text(canvas, whole_number(18.0f - 18.0f * float(row)), g.gl - 6.0f, y, TextAlign::Right,
                              dc::kAxisLabel, bounds);
        }

        // Both channels come from one clock reading, so they show the same moment of the sweep.
        const FlangerDelays d = flanger_delays(v, s.elapsed());
        const float depth_s = finite_or(v.depth, 0.0f) * 48.0f;
        const float delay_s = finite_or(v.delay, 0.0f) * 48.0f;
        // Two still curves mark the ends of the sweep, delay minus depth and delay plus depth,
        // each held at 1 or more. Delay 1 and depth 2 give 48 - 96, raised to 1, and 144. The
        // added 1.0 matches what the live curves get, so they can be compared.
        for (float end : {std::max(delay_s - depth_s, 1.0f), std::max(delay_s + depth_s, 1.0f)})
            stroke_points(canvas, flanger_comb_points(v, g, end + 1.0f), 1.0f, dc::kReference);
        stroke_points(canvas, flanger_comb_points(v, g, d.right + 1.0f), 1.2f, view.second.with_alpha(0.85f));
        auto left = flanger_comb_points(v, g, d.left + 1.0f);
        // The fill reads the points before the stroke below moves them away, and the left channel
        // comes last so that it lies over the right one.
        for (const ui::Point& q : left) fill_curve_column(canvas, q.x, q.y, g.bottom(), 2.0f, view.accent);
        stroke_points(canvas, std::move(left), 1.8f, view.accent);

        draw_display_text(canvas, "left orange, right cyan", g.gl + 8.0f, g.gt + 8.0f, TextAlign::Left, dc::kLegend,
                          bounds);
        // The notch text follows the left channel only.
        draw_display_text(canvas, flanger_notch_text(v, d.left), g.gl + g.w - 4.0f, g.gt + 8.0f, TextAlign::Right,
                          dc::kLegend, bounds);
    }
};

}  // namespace

ui::Element<ParamGesture> chorus_view(const ChorusView& view) {
    // The empty braces initialise the Animated base, which an aggregate takes before its own
    // fields.
    return ui::canvas<ParamGesture>(ChorusProgram{{}, view}, view.width, view.height);
}

ui::Element<ParamGesture> flanger_view(const FlangerView& view) {
    return ui::canvas<ParamGesture>(FlangerProgram{{}, view}, view.width, view.height);
}

}  // namespace lumbrel
