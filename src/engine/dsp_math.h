#pragma once
// Small numeric helpers of the engine. Pure.
#include <cmath>
#include <numbers>

namespace vorlix {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;

// Clamp (for lo < hi) that reads NaN as the lower bound, so that a bad value can never leave its
// range. Written as max then min, which compiles to two branch-free instructions.
inline float clamp_finite(float x, float lo, float hi) {
    const float at_least_lo = x > lo ? x : lo;
    return at_least_lo < hi ? at_least_lo : hi;
}

// 2^x for an exponent that rarely changes: recomputed only when it does, skipped when it is 0.
struct CachedPow2 {
    float exponent = 0.0f;
    float value = 1.0f;

    float operator()(float x) {
        if (x != exponent) {
            exponent = x;
            value = x == 0.0f ? 1.0f : std::exp2(x);
        }
        return value;
    }
};

// 0 at or below 0, 1 at or above 1, a raised-cosine step in between.
inline float raised_cosine_step(float x) {
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    return 0.5f - 0.5f * std::cos(kPi * x);
}

}  // namespace vorlix
