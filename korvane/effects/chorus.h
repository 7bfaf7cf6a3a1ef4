// The Chorus (one to four voices alternating between a left and a right modulated line, with
// drift, a wet tone filter and click-free voice-count and shape changes) and the Flanger (a stereo
// modulated comb with damped feedback).
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "korvane/effects/delay_line.h"
#include "korvane/effects/stereo.h"

namespace korvane::effects {

// A slow random walk: a new random target every drift period, smoothed by two one-pole stages.
struct DriftGenerator {
    uint32_t state = 0;
    uint32_t seed = 0;
    float held = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    uint32_t counter = 0;
};

// An LFO's phase advance per sample, kept while the rate stays (NaN, never equal, recomputes).
struct LfoAdvance {
    float rate = std::numeric_limits<float>::quiet_NaN();
    double turns = 0.0;  // 0 for a rate that gives no finite advance
};

struct PanPair {
    float left = 0.0f;
    float right = 0.0f;
};
using ChorusPan = std::array<PanPair, 4>;

struct ChorusState {
    DelayLine line_l, line_r;
    double phase = 0.0;  // LFO phase in turns
    LfoAdvance advance;
    float tone_l = 0.0f, tone_r = 0.0f;
    float tone_cutoff = 20000.0f;
    float tone_rate = 0.0f;
    float tone_coef = 1.0f;
    bool tone_started = false;
    DriftGenerator drift_l, drift_r;
    uint32_t drift_period = 1;
    float drift_coef = 0.0f;
    ChorusPan pan{};
    uint8_t pan_count = 0;
    float pan_spread = -1.0f;
    float voice_fade = 1.0f;  // 1 = no voice-count crossfade running
    float shape_mix = 0.0f;   // 0 sine .. 1 triangle
    float in_ramp = 0.0f;
    float step10 = 0.0f;  // per-sample step of a 10 ms ramp
    float step20 = 0.0f;  // per-sample step of a 20 ms ramp
    uint8_t count = 0;    // voices; 0 = not started
    uint8_t prev_count = 0;
    float sample_rate = 44100.0f;
};

struct ChorusFrame {
    float rate;   // Hz
    float depth;  // ms
    float delay;  // ms
    float mix;
    float spread;
    float phase;  // degrees between voices
    float tone;   // Hz; 20000 or more bypasses the tone filter
    float drift;  // 0..1; 1 moves each side by up to 1.6 ms
    uint8_t voices;
    bool triangle;
};

// What one read of the chorus voices needs.
struct ChorusVoiceContext {
    float base_delay;  // samples
    float drift_l;     // samples
    float drift_r;
    float shape_mix;
    float phase;       // turns
    float phase_step;  // turns between voices
    float depth;       // samples
};

struct FlangerState {
    DelayLine line_l, line_r;
    double phase = 0.0;
    LfoAdvance advance;
    float damp_l = 0.0f, damp_r = 0.0f;
    float damp_cutoff = 20000.0f;
    float damp_rate = 0.0f;
    float damp_coef = 1.0f;
    float sample_rate = 44100.0f;
};

struct FlangerFrame {
    float rate;  // Hz
    float depth;  // ms
    float delay;  // ms
    float feedback;
    float mix;
    float phase;    // degrees between the left and right LFO
    float damping;  // Hz; 20000 or more leaves the feedback undamped
    bool triangle;
};

// LFO shapes of a phase in turns: sine, triangle (0, +1 at a quarter, -1 at three quarters) and
// their blend (0 sine .. 1 triangle).
float mod_sine(float phase);
float mod_triangle(float phase);
float mod_shape(float phase, float shape_mix);

// Main thread (allocates).
ChorusState create_chorus(float sample_rate);
FlangerState create_flanger(float sample_rate);
void reset_chorus(ChorusState& chorus);
void reset_flanger(FlangerState& flanger);

// Stereo position -1..1 of voice `index` of `count`; 0 for fewer than two voices.
float chorus_voice_position(uint8_t count, uint32_t index, float spread);
// Equal-power pan gains of the voices.
ChorusPan chorus_pan_gains(uint8_t count, float spread);
void read_chorus_voices(const DelayLine& line_l, const DelayLine& line_r, uint8_t count, const ChorusPan& pan,
                        const ChorusVoiceContext& context, float& left, float& right);
// Magnitude of the chorus tone lowpass at `freq_hz`.
float compute_tone_response(float cutoff_hz, float freq_hz, float sample_rate);

// One stereo frame each, including the wet/dry mix.
Stereo process_chorus(ChorusState& chorus, Stereo in, const ChorusFrame& frame);
Stereo process_flanger(FlangerState& flanger, Stereo in, const FlangerFrame& frame);

}  // namespace korvane::effects
