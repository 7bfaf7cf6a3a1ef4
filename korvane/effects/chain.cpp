#include "korvane/effects/chain.h"

#include <algorithm>
#include <cmath>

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
    chain.steady.fill(false);
    chain.fade.fill(0.0f);
    chain.input_ramp.fill(0.0f);
}

void set_fx_enables_and_order(FxChain& chain, const std::array<bool, kFxCount>& enabled, const FxOrder& order) {
    for (size_t k = 0; k < kFxCount; ++k) {
        chain.needs_fade_in[k] = enabled[k] && (chain.needs_fade_in[k] || !chain.enabled[k]);
        chain.steady[k] = chain.steady[k] && enabled[k];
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

// process_fx_slot, inlined into the rack.
[[gnu::always_inline]] inline void run_slot(FxChain& chain, FxKind kind, float& left, float& right,
                                            const FxFrameValues& v) {
    switch (kind) {
        case FxKind::Distortion:
            process_distortion(chain.distortion, left, right, v.dist, chain.sample_rate);
            break;
        case FxKind::Chorus: process_chorus(chain.chorus, left, right, v.chorus); break;
        case FxKind::Flanger: process_flanger(chain.flanger, left, right, v.flanger); break;
        case FxKind::Delay: process_delay(chain.delay, left, right, v.delay); break;
        case FxKind::Reverb: process_reverb(chain.reverb, left, right, v.reverb); break;
        case FxKind::Eq: process_eq(chain.eq, left, right, v.eq); break;
        case FxKind::Rotary: process_rotary(chain.rotary, left, right, v.rotary); break;
        default:
            process_filter_effect(chain.filter[0], chain.filter[1], left, right, v.filter, chain.sample_rate);
            break;
    }
}

}  // namespace

void process_fx_slot(FxChain& chain, FxKind kind, float& left, float& right, const FxFrameValues& v) {
    run_slot(chain, kind, left, right, v);
}

void run_fx_rack(FxChain& chain, float& left, float& right, const FxFrameValues& values) {
    const FxOrder order = chain.order;
    // The gate mixes by kind; the Distortion has none.
    const std::array<float, kFxCount> gates = {values.filter.mix, 1.0f,           values.chorus.mix, values.flanger.mix,
                                               values.delay.mix,  values.reverb.mix, values.eq.mix,     values.rotary.mix};
    float l = left;
    float r = right;
    for (const FxKind kind : order) {
        const size_t k = size_t(kind);
        // The common case first. A steady effect has no fade-in pending.
        if (chain.steady[k] && gates[k] > 0.0f) {
            float in_l = l;
            float in_r = r;
            run_slot(chain, kind, in_l, in_r, values);
            l += in_l - l;
            r += in_r - r;
            continue;
        }
        if (gates[k] <= 0.0f) {
            chain.active[k] = false;
            chain.steady[k] = false;
            chain.fade[k] = 0.0f;
            continue;
        }
        if (!chain.active[k]) {
            if (!chain.enabled[k]) continue;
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
            chain.steady[k] = false;
            continue;
        }

        float in_l = l;
        float in_r = r;
        // The share of the input that a starting effect is not fed yet passes by it, so a start
        // fades the effect in over the dry signal instead of ramping the dry share up from silence.
        float bypass = 0.0f;
        if (chain.input_ramp[k] < 1.0f) {
            bypass = 1.0f - chain.input_ramp[k];
            in_l *= chain.input_ramp[k];
            in_r *= chain.input_ramp[k];
            chain.input_ramp[k] = ramp_towards(chain.input_ramp[k], 1.0f, step);
        }
        run_slot(chain, kind, in_l, in_r, values);
        in_l += bypass * l;
        in_r += bypass * r;
        const float fade = chain.fade[k];
        l += fade * (in_l - l);
        r += fade * (in_r - r);
        chain.steady[k] = chain.enabled[k] && fade == 1.0f && chain.input_ramp[k] >= 1.0f;
    }
    left = l;
    right = r;
}

}  // namespace korvane::effects
