#pragma once
// The small model of the Distortion effect that its display draws: the waveshaper's transfer, a
// shaped sine and its harmonics, and the responses of the effect's filters. Pure functions.
#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/ui/geometry.h"

namespace lumbrel {

struct DistortionValues {
    float drive = 1.0f;
    float tone = 1.0f;       // used clamped to 0..1
    float bias = 0.0f;
    float low_cut = 20.0f;   // Hz
    float presence = 0.0f;   // dB of the presence shelf
    float crossover = 200.0f;  // Hz
    float low_keep = 0.0f;   // share of the lows kept clean
    uint8_t shape = 0;       // DistShape: 0 Soft, 1 Hard, anything else Fold
};

// The static curve through the origin for every bias: Fold uses a gentler gain (8 at drive 20).
float shape_transfer(uint8_t shape, float drive, float bias, float x);
// Second-order Butterworth high-pass at max(cutoff, 20).
float low_cut_magnitude(float cutoff_hz, float freq_hz, float rate);
// The 1 kHz tone low-pass crossfaded with flat, times the 3 kHz presence shelf.
float tone_presence_magnitude(float tone, float presence_db, float freq_hz, float rate);
struct CrossoverParts {
    float low = 0.0f, high = 0.0f;  // sum to 1
};
CrossoverParts cut_magnitude(float crossover_hz, float freq_hz, float rate);

inline constexpr size_t kShapedSineLength = 256;
inline constexpr size_t kHarmonicCount = 15;
std::array<float, kShapedSineLength> shaped_sine_samples(const DistortionValues& v);
// Harmonic k = 1..15 of the shaped sine, weighted by the tone and presence filters at 440 Hz · k.
std::array<float, kHarmonicCount> harmonic_levels(const DistortionValues& v,
                                                  const std::array<float, kShapedSineLength>& samples);

// The panes inside the plot area.
struct DistortionLayout {
    float x0, o, m;     // transfer square: left, top, side
    float c, l;         // right column: left, width
    float p1, b;        // "in and out" pane: top, height
    float y2, d2;       // harmonic bars: baseline, largest height
    float t, i;         // "filters" pane: top, height
};
DistortionLayout distortion_layout(float left, float top, float width, float height);

std::vector<ui::Point> transfer_curve_points(const DistortionValues& v, const DistortionLayout& g);
std::vector<ui::Point> input_sine_points(const DistortionLayout& g);
std::vector<ui::Point> output_sine_points(const DistortionValues& v, const DistortionLayout& g);
// Every second pixel column of the filters pane; `magnitude(f)` gives the curve's magnitude.
template <class F>
std::vector<ui::Point> filter_curve_points(const DistortionLayout& g, F magnitude);

float filter_pane_y(const DistortionLayout& g, float magnitude);
float log_axis_freq_capped(float d, float l);

template <class F>
std::vector<ui::Point> filter_curve_points(const DistortionLayout& g, F magnitude) {
    std::vector<ui::Point> points;
    const int columns = g.l >= 1.0f ? int(g.l) : 0;
    points.reserve(size_t(columns / 2 + 1));
    for (int d = 0; d < columns; d += 2) {
        const float f = log_axis_freq_capped(float(d), g.l);
        points.push_back({g.c + float(d), filter_pane_y(g, magnitude(f))});
    }
    return points;
}

}  // namespace lumbrel
