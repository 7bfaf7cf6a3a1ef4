#pragma once
// Small numeric helpers of the engine. Pure.
#include <cmath>
#include <numbers>

#include "korvane/lane_math.h"

namespace vorlix {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;

// The engine's sine, cosine, tangent and exponentials for one value: the lane functions, so that a
// voice computes the same numbers on its own (the reference path, the displays) as in its lane.
inline float sine(float x) { return korvane::lanes::sin(korvane::lanes::splat(x))[0]; }
// sin(2 pi x) for x in turns.
inline float sine_turns(float x) { return korvane::lanes::sin_turns(korvane::lanes::splat(x))[0]; }
inline float cosine(float x) { return korvane::lanes::cos(korvane::lanes::splat(x))[0]; }
inline float tangent(float x) { return korvane::lanes::tan(korvane::lanes::splat(x))[0]; }
inline float exponential(float x) { return korvane::lanes::exp(korvane::lanes::splat(x))[0]; }
inline float power_of_two(float x) { return korvane::lanes::exp2(korvane::lanes::splat(x))[0]; }
// For x in [-125, 127] only.
inline float power_of_two_normal(float x) { return korvane::lanes::exp2_normal(korvane::lanes::splat(x))[0]; }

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
            value = x == 0.0f ? 1.0f : power_of_two(x);
        }
        return value;
    }
};

// 0 at or below 0, 1 at or above 1, a raised-cosine step in between: (1 - cos(pi x)) / 2, written
// as sin^2(pi x / 2), which needs only a sine in turns and loses nothing near 0.
inline float raised_cosine_step(float x) {
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    const float s = sine_turns(0.25f * x);
    return s * s;
}

}  // namespace vorlix
