/*
 * Works out LFO phases and per-note random state, and reduces the modulation slots to a route plan
 * that is summed per destination. The plan holds indices already checked and flips already folded
 * into scale and offset, so adding a route only has to test for a via. Route order matters: the
 * full sum and the held-then-moving pair both rely on it to add a destination's slots in the same
 * sequence.
 */
#include "src/engine/modulation.h"

#include <cmath>

#include "src/engine/dsp_math.h"
#include "src/engine/random.h"

namespace vorlix {

using korvane::params::LfoShape;

namespace {

// The envelopes and LFOs change from sample to sample; every other source holds through a note
// until a controller moves.
bool moves_within_note(uint8_t source) {
    using korvane::params::ModSource;
    return source == uint8_t(ModSource::Env1) || source == uint8_t(ModSource::Env2) ||
           source == uint8_t(ModSource::Lfo1) || source == uint8_t(ModSource::Lfo2);
}

}  // namespace

uint64_t lfo_increment(float rate_hz, float sample_rate) {
    const double turns = double(rate_hz) / double(sample_rate) * 0x1p64;
    // The negated test also sends NaN to 0; converting NaN, or 2^64 and above, to uint64_t would
    // be undefined.
    if (!(turns > 0.0)) return 0;
    if (turns >= 0x1p64) return UINT64_MAX;
    return uint64_t(turns);
}

void reset_lfo(LfoState& lfo, uint64_t stamp, uint64_t key) {
    const uint32_t a = high32(stamp ^ key);
    uint32_t b = high32(uint64_t(a));
    // A xorshift generator never leaves zero, so a zero seed is replaced.
    if (b == 0) b = 0xDEADBEEFu;
    lfo.rng = xorshift32(b);
    // Gives sample and hold a value from the note's start, before the first wrap draws another.
    lfo.held = float(int32_t(lfo.rng)) * 0x1p-31f;
    lfo.phase = 0;
}

float lfo1_offset(uint64_t stamp) { return unit24(stamp * 0xBF58476D1CE4E5B9ull); }
float lfo2_offset(uint64_t stamp) { return unit24(stamp * 0xC2B2AE3D27D4EB4Full); }

float lfo_shape_value(LfoShape shape, float x, float held) {
    switch (shape) {
        case LfoShape::Sine:
            return sine(2.0f * kPi * x);
        case LfoShape::Triangle:
            return x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x;
        case LfoShape::Saw:
            return 2.0f * x - 1.0f;
        case LfoShape::ReverseSaw:
            return 1.0f - 2.0f * x;
        case LfoShape::Square:
            return x < 0.5f ? 1.0f : -1.0f;
        case LfoShape::SampleAndHold:
            return held;
    }
    return 0.0f;
}

uint64_t lfo_offset_turns(float offset) {
    // Drops whole turns: 1.25 and -0.75 both reduce to 0.25, which is 2^62.
    const float reduced = offset - std::floor(offset);
    return uint64_t(double(reduced) * 0x1p64);
}

ModRoutePlan plan_mod_routes(const ModSlots& slots) {
    ModRoutePlan plan;
    // Two passes: the voice's own destinations first, then the effect destinations.
    for (const bool voice_pass : {true, false}) {
        for (const auto& slot : slots) {
            if (slot.bypass || slot.destination == 0 || slot.destination >= korvane::params::kModSumCount) continue;
            if (slot.amount == 0.0f || !std::isfinite(slot.amount)) continue;
            if ((slot.destination < korvane::params::kFirstFxDest) != voice_pass) continue;
            ModRoutePlan::Route r;
            // add_mod_route indexes the sources without a check, so out-of-range values are
            // replaced here.
            r.source = slot.source < korvane::params::kModSourceCount ? slot.source : 0;
            r.via = slot.via < korvane::params::kModSourceCount ? slot.via : korvane::params::kNoVia;
            r.destination = slot.destination;
            const bool bipolar = korvane::params::is_bipolar_source(r.source);
            // Flipped, a unipolar 0.25 becomes -0.5 and a bipolar -0.5 becomes 0.25.
            r.scale = !slot.flip ? 1.0f : bipolar ? 0.5f : 2.0f;
            r.offset = !slot.flip ? 0.0f : bipolar ? 0.5f : -1.0f;
            r.amount = slot.amount;
            plan.routes[size_t(plan.count++)] = r;
        }
        if (voice_pass) plan.voice_count = plan.count;
    }
    uint32_t moving_destinations = 0;  // bit d: a moving route to destination d came before
    for (int i = 0; i < plan.voice_count; ++i) {
        const ModRoutePlan::Route& r = plan.routes[size_t(i)];
        plan.voice_destinations |= 1u << r.destination;
        const bool via_moves = r.via != korvane::params::kNoVia && moves_within_note(r.via);
        const bool moves = moves_within_note(r.source) || via_moves;
        // Float sums depend on order, so a steady route that follows a moving one to the same
        // destination has to go with it. With wheel, Env1 and wheel routes all to destination 5,
        // held gets the first and moving the other two, which keeps the order 0, 1, 2.
        if (moves || ((moving_destinations >> r.destination) & 1u) != 0) {
            moving_destinations |= 1u << r.destination;
            plan.moving[size_t(plan.moving_count++)] = uint8_t(i);
        } else {
            plan.held[size_t(plan.held_count++)] = uint8_t(i);
        }
    }
    return plan;
}

ModSums sum_mod_routes(const ModRoutePlan& plan, const ModSources& sources) {
    ModSums sums{};
    for (int i = 0; i < plan.count; ++i) add_mod_route(plan.routes[size_t(i)], sources, sums.data());
    return sums;
}

}  // namespace vorlix
