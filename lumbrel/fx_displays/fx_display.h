#pragma once
// What the effect displays share: the plot area inside their frame, the logarithmic frequency
// axis, their colours and text style. Pure functions; GUI thread.
#include <algorithm>
#include <cmath>

#include "toolkit/ui/color.h"
#include "toolkit/ui/geometry.h"

namespace lumbrel {

// Curves, handles and fills take the record's accent; these are the fixed colours.
namespace display_colors {
inline constexpr ui::Color kSecond = ui::rgb(34, 201, 220);      // even harmonics, right channel
inline constexpr ui::Color kGrid = ui::rgb(28, 31, 35);
inline constexpr ui::Color kEmphasis = ui::rgb(36, 40, 45);      // 0 dB lines, cutoff marker
inline constexpr ui::Color kReference = ui::rgb(58, 63, 70);     // reference curves, inactive marks
inline constexpr ui::Color kAxisLabel = ui::rgb(90, 96, 104);
inline constexpr ui::Color kTitle = ui::rgb(126, 132, 140);
inline constexpr ui::Color kLegend = ui::rgb(154, 160, 168);
inline constexpr ui::Color kLoopBlue = ui::rgb(106, 157, 234);   // low cut, loop passes
inline constexpr float kFillAlpha = 0.12f;
}  // namespace display_colors

// Every display's texts: 9 px Geist Mono Regular unless stated.
inline constexpr float kDisplayTextSize = 9.0f;
// Responses are evaluated at this rate whatever the host runs at.
inline constexpr float kDisplayRate = 48000.0f;

// The bounds shrunk by 8 px on every side, never narrower or lower than 1 px.
struct PlotArea {
    float left = 0.0f, top = 0.0f, width = 1.0f, height = 1.0f;
    float right() const { return left + width; }
    float bottom() const { return top + height; }
};
inline PlotArea plot_area(const ui::Rect& bounds) {
    return {bounds.x + 8.0f, bounds.y + 8.0f, std::max(bounds.width - 16.0f, 1.0f), std::max(bounds.height - 16.0f, 1.0f)};
}

// Axis fraction 0..1 to 20 Hz .. 20 kHz, and back (clamped).
inline float log_axis_freq(float t) { return 20.0f * std::pow(1000.0f, t); }
inline float log_axis_pos(float hz) {
    const float t = std::log(std::max(hz, 20.0f) / 20.0f) / std::log(1000.0f);
    return std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
}

// Pixel columns of a full-width curve: floor(width), none for a NaN width.
inline int plot_columns(float width) { return width >= 1.0f ? int(std::floor(width)) : 0; }

// A finite value, or `fallback`: nothing a display draws is ever NaN.
inline float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace lumbrel
