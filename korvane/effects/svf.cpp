#include "korvane/effects/svf.h"

#include <limits>

#include "korvane/lanes.h"

namespace korvane::effects {

void process_filter_effect(Svf& left_state, Svf& right_state, float& left, float& right, const FilterFrame& frame,
                           float sample_rate) {
    using namespace lanes;
    left_state.mode = frame.mode;
    right_state.mode = frame.mode;
    design_svf(left_state, frame.cutoff, frame.resonance, sample_rate);
    const Svf& g = left_state;
    // step_svf on both channels side by side: left in lane 0, right in lane 1. A channel with a
    // non-finite state starts again from zero.
    F4 ic1 = {left_state.ic1, right_state.ic1, 0.0f, 0.0f};
    F4 ic2 = {left_state.ic2, right_state.ic2, 0.0f, 0.0f};
    constexpr float kLargest = std::numeric_limits<float>::max();
    const I4 finite = (abs(ic1) <= kLargest) & (abs(ic2) <= kLargest);
    ic1 = select(finite, ic1, F4{});
    ic2 = select(finite, ic2, F4{});
    const F4 x = {left, right, 0.0f, 0.0f};
    const F4 w = x - ic2;
    const F4 band = g.a1 * ic1 + g.a2 * w;
    const F4 low = ic2 + g.a2 * ic1 + g.a3 * w;
    const F4 next1 = 2.0f * band - ic1;
    const F4 next2 = 2.0f * low - ic2;
    left_state.ic1 = next1[0];
    right_state.ic1 = next1[1];
    left_state.ic2 = next2[0];
    right_state.ic2 = next2[1];
    F4 wet;
    switch (frame.mode) {
        case FilterMode::Highpass: wet = x - g.k * band - low; break;
        case FilterMode::Bandpass: wet = band; break;
        case FilterMode::Notch: wet = low + (x - g.k * band - low); break;
        default: wet = low; break;
    }
    const F4 out = x + frame.mix * (wet - x);
    left = out[0];
    right = out[1];
}

}  // namespace korvane::effects
