#pragma once
// Geometry of the rotary pad (a top view of the rotating speaker in metres, with two mirrored
// microphones) and of the XY pad (two normalised parameters in a square). Pure functions.
#include <array>
#include <optional>

#include "lumbrel/fx_displays/fx_display.h"

namespace lumbrel {

// --- Rotary pad ---

// Placement of the pad: rotor centre, pixels per metre, half height in metres.
struct RotaryPadFrame {
    float cx = 0.0f, cy = 0.0f, s = 1.0f, hy = 0.27f;
    friend bool operator==(const RotaryPadFrame&, const RotaryPadFrame&) = default;
};

// Distance clamped to 0.4..2 m; half the spread, 0..90 degrees, in radians.
float rotary_distance(float distance_m);
float rotary_half_angle(float spread_degrees);

RotaryPadFrame rotary_pad_frame(const PlotArea& plot, float distance_m, float spread_degrees);
// Microphone 0 below the axis, microphone 1 above it.
std::array<ui::Point, 2> rotary_mic_points(const RotaryPadFrame& f, float distance_m, float spread_degrees);

// What a microphone dragged to `p` asks for: distance in metres and spread in degrees (0..180).
struct MicDrag {
    float distance, spread;
};
MicDrag rotary_mic_drag(const RotaryPadFrame& f, ui::Point p);

// --- XY pad ---

// The pad inside the bounds, 16 px in from every side.
struct XyPadArea {
    float x0 = 0.0f, y0 = 0.0f, w = 1.0f, h = 1.0f;
    ui::Point at(float u, float v) const { return {x0 + u * w, y0 + (1.0f - v) * h}; }
    // The normalised pair of a cursor point, not clamped.
    std::array<float, 2> of(ui::Point p) const { return {(p.x - x0) / w, 1.0f - (p.y - y0) / h}; }
};
XyPadArea xy_pad_area(const ui::Rect& bounds);

// The tooltip box beside the point P: 42 px high, as wide as its longer line (11 px mono);
// flipped left near the right edge and below the point near the top edge.
ui::Rect xy_tooltip_box(const ui::Rect& bounds, ui::Point p, size_t longest_line_chars);

}  // namespace lumbrel
