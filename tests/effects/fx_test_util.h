// Helpers shared by the effect tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "korvane/effects/chain.h"
#include "korvane/effects/eq.h"
#include "korvane/effects/frame_values.h"
#include "korvane/effects/stereo.h"
#include "korvane/params/fx.h"

namespace fx_test {

// Writes the pair an effect returns back into the two samples it was given.
inline void take(float& left, float& right, korvane::effects::Stereo out) {
    left = out.left;
    right = out.right;
}

// The frame values of the default parameters: every effect at its default, every mix 0.
inline korvane::effects::FxFrameValues default_values() {
    auto fx = korvane::params::fx::default_fx_params();
    return korvane::effects::next_fx_frame_values(fx, 120.0f);
}

inline double rms(const std::vector<float>& x, size_t from = 0) {
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i) sum += double(x[i]) * double(x[i]);
    return x.size() > from ? std::sqrt(sum / double(x.size() - from)) : 0.0;
}

// Index of the first sample whose magnitude exceeds `threshold`; the size when none does.
inline size_t first_above(const std::vector<float>& x, float threshold) {
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > threshold) return i;
    }
    return x.size();
}

inline bool all_finite(const std::vector<float>& x) {
    for (float v : x) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// |H(e^jw)| of a biquad at `freq` Hz.
inline double biquad_magnitude(const korvane::effects::BiquadCoeffs& c, double freq, double sample_rate) {
    const double w = 2.0 * std::numbers::pi * freq / sample_rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}

inline double to_db(double gain) { return 20.0 * std::log10(gain); }

// A sine of `freq` Hz, `amplitude` peak, `frames` long.
inline std::vector<float> sine(double freq, double sample_rate, size_t frames, double amplitude = 1.0) {
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i) {
        x[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * freq * double(i) / sample_rate));
    }
    return x;
}

}  // namespace fx_test
