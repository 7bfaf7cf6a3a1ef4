/*
 * Works out in plain numbers where the two pads put things and what a cursor point means on them.
 * The rotary functions share one frame: rotary_pad_frame fits the scene to the plot,
 * rotary_mic_points goes from metres to pixels with it, and rotary_mic_drag goes back. A drag
 * reads correctly only with the same frame that placed the microphones.
 */
#include "lumbrel/fx_displays/pad_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumbrel {

namespace {
constexpr float kRotorRadius = 0.15f;  // outer rotor, metres
constexpr float kRearExtent = 0.38f;   // room left of the rotor, metres
constexpr float kMargin = 0.12f;
}  // namespace

float rotary_distance(float distance_m) { return std::clamp(finite_or(distance_m, 0.4f), 0.4f, 2.0f); }

float rotary_half_angle(float spread_degrees) {
    return std::clamp(finite_or(spread_degrees, 0.0f), 0.0f, 180.0f) * std::numbers::pi_v<float> / 180.0f / 2.0f;
}

// Takes the tighter of two scales. For 1 m and 90 degrees on a 300 by 200 plot, ux is 1.12 and hy
// about 0.83, so width allows 200 px per metre, height about 121, and 121 wins.
RotaryPadFrame rotary_pad_frame(const PlotArea& plot, float distance_m, float spread_degrees) {
    const float d = rotary_distance(distance_m);
    const float alpha = rotary_half_angle(spread_degrees);
    const float ux = std::max(d, kRotorRadius) + kMargin;
    RotaryPadFrame f;
    f.hy = std::max(d * std::sin(alpha), kRotorRadius) + kMargin;
    const float by_width = plot.width / (ux + kRearExtent);
    const float by_height = plot.height / (2.0f * f.hy);
    f.s = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
    // The scene reaches ux to the right of the rotor but only 0.38 m to its left, so the rotor is
    // shifted left by half the difference to centre the whole.
    f.cx = plot.left + plot.width / 2.0f - f.s * (ux - kRearExtent) / 2.0f;
    f.cy = plot.top + plot.height / 2.0f;
    return f;
}

std::array<ui::Point, 2> rotary_mic_points(const RotaryPadFrame& f, float distance_m, float spread_degrees) {
    const float d = rotary_distance(distance_m);
    const float alpha = rotary_half_angle(spread_degrees);
    const float x = f.cx + f.s * d * std::cos(alpha);
    const float dy = f.s * d * std::sin(alpha);
    return {ui::Point{x, f.cy + dy}, ui::Point{x, f.cy - dy}};
}

MicDrag rotary_mic_drag(const RotaryPadFrame& f, ui::Point p) {
    const float dx = (p.x - f.cx) / f.s;
    const float dy = (p.y - f.cy) / f.s;
    // The absolute dy makes both microphones read alike. Points behind the rotor would give more
    // than 180 degrees and are clamped to 180.
    const float spread = std::clamp(2.0f * std::atan2(std::fabs(dy), dx) * 57.29578f, 0.0f, 180.0f);
    return {std::hypot(dx, dy), spread};
}

XyPadArea xy_pad_area(const ui::Rect& b) {
    return {b.x + 16.0f, b.y + 16.0f, std::max(b.width - 32.0f, 1.0f), std::max(b.height - 32.0f, 1.0f)};
}

ui::Rect xy_tooltip_box(const ui::Rect& b, ui::Point p, size_t longest_line_chars) {
    const float width = 16.0f + float(longest_line_chars) * 11.0f * 0.6f;
    const float height = 42.0f;
    float left = p.x + 18.0f;
    // The flip comes before the clamp to the left edge, so a box too wide for either side starts 4
    // px inside and may run out on the right.
    if (left + width > b.x + b.width - 4.0f) left = p.x - 18.0f - width;
    left = std::max(left, b.x + 4.0f);
    float top = p.y - 54.0f;
    if (top < b.y + 4.0f) top = p.y + 16.0f;
    return {left, top, width, height};
}

}  // namespace lumbrel
