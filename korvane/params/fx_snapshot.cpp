#include "korvane/params/fx_snapshot.h"

#include <cmath>

namespace korvane::params::fx {
namespace {

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool same(uint8_t a, uint8_t b) { return a == b; }
bool same(bool a, bool b) { return a == b; }

}  // namespace

bool FxSnapshot::operator==(const FxSnapshot& o) const {
#define FX_SAME(field) same(field, o.field)
    return FX_SAME(dist_drive) && FX_SAME(dist_tone) && FX_SAME(dist_mix) && FX_SAME(dist_shape) &&
           FX_SAME(dist_bias) && FX_SAME(dist_low_cut) && FX_SAME(dist_presence) && FX_SAME(dist_xover) &&
           FX_SAME(dist_keep) && FX_SAME(chorus_rate) && FX_SAME(chorus_depth) && FX_SAME(chorus_delay) &&
           FX_SAME(chorus_mix) && FX_SAME(chorus_voices) && FX_SAME(chorus_spread) && FX_SAME(chorus_shape) &&
           FX_SAME(chorus_phase) && FX_SAME(chorus_tone) && FX_SAME(chorus_drift) && FX_SAME(delay_time) &&
           FX_SAME(delay_feedback) && FX_SAME(delay_mix) && FX_SAME(delay_type) && FX_SAME(delay_low_cut) &&
           FX_SAME(delay_high_cut) && FX_SAME(reverb_size) && FX_SAME(reverb_damp) && FX_SAME(reverb_width) &&
           FX_SAME(reverb_mix) && FX_SAME(reverb_type) && FX_SAME(flanger_rate) && FX_SAME(flanger_depth) &&
           FX_SAME(flanger_delay) && FX_SAME(flanger_feedback) && FX_SAME(flanger_mix) && FX_SAME(flanger_shape) &&
           FX_SAME(flanger_phase) && FX_SAME(flanger_damp) && FX_SAME(fxfilter_mode) && FX_SAME(fxfilter_cutoff) &&
           FX_SAME(fxfilter_res) && FX_SAME(fxfilter_mix) && FX_SAME(eq_low_cut) && FX_SAME(eq_low_freq) &&
           FX_SAME(eq_low_gain) && FX_SAME(eq_mid_freq) && FX_SAME(eq_mid_gain) && FX_SAME(eq_mid_q) &&
           FX_SAME(eq_high_freq) && FX_SAME(eq_high_gain) && FX_SAME(eq_high_cut) && FX_SAME(eq_mix) &&
           FX_SAME(rotary_speed) && FX_SAME(rotary_brake) && FX_SAME(rotary_distance) && FX_SAME(rotary_spread) &&
           FX_SAME(rotary_balance) && FX_SAME(rotary_mix);
#undef FX_SAME
}

}  // namespace korvane::params::fx
