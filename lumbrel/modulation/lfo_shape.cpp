/*
 * Maps a shape number and a position in the cycle to a height in -1..1, using closed formulas for
 * the periodic shapes and a hash of the cycle number for the stepped one.
 */
#include "lumbrel/modulation/lfo_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumbrel {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float sample_and_hold(int64_t cycle) {
    // Negative cycles share the step of cycle 0, whose hash is 0 and whose value is -1.
    const uint32_t u = cycle < 0 ? 0u : uint32_t(cycle);
    uint32_t h = (u * 0x9E3779B9u) ^ (u * 0xEF372000u);
    h ^= h >> 17;
    h ^= h << 5;
    return float(double(h) * 0x1p-32 * 2.0 - 1.0);
}

}  // namespace

float lfo_shape_value(uint8_t shape, float f, int64_t cycle) {
    switch (shape) {
        case 1:
            // The triangle starts at 0, peaks at f = 0.25 and bottoms at f = 0.75.
            if (f < 0.25f) return 4.0f * f;
            if (f < 0.75f) return 2.0f - 4.0f * f;
            return 4.0f * f - 4.0f;
        case 2: return 2.0f * f - 1.0f;
        case 3: return 1.0f - 2.0f * f;
        case 4: return f < 0.5f ? 1.0f : -1.0f;
        case 5: return sample_and_hold(cycle);
        default: return std::sin(kTwoPi * f);
    }
}

float lfo_shape_icon(uint8_t shape, float t) {
    switch (shape) {
        case 1: {
            const float x = t + 0.25f;
            return 1.0f - 4.0f * std::fabs(x - std::floor(x) - 0.5f);
        }
        case 2: return 2.0f * t - 1.0f;
        case 3: return 1.0f - 2.0f * t;
        case 4: return t < 0.5f ? 1.0f : -1.0f;
        case 5: {
            static constexpr float kSteps[4] = {0.6f, -0.4f, 0.9f, -0.8f};
            // At t = 1 the floor gives 4, so the clamp keeps the index inside the table.
            const int i = std::clamp(int(std::floor(4.0f * t)), 0, 3);
            return kSteps[i];
        }
        default: return std::sin(kTwoPi * t);
    }
}

float lfo_cycles_shown(float rate_hz) {
    // NaN reads as the slowest rate.
    const float rate = rate_hz > 0.05f ? rate_hz : 0.05f;
    // One more cycle per doubling of the rate: 4 Hz gives 2 + 3 = 5.
    return std::min(8.0f, std::max(2.0f, std::log2(rate) + 3.0f));
}

}  // namespace lumbrel
