#include "korvane/effects/svf.h"

namespace korvane::effects {

void process_filter_effect(Svf& left_state, Svf& right_state, float& left, float& right, const FilterFrame& frame,
                           float sample_rate) {
    left_state.mode = frame.mode;
    right_state.mode = frame.mode;
    float wl = left;
    float wr = right;
    process_svf_stereo(left_state, right_state, wl, wr, frame.cutoff, frame.resonance, sample_rate);
    left += frame.mix * (wl - left);
    right += frame.mix * (wr - right);
}

}  // namespace korvane::effects
