#include "korvane/params/fx_updates.h"

#include <algorithm>
#include <cmath>

namespace korvane::params::fx {
namespace {

uint8_t index_or_zero(int index, int count) { return index >= 0 && index < count ? uint8_t(index) : 0; }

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

FxSnapshot snapshot_fx_values(const FxParams& fx) {
    FxSnapshot s;
    s.dist_drive = fx.dist.drive->value();
    s.dist_tone = fx.dist.tone->value();
    s.dist_mix = fx.dist.mix->value();
    s.dist_shape = index_or_zero(fx.dist.shape->index(), 3);
    s.dist_bias = fx.dist.bias->value();
    s.dist_low_cut = fx.dist.lcut->value();
    s.dist_presence = fx.dist.pres->value();
    s.dist_xover = fx.dist.xover->value();
    s.dist_keep = fx.dist.keep->value();
    s.chorus_rate = fx.chorus.rate->value();
    s.chorus_depth = fx.chorus.depth->value();
    s.chorus_delay = fx.chorus.delay->value();
    s.chorus_mix = fx.chorus.mix->value();
    s.chorus_voices = uint8_t(fx.chorus.voices->value());
    s.chorus_spread = fx.chorus.spread->value();
    s.chorus_shape = index_or_zero(fx.chorus.shape->index(), 2);
    s.chorus_phase = fx.chorus.phase->value();
    s.chorus_tone = fx.chorus.tone->value();
    s.chorus_drift = fx.chorus.drift->value();
    s.delay_time = fx.delay.time->value();
    s.delay_feedback = fx.delay.fb->value();
    s.delay_mix = fx.delay.mix->value();
    s.delay_type = index_or_zero(fx.delay.type->index(), 4);
    s.delay_low_cut = fx.delay.lcut->value();
    s.delay_high_cut = fx.delay.hcut->value();
    s.reverb_size = fx.reverb.size->value();
    s.reverb_damp = fx.reverb.damp->value();
    s.reverb_width = fx.reverb.width->value();
    s.reverb_mix = fx.reverb.mix->value();
    s.reverb_type = index_or_zero(fx.reverb.type->index(), 3);
    s.flanger_rate = fx.flanger.rate->value();
    s.flanger_depth = fx.flanger.depth->value();
    s.flanger_delay = fx.flanger.delay->value();
    s.flanger_feedback = fx.flanger.fb->value();
    s.flanger_mix = fx.flanger.mix->value();
    s.flanger_shape = index_or_zero(fx.flanger.shape->index(), 2);
    s.flanger_phase = fx.flanger.phase->value();
    s.flanger_damp = fx.flanger.damp->value();
    s.fxfilter_mode = index_or_zero(fx.filter.mode->index(), 4);
    s.fxfilter_cutoff = fx.filter.cutoff->value();
    s.fxfilter_res = fx.filter.res->value();
    s.fxfilter_mix = fx.filter.mix->value();
    s.eq_low_cut = fx.eq.lcut->value();
    s.eq_low_freq = fx.eq.lfreq->value();
    s.eq_low_gain = fx.eq.lgain->value();
    s.eq_mid_freq = fx.eq.mfreq->value();
    s.eq_mid_gain = fx.eq.mgain->value();
    s.eq_mid_q = fx.eq.mq->value();
    s.eq_high_freq = fx.eq.hfreq->value();
    s.eq_high_gain = fx.eq.hgain->value();
    s.eq_high_cut = fx.eq.hcut->value();
    s.eq_mix = fx.eq.mix->value();
    s.rotary_speed = index_or_zero(fx.rotary.speed->index(), 3);
    s.rotary_brake = fx.rotary.brake->value();
    s.rotary_distance = fx.rotary.dist->value();
    s.rotary_spread = fx.rotary.spread->value();
    s.rotary_balance = fx.rotary.bal->value();
    s.rotary_mix = fx.rotary.mix->value();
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
