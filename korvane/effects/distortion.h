// The Distortion: low cut, a Linkwitz-Riley crossover that can keep the lows clean, bias, a
// waveshaper run at twice the rate with first-order antiderivative anti-aliasing, tone, presence,
// DC blocker and an automatic level match, mixed against a phase-aligned dry path.
// Oversampling and the aligned dry path delay the output by exactly kDistortionLatency samples.
#pragma once

#include <array>
#include <cstdint>

#include "korvane/effects/svf.h"
#include "korvane/params/fx_types.h"

namespace korvane::effects {

using params::fx::DistShape;

inline constexpr uint32_t kDistortionLatency = 31;
inline constexpr uint32_t kDistortionRing = 32;

struct DistortionFrame {
    float drive;     // 1..20
    float tone;      // 0 (1 kHz lowpass) .. 1 (open)
    float mix;
    float bias;      // -1..1
    float low_cut;   // Hz
    float presence;  // dB
    float crossover; // Hz
    float keep;      // 0..1: share of the low band kept clean
    DistShape shape;
};

// A frame's parameters as the channels use them: non-finite values replaced, clamped, presence
// quantised to 0.05 dB.
struct DistortionInputs {
    float presence = 0.0f;  // dB
    float bias = 0.0f, keep = 0.0f, tone = 0.0f;
    float low_cut = 0.0f, crossover = 0.0f;  // Hz
    float drive = 1.0f;                      // at least 1
    float mix = 0.0f;
    DistShape shape = DistShape::Soft;
};

struct DistortionChannel {
    // Dry path: low band, allpassed signal and shaper input, 31 samples late.
    std::array<float, kDistortionRing> dry_low{}, dry_ap{}, dry_shaper{};
    uint32_t dry_index = 0;
    // Oversampling rings, each value stored twice (at i and i + 32) so that the 32 newest values
    // always lie side by side for the filter.
    std::array<float, 2 * kDistortionRing> up{};
    uint32_t up_index = 0;
    std::array<float, 2 * kDistortionRing> down1{};
    std::array<float, kDistortionRing> down2{};
    uint32_t down_index = 0;
    Svf low_cut, xover1, xover2;  // Butterworth sections (k = sqrt 2)
    float memory = 0.0f;       // antiderivative memory of the current shape
    float memory_f_arg = 0.0f;  // the argument the Soft antiderivative below was taken at; NaN when none
    float memory_f = 0.0f;
    float prev_memory = 0.0f;  // ... of the previous shape
    float shape_progress = 1.0f;
    DistShape shape = DistShape::Soft;
    DistShape prev_shape = DistShape::Soft;
    bool fresh = true;
    float offset_bias = 0.0f;  // the bias and shape the offset below was taken for; NaN when none
    DistShape offset_shape = DistShape::Soft;
    float offset = 0.0f;
    float tone_lp = 0.0f;
    float pres_db = 0.0f;  // NaN when none
    float pres_rate = 0.0f;
    float pb0 = 0.0f, pb1 = 0.0f, pb2 = 0.0f, pa1 = 0.0f, pa2 = 0.0f;
    float ps1 = 0.0f, ps2 = 0.0f;
    float dc_x = 0.0f, dc_y = 0.0f;
    float slow_in = 0.0f, slow_out = 0.0f, fast_in = 0.0f, fast_out = 0.0f;
    float log_gain = 0.0f;
    float cached_rate = 0.0f;  // 0: constants below must be computed
    float tone_pole = 0.0f;
    float c50 = 0.0f, c5 = 0.0f, c2 = 0.0f, c1 = 0.0f;
    float shape_step = 0.0f;
    float dc_pole = 0.0f;
    // The inputs last prepared, and the frame and rate they were prepared from (rate NaN: none).
    DistortionInputs inputs;
    DistortionFrame inputs_frame{};
    float inputs_rate = 0.0f;
};

// The 32-tap half-band filter by sample age (symmetric, sum 0.5).
extern const std::array<float, kDistortionRing> kHalfBand;

DistortionChannel create_distortion_channel();
void reset_distortion_channel(DistortionChannel& channel);

// The anti-aliased shaper: the difference quotient of the shape's antiderivative between x and x_prev.
float shape_distortion(DistShape shape, float x, float x_prev);

float process_distortion_channel(DistortionChannel& channel, float x, const DistortionFrame& frame,
                                 float sample_rate);
// Both channels of the effect on one stereo frame: the same as a call per channel.
void process_distortion(DistortionChannel& left_state, DistortionChannel& right_state, float& left, float& right,
                        const DistortionFrame& frame, float sample_rate);

}  // namespace korvane::effects
