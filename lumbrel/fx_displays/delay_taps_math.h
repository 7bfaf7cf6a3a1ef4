#pragma once
// The delay display's geometry: the echo train of one impulse on a time axis in seconds (a
// 48-dB level scale), the feedback-loop filter's pane, and the three handles. Pure functions.
#include <optional>
#include <vector>

#include "korvane/effects/delay.h"
#include "lumbrel/fx_displays/fx_display.h"

namespace lumbrel {

struct DelayTapsGeometry {
    PlotArea plot;
    float hu = 0.0f;  // upper pane's height; its bottom is yb
    float yb = 0.0f;
    bool loop = false;  // the lower pane exists
    float yl = 0.0f, hl = 1.0f;  // lower pane's top and height
    float t_end = 0.6f;          // seconds at the right edge
};

struct DelayTapsInputs {
    float time = 0.25f;      // seconds shown
    float feedback = 0.0f;   // 0..1
    bool echo = false;       // the echo point exists (not synced)
    float time_max = 2.0f;   // the time parameter's maximum (echo only)
    bool loop = false;       // the loop pair exists
    float low_cut = 20.0f;   // Hz
    float high_cut = 20000.0f;
};

DelayTapsGeometry delay_taps_geometry(const ui::Rect& bounds, const DelayTapsInputs& in);

// The pane fraction of a linear level: 0 dB at the top, -48 dB at the bottom.
float delay_level_fraction(float gain);

struct DelayTap {
    ui::Point top;  // centre of the dot on the bar's top
    float height;
    ui::Color color;  // alpha included
};
// The dry tap and its repeats, at most 64, up to the right edge or the -48 dB floor.
std::vector<DelayTap> delay_taps(const DelayTapsGeometry& g, const DelayTapsInputs& in, ui::Color accent);

// Echo point (when echo), then the low-cut and high-cut loop points (when loop).
std::vector<ui::Point> delay_tap_points(const DelayTapsGeometry& g, const DelayTapsInputs& in);

// The y of a loop magnitude on the lower pane after `passes` passes.
float delay_loop_y(const DelayTapsGeometry& g, float magnitude, float passes);

// The time (seconds, not clamped to the range) and feedback a cursor at `p` asks for.
struct EchoDrag {
    float time, feedback;
};
EchoDrag delay_echo_drag(const DelayTapsGeometry& g, ui::Point p);
// The loop frequency a cursor at `p` asks for.
float delay_loop_drag(const DelayTapsGeometry& g, ui::Point p);

}  // namespace lumbrel
