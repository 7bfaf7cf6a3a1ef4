// The Rotary: a rotating-speaker cabinet. The mono input is split into a horn band, a drum band
// and a static bass band; two virtual microphones pick up each rotor through a delay whose length
// is the sound's travel time (Doppler), with angle-dependent level and brightness and, for the
// horn, one wall reflection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "korvane/effects/delay_line.h"
#include "korvane/effects/stereo.h"
#include "korvane/effects/svf.h"
#include "korvane/params/fx_types.h"

namespace korvane::effects {

using params::fx::RotarySpeed;

inline constexpr double kSpeedOfSound = 343.0;  // m/s
inline constexpr size_t kRotaryTableSize = 65;

struct Rotor {
    double phase = 0.0;  // turns, 0..1
    double speed = 0.0;  // Hz; the sign is the direction
    double spin_up = 0.0, slow_down = 0.0, brake = 0.0;  // one-pole speed coefficients
};

// Left direct, left reflection, right direct, right reflection.
using RotorPaths = std::array<float, 4>;

// Level and brightness by the angle between a rotor's direction and a microphone: entry j is
// for (1 - cosine) / 2 = j / 64. `segments` holds entries j and j + 1 of both side by side (level
// j, level j + 1, tone j, tone j + 1), so that a path reads its segment in one load.
struct RotaryTables {
    std::array<float, kRotaryTableSize> level{};
    std::array<float, kRotaryTableSize> tone{};
    std::array<std::array<float, 4>, kRotaryTableSize - 1> segments{};
};

// What a frame's controls give, prepared only when one of them changes (they are compared bit for
// bit with the ones last seen). Lane 0 is the horn's, lane 1 the drum's.
struct RotaryControls {
    alignas(16) std::array<float, 4> given{};  // distance, spread, balance and mix as last seen
    uint16_t switches = 0xFFFF;                // the speed and brake bytes as last seen; none at first
    // Repeated across the lanes, as the frame applies them.
    lanes::F4 distance = {0.4f, 0.4f, 0.4f, 0.4f};  // m, clamped
    lanes::F4 mix = {};
    lanes::F4 horn_gain = {1.0f, 1.0f, 1.0f, 1.0f}, drum_gain = {1.0f, 1.0f, 1.0f, 1.0f};
    alignas(16) std::array<double, 2> target{};  // rotor speeds, Hz
    alignas(16) std::array<double, 2> rise{};    // speed coefficients while a rotor's speed grows
    alignas(16) std::array<double, 2> fall{};    // and otherwise
    alignas(16) std::array<int64_t, 2> rests{};  // all ones where the target is 0: a slow rotor stops
    // The microphones as a rotor's four paths see them: left, left, right, right.
    alignas(16) std::array<float, 4> mic_x{};
    alignas(16) std::array<float, 4> mic_y{};
    uint32_t bass_whole = 0;  // the bass line's read, by the distance
    float bass_fraction = 0.0f;
    // The clamped values the microphones and the balance gains were computed for; NaN when none.
    float cached_distance = 0.0f, cached_spread = 0.0f, cached_balance = 0.0f;
};

struct RotaryState {
    DelayLine horn_line, drum_line, bass_line;  // power-of-two lengths
    RotaryTables tables;
    Rotor horn, drum;
    RotorPaths horn_paths{}, drum_paths{};
    float horn_radius = 0.15f;
    float drum_radius = 0.05f;
    float horn_reflection = 0.5f;
    Svf split_a, split_b, split_c;  // the band split, k = 2; designed once, in create_rotary
    // split_b and split_c run side by side in lanes (band, low) of each: their step gains by the
    // state ic1, (a1, a2), and by the input w, (a2, a3), and their damping k.
    alignas(16) std::array<float, 4> split_gains_state{};
    alignas(16) std::array<float, 4> split_gains_input{};
    alignas(16) std::array<float, 4> split_damping{};
    float pk_b0 = 1.0f, pk_b1 = 0.0f, pk_b2 = 0.0f, pk_a1 = 0.0f, pk_a2 = 0.0f;  // horn peaking section
    float pk_s1 = 0.0f, pk_s2 = 0.0f;
    Svf horn_lowpass;  // designed once, in create_rotary
    RotaryControls controls;
    lanes::F4 drum_oldest = {};  // the drum line's oldest age, in every lane
    float sample_rate = 44100.0f;
    alignas(16) std::array<double, 2> rotor_rate{44100.0, 44100.0};  // the sample rate, for both rotors' steps
    lanes::F4 samples_per_metre = {};  // in every lane; set by create_rotary
};

struct RotaryFrame {
    float distance;  // m
    float spread;    // degrees between the microphones
    float balance;   // -1 drum .. +1 horn
    float mix;
    RotarySpeed speed;
    bool brake;
};

struct MicPoint {
    float x, y;
};

// One rotor as the microphones hear it.
struct RotorContext {
    const DelayLine* line;
    double phase;
    float radius;
    float reflection;  // gain of the wall reflection; 0 for none
    bool fractional;   // Lagrange read (horn) or linear read (drum)
};

// Rotor target speeds in Hz for a speed setting (horn, drum).
double rotary_horn_speed(RotarySpeed speed);
double rotary_drum_speed(RotarySpeed speed);
// The one-pole coefficient that covers 95 % of a step in `seconds`.
double rotor_coefficient(double seconds, float sample_rate);

// Main thread (allocates).
RotaryState create_rotary(float sample_rate);
// Clears lines and filter states; the rotors keep turning.
void reset_rotary(RotaryState& rotary);

// One rotor's contribution to both microphones.
void process_rotary_channel(const RotorContext& rotor, float sample_rate, const RotaryTables& tables,
                            RotorPaths& paths, const std::array<MicPoint, 2>& mics, float mic_distance, float& left,
                            float& right);

// One stereo frame including the wet/dry mix.
Stereo process_rotary(RotaryState& rotary, Stereo in, const RotaryFrame& frame);

}  // namespace korvane::effects
