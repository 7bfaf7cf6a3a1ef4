#pragma once
// Voice modulation: the per-voice LFO oscillator and the sum of the eight slots per destination.
#include <array>
#include <cstdint>

#include "korvane/params/lfo.h"
#include "korvane/params/matrix.h"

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

// One sample of an LFO: advances its phase (and the sample-and-hold draw when it wraps) and returns
// the effective phase, offset included.
uint64_t advance_lfo(LfoState& lfo, const LfoFrame& frame, uint64_t offset_turns);
// The LFO's value, -1..1, at an effective phase; `time` is the voice's time since the note
// started, before this sample (for the delay).
float lfo_output(const LfoState& lfo, const LfoFrame& frame, uint64_t effective_phase, float time);
inline float tick_lfo(LfoState& lfo, const LfoFrame& frame, float offset, float time) {
    return lfo_output(lfo, frame, advance_lfo(lfo, frame, lfo_offset_turns(offset)), time);
}

// The value of a shape at the phase x in [0, 1); `held` for sample and hold.
float lfo_shape_value(korvane::params::LfoShape shape, float x, float held);

// The matrix sum: per destination, the amounts times the (flipped, via-scaled) source values.
ModSums sum_modulation(const ModSlots& slots, const ModSources& sources);

// The slots of one frame that contribute, prepared once for every voice: the same sums as
// `sum_modulation` with the skipped slots left out and the flip as scale and offset.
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
};

ModRoutePlan plan_mod_routes(const ModSlots& slots);
ModSums sum_mod_routes(const ModRoutePlan& plan, const ModSources& sources);

}  // namespace vorlix
