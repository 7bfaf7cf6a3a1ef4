#include "pulsaret.h"

#include <algorithm>
#include <cmath>

#include "dsp_math.h"

namespace vorlix {
namespace {

constexpr float kTwoPi = 2.0f * kPi;
// The anti-alias fade starts at 0.35 of the sample rate and is complete at 0.45.
constexpr float kFadeStart = 0.35f;
constexpr float kFadeWidth = 0.1f;

float alias_fade_gain(float hz, float sample_rate) {
    const float over = hz / sample_rate - kFadeStart;
    if (over <= 0.0f) return 1.0f;  // below the fade: the usual case, without further work
    return 1.0f - raised_cosine_step(clamp_finite(over / kFadeWidth, 0.0f, 1.0f));
}

// Saturating float -> unsigned 32-bit conversion: negatives give 0, the top gives 2^32 - 1.
uint32_t to_cell_index(float t) {
    if (!(t > 0.0f)) return 0;
    if (t > 4294967040.0f) return 0xFFFFFFFFu;
    return uint32_t(t);
}

}  // namespace

float noise_cell(uint32_t n, uint32_t seed) {
    uint32_t x = (n * 0x9E3779B9u) ^ seed;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    const uint32_t u = (x >> 8) ^ (x >> 24);  // 24 bits
    return float(u) * 0x1p-23f - 1.0f;
}

float evaluate_pulsaret(const PulsaretShape& shape, float phase, float formant_hz, float sample_rate, uint32_t seed) {
    if (!(phase >= 0.0f && phase < 1.0f)) return 0.0f;

    const float cycles = shape.cycles;
    float level = alias_fade_gain(formant_hz * cycles, sample_rate);
    if (!(level > 0.0f)) return 0.0f;

    const float edge = std::min(0.1f, std::max(0.0001f, formant_hz * 0.0003f));

    float v = 0.0f;
    const float theta = kTwoPi * cycles * phase;
    switch (shape.wave) {
        case params::Wave::Sine:
            v = std::sin(theta);
            break;
        case params::Wave::Multi: {
            // The fundamental's fade is inside g1, so the shared level does not apply.
            const float f = formant_hz * cycles;
            const float g1 = level;
            const float g2 = alias_fade_gain(2.0f * f, sample_rate);
            const float g3 = alias_fade_gain(3.0f * f, sample_rate);
            v = 0.625f * (g1 * std::sin(theta) + 0.5f * g2 * std::sin(2.0f * theta) +
                          0.33333334f * g3 * std::sin(3.0f * theta));
            level = 1.0f;
            break;
        }
        case params::Wave::Pulse: {
            const float x = kTwoPi * cycles * (phase - 0.5f);
            v = std::fabs(x) < 0.0001f ? 1.0f : std::sin(x) / x;
            break;
        }
        case params::Wave::Noise: {
            const float t = 2.0f * cycles * phase;
            const uint32_t i = to_cell_index(t);
            const float frac = t - float(i);
            const float a = noise_cell(i, seed);
            const float b = noise_cell(i + 1u, seed);
            v = a + (b - a) * raised_cosine_step(frac);
            break;
        }
    }

    // The skew moves the window's centre m; the warped phase maps [0, m) onto [0, 0.5).
    const float m = clamp_finite(shape.skew, -1.0f, 1.0f) * 0.45f + 0.5f;
    // Centred (m = 0.5) the warp is the identity, exactly.
    const float o = m == 0.5f ? phase : phase < m ? 0.5f * phase / m : 0.5f + 0.5f * (phase - m) / (1.0f - m);

    float win = 0.0f;
    switch (shape.window) {
        case params::Window::Rect:
            win = raised_cosine_step(phase / edge) * raised_cosine_step((1.0f - phase) / edge);
            break;
        case params::Window::Gauss: {
            // Offset and scale put the ends at 0 and the centre at 1.
            const float d = (o - 0.5f) / 0.17f;
            win = (std::exp(-0.5f * d * d) - 0.01323012f) / 0.98676986f;
            break;
        }
        case params::Window::Expodec:
            win = (std::exp(-5.0f * o) - 0.006737947f) / 0.99326205f * raised_cosine_step(phase / edge);
            break;
        case params::Window::Tri:
            win = 1.0f - std::fabs(2.0f * o - 1.0f);
            break;
    }
    return level * v * win;
}

}  // namespace vorlix
