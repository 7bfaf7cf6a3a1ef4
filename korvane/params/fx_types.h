// The effect numbers and the enumerations of the effect parameters, stored as their variant index.
#pragma once

#include <cstdint>

namespace korvane::params::fx {

// The effect number used everywhere: chain slots, enable flags, pad elements.
enum class FxKind : uint8_t { Filter = 0, Distortion, Chorus, Flanger, Delay, Reverb, Eq, Rotary };
inline constexpr int kFxKindCount = 8;

enum class DistShape : uint8_t { Soft = 0, Hard, Fold };
inline constexpr int kDistShapeCount = 3;
enum class ModWaveShape : uint8_t { Sine = 0, Triangle };
inline constexpr int kModWaveShapeCount = 2;
enum class DelayType : uint8_t { Digital = 0, PingPong, Tape, Bbd };
inline constexpr int kDelayTypeCount = 4;
enum class ReverbType : uint8_t { Room = 0, Hall, Plate };
inline constexpr int kReverbTypeCount = 3;
enum class RotarySpeed : uint8_t { Stop = 0, Slow, Fast };
inline constexpr int kRotarySpeedCount = 3;

// "Filter", "Distortion", ... "Rotary"; also the group names of the effect parameters.
const char* fx_kind_name(FxKind kind);

}  // namespace korvane::params::fx
