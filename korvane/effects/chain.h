// The effects rack: the state of all eight effects, which of them are switched on and running,
// the order of the eight slots and the 10 ms fades that make switching click-free.
//
// Audio thread only, except create_fx_chain (allocates every line for the sample rate) and
// read_fx_order (any thread). Nothing here allocates, locks or waits while processing.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "korvane/effects/chorus.h"
#include "korvane/effects/delay.h"
#include "korvane/effects/distortion.h"
#include "korvane/effects/eq.h"
#include "korvane/effects/reverb.h"
#include "korvane/effects/rotary.h"
#include "korvane/effects/stereo.h"
#include "korvane/effects/svf.h"
#include "korvane/params/fx.h"

namespace korvane::effects {

using params::fx::FxKind;
inline constexpr size_t kFxCount = size_t(params::fx::kFxKindCount);
// The longest delay time the Delay can glide to, in seconds.
inline constexpr float kDelayMaxTime = 2.5f;

// Every value the effects read in one frame: smoothed, tempo-synced and modulated.
struct FxFrameValues {
    DistortionFrame dist;
    ChorusFrame chorus;
    DelayFrame delay;
    ReverbFrame reverb;
    FlangerFrame flanger;
    FilterFrame filter;
    EqFrame eq;
    RotaryFrame rotary;
};

using FxOrder = std::array<FxKind, kFxCount>;

struct FxChain {
    ChorusState chorus;
    FlangerState flanger;
    DelayEffect delay;
    Reverb reverb;
    RotaryState rotary;
    EqState eq;
    DistortionState distortion;
    std::array<Svf, 2> filter;                    // left, right
    std::array<bool, kFxCount> enabled{};         // by FxKind, as last synchronised
    FxOrder order{};                              // FxKind by slot; always a permutation
    std::array<bool, kFxCount> active{};          // running and mixed in
    std::array<bool, kFxCount> needs_fade_in{};   // switched on, not yet started by the rack
    std::array<float, kFxCount> fade{};           // dry 0 .. effect 1
    std::array<float, kFxCount> input_ramp{};     // 0 .. 1 after a (re)start
    // Bit k: kind k is running, switched on, faded in and fully fed; while its mix gate is open the
    // rack only runs it.
    uint32_t steady = 0;
    float sample_rate = 44100.0f;
    // The gathering's values (frame_values.h): `frame_values` is the latest frame's, with the tempo
    // syncs of `resting_tempo` applied; `resting_values` those of the block's first frame as read.
    // An effect whose smoothers were at rest then keeps its fields for the rest of the block.
    bool find_resting_values = true;  // set by sync_fx_chain
    std::array<bool, kFxCount> at_rest{};
    bool all_at_rest = false;
    FxFrameValues resting_values{};
    FxFrameValues frame_values{};
    float resting_tempo = 0.0f;
};

// Main thread (allocates): every effect built for `sample_rate`, all enabled, nothing running.
FxChain create_fx_chain(float sample_rate);

// Clears the signal state of all eight effects and stops them; enables, order and pending
// fade-ins stay.
void reset_fx_chain(FxChain& chain);
// Clears one effect's signal state; kind 0 or any unknown value clears the filter.
void reset_effect(FxChain& chain, FxKind kind);

void set_fx_enables_and_order(FxChain& chain, const std::array<bool, kFxCount>& enabled, const FxOrder& order);

// Samples of latency the chain adds: the Distortion's while it is enabled, else 0.
uint32_t get_fx_latency(const FxChain& chain);

// Slot values (1..8 for an effect, anything else empty) to a complete order: named effects in slot
// order, first occurrence only, then the missing ones ascending.
FxOrder normalize_fx_order(std::span<const int32_t> values);
FxOrder read_fx_order(const params::fx::FxParams& fx);

// Audio thread, once per block: order, enables and pre-delay from the parameters; publishes the
// rotor phases.
void sync_fx_chain(const params::fx::FxParams& fx, FxChain& chain);

// One effect on one stereo frame, its wet/dry mix included; an unknown kind runs the filter.
Stereo process_fx_slot(FxChain& chain, FxKind kind, Stereo in, const FxFrameValues& values);

// One stereo frame through the eight slots.
Stereo run_fx_rack(FxChain& chain, Stereo in, const FxFrameValues& values);
inline void run_fx_rack(FxChain& chain, float& left, float& right, const FxFrameValues& values) {
    const Stereo out = run_fx_rack(chain, {left, right}, values);
    left = out.left;
    right = out.right;
}

// Every effect switched off and none still fading out: the rack would leave a frame as it is.
inline bool fx_rack_idle(const FxChain& chain) {
    // The eight flags of each array read as one word.
    static_assert(sizeof(chain.enabled) == sizeof(uint64_t) && sizeof(chain.active) == sizeof(uint64_t));
    return (std::bit_cast<uint64_t>(chain.enabled) | std::bit_cast<uint64_t>(chain.active)) == 0;
}

}  // namespace korvane::effects
