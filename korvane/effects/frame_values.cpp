#include "korvane/effects/frame_values.h"

#include <algorithm>

#include "korvane/params/fx_lookup.h"
#include "korvane/params/lfo.h"

namespace korvane::effects {
namespace {

template <class E>
E enum_or_first(int index, int count) {
    return index >= 0 && index < count ? E(index) : E(0);
}

}  // namespace

FxFrameValues next_fx_frame_values(params::fx::FxParams& fx, float tempo_bpm) {
    using params::fx::DelayType;
    using params::fx::DistShape;
    using params::fx::ModWaveShape;
    using params::fx::ReverbType;
    using params::fx::RotarySpeed;
    FxFrameValues v{};

    auto& d = fx.dist;
    v.dist = {d.drive->smoothed_next(), d.tone->smoothed_next(), d.mix->smoothed_next(),
              d.bias->smoothed_next(),  d.lcut->smoothed_next(), d.pres->smoothed_next(),
              d.xover->smoothed_next(), d.keep->smoothed_next(), enum_or_first<DistShape>(d.shape->index(), 3)};

    auto& c = fx.chorus;
    v.chorus.rate = c.rate->smoothed_next();
    v.chorus.depth = c.depth->smoothed_next();
    v.chorus.delay = c.delay->smoothed_next();
    v.chorus.mix = c.mix->smoothed_next();
    v.chorus.spread = c.spread->smoothed_next();
    v.chorus.phase = c.phase->smoothed_next();
    v.chorus.tone = c.tone->smoothed_next();
    v.chorus.drift = c.drift->smoothed_next();
    v.chorus.voices = uint8_t(std::clamp(c.voices->value(), 0, 255));
    v.chorus.triangle = c.shape->index() == int(ModWaveShape::Triangle);

    auto& dl = fx.delay;
    v.delay = {dl.time->smoothed_next(), dl.fb->smoothed_next(),   dl.mix->smoothed_next(),
               dl.lcut->smoothed_next(), dl.hcut->smoothed_next(), enum_or_first<DelayType>(dl.type->index(), 4)};

    auto& r = fx.reverb;
    v.reverb = {r.size->smoothed_next(), r.damp->smoothed_next(), r.width->smoothed_next(), r.mix->smoothed_next(),
                enum_or_first<ReverbType>(r.type->index(), 3)};

    auto& f = fx.flanger;
    v.flanger = {f.rate->smoothed_next(),  f.depth->smoothed_next(), f.delay->smoothed_next(),
                 f.fb->smoothed_next(),    f.mix->smoothed_next(),   f.phase->smoothed_next(),
                 f.damp->smoothed_next(),  f.shape->index() == int(ModWaveShape::Triangle)};

    auto& fl = fx.filter;
    v.filter = {fl.cutoff->smoothed_next(), fl.res->smoothed_next(), fl.mix->smoothed_next(),
                filter_mode_from_index(unsigned(fl.mode->index()))};

    auto& e = fx.eq;
    v.eq.values = {e.lcut->smoothed_next(),  e.lfreq->smoothed_next(), e.lgain->smoothed_next(),
                   e.mfreq->smoothed_next(), e.mgain->smoothed_next(), e.mq->smoothed_next(),
                   e.hfreq->smoothed_next(), e.hgain->smoothed_next(), e.hcut->smoothed_next()};
    v.eq.mix = e.mix->smoothed_next();

    auto& ro = fx.rotary;
    v.rotary = {ro.dist->smoothed_next(), ro.spread->smoothed_next(), ro.bal->smoothed_next(),
                ro.mix->smoothed_next(),  enum_or_first<RotarySpeed>(ro.speed->index(), 3), ro.brake->value()};

    // A stored sync outside 1..12 is Off: the free rate or time stays.
    const auto synced_rate = [tempo_bpm](const plug::EnumParam& sync, float& rate) {
        const int index = sync.index();
        if (index < 1 || index > 12) return;
        if (const auto hz = params::sync_division_hz(params::sync_division_from_index(index), tempo_bpm)) rate = *hz;
    };
    synced_rate(*c.sync, v.chorus.rate);
    synced_rate(*f.sync, v.flanger.rate);
    if (const auto t = params::fx::synced_delay_time(dl, tempo_bpm)) v.delay.time = *t;
    return v;
}

float* fx_dest_field(FxFrameValues& v, uint8_t dest) {
    switch (dest) {
        case 0: return &v.filter.cutoff;
        case 1: return &v.filter.resonance;
        case 2: return &v.filter.mix;
        case 3: return &v.dist.drive;
        case 4: return &v.dist.tone;
        case 5: return &v.dist.mix;
        case 6: return &v.chorus.rate;
        case 7: return &v.chorus.depth;
        case 8: return &v.chorus.mix;
        case 9: return &v.flanger.rate;
        case 10: return &v.flanger.depth;
        case 11: return &v.flanger.feedback;
        case 12: return &v.flanger.mix;
        case 13: return &v.delay.time;
        case 14: return &v.delay.feedback;
        case 15: return &v.delay.mix;
        case 16: return &v.reverb.size;
        case 17: return &v.reverb.damping;
        case 18: return &v.reverb.mix;
        case 19: return &v.eq.values.low_gain;
        case 20: return &v.eq.values.mid_freq;
        case 21: return &v.eq.values.mid_gain;
        case 22: return &v.eq.values.high_gain;
        default: return nullptr;
    }
}

void apply_fx_modulation(const params::fx::FxParams& fx, FxFrameValues& values, std::span<const float> dest_sums) {
    const size_t count = std::min<size_t>(dest_sums.size(), params::fx::kFxDestCount);
    for (size_t d = 0; d < count; ++d) {
        const float sum = dest_sums[d];
        if (sum == 0.0f) continue;
        float* field = fx_dest_field(values, uint8_t(d));
        *field = params::fx::fx_modulated_value(fx, uint8_t(d), *field, sum);
    }
}

}  // namespace korvane::effects
