#include "korvane/effects/chain.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "korvane/lanes.h"

namespace korvane::effects {
namespace {

// One step of a linear ramp towards `target`. The last step lands on the target exactly, so that
// a ramp takes ceil(1 / step) samples whatever the float rounding of the sum.
float ramp_towards(float value, float target, float step) {
    value = target > value ? std::min(value + step, target) : std::max(value - step, target);
    return std::fabs(target - value) < 0.25f * step ? target : value;
}

}  // namespace

FxChain create_fx_chain(float sample_rate) {
    FxChain chain;
    chain.chorus = create_chorus(sample_rate);
    chain.flanger = create_flanger(sample_rate);
    chain.delay = create_delay(sample_rate, kDelayMaxTime);
    chain.reverb = create_reverb(sample_rate);
    chain.rotary = create_rotary(sample_rate);
    chain.eq = create_eq(sample_rate);
    chain.distortion = create_distortion();
    chain.filter = {Svf{}, Svf{}};
    chain.enabled.fill(true);
    for (size_t i = 0; i < kFxCount; ++i) chain.order[i] = FxKind(i);
    chain.sample_rate = sample_rate;
    return chain;
}

void reset_effect(FxChain& chain, FxKind kind) {
    switch (kind) {
        case FxKind::Distortion:
            reset_distortion(chain.distortion);
            break;
        case FxKind::Chorus: reset_chorus(chain.chorus); break;
        case FxKind::Flanger: reset_flanger(chain.flanger); break;
        case FxKind::Delay: reset_delay(chain.delay); break;
        case FxKind::Reverb: reset_reverb(chain.reverb); break;
        case FxKind::Eq: reset_eq(chain.eq); break;
        case FxKind::Rotary: reset_rotary(chain.rotary); break;
        default:
            for (Svf& s : chain.filter) reset_svf(s);
            break;
    }
}

void reset_fx_chain(FxChain& chain) {
    for (size_t k = 0; k < kFxCount; ++k) reset_effect(chain, FxKind(k));
    chain.active.fill(false);
    chain.steady = 0;
    chain.fade.fill(0.0f);
    chain.input_ramp.fill(0.0f);
}

void set_fx_enables_and_order(FxChain& chain, const std::array<bool, kFxCount>& enabled, const FxOrder& order) {
    for (size_t k = 0; k < kFxCount; ++k) {
        chain.needs_fade_in[k] = enabled[k] && (chain.needs_fade_in[k] || !chain.enabled[k]);
        if (!enabled[k]) chain.steady &= ~(1u << k);
    }
    chain.enabled = enabled;
    chain.order = order;
}

uint32_t get_fx_latency(const FxChain& chain) {
    return chain.enabled[size_t(FxKind::Distortion)] ? kDistortionLatency : 0;
}

FxOrder normalize_fx_order(std::span<const int32_t> values) {
    FxOrder order{};
    std::array<bool, kFxCount> used{};
    size_t count = 0;
    for (const int32_t v : values) {
        if (v < 1 || v > int32_t(kFxCount) || used[size_t(v - 1)] || count == kFxCount) continue;
        used[size_t(v - 1)] = true;
        order[count++] = FxKind(v - 1);
    }
    for (size_t k = 0; k < kFxCount; ++k) {
        if (!used[k]) order[count++] = FxKind(k);
    }
    return order;
}

FxOrder read_fx_order(const params::fx::FxParams& fx) {
    std::array<int32_t, kFxCount> values{};
    for (size_t i = 0; i < kFxCount; ++i) values[i] = fx.order[i].kind->value();
    return normalize_fx_order(values);
}

void sync_fx_chain(const params::fx::FxParams& fx, FxChain& chain) {
    std::array<bool, kFxCount> enabled{};
    for (size_t k = 0; k < kFxCount; ++k) enabled[k] = fx.on_switch(FxKind(k)).value();
    set_fx_enables_and_order(chain, enabled, read_fx_order(fx));
    set_reverb_predelay(chain.reverb, fx.reverb.pre->value());
    chain.find_resting_values = true;
    if (fx.rotor_phases) {
        (*fx.rotor_phases)[0].store(float(chain.rotary.horn.phase), std::memory_order_relaxed);
        (*fx.rotor_phases)[1].store(float(chain.rotary.drum.phase), std::memory_order_relaxed);
    }
}

namespace {

// process_fx_slot, inlined into the rack. `kind` is one of the eight.
[[gnu::always_inline]] inline Stereo run_slot(FxChain& chain, FxKind kind, Stereo p, const FxFrameValues& v) {
    switch (kind) {
        case FxKind::Filter:
            return process_filter_effect(chain.filter[0], chain.filter[1], p, v.filter, chain.sample_rate);
        case FxKind::Distortion: return process_distortion(chain.distortion, p, v.dist, chain.sample_rate);
        case FxKind::Chorus: return process_chorus(chain.chorus, p, v.chorus);
        case FxKind::Flanger: return process_flanger(chain.flanger, p, v.flanger);
        case FxKind::Delay: return process_delay(chain.delay, p, v.delay);
        case FxKind::Reverb: return process_reverb(chain.reverb, p, v.reverb);
        case FxKind::Eq: return process_eq(chain.eq, p, v.eq);
        case FxKind::Rotary: return process_rotary(chain.rotary, p, v.rotary);
    }
    __builtin_unreachable();
}

// dry + (wet - dry) on both channels at once: the fading path's mix at fade 1, so that a steady
// effect sounds bit for bit as it did while fading (the Distortion would magnify the difference).
Stereo mix_in(Stereo dry, Stereo wet) {
    using F2 = float __attribute__((vector_size(8)));
    const F2 d = std::bit_cast<F2>(dry);
    return std::bit_cast<Stereo>(d + (std::bit_cast<F2>(wet) - d));
}

// The mix gate of each kind; the Distortion has none.
std::array<float, kFxCount> mix_gates(const FxFrameValues& v) {
    return {v.filter.mix, 1.0f, v.chorus.mix, v.flanger.mix, v.delay.mix, v.reverb.mix, v.eq.mix, v.rotary.mix};
}

// Bit k: the mix gate of kind k is open (above 0).
uint32_t open_gates(const FxFrameValues& v) {
    using lanes::F4;
    // Built in registers, not stored lane by lane and loaded back.
    const F4 low = {v.filter.mix, 1.0f, v.chorus.mix, v.flanger.mix};
    const F4 high = {v.delay.mix, v.reverb.mix, v.eq.mix, v.rotary.mix};
    return lanes::bits(low > 0.0f) | lanes::bits(high > 0.0f) << 4;
}

// One slot whose effect is not steady or whose gate is not open: starts, fades, stops or passes it.
// Kept out of the rack's loop, which then only runs the steady effects.
[[gnu::noinline]] Stereo run_changing_slot(FxChain& chain, FxKind kind, Stereo p, const FxFrameValues& values) {
    const size_t k = size_t(kind);
    const uint32_t bit = 1u << k;
    const float gate = mix_gates(values)[k];
    if (gate <= 0.0f) {
        chain.active[k] = false;
        chain.steady &= ~bit;
        chain.fade[k] = 0.0f;
        return p;
    }
    if (!chain.active[k]) {
        if (!chain.enabled[k]) return p;
        reset_effect(chain, kind);
        chain.input_ramp[k] = 0.0f;
        chain.active[k] = true;
        chain.fade[k] = kind == FxKind::Distortion || chain.needs_fade_in[k] ? 0.0f : 1.0f;
    }
    chain.needs_fade_in[k] = false;

    // A fade at its target stays there.
    const float step = 1.0f / (0.01f * chain.sample_rate);
    const float target = chain.enabled[k] ? 1.0f : 0.0f;
    if (chain.fade[k] != target) chain.fade[k] = ramp_towards(chain.fade[k], target, step);
    if (chain.fade[k] == 0.0f) {
        chain.active[k] = false;
        chain.steady &= ~bit;
        return p;
    }

    Stereo in = p;
    // The share of the input that a starting effect is not fed yet passes by it, so a start
    // fades the effect in over the dry signal instead of ramping the dry share up from silence.
    float bypass = 0.0f;
    if (chain.input_ramp[k] < 1.0f) {
        bypass = 1.0f - chain.input_ramp[k];
        in.left *= chain.input_ramp[k];
        in.right *= chain.input_ramp[k];
        chain.input_ramp[k] = ramp_towards(chain.input_ramp[k], 1.0f, step);
    }
    Stereo out = run_slot(chain, kind, in, values);
    out.left += bypass * p.left;
    out.right += bypass * p.right;
    const float fade = chain.fade[k];
    p.left += fade * (out.left - p.left);
    p.right += fade * (out.right - p.right);
    const bool steady = chain.enabled[k] && fade == 1.0f && chain.input_ramp[k] >= 1.0f;
    chain.steady = steady ? chain.steady | bit : chain.steady & ~bit;
    return p;
}

}  // namespace

Stereo process_fx_slot(FxChain& chain, FxKind kind, Stereo in, const FxFrameValues& v) {
    return run_slot(chain, size_t(kind) < kFxCount ? kind : FxKind::Filter, in, v);
}

Stereo run_fx_rack(FxChain& chain, Stereo in, const FxFrameValues& values) {
    // The common case, a steady effect with its gate open, only runs the effect.
    const uint32_t ready = chain.steady & open_gates(values);
    Stereo p = in;
#pragma GCC unroll 8
    for (const FxKind kind : chain.order) {
        p = ready >> size_t(kind) & 1u ? mix_in(p, run_slot(chain, kind, p, values))
                                       : run_changing_slot(chain, kind, p, values);
    }
    return p;
}

}  // namespace korvane::effects
