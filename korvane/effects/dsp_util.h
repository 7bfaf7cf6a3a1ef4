// Small numeric helpers shared by the effects. Pure, any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "korvane/lanes.h"

namespace korvane::effects {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A value that is zero, subnormal, infinite or NaN becomes 0, so that nothing of the kind
// keeps circulating in a recursive state.
inline float flush(float x) {
    const float a = std::fabs(x);
    return (a >= std::numeric_limits<float>::min() && a <= std::numeric_limits<float>::max()) ? x : 0.0f;
}

// flush() lane by lane, on the bits: a normal magnitude is 0x00800000..0x7f7fffff, which adding
// 0x00800000 moves to 0x01000000..0x7fffffff, while infinities and NaNs wrap to negative values
// (one integer comparison instead of two float ones).
KORVANE_LANE_INLINE lanes::F4 flush(lanes::F4 x) {
    using U4 = uint32_t __attribute__((vector_size(16)));
    const U4 moved = ((U4)x & 0x7FFFFFFFu) + 0x00800000u;
    const lanes::I4 normal = (lanes::I4)moved > 0x00FFFFFF;
    return (lanes::F4)(normal & (lanes::I4)x);
}

// tanh to within a few float ulps at a fraction of the library call's cost: the odd series near 0,
// else 1 - 2 / (1 + e^(2|x|)) with the sign of x. NaN stays NaN.
inline float fast_tanh(float x) {
    const float a = std::fabs(x);
    if (a < 0.25f) {
        const float z = x * x;
        return x * (1.0f + z * (-1.0f / 3.0f + z * (2.0f / 15.0f + z * (-17.0f / 315.0f + z * (62.0f / 2835.0f)))));
    }
    return std::copysign(1.0f - 2.0f / (1.0f + std::exp(2.0f * a)), x);
}

// NaN and infinities become `fallback`.
inline float finite_or(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

// A phase in turns wrapped to 0..1 (phase - floor(phase)); the common cases without a library call.
inline double wrap_turns(double phase) {
    if (phase >= 0.0 && phase < 1.0) return phase;
    if (phase >= 1.0 && phase < 2.0) return phase - 1.0;
    return phase - std::floor(phase);
}
inline float wrap_turns(float phase) {
    if (phase >= 0.0f && phase < 1.0f) return phase;
    if (phase >= 1.0f && phase < 2.0f) return phase - 1.0f;
    return phase - std::floor(phase);
}

// One-pole lowpass coefficient for a cutoff, limited to 10 Hz .. 0.45 * rate.
inline float one_pole_coef(float cutoff_hz, float sample_rate) {
    const float fc = std::fmin(std::fmax(cutoff_hz, 10.0f), 0.45f * sample_rate);
    return 1.0f - std::exp(-kTwoPi * fc / sample_rate);
}

}  // namespace korvane::effects
