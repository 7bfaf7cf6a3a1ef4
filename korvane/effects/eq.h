// The biquad designs shared by the effects (cookbook designs and magnitude-matched designs) and
// the EQ effect: low cut, low shelf, mid peak, high shelf and high cut in series, in double
// precision, with bands that fade in and out over 10 ms.
#pragma once

#include <array>
#include <cstdint>

#include "korvane/effects/stereo.h"
#include "korvane/lanes.h"

namespace korvane::effects {

enum EqBandKind : uint32_t {
    kEqLowCut = 0,  // highpass
    kEqLowShelf = 1,
    kEqPeak = 2,
    kEqHighShelf = 3,
    kEqHighCut = 4,  // lowpass
    kEqBandOff = 0xFFFFFFFFu,
};

struct EqBand {
    uint32_t kind = kEqBandOff;
    float freq = 0.0f;  // Hz
    float gain = 0.0f;  // dB (shelves and peak)
    float q = 0.0f;     // peak only
};

// Normalised so that a0 = 1: y = b0 x + b1 x[-1] + b2 x[-2] - a1 y[-1] - a2 y[-2].
struct BiquadCoeffs {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct BiquadCoeffsF32 {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// The cookbook designs by kind: highpass and lowpass with Q 1/sqrt(2), shelves with slope 1, peak.
BiquadCoeffs design_biquad(const EqBand& band, float sample_rate);
BiquadCoeffsF32 design_biquad_f32(const EqBand& band, float sample_rate);

// The designs that match the analogue magnitude up to Nyquist (shelves, peak, lowpass); the low cut
// and any design that cannot be solved use the cookbook design.
BiquadCoeffs design_eq_band(const EqBand& band, float sample_rate);

struct EqValues {
    float low_cut, low_freq, low_gain, mid_freq, mid_gain, mid_q, high_freq, high_gain, high_cut;
};

// The five bands for a set of EQ values; bands with no effect are off.
std::array<EqBand, 5> plan_eq_bands(const EqValues& values);

// One band's section for both channels side by side: lane 0 left, lane 1 right (every coefficient
// the same in both lanes).
struct EqSection {
    lanes::D2 b0{}, b1{}, b2{}, a1{}, a2{};
    lanes::D2 s1{}, s2{};
};

struct EqBandState {
    EqBand band;  // kind off when inactive
    EqSection section;
    double level = 0.0;  // 0..1
    bool off = false;    // fading out
};

struct EqState {
    bool planned = false;
    EqValues cached{};
    std::array<EqBandState, 5> bands{};
    double ramp_step = 0.0;
    float sample_rate = 44100.0f;
};

struct EqFrame {
    EqValues values;
    float mix;
};

EqState create_eq(float sample_rate);
void reset_eq(EqState& eq);
// One stereo frame including the wet/dry mix.
Stereo process_eq(EqState& eq, Stereo in, const EqFrame& frame);

}  // namespace korvane::effects
