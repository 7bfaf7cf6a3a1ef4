/*
 * Computes the distortion display's numbers and points: the shaper's transfer curve, a sine before
 * and after it, harmonic levels and filter magnitudes. shape_transfer is the common core, used by
 * the curve, the output sine and the samples, so these agree on the shape. For the harmonics,
 * shaped_sine_samples runs first and harmonic_levels analyses its result. The point functions
 * place their values in the panes that distortion_layout measures.
 */
#include "lumbrel/fx_displays/distortion_math.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "korvane/effects/eq.h"
#include "lumbrel/fx_displays/fx_display.h"

namespace lumbrel {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// |H(e^jw)|² of a biquad from its coefficients with phi = sin²(w / 2), floored at 1e-24.
template <class C>
double biquad_power(const C& k, double phi) {
    // Widened to double because the sums below nearly cancel at low frequencies, where float would
    // lose most of its digits.
    const double b0 = k.b0, b1 = k.b1, b2 = k.b2, a1 = k.a1, a2 = k.a2;
    // At phi = 0 this leaves the squared sum of the coefficients (DC), and at phi = 1 the squared
    // alternating sum (half the sample rate).
    const double num = (b0 + b1 + b2) * (b0 + b1 + b2) * (1.0 - phi) + (b0 - b1 + b2) * (b0 - b1 + b2) * phi -
                       16.0 * b0 * b2 * phi * (1.0 - phi);
    const double den = (1.0 + a1 + a2) * (1.0 + a1 + a2) * (1.0 - phi) + (1.0 - a1 + a2) * (1.0 - a1 + a2) * phi -
                       16.0 * a2 * phi * (1.0 - phi);
    return std::max(num / den, 1e-24);
}

}  // namespace

// Each shape subtracts its own output for zero input, so silence stays at 0 whatever the bias. The
// result can therefore pass ±1: hard clipping with bias 0.5 spans -1.5 to 0.5, which is why the
// callers clamp.
float shape_transfer(uint8_t shape, float drive, float bias, float x) {
    const float d = std::max(drive, 1.0f);
    switch (shape) {
        case 0: return std::tanh(d * x + bias) - std::tanh(bias);
        case 1: return std::clamp(d * x + bias, -1.0f, 1.0f) - std::clamp(bias, -1.0f, 1.0f);
        default: {
            // Maps a drive of 1..20 to a gain of 1..8. Beyond a quarter period the sine turns
            // back, so louder input folds over instead of flattening.
            const float g = (d - 1.0f) * 7.0f / 19.0f + 1.0f;
            return std::sin((g * x + bias) * kPi / 2.0f) - std::sin(bias * kPi / 2.0f);
        }
    }
}

float low_cut_magnitude(float cutoff_hz, float freq_hz, float rate) {
    // The tangents put the cutoff at w = 1 on the digital frequency scale, where the result is
    // sqrt(1/2), or -3 dB. Cutoffs below 20 Hz count as 20.
    const float w = std::tan(kPi * freq_hz / rate) / std::tan(kPi * std::max(cutoff_hz, 20.0f) / rate);
    const float w4 = w * w * w * w;
    return std::sqrt(w4 / (1.0f + w4));
}

float tone_presence_magnitude(float tone, float presence_db, float freq_hz, float rate) {
    const float p = std::exp(-2.0f * kPi * 1000.0f / rate);
    const float omega = 2.0f * kPi * freq_hz / rate;
    // A one-pole low-pass with unity gain at DC. The tone blends it with the direct signal as
    // complex values, so their phase difference counts: 0 is fully filtered, 1 is flat.
    const std::complex<float> h = (1.0f - p) / (1.0f - p * std::exp(std::complex<float>(0.0f, -omega)));
    const float a = std::isnan(tone) ? 0.0f : std::clamp(tone, 0.0f, 1.0f);
    const float tone_mag = std::abs((1.0f - a) * h + a);

    const korvane::effects::EqBand shelf{korvane::effects::kEqHighShelf, 3000.0f, presence_db, 0.707f};
    const auto k = korvane::effects::design_biquad_f32(shelf, rate);
    const double s = std::sin(double(omega) / 2.0);
    // biquad_power returns a squared magnitude, hence the root before it scales the tone part.
    return tone_mag * float(std::sqrt(biquad_power(k, s * s)));
}

// Returns the low part, then the high part. They sum to 1 and are both 0.5, or -6 dB, at the
// crossover. The crossover must be above 0, as it has no floor here.
CrossoverParts cut_magnitude(float crossover_hz, float freq_hz, float rate) {
    const float w = std::tan(kPi * freq_hz / rate) / std::tan(kPi * crossover_hz / rate);
    const float w4 = w * w * w * w;
    return {1.0f / (1.0f + w4), w4 / (1.0f + w4)};
}

std::array<float, kShapedSineLength> shaped_sine_samples(const DistortionValues& v) {
    std::array<float, kShapedSineLength> s{};
    for (size_t n = 0; n < s.size(); ++n) {
        // Exactly one period fills the array, so harmonic k falls on bin k and the analysis needs
        // no window.
        const float x = std::sin(2.0f * kPi * float(n) / float(kShapedSineLength));
        s[n] = std::clamp(shape_transfer(v.shape, v.drive, v.bias, x), -1.1f, 1.1f);
    }
    return s;
}

// The samples must come from the same values, because tone and presence are applied here on top of
// them.
std::array<float, kHarmonicCount> harmonic_levels(const DistortionValues& v,
                                                  const std::array<float, kShapedSineLength>& samples) {
    std::array<float, kHarmonicCount> levels{};
    constexpr double kN = double(kShapedSineLength);
    // Starts at 1 to leave out the constant offset that bias adds; levels[0] is the fundamental.
    for (size_t k = 1; k <= kHarmonicCount; ++k) {
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < kShapedSineLength; ++n) {
            const double phase = -2.0 * std::numbers::pi * double(k * n) / kN;
            re += double(samples[n]) * std::cos(phase);
            im += double(samples[n]) * std::sin(phase);
        }
        // 2 / N makes a sine of amplitude 1 read as 1.
        const float amplitude = float(2.0 / kN * std::hypot(re, im));
        // The filters are evaluated as if the fundamental were 440 Hz, so the third harmonic is
        // weighed at 1320 Hz.
        levels[k - 1] = amplitude * tone_presence_magnitude(v.tone, v.presence, 440.0f * float(k), kDisplayRate);
    }
    return levels;
}

// For 400 by 200 the transfer square is min(176, 160) = 160, the right column starts at 192 and is
// 200 wide, and the lowest pane starts at about 162 and is 24 high. The minimums of 20 keep sizes
// positive in a tiny display, where panes may then reach past the area.
DistortionLayout distortion_layout(float left, float top, float width, float height) {
    DistortionLayout g{};
    g.m = std::max(std::min(height - 24.0f, 0.4f * width), 20.0f);
    g.x0 = left + 8.0f;
    g.o = top + (height - g.m) / 2.0f;
    g.c = g.x0 + g.m + 24.0f;
    g.l = std::max(left + width - g.c - 8.0f, 20.0f);
    g.p1 = top + 14.0f;
    g.b = 0.22f * (height - 12.0f);
    g.d2 = 0.26f * (height - 12.0f);
    g.y2 = g.p1 + g.b + 24.0f + g.d2;
    g.t = g.y2 + 34.0f;
    g.i = std::max(top + height - g.t - 14.0f, 20.0f);
    return g;
}

std::vector<ui::Point> transfer_curve_points(const DistortionValues& v, const DistortionLayout& g) {
    std::vector<ui::Point> points;
    points.reserve(121);
    for (int i = 0; i <= 120; ++i) {
        const float x_in = float(i) / 60.0f - 1.0f;
        const float y_out = std::clamp(finite_or(shape_transfer(v.shape, v.drive, v.bias, x_in), 0.0f), -1.0f, 1.0f);
        // Screen y grows downwards, so the output is flipped: +1 lies at the top of the square.
        points.push_back({g.x0 + (x_in + 1.0f) / 2.0f * g.m, g.o + (1.0f - (y_out + 1.0f) / 2.0f) * g.m});
    }
    return points;
}

namespace {
template <class F>
std::vector<ui::Point> sine_pane_points(const DistortionLayout& g, F value) {
    std::vector<ui::Point> points;
    points.reserve(121);
    for (int i = 0; i <= 120; ++i) {
        // 4 pi over 120 steps draws two periods. Both sines share these input points, so they line
        // up.
        const float s = value(std::sin(4.0f * kPi * float(i) / 120.0f));
        points.push_back({g.c + float(i) * g.l / 120.0f, g.p1 + g.b * (0.5f - 0.45f * s)});
    }
    return points;
}
}  // namespace

std::vector<ui::Point> input_sine_points(const DistortionLayout& g) {
    return sine_pane_points(g, [](float s) { return s; });
}

std::vector<ui::Point> output_sine_points(const DistortionValues& v, const DistortionLayout& g) {
    return sine_pane_points(g, [&](float s) {
        return std::clamp(finite_or(shape_transfer(v.shape, v.drive, v.bias, s), 0.0f), -1.0f, 1.0f);
    });
}

float filter_pane_y(const DistortionLayout& g, float magnitude) {
    const float db = 20.0f * std::log10(std::max(finite_or(magnitude, 1e-6f), 1e-6f));
    // The pane runs from +6 dB at the top to -36 dB at the bottom, so a magnitude of 1 lies 1/7
    // down.
    return g.t + std::clamp((-db + 6.0f) / 42.0f, 0.0f, 1.0f) * g.i;
}

// Positions past the right end give the axis's last frequency; l must not be 0.
float log_axis_freq_capped(float d, float l) { return log_axis_freq(std::min(d / l, 1.0f)); }

}  // namespace lumbrel
