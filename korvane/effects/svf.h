// One channel of a two-pole state-variable filter in trapezoidal (topology-preserving)
// form, with lowpass, highpass, bandpass and notch outputs.
//
// Users: the voice filter (two channels per voice), the Filter effect and the Rotary's
// horn lowpass. Audio thread only; no allocation, no locks.
//
// Usage:
//   korvane::effects::Svf svf;            // states 0, caches empty
//   svf.mode = korvane::FilterMode::Highpass;
//   float y = korvane::effects::process_svf(svf, x, cutoff_hz, resonance, sample_rate);
//   korvane::effects::reset_svf(svf);     // clears the two states only
#pragma once

#include <cstdint>
#include <limits>

namespace korvane {

// Mode of the voice filter and of the Filter effect; stored as its index.
enum class FilterMode : std::uint8_t { Lowpass = 0, Highpass = 1, Bandpass = 2, Notch = 3 };

// Any index outside 0..3 reads as Lowpass.
constexpr FilterMode filter_mode_from_index(unsigned index) {
    return index <= 3 ? static_cast<FilterMode>(index) : FilterMode::Lowpass;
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
float clamp_svf_cutoff(float cutoff_hz, float sample_rate);
// Prewarped integrator gain g = tan(pi * fc / rate) (single precision).
float design_svf_g(float clamped_cutoff_hz, float sample_rate);
// Damping k = 2 * (1 - r) with r the resonance clamped to 0..0.99 (NaN reads as 0):
// 2 gives no peak, 0.02 the sharpest stable peak.
float svf_damping(float resonance);

// One step with coefficient g and damping k; updates the states and returns all outputs.
// Does not check the states for NaN; process_svf does.
SvfOutputs tick_svf(Svf& svf, float x, float g, float k);

// One sample through the filter in its current mode. A non-finite state is cleared first;
// g is recomputed only when the clamped cutoff or the rate changes.
float process_svf(Svf& svf, float x, float cutoff_hz, float resonance, float sample_rate);

// Clears both integrator states; the coefficient cache and the mode stay.
inline void reset_svf(Svf& svf) {
    svf.ic1 = 0.0f;
    svf.ic2 = 0.0f;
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
void process_filter_effect(Svf& left_state, Svf& right_state, float& left, float& right, const FilterFrame& frame,
                           float sample_rate);

}  // namespace korvane::effects
