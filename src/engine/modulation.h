#pragma once
// Voice modulation: the per-voice LFO oscillator and the sum of the eight slots per destination.
#include <array>
#include <cstdint>

#include "korvane/params/lfo.h"
#include "korvane/params/matrix.h"
#include "src/engine/dsp_math.h"
#include "src/engine/random.h"

namespace vorlix {

using ModSources = std::array<float, korvane::params::kModSourceCount>;
using ModSums = std::array<float, korvane::params::kModSumCount>;
using ModSlots = std::array<korvane::params::ModSlotValues, korvane::params::kModSlotCount>;

struct LfoState {
    uint64_t phase = 0;  // in 2^-64 turns
    float held = 0.0f;   // the sample-and-hold value, -1..1
    uint32_t rng = 0;
};

// The per-frame settings of one LFO, shared by every voice.
struct LfoFrame {
    uint64_t increment = 0;  // 2^-64 turns per sample
    korvane::params::LfoShape shape = korvane::params::LfoShape::Sine;
    float delay = 0.0f;      // seconds; 0 when the LFO has no delay
};

// An LFO's rate as a phase increment: (rate / sample_rate) * 2^64, saturating.
uint64_t lfo_increment(float rate_hz, float sample_rate);

// Starts an LFO of a note: `key` is the LFO's own constant, mixed with the note's stamp.
void reset_lfo(LfoState& lfo, uint64_t stamp, uint64_t key);
inline constexpr uint64_t kLfo1Key = 0xD6E8FEB86659FD93ull;
inline constexpr uint64_t kLfo2Key = 0x8CB92BA72F3D8DD7ull;
// The phase offsets of a note's two LFOs, 0..1.
float lfo1_offset(uint64_t stamp);
float lfo2_offset(uint64_t stamp);

// A phase offset 0..1 (reduced into [0, 1)) in 2^-64 turns.
uint64_t lfo_offset_turns(float offset);

// The value of a shape at the phase x in [0, 1); `held` for sample and hold.
float lfo_shape_value(korvane::params::LfoShape shape, float x, float held);

// One sample of an LFO: advances its phase (and the sample-and-hold draw when it wraps) and returns
// the effective phase, offset included.
inline uint64_t advance_lfo(LfoState& lfo, const LfoFrame& frame, uint64_t offset_turns) {
    const uint64_t old_phase = lfo.phase;
    lfo.phase += frame.increment;
    const uint64_t effective = lfo.phase + offset_turns;
    if (frame.shape == korvane::params::LfoShape::SampleAndHold && effective < old_phase + offset_turns) {
        lfo.rng = xorshift32(lfo.rng);
        lfo.held = float(int32_t(lfo.rng)) * 0x1p-31f;
    }
    return effective;
}

// The LFO's value, -1..1, at an effective phase; `time` is the voice's time since the note
// started, before this sample (for the delay).
inline float lfo_output(const LfoState& lfo, const LfoFrame& frame, uint64_t effective_phase, float time) {
    const float x = float(effective_phase >> 40) * 0x1p-24f;
    float value = lfo_shape_value(frame.shape, x, lfo.held);
    if (frame.delay > 0.0f) {
        // Silent for the delay, then fading in over half of it.
        value *= clamp_finite((time - frame.delay) / (0.5f * frame.delay), 0.0f, 1.0f);
    }
    return value;
}

// The slots of one frame that contribute, prepared once for every voice: the skipped slots left
// out and the flip as scale and offset. The routes to the voice's own destinations come first,
// each group in slot order, so every destination still adds up its slots in their order.
struct ModRoutePlan {
    struct Route {
        uint8_t source;
        uint8_t via;  // kNoVia for none
        uint8_t destination;
        float scale;   // flip: 2v - 1 for unipolar sources, (v + 1) / 2 for bipolar ones
        float offset;
        float amount;
    };
    std::array<Route, korvane::params::kModSlotCount> routes{};
    int count = 0;
    int voice_count = 0;  // the first routes, those to destinations below the effect destinations
    uint32_t voice_destinations = 0;  // bit d: a route to the voice's destination d
    // The voice's routes split in two, each list in route order. Held: source and via stay put
    // through a note (not an envelope or LFO), and no moving route to the same destination comes
    // before it, so their sum can be kept while the note and the controllers hold. Moving: the rest.
    // Every destination thus still adds its held routes, then its moving ones, in slot order.
    std::array<uint8_t, korvane::params::kModSlotCount> held{};
    int held_count = 0;
    std::array<uint8_t, korvane::params::kModSlotCount> moving{};
    int moving_count = 0;
};

// The sums of the destinations a voice applies itself (below the effect destinations).
using VoiceSums = std::array<float, korvane::params::kFirstFxDest>;

ModRoutePlan plan_mod_routes(const ModSlots& slots);
// The matrix sum: per destination, the amounts times the (flipped, via-scaled) source values.
ModSums sum_mod_routes(const ModRoutePlan& plan, const ModSources& sources);
inline ModSums sum_modulation(const ModSlots& slots, const ModSources& sources) {
    return sum_mod_routes(plan_mod_routes(slots), sources);
}

inline void add_mod_route(const ModRoutePlan::Route& r, const ModSources& sources, float* sums) {
    float v = sources[r.source] * r.scale + r.offset;
    if (r.via != korvane::params::kNoVia) v *= sources[r.via];
    sums[r.destination] += r.amount * v;
}

// The sums of the held routes alone.
inline VoiceSums sum_held_routes(const ModRoutePlan& plan, const ModSources& sources) {
    VoiceSums sums{};
    for (int i = 0; i < plan.held_count; ++i) add_mod_route(plan.routes[plan.held[size_t(i)]], sources, sums.data());
    return sums;
}

// Adds the moving routes to the held routes' sums.
inline void add_moving_routes(const ModRoutePlan& plan, const ModSources& sources, VoiceSums& sums) {
    for (int i = 0; i < plan.moving_count; ++i) {
        add_mod_route(plan.routes[plan.moving[size_t(i)]], sources, sums.data());
    }
}

}  // namespace vorlix
