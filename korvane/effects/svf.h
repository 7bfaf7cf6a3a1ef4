// One channel of a two-pole state-variable filter in trapezoidal (topology-preserving)
// form, with lowpass, highpass, bandpass and notch outputs.
//
// Users: the voice filter (two channels per voice), the Filter effect, the Rotary's horn
// lowpass and band split and the Distortion's low cut and crossover. Audio thread only; no
// allocation, no locks.
//
// Usage:
//   korvane::effects::Svf svf;            // states 0, caches empty
//   svf.mode = korvane::FilterMode::Highpass;
//   float y = korvane::effects::process_svf(svf, x, cutoff_hz, resonance, sample_rate);
//   korvane::effects::reset_svf(svf);     // clears the two states only
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "korvane/effects/stereo.h"
#include "korvane/lanes.h"

namespace korvane {

// Mode of the voice filter and of the Filter effect; stored as its index.
enum class FilterMode : std::uint8_t { Lowpass = 0, Highpass = 1, Bandpass = 2, Notch = 3 };
inline constexpr unsigned kFilterModeCount = 4;

// Any index past the modes reads as Lowpass.
constexpr FilterMode filter_mode_from_index(unsigned index) {
    return index < kFilterModeCount ? static_cast<FilterMode>(index) : FilterMode::Lowpass;
}

}  // namespace korvane

namespace korvane::effects {

struct Svf {
    float ic1 = 0.0f;  // first integrator state
    float ic2 = 0.0f;  // second integrator state
    // The clamped cutoff and the sample rate that g was computed for; NaN until the first sample.
    float cached_cutoff = std::numeric_limits<float>::quiet_NaN();
    float cached_rate = std::numeric_limits<float>::quiet_NaN();
    float g = 0.0f;  // tan(pi * cutoff / rate)
    // The clamped resonance that k and the step gains were derived for, with g; NaN when none.
    float cached_resonance = std::numeric_limits<float>::quiet_NaN();
    float k = 2.0f;   // damping
    float a1 = 0.0f;  // 1 / (1 + g * (g + k))
    float a2 = 0.0f;  // g * a1
    float a3 = 0.0f;  // g * a2
    FilterMode mode = FilterMode::Lowpass;  // written by the owner before each sample
};

// All four outputs of one step, for callers that need more than the selected mode.
struct SvfOutputs {
    float low;
    float band;
    float high;
    float notch;
};

// Cutoff actually used: at least 20 Hz, at most 0.45 * rate (rate at least 1); NaN reads as 20 Hz.
inline float clamp_svf_cutoff(float cutoff_hz, float sample_rate) {
    const float rate = std::max(sample_rate, 1.0f);
    if (std::isnan(cutoff_hz)) cutoff_hz = 20.0f;
    return std::min(std::max(cutoff_hz, 20.0f), 0.45f * rate);
}

// Prewarped integrator gain g = tan(pi * fc / rate) (single precision).
inline float design_svf_g(float clamped_cutoff_hz, float sample_rate) {
    return std::tan(std::numbers::pi_v<float> * clamped_cutoff_hz / sample_rate);
}

// The resonance clamped to 0..0.99; NaN reads as 0.
inline float clamp_svf_resonance(float resonance) {
    return std::isnan(resonance) ? 0.0f : std::clamp(resonance, 0.0f, 0.99f);
}

// One step of `state` with the step gains a1..a3 and damping k designed in `design` (the same
// filter, or another channel with the same cutoff, resonance and rate); updates the states and
// returns all outputs.
inline SvfOutputs step_svf(Svf& state, const Svf& design, float x) {
    const float w = x - state.ic2;
    const float band = design.a1 * state.ic1 + design.a2 * w;
    const float low = state.ic2 + design.a2 * state.ic1 + design.a3 * w;
    state.ic1 = 2.0f * band - state.ic1;
    state.ic2 = 2.0f * low - state.ic2;
    const float high = x - design.k * band - low;
    return {low, band, high, low + high};
}

// Four channels of the filter side by side, one per lane, sharing one design: the Filter effect's
// and the Distortion's stereo sections. The scalar step_svf stays separate for the voices and the
// Rotary, which run one channel at a time.
struct SvfLanes {
    lanes::F4 ic1{}, ic2{};
};

// A design's damping and step gains in every lane.
struct SvfLaneGains {
    lanes::F4 a1{}, a2{}, a3{}, k{};
};

struct SvfLaneOutputs {
    lanes::F4 low, band, high;
};

KORVANE_LANE_INLINE SvfLaneGains svf_lane_gains(const Svf& design) {
    return {lanes::splat4(design.a1), lanes::splat4(design.a2), lanes::splat4(design.a3), lanes::splat4(design.k)};
}

// step_svf on every lane, with the gains of an Svf design (broadcast) or of SvfLaneGains.
template <class Gains>
KORVANE_LANE_INLINE SvfLaneOutputs step_svf_lanes(SvfLanes& state, const Gains& g, lanes::F4 x) {
    const lanes::F4 w = x - state.ic2;
    const lanes::F4 band = g.a1 * state.ic1 + g.a2 * w;
    const lanes::F4 low = state.ic2 + g.a2 * state.ic1 + g.a3 * w;
    state.ic1 = 2.0f * band - state.ic1;
    state.ic2 = 2.0f * low - state.ic2;
    return {low, band, x - g.k * band - low};
}

// Sets k and the step gains derived from it and g.
inline void set_svf_damping(Svf& svf, float k) {
    svf.k = k;
    svf.a1 = 1.0f / (1.0f + svf.g * (svf.g + k));
    svf.a2 = svf.g * svf.a1;
    svf.a3 = svf.g * svf.a2;
}

// The tangent a design uses for its prewarp; the voices pass the engine's own, so that a voice
// computes the same coefficients alone as beside the others.
using SvfTangent = float (*)(float);
inline float svf_tangent(float x) { return std::tan(x); }

// Sets g, k and the step gains for a cutoff, resonance and rate; only what changed is recomputed.
inline void design_svf(Svf& svf, float cutoff_hz, float resonance, float sample_rate,
                       SvfTangent tangent = svf_tangent) {
    const float rate = std::max(sample_rate, 1.0f);
    const float fc = clamp_svf_cutoff(cutoff_hz, rate);
    const float r = clamp_svf_resonance(resonance);
    // A NaN cache never compares equal, so the first sample always designs.
    if (!(fc == svf.cached_cutoff) || !(rate == svf.cached_rate)) {
        svf.cached_cutoff = fc;
        svf.cached_rate = rate;
        svf.g = tangent(std::numbers::pi_v<float> * fc / rate);
    } else if (r == svf.cached_resonance) {
        return;
    }
    svf.cached_resonance = r;
    // k = 2 gives no peak, 0.02 (resonance 0.99) the sharpest stable one.
    set_svf_damping(svf, 2.0f * (1.0f - r));
}

// For filters of a fixed damping k (no resonance parameter): designs for an already clamped
// cutoff and a rate when either changed since the last design.
inline void design_svf_fixed(Svf& svf, float cutoff_hz, float sample_rate, float k) {
    if (cutoff_hz == svf.cached_cutoff && sample_rate == svf.cached_rate) return;
    svf.cached_cutoff = cutoff_hz;
    svf.cached_rate = sample_rate;
    svf.g = design_svf_g(cutoff_hz, sample_rate);
    set_svf_damping(svf, k);
}

// Clears both integrator states; the coefficient cache and the mode stay.
inline void reset_svf(Svf& svf) {
    svf.ic1 = 0.0f;
    svf.ic2 = 0.0f;
}

// A non-finite state is discarded, so a single bad input sample cannot leave the filter stuck.
inline void clear_svf_if_not_finite(Svf& svf) {
    if (!std::isfinite(svf.ic1) || !std::isfinite(svf.ic2)) reset_svf(svf);
}

inline float svf_mode_output(const SvfOutputs& out, FilterMode mode) {
    switch (mode) {
        case FilterMode::Highpass: return out.high;
        case FilterMode::Bandpass: return out.band;
        case FilterMode::Notch: return out.notch;
        case FilterMode::Lowpass:
        default: return out.low;
    }
}

// One sample through the filter in its current mode. A non-finite state is cleared first;
// g is recomputed only when the clamped cutoff or the rate changes, the other coefficients only
// when g or the resonance does.
inline float process_svf(Svf& svf, float x, float cutoff_hz, float resonance, float sample_rate) {
    clear_svf_if_not_finite(svf);
    design_svf(svf, cutoff_hz, resonance, sample_rate);
    return svf_mode_output(step_svf(svf, svf, x), svf.mode);
}

// Two channels with the same cutoff, resonance and rate, each in its own mode: the coefficients
// are designed once, in the left channel, and the right one steps with them. The right channel's
// own cache is left as it was; it still matches the coefficients it holds.
inline void process_svf_stereo(Svf& left_state, Svf& right_state, float& left, float& right, float cutoff_hz,
                               float resonance, float sample_rate, SvfTangent tangent = svf_tangent) {
    clear_svf_if_not_finite(left_state);
    clear_svf_if_not_finite(right_state);
    design_svf(left_state, cutoff_hz, resonance, sample_rate, tangent);
    left = svf_mode_output(step_svf(left_state, left_state, left), left_state.mode);
    right = svf_mode_output(step_svf(right_state, left_state, right), right_state.mode);
}

}  // namespace korvane::effects

namespace korvane::effects {

struct FilterFrame {
    float cutoff;     // Hz
    float resonance;  // 0..1
    float mix;
    FilterMode mode;
};

// The Filter effect: a stereo Svf with a wet/dry mix.
Stereo process_filter_effect(Svf& left_state, Svf& right_state, Stereo in, const FilterFrame& frame,
                             float sample_rate);

}  // namespace korvane::effects
