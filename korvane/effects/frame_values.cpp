#include "korvane/effects/frame_values.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>

#include "korvane/lanes.h"
#include "korvane/params/fx_lookup.h"
#include "korvane/params/fx_table.h"
#include "korvane/params/lfo.h"

namespace korvane::effects {
namespace {

using params::fx::DelayType;
using params::fx::DistShape;
using params::fx::ModWaveShape;
using params::fx::ReverbType;
using params::fx::RotarySpeed;

// A choice outside its variants reads as the first.
template <class E>
E enum_or_first(const plug::EnumParam& param) {
    return E(params::fx::choice_or_first(param.index(), param.variants().size()));
}

// One effect's fields of the frame; `read` gives a float parameter's value (stepping its smoother
// or not). Switches, choices and integers are read as plain values.
template <class Params, class Read>
void read_fx_group(Params& fx, FxKind kind, FxFrameValues& v, Read&& read) {
    switch (kind) {
        case FxKind::Distortion: {
            auto& d = fx.dist;
            v.dist = {read(*d.drive), read(*d.tone),  read(*d.mix),   read(*d.bias),
                      read(*d.lcut),  read(*d.pres),  read(*d.xover), read(*d.keep),
                      enum_or_first<DistShape>(*d.shape)};
            break;
        }
        case FxKind::Chorus: {
            auto& c = fx.chorus;
            v.chorus.rate = read(*c.rate);
            v.chorus.depth = read(*c.depth);
            v.chorus.delay = read(*c.delay);
            v.chorus.mix = read(*c.mix);
            v.chorus.spread = read(*c.spread);
            v.chorus.phase = read(*c.phase);
            v.chorus.tone = read(*c.tone);
            v.chorus.drift = read(*c.drift);
            v.chorus.voices = uint8_t(std::clamp(c.voices->value(), 0, 255));
            v.chorus.triangle = c.shape->index() == int(ModWaveShape::Triangle);
            break;
        }
        case FxKind::Delay: {
            auto& dl = fx.delay;
            v.delay = {read(*dl.time), read(*dl.fb),   read(*dl.mix),
                       read(*dl.lcut), read(*dl.hcut), enum_or_first<DelayType>(*dl.type)};
            break;
        }
        case FxKind::Reverb: {
            auto& r = fx.reverb;
            v.reverb = {read(*r.size), read(*r.damp), read(*r.width), read(*r.mix),
                        enum_or_first<ReverbType>(*r.type)};
            break;
        }
        case FxKind::Flanger: {
            auto& f = fx.flanger;
            v.flanger = {read(*f.rate), read(*f.depth), read(*f.delay), read(*f.fb),
                         read(*f.mix),  read(*f.phase), read(*f.damp),
                         f.shape->index() == int(ModWaveShape::Triangle)};
            break;
        }
        case FxKind::Eq: {
            auto& e = fx.eq;
            v.eq.values = {read(*e.lcut), read(*e.lfreq), read(*e.lgain), read(*e.mfreq), read(*e.mgain),
                           read(*e.mq),   read(*e.hfreq), read(*e.hgain), read(*e.hcut)};
            v.eq.mix = read(*e.mix);
            break;
        }
        case FxKind::Rotary: {
            auto& ro = fx.rotary;
            v.rotary = {read(*ro.dist), read(*ro.spread), read(*ro.bal), read(*ro.mix),
                        enum_or_first<RotarySpeed>(*ro.speed), ro.brake->value()};
            break;
        }
        default: {
            auto& fl = fx.filter;
            v.filter = {read(*fl.cutoff), read(*fl.res), read(*fl.mix),
                        filter_mode_from_index(unsigned(fl.mode->index()))};
            break;
        }
    }
}

// The order in which a frame's fields are gathered: that of the record.
constexpr FxKind kGatherOrder[kFxCount] = {FxKind::Distortion, FxKind::Chorus, FxKind::Delay, FxKind::Reverb,
                                           FxKind::Flanger,    FxKind::Filter, FxKind::Eq,    FxKind::Rotary};

constexpr auto step_smoother = [](plug::FloatParam& p) { return p.smoothed_next(); };

// Replaces the chorus and flanger rates and the delay time by their tempo-synced values where a
// sync is on, for the effects `which` selects. A stored sync outside 1..12 is Off.
template <class Which>
void apply_tempo_syncs(const params::fx::FxParams& fx, FxFrameValues& v, float tempo_bpm, Which&& which) {
    const auto synced_rate = [tempo_bpm](const plug::EnumParam& sync, float& rate) {
        const int index = sync.index();
        if (index < 1 || index >= params::kSyncDivisionCount) return;
        if (const auto hz = params::sync_division_hz(params::sync_division_from_index(index), tempo_bpm)) rate = *hz;
    };
    if (which(FxKind::Chorus)) synced_rate(*fx.chorus.sync, v.chorus.rate);
    if (which(FxKind::Flanger)) synced_rate(*fx.flanger.sync, v.flanger.rate);
    if (which(FxKind::Delay)) {
        if (const auto t = params::fx::synced_delay_time(fx.delay, tempo_bpm)) v.delay.time = *t;
    }
}

}  // namespace

FxFrameValues next_fx_frame_values(params::fx::FxParams& fx, float tempo_bpm) {
    FxFrameValues v{};
    read_fx_group(fx, FxKind::Distortion, v, step_smoother);
    read_fx_group(fx, FxKind::Chorus, v, step_smoother);
    read_fx_group(fx, FxKind::Delay, v, step_smoother);
    read_fx_group(fx, FxKind::Reverb, v, step_smoother);
    read_fx_group(fx, FxKind::Flanger, v, step_smoother);
    read_fx_group(fx, FxKind::Filter, v, step_smoother);
    read_fx_group(fx, FxKind::Eq, v, step_smoother);
    read_fx_group(fx, FxKind::Rotary, v, step_smoother);
    apply_tempo_syncs(fx, v, tempo_bpm, [](FxKind) { return true; });
    return v;
}

const FxFrameValues& next_fx_frame_values(params::fx::FxParams& fx, FxChain& chain, float tempo_bpm) {
    FxFrameValues& v = chain.frame_values;
    if (chain.find_resting_values) {
        // The block's first frame steps every smoother. One left with no ramp under way stays
        // where it is while the value holds, so stepping it again changes nothing.
        chain.find_resting_values = false;
        chain.all_at_rest = true;
        for (const FxKind kind : kGatherOrder) {
            bool rest = true;
            read_fx_group(fx, kind, v, [&rest](plug::FloatParam& p) {
                const float current = p.smoothed_next();
                rest = rest && p.smoothing_at_rest();
                return current;
            });
            chain.at_rest[size_t(kind)] = rest;
            chain.all_at_rest = chain.all_at_rest && rest;
        }
        chain.resting_values = v;
        apply_tempo_syncs(fx, v, tempo_bpm, [](FxKind) { return true; });
        chain.resting_tempo = tempo_bpm;
        return v;
    }
    const auto at_rest = [&chain](FxKind kind) { return chain.at_rest[size_t(kind)]; };
    if (!(tempo_bpm == chain.resting_tempo)) {
        v = chain.resting_values;
        apply_tempo_syncs(fx, v, tempo_bpm, at_rest);
        chain.resting_tempo = tempo_bpm;
    }
    if (chain.all_at_rest) return v;
    // The moving effects' fields are all written again; the resting ones keep theirs.
    for (const FxKind kind : kGatherOrder) {
        if (!at_rest(kind)) read_fx_group(fx, kind, v, step_smoother);
    }
    apply_tempo_syncs(fx, v, tempo_bpm, [&at_rest](FxKind kind) { return !at_rest(kind); });
    return v;
}

float* fx_dest_field(FxFrameValues& v, uint8_t dest) {
    // Where each field lies in the record: a table made once, not a table of addresses every call.
#define KORVANE_FX_FIELD(group, member, field) offsetof(FxFrameValues, field),
    static constexpr size_t kOffsets[] = {KORVANE_FX_DESTINATIONS(KORVANE_FX_FIELD)};
#undef KORVANE_FX_FIELD
    static_assert(std::size(kOffsets) == params::fx::kFxDestCount);
    if (dest >= params::fx::kFxDestCount) return nullptr;
    return reinterpret_cast<float*>(reinterpret_cast<char*>(&v) + kOffsets[dest]);
}

void apply_fx_modulation(const params::fx::FxParams& fx, FxFrameValues& values, std::span<const float> dest_sums) {
    const size_t count = std::min<size_t>(dest_sums.size(), params::fx::kFxDestCount);
    // Most sums are 0: the others are found four at a time, then moved in destination order.
    for (size_t base = 0; base < count; base += lanes::kWidth4) {
        uint32_t moved = 0;
        if (base + lanes::kWidth4 <= count) {
            moved = ~lanes::bits(lanes::load4(&dest_sums[base]) == 0.0f) & 0xFu;
        } else {
            for (size_t k = 0; base + k < count; ++k) moved |= uint32_t(!(dest_sums[base + k] == 0.0f)) << k;
        }
        for (; moved != 0; moved &= moved - 1) {
            const size_t d = base + size_t(std::countr_zero(moved));
            float* field = fx_dest_field(values, uint8_t(d));
            *field = params::fx::fx_modulated_value(fx, uint8_t(d), *field, dest_sums[d]);
        }
    }
}

}  // namespace korvane::effects
