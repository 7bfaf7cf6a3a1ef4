#pragma once
// The pulsaret: a few cycles of a waveform under a window, the grain that a pulse train emits at
// the start of each period. Pure; the voices and the editor's displays call the same function.
// Defined here so that the pulse train's per-sample loop can inline it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "src/engine/dsp_math.h"
#include "src/params/enums.h"

namespace vorlix {

struct PulsaretShape {
    float cycles = 3.0f;  // waveform cycles inside one pulsaret, 0.5..16
    float skew = 0.0f;    // the window's centre, -1..1; 0 is centred
    params::Wave wave = params::Wave::Sine;
    params::Window window = params::Window::Gauss;
};

// What the editor's displays pass, so that they draw what the voices play.
inline constexpr float kDisplaySampleRate = 1e9f;
inline constexpr uint32_t kDisplaySeed = 0x5EED1234u;

// The anti-alias gains of a pulsaret whose waveform runs at formant × cycles hertz: the
// fundamental's, and those of the second and third harmonics that the Multi wave adds.
struct PulsaretFade {
    float level = 1.0f;
    float second = 1.0f;
    float third = 1.0f;
};

// `wave_hz` is formant_hz × cycles. Depends only on its arguments, so callers may keep the result
// while the two stay the same.
PulsaretFade pulsaret_fade(float wave_hz, float sample_rate);

// One cell of the Noise wave's value noise, within [-1, 1).
inline float noise_cell(uint32_t n, uint32_t seed) {
    uint32_t x = (n * 0x9E3779B9u) ^ seed;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    const uint32_t u = (x >> 8) ^ (x >> 24);  // 24 bits
    return float(u) * 0x1p-23f - 1.0f;
}

namespace pulsaret_detail {

inline constexpr float kTwoPi = 2.0f * kPi;

// Saturating float -> unsigned 32-bit conversion: negatives give 0, the top gives 2^32 - 1.
inline uint32_t to_cell_index(float t) {
    if (!(t > 0.0f)) return 0;
    if (t > 4294967040.0f) return 0xFFFFFFFFu;
    return uint32_t(t);
}

// The Gauss window e^(-d^2 / 2), d = (o - 0.5) / 0.17, is 2^(kGaussOctaves (o - 0.5)^2); offset
// and scale put its ends at 0 and its centre at 1.
inline constexpr float kGaussOctaves = -24.960121f;  // -log2(e) / (2 * 0.17^2)
inline constexpr float kGaussFloor = 0.01323012f;
inline constexpr float kGaussGain = 1.0134075f;  // 1 / (1 - kGaussFloor)

// The width of the Rect and Expodec edges, in units of phase.
inline float edge_width(float formant_hz) { return std::min(0.1f, std::max(0.0001f, formant_hz * 0.0003f)); }

}  // namespace pulsaret_detail

// One sample at `phase` of a pulsaret played at `formant_hz`, with `fade` =
// pulsaret_fade(formant_hz × shape.cycles, sample rate); 0 outside [0, 1).
inline float evaluate_pulsaret(const PulsaretShape& shape, float phase, float formant_hz, const PulsaretFade& fade,
                               uint32_t seed) {
    using namespace pulsaret_detail;
    if (!(phase >= 0.0f && phase < 1.0f)) return 0.0f;

    float level = fade.level;
    if (!(level > 0.0f)) return 0.0f;

    const float cycles = shape.cycles;
    float v = 0.0f;
    const float turns = cycles * phase;
    switch (shape.wave) {
        case params::Wave::Sine:
            v = sine_turns(turns);
            break;
        case params::Wave::Multi:
            // The fundamental's fade is inside its own term, so the shared level does not apply.
            v = 0.625f * (level * sine_turns(turns) + 0.5f * fade.second * sine_turns(2.0f * turns) +
                          0.33333334f * fade.third * sine_turns(3.0f * turns));
            level = 1.0f;
            break;
        case params::Wave::Pulse: {
            const float w = cycles * (phase - 0.5f);
            const float x = kTwoPi * w;
            v = std::fabs(x) < 0.0001f ? 1.0f : sine_turns(w) / x;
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
        case params::Window::Rect: {
            const float edge = edge_width(formant_hz);
            win = raised_cosine_step(phase / edge) * raised_cosine_step((1.0f - phase) / edge);
            break;
        }
        case params::Window::Gauss: {
            const float c = o - 0.5f;
            win = (power_of_two_normal(kGaussOctaves * c * c) - kGaussFloor) * kGaussGain;
            break;
        }
        case params::Window::Expodec:
            win = (exponential(-5.0f * o) - 0.006737947f) / 0.99326205f *
                  raised_cosine_step(phase / edge_width(formant_hz));
            break;
        case params::Window::Tri:
            win = 1.0f - std::fabs(2.0f * o - 1.0f);
            break;
    }
    return level * v * win;
}

// One sample at `phase` (0 at the start of the pulsaret, 1 at its end) of a pulsaret played at
// `formant_hz`; 0 outside [0, 1). `seed` selects the Noise wave's pattern.
inline float evaluate_pulsaret(const PulsaretShape& shape, float phase, float formant_hz, float sample_rate,
                               uint32_t seed) {
    if (!(phase >= 0.0f && phase < 1.0f)) return 0.0f;
    return evaluate_pulsaret(shape, phase, formant_hz, pulsaret_fade(formant_hz * shape.cycles, sample_rate), seed);
}

}  // namespace vorlix
