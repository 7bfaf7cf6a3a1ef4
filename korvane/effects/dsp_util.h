// Small numeric helpers shared by the effects. Pure, any thread.
#pragma once

#include <cmath>
#include <limits>
#include <numbers>

namespace korvane::effects {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A value that is zero, subnormal, infinite or NaN becomes 0, so that nothing of the kind
// keeps circulating in a recursive state.
inline float flush(float x) {
    const float a = std::fabs(x);
    return (a >= std::numeric_limits<float>::min() && a <= std::numeric_limits<float>::max()) ? x : 0.0f;
}

// NaN and infinities become `fallback`.
inline float finite_or(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

// One-pole lowpass coefficient for a cutoff, limited to 10 Hz .. 0.45 * rate.
inline float one_pole_coef(float cutoff_hz, float sample_rate) {
    const float fc = std::fmin(std::fmax(cutoff_hz, 10.0f), 0.45f * sample_rate);
    return 1.0f - std::exp(-kTwoPi * fc / sample_rate);
}

}  // namespace korvane::effects
