#include "korvane/effects/svf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane::effects {

float clamp_svf_cutoff(float cutoff_hz, float sample_rate) {
    const float rate = std::max(sample_rate, 1.0f);
    if (std::isnan(cutoff_hz)) cutoff_hz = 20.0f;
    return std::min(std::max(cutoff_hz, 20.0f), 0.45f * rate);
}

float design_svf_g(float clamped_cutoff_hz, float sample_rate) {
    return std::tan(std::numbers::pi_v<float> * clamped_cutoff_hz / sample_rate);
}

float svf_damping(float resonance) {
    const float r = std::isnan(resonance) ? 0.0f : std::clamp(resonance, 0.0f, 0.99f);
    return 2.0f * (1.0f - r);
}

SvfOutputs tick_svf(Svf& svf, float x, float g, float k) {
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float w = x - svf.ic2;
    const float band = a1 * svf.ic1 + a2 * w;
    const float low = svf.ic2 + a2 * svf.ic1 + a3 * w;
    svf.ic1 = 2.0f * band - svf.ic1;
    svf.ic2 = 2.0f * low - svf.ic2;
    const float high = x - k * band - low;
    return {low, band, high, low + high};
}

float process_svf(Svf& svf, float x, float cutoff_hz, float resonance, float sample_rate) {
    if (!std::isfinite(svf.ic1) || !std::isfinite(svf.ic2)) reset_svf(svf);
    const float rate = std::max(sample_rate, 1.0f);
    const float fc = clamp_svf_cutoff(cutoff_hz, rate);
    // A NaN cache never compares equal, so the first sample always designs.
    if (!(fc == svf.cached_cutoff) || !(rate == svf.cached_rate)) {
        svf.cached_cutoff = fc;
        svf.cached_rate = rate;
        svf.g = design_svf_g(fc, rate);
    }
    const SvfOutputs out = tick_svf(svf, x, svf.g, svf_damping(resonance));
    switch (svf.mode) {
        case FilterMode::Highpass: return out.high;
        case FilterMode::Bandpass: return out.band;
        case FilterMode::Notch: return out.notch;
        case FilterMode::Lowpass:
        default: return out.low;
    }
}

}  // namespace korvane::effects

namespace korvane::effects {

void process_filter_effect(Svf& left_state, Svf& right_state, float& left, float& right, const FilterFrame& frame,
                           float sample_rate) {
    left_state.mode = frame.mode;
    right_state.mode = frame.mode;
    const float wl = process_svf(left_state, left, frame.cutoff, frame.resonance, sample_rate);
    const float wr = process_svf(right_state, right, frame.cutoff, frame.resonance, sample_rate);
    left += frame.mix * (wl - left);
    right += frame.mix * (wr - right);
}

}  // namespace korvane::effects
