// The Distortion: low cut, a Linkwitz-Riley crossover that can keep the lows clean, bias, a
// waveshaper run at twice the rate with first-order antiderivative anti-aliasing, tone, presence,
// DC blocker and an automatic level match, mixed against a phase-aligned dry path.
// Oversampling and the aligned dry path delay the output by exactly kDistortionLatency samples.
//
// Both channels run side by side in vector lanes: lane 0 is the left channel, lane 1 the right;
// the channels share the parameters and nothing else.
#pragma once

#include <array>
#include <cstdint>

#include "korvane/effects/stereo.h"
#include "korvane/effects/svf.h"
#include "korvane/lanes.h"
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

// Everything a sample multiplies by, in every lane: prepared when a parameter or the rate moves.
struct DistortionGains {
    SvfLaneGains low_cut, crossover;  // Butterworth sections (k = sqrt 2)
    lanes::F4 keep{}, unkept{};  // keep, 1 - keep
    lanes::F4 bias{}, drive{}, prev_drive{};  // the drive factor of the current and previous shape
    lanes::F4 offset{}, prev_offset{};        // the shaped bias of each shape
    lanes::F4 tone{}, tone_pole{}, tone_unpole{};  // tone, a, 1 - a
    lanes::F4 pb0{}, pb1{}, pb2{}, pa1{}, pa2{};
    lanes::F4 dc_pole{};
    lanes::F4 c50{}, c5{}, c2{}, c1{};
    lanes::F4 mix{};
};

// Lanes 0 and 1 hold the left and right channel; lanes 2 and 3 are unused where a field does not
// say otherwise. The shape, its crossfade and the coefficients serve both channels.
struct DistortionState {
    // Dry path: low band, allpassed signal and shaper input, 31 samples late.
    std::array<lanes::F4, kDistortionRing> dry_low{}, dry_ap{}, dry_shaper{};
    uint32_t dry_index = 0;
    // Oversampling rings of left/right pairs, each pair stored twice (at i and i + 32) so that the
    // 32 newest always lie side by side for the filter.
    std::array<float, 4 * kDistortionRing> up{};
    uint32_t up_index = 0;
    std::array<float, 4 * kDistortionRing> down1{};
    std::array<float, 2 * kDistortionRing> down2{};
    uint32_t down_index = 0;
    SvfLanes low_cut, xover1, xover2;
    Svf low_cut_design, crossover_design;  // the designs behind the gains below
    lanes::F4 memory{};       // antiderivative memory of the current shape
    lanes::F4 memory_f_arg{};  // the argument the Soft antiderivative below was taken at; NaN when none
    lanes::D4 memory_f{};  // in double: see the shaper's quotients
    lanes::F4 prev_memory{};  // ... of the previous shape
    float shape_progress = 1.0f;
    DistShape shape = DistShape::Soft;
    DistShape prev_shape = DistShape::Soft;
    bool fresh = true;
    lanes::F4 tone_lp{};
    float offset_bias = 0.0f;  // the bias the shaped offsets in `gains` were taken at; NaN when none
    float pres_db = 0.0f;  // NaN when none
    float pres_rate = 0.0f;
    lanes::F4 ps1{}, ps2{};
    lanes::F4 dc_x{}, dc_y{};
    // Power followers: lanes 0, 1 the input powers, lanes 2, 3 the output powers.
    lanes::F4 slow{}, fast{};
    lanes::F4 log_gain{};
    float cached_rate = 0.0f;  // 0: constants below must be computed
    float tone_pole = 0.0f;
    float c50 = 0.0f, c5 = 0.0f, c2 = 0.0f, c1 = 0.0f;
    float shape_step = 0.0f;
    float dc_pole = 0.0f;
    // The inputs and gains last prepared, and the frame and rate they were prepared from (rate NaN:
    // none).
    DistortionInputs inputs;
    DistortionGains gains;
    DistortionFrame inputs_frame{};
    float inputs_rate = 0.0f;
};

// The 32-tap half-band filter by sample age (symmetric, sum 0.5).
extern const std::array<float, kDistortionRing> kHalfBand;

DistortionState create_distortion();
void reset_distortion(DistortionState& state);

// The anti-aliased shaper: the difference quotient of the shape's antiderivative between x and x_prev.
float shape_distortion(DistShape shape, float x, float x_prev);

// Both channels of the effect on one stereo frame.
Stereo process_distortion(DistortionState& state, Stereo in, const DistortionFrame& frame, float sample_rate);

}  // namespace korvane::effects
