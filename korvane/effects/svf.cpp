#include "korvane/effects/svf.h"

namespace korvane::effects {

void process_filter_effect(Svf& left_state, Svf& right_state, float& left, float& right, const FilterFrame& frame,
                           float sample_rate) {
    left_state.mode = frame.mode;
    right_state.mode = frame.mode;
    // process_svf_stereo with the mode chosen once for both channels.
    clear_svf_if_not_finite(left_state);
    clear_svf_if_not_finite(right_state);
    design_svf(left_state, frame.cutoff, frame.resonance, sample_rate);
    const SvfOutputs l = step_svf(left_state, left_state, left);
    const SvfOutputs r = step_svf(right_state, left_state, right);
    float wl, wr;
    switch (frame.mode) {
        case FilterMode::Highpass:
            wl = l.high;
            wr = r.high;
            break;
        case FilterMode::Bandpass:
            wl = l.band;
            wr = r.band;
            break;
        case FilterMode::Notch:
            wl = l.notch;
            wr = r.notch;
            break;
        default:
            wl = l.low;
            wr = r.low;
            break;
    }
    left += frame.mix * (wl - left);
    right += frame.mix * (wr - right);
}

}  // namespace korvane::effects
