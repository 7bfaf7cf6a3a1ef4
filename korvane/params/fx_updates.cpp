#include "korvane/params/fx_updates.h"

#include <algorithm>
#include <cmath>

namespace korvane::params::fx {
namespace {

uint8_t index_or_zero(int index, int count) { return index >= 0 && index < count ? uint8_t(index) : 0; }

int plain_index(const plug::EnumParam& param) { return int(param.plain_value()); }

std::array<plug::IntParam*, kFxKindCount> slot_params(const FxParams& fx) {
    std::array<plug::IntParam*, kFxKindCount> slots{};
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = fx.order[i].kind.get();
    return slots;
}

ParamUpdate sync_default_update(plug::EnumParam& sync) {
    const int d = sync.default_index();
    return {&sync, float(d >= 1 && d <= 12 ? d : 0) / 12.0f};
}

}  // namespace

// The values as set, without host modulation: a copy must not carry the host's offset, which the
// host would add again on top of a paste.
FxSnapshot snapshot_fx_values(const FxParams& fx) {
    FxSnapshot s;
    s.dist_drive = fx.dist.drive->plain_value();
    s.dist_tone = fx.dist.tone->plain_value();
    s.dist_mix = fx.dist.mix->plain_value();
    s.dist_shape = index_or_zero(plain_index(*fx.dist.shape), 3);
    s.dist_bias = fx.dist.bias->plain_value();
    s.dist_low_cut = fx.dist.lcut->plain_value();
    s.dist_presence = fx.dist.pres->plain_value();
    s.dist_xover = fx.dist.xover->plain_value();
    s.dist_keep = fx.dist.keep->plain_value();
    s.chorus_rate = fx.chorus.rate->plain_value();
    s.chorus_depth = fx.chorus.depth->plain_value();
    s.chorus_delay = fx.chorus.delay->plain_value();
    s.chorus_mix = fx.chorus.mix->plain_value();
    s.chorus_voices = uint8_t(fx.chorus.voices->plain_value());
    s.chorus_spread = fx.chorus.spread->plain_value();
    s.chorus_shape = index_or_zero(plain_index(*fx.chorus.shape), 2);
    s.chorus_phase = fx.chorus.phase->plain_value();
    s.chorus_tone = fx.chorus.tone->plain_value();
    s.chorus_drift = fx.chorus.drift->plain_value();
    s.delay_time = fx.delay.time->plain_value();
    s.delay_feedback = fx.delay.fb->plain_value();
    s.delay_mix = fx.delay.mix->plain_value();
    s.delay_type = index_or_zero(plain_index(*fx.delay.type), 4);
    s.delay_low_cut = fx.delay.lcut->plain_value();
    s.delay_high_cut = fx.delay.hcut->plain_value();
    s.reverb_size = fx.reverb.size->plain_value();
    s.reverb_damp = fx.reverb.damp->plain_value();
    s.reverb_width = fx.reverb.width->plain_value();
    s.reverb_mix = fx.reverb.mix->plain_value();
    s.reverb_type = index_or_zero(plain_index(*fx.reverb.type), 3);
    s.flanger_rate = fx.flanger.rate->plain_value();
    s.flanger_depth = fx.flanger.depth->plain_value();
    s.flanger_delay = fx.flanger.delay->plain_value();
    s.flanger_feedback = fx.flanger.fb->plain_value();
    s.flanger_mix = fx.flanger.mix->plain_value();
    s.flanger_shape = index_or_zero(plain_index(*fx.flanger.shape), 2);
    s.flanger_phase = fx.flanger.phase->plain_value();
    s.flanger_damp = fx.flanger.damp->plain_value();
    s.fxfilter_mode = index_or_zero(plain_index(*fx.filter.mode), 4);
    s.fxfilter_cutoff = fx.filter.cutoff->plain_value();
    s.fxfilter_res = fx.filter.res->plain_value();
    s.fxfilter_mix = fx.filter.mix->plain_value();
    s.eq_low_cut = fx.eq.lcut->plain_value();
    s.eq_low_freq = fx.eq.lfreq->plain_value();
    s.eq_low_gain = fx.eq.lgain->plain_value();
    s.eq_mid_freq = fx.eq.mfreq->plain_value();
    s.eq_mid_gain = fx.eq.mgain->plain_value();
    s.eq_mid_q = fx.eq.mq->plain_value();
    s.eq_high_freq = fx.eq.hfreq->plain_value();
    s.eq_high_gain = fx.eq.hgain->plain_value();
    s.eq_high_cut = fx.eq.hcut->plain_value();
    s.eq_mix = fx.eq.mix->plain_value();
    s.rotary_speed = index_or_zero(plain_index(*fx.rotary.speed), 3);
    s.rotary_brake = fx.rotary.brake->plain_value() != 0.0f;
    s.rotary_distance = fx.rotary.dist->plain_value();
    s.rotary_spread = fx.rotary.spread->plain_value();
    s.rotary_balance = fx.rotary.bal->plain_value();
    s.rotary_mix = fx.rotary.mix->plain_value();
    return s;
}

ParamUpdate float_param_update(plug::FloatParam& param, float value) {
    const float plain = std::isnan(value) ? param.default_value() : value;
    return {&param, param.range().normalize(plain)};
}

std::vector<ParamUpdate> fx_order_updates(const std::array<plug::IntParam*, kFxKindCount>& slots,
                                          const std::array<int, kFxKindCount>& values) {
    std::vector<ParamUpdate> updates;
    updates.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        updates.push_back({slots[i], std::clamp(float(values[i]) / 15.0f, 0.0f, 1.0f)});
    }
    return updates;
}

std::vector<ParamUpdate> set_fx_order(const FxParams& fx, std::span<const FxKind> order) {
    std::array<int, kFxKindCount> values{};
    for (size_t i = 0; i < values.size(); ++i) values[i] = i < order.size() ? (int(order[i]) + 1) % 256 : 0;
    return fx_order_updates(slot_params(fx), values);
}

std::vector<ParamUpdate> fx_extra_updates(const FxParams& fx) {
    std::vector<ParamUpdate> updates;
    updates.reserve(12);
    for (const FxOrderSlot& slot : fx.order) updates.push_back({slot.kind.get(), slot.kind->default_normalized()});
    updates.push_back(sync_default_update(*fx.chorus.sync));
    updates.push_back(sync_default_update(*fx.flanger.sync));
    updates.push_back(sync_default_update(*fx.delay.sync));
    updates.push_back({fx.reverb.pre.get(), fx.reverb.pre->default_normalized()});
    return updates;
}

}  // namespace korvane::params::fx
