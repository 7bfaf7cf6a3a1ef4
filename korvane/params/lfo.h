#pragma once
// One LFO's parameters (rate, shape, tempo sync, delay), the LFO shape and tempo-division
// vocabularies and the rate of a tempo division. The oscillator itself runs per voice in the engine.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/params/param.h"
#include "framework/params/param_map.h"

namespace korvane::params {

enum class LfoShape : uint8_t { Sine, Triangle, Saw, ReverseSaw, Square, SampleAndHold };
inline constexpr int kLfoShapeCount = 6;

// A note length that an LFO, the chorus, the flanger or the delay can lock to.
enum class SyncDivision : uint8_t {
    Off,
    Bars4,
    Bars2,
    Bar,
    Half,
    Quarter,
    QuarterTriplet,
    EighthDotted,
    Eighth,
    EighthTriplet,
    Sixteenth,
    SixteenthTriplet,
    ThirtySecond,
};
inline constexpr int kSyncDivisionCount = 13;

std::vector<plug::EnumVariant> lfo_shape_variants();
std::vector<plug::EnumVariant> sync_division_variants();

// Quarter notes per cycle of a division; 0 for Off.
float sync_division_beats(SyncDivision division);

// The rate in Hz of a division at a tempo (non-finite tempo counts as 120, else clamped to
// 1..999 BPM); nothing for Off.
std::optional<float> sync_division_hz(SyncDivision division, float tempo_bpm);

// A stored sync index outside 1..12 counts as Off.
SyncDivision sync_division_from_index(int index);

struct LfoParams {
    std::unique_ptr<plug::FloatParam> rate;   // Hz
    std::unique_ptr<plug::EnumParam> shape;   // LfoShape
    std::unique_ptr<plug::EnumParam> sync;    // SyncDivision
    std::unique_ptr<plug::FloatParam> delay;  // seconds
    // Whether the group was built with its tempo sync and delay; while false the parameter exists
    // hidden and the engine ignores it. Neither parameters nor persisted.
    bool sync_enabled = false;
    bool delay_enabled = false;

    plug::ParamMap param_map() const;
    void deserialize_fields(const plug::PersistedFields& fields) const;
};

LfoParams new_lfo_params(std::string_view name, float default_rate, LfoShape default_shape);
LfoParams with_lfo_sync(LfoParams lfo);
LfoParams with_lfo_delay(LfoParams lfo);
std::unique_ptr<plug::FloatParam> new_lfo_delay_param(std::string_view name);

}  // namespace korvane::params
