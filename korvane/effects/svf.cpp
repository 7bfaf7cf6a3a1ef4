#include "korvane/effects/svf.h"

#include <limits>

#include "korvane/lanes.h"

namespace korvane::effects {
namespace {

// One frame through both channels with the design held in the left channel.
[[gnu::always_inline]] inline Stereo run_filter_effect(Svf& left_state, Svf& right_state, Stereo pair,
                                                       const FilterFrame& frame) {
    using namespace lanes;
    const Svf& g = left_state;
    // Both channels side by side: left in lane 0, right in lane 1. A channel with a non-finite
    // state starts again from zero.
    SvfLanes state = {F4{left_state.ic1, right_state.ic1, 0.0f, 0.0f}, F4{left_state.ic2, right_state.ic2, 0.0f, 0.0f}};
    constexpr float kLargest = std::numeric_limits<float>::max();
    const I4 finite = (abs(state.ic1) <= kLargest) & (abs(state.ic2) <= kLargest);
    state.ic1 = select(finite, state.ic1, F4{});
    state.ic2 = select(finite, state.ic2, F4{});
    const F4 x = {pair.left, pair.right, 0.0f, 0.0f};
    const SvfLaneOutputs y = step_svf_lanes(state, g, x);
    left_state.ic1 = state.ic1[0];
    right_state.ic1 = state.ic1[1];
    left_state.ic2 = state.ic2[0];
    right_state.ic2 = state.ic2[1];
    F4 wet;
    switch (frame.mode) {
        case FilterMode::Highpass: wet = y.high; break;
        case FilterMode::Bandpass: wet = y.band; break;
        case FilterMode::Notch: wet = y.low + y.high; break;
        default: wet = y.low; break;
    }
    const F4 out = x + frame.mix * (wet - x);
    return {out[0], out[1]};
}

// A frame whose values are new or out of range: out of line, so that the others make no call.
[[gnu::noinline]] Stereo design_and_run_filter_effect(Svf& left_state, Svf& right_state, Stereo pair,
                                                      const FilterFrame& frame, float sample_rate) {
    design_svf(left_state, frame.cutoff, frame.resonance, sample_rate);
    return run_filter_effect(left_state, right_state, pair, frame);
}

}  // namespace

Stereo process_filter_effect(Svf& left_state, Svf& right_state, Stereo pair, const FilterFrame& frame,
                             float sample_rate) {
    left_state.mode = frame.mode;
    right_state.mode = frame.mode;
    // Values equal to the design's cache are in range as they stand, so they need no clamping.
    if (frame.cutoff == left_state.cached_cutoff && frame.resonance == left_state.cached_resonance &&
        sample_rate == left_state.cached_rate) {
        return run_filter_effect(left_state, right_state, pair, frame);
    }
    return design_and_run_filter_effect(left_state, right_state, pair, frame, sample_rate);
}

}  // namespace korvane::effects
