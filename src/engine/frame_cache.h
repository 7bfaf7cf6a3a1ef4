#pragma once
// What the frame keeps from one frame to the next, so that values whose inputs did not change are
// not worked out again: powers of two of rarely changing parameters, the voices' frame values and
// steps, the modulation routes of the slot read-out and the LFO increments. Audio thread only.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "korvane/effects/chain.h"
#include "src/engine/dsp_math.h"
#include "src/engine/modulation.h"
#include "src/engine/voice.h"

namespace vorlix {

// An LFO's increment for the rate, sync and tempo it was computed for.
struct LfoRateCache {
    bool valid = false;
    int sync = 0;          // the stored "Sync" index
    uint32_t tempo = 0;    // bits of the tempo
    std::optional<float> synced_hz;
    uint32_t rate = 0;         // bits of the rate in force
    uint32_t sample_rate = 0;  // bits of the sample rate
    uint64_t increment = 0;
};

// The main set's parameters in the groups that the frame reads together.
enum class ParamGroup : uint8_t { Slots, Lfos, Train, Formants, Filter, Envelopes, Levels };
inline constexpr size_t kParamGroupCount = 7;

struct FrameCache {
    // A group whose smoothers all came to rest in the block's latest read of it would read the
    // same values again until the block ends; the block is steady while every group rests.
    std::array<bool, kParamGroupCount> group_at_rest{};
    bool steady = false;
    // At a block's start: parameters may have changed since the last block, so every group is read.
    void read_every_group_again() {
        group_at_rest.fill(false);
        steady = false;
    }

    float gain = 1.0f;  // the smoothed output gain of the latest read

    CachedPow2 octave;       // 2^(Key Octave)
    CachedPow2 detune_up;    // 2^(Detune·10/1200)
    CachedPow2 detune_down;  // 2^(-Detune·10/1200)
    CachedPow2 bend;         // 2^(Bend Range·pitch bend/12)

    VoiceFrame voice_frame;  // rewritten every frame; its routes only when the slots change
    VoiceFrameSteps voice_steps;

    // The slot read-out the routes were planned for, packed per slot, and what was derived from it.
    bool slots_planned = false;
    std::array<uint64_t, korvane::params::kModSlotCount> slot_keys{};
    bool fx_routed = false;  // a slot moves an effect parameter
    // Counts the changes of the routes and the shared sources (the voice frame's held_generation).
    uint64_t held_generation = 0;
    std::array<uint32_t, 6> shared_source_bits{};  // bits of the six shared sources
    // Counts the changes of the values the train settings read (the voice frame's settings_generation).
    uint64_t settings_generation = 0;
    std::array<uint32_t, 17> settings_bits{};

    std::array<LfoRateCache, 2> lfo_rates;

    // The effect values moved by the slots that route to effects, when any do.
    korvane::effects::FxFrameValues modulated_fx{};
};

}  // namespace vorlix
