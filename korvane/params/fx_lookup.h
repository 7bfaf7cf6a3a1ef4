// Read-only lookups over the effect parameters shared by the audio side and the effects page:
// knob lists, XY-pad axes, the value of a modulated effect parameter and the synced delay time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvane/params/fx.h"
#include "korvane/params/fx_table.h"

namespace korvane::params::fx {

// Effect modulation destination 0..22; destination d is modulation destination 16 + d.
using FxDest = uint8_t;
inline constexpr FxDest kFxDestCount = 23;
inline constexpr uint8_t kFirstFxModDest = 16;
inline constexpr FxDest kNoFxDest = 255;

// The 23 destinations in order, one line each: the parameter group and member that destination d
// moves, and the field of a frame of effect values (`FxFrameValues` of korvane/effects) that it
// moves. The one list both lookups below are made from.
#define KORVANE_FX_DESTINATIONS(X)                                                                   \
    X(filter, cutoff, filter.cutoff) X(filter, res, filter.resonance) X(filter, mix, filter.mix)     \
    X(dist, drive, dist.drive) X(dist, tone, dist.tone) X(dist, mix, dist.mix)                       \
    X(chorus, rate, chorus.rate) X(chorus, depth, chorus.depth) X(chorus, mix, chorus.mix)           \
    X(flanger, rate, flanger.rate) X(flanger, depth, flanger.depth) X(flanger, fb, flanger.feedback) \
    X(flanger, mix, flanger.mix)                                                                     \
    X(delay, time, delay.time) X(delay, fb, delay.feedback) X(delay, mix, delay.mix)                 \
    X(reverb, size, reverb.size) X(reverb, damp, reverb.damping) X(reverb, mix, reverb.mix)          \
    X(eq, lgain, eq.values.low_gain) X(eq, mfreq, eq.values.mid_freq) X(eq, mgain, eq.values.mid_gain) \
    X(eq, hgain, eq.values.high_gain)

// The float parameter that destination `dest` moves; null for an unknown destination.
plug::FloatParam* fx_dest_param(const FxParams& fx, FxDest dest);
// The destination that moves `param`; kNoFxDest for a parameter no destination moves.
FxDest fx_dest_of(const FxParams& fx, const plug::Param* param);

struct FxKnob {
    std::string label;
    plug::FloatParam* param = nullptr;
    uint8_t dest = kNoFxDest;  // FxDest, or 255 when the parameter is no modulation destination
};

// Lengths of the knob lists by FxKind.
inline constexpr std::array<uint32_t, kFxKindCount> kFxKnobCounts =
    std::apply([](const auto&... table) { return std::array<uint32_t, kFxKindCount>{knob_count(table)...}; }, kFxTables);

// Every number of the effect, at its knob place (the rows' labels). Editor thread (allocates).
std::vector<FxKnob> fx_knobs(const FxParams& fx, FxKind kind);

// The two distinct knob positions the effect's XY pad controls.
std::pair<uint32_t, uint32_t> fx_pad_axes(const FxParams& fx, FxKind kind);

// The plain value that `dest`'s parameter takes when `value` is moved by the normalised `offset`.
// Audio thread safe: no allocation.
float fx_modulated_value(const FxParams& fx, FxDest dest, float value, float offset);

// The Delay Sync division's time at `bpm` (NaN counts as 1), clamped to the Delay Time range;
// nothing while the sync is off.
std::optional<float> synced_delay_time(const DelayParams& delay, float bpm);

}  // namespace korvane::params::fx
