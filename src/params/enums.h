#pragma once
// The enumerations of the main parameter set, with the words, labels and host ids that preset text,
// hosts and saved projects use.
#include <cstdint>
#include <vector>

#include "framework/params/param.h"

namespace vorlix::params {

enum class Wave : uint8_t { Sine, Multi, Pulse, Noise };
enum class Window : uint8_t { Rect, Gauss, Expodec, Tri };
enum class FundMode : uint8_t { Key, Free, Sync };
enum class RateDivision : uint8_t {
    Whole,
    Half,
    Quarter,
    Eighth,
    EighthTriplet,
    Sixteenth,
    SixteenthTriplet,
    ThirtySecond,
    SixtyFourth,
    OneTwentyEighth,
};
enum class MaskMode : uint8_t { Burst, Random };

std::vector<plug::EnumVariant> wave_variants();
std::vector<plug::EnumVariant> window_variants();
std::vector<plug::EnumVariant> fund_mode_variants();
std::vector<plug::EnumVariant> rate_division_variants();
std::vector<plug::EnumVariant> mask_mode_variants();
std::vector<plug::EnumVariant> filter_mode_variants();
std::vector<plug::EnumVariant> factory_preset_variants();

// Pulses per quarter note of a train-rate division; an index outside 1..9 gives 0.25.
float pulses_per_beat(int division_index);
// The train rate of a division at a tempo, in Hz.
float division_rate_hz(float tempo_bpm, int division_index);

}  // namespace vorlix::params
