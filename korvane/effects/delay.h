// The Delay effect: a stereo echo with four types. A buffer engine (two plain lines) serves
// Digital, PingPong and Tape; a bucket-brigade engine serves Bbd. Type changes crossfade between
// engines and routings; time changes glide.
#pragma once

#include <cstdint>

#include "korvane/effects/delay_line.h"
#include "korvane/effects/stereo.h"
#include "korvane/params/fx_types.h"

namespace korvane::effects {

using params::fx::DelayType;

// The bucket-brigade engine: a line and a noise source per channel, one clock for both, and the
// filter states of both channels side by side (lane 0 left, lane 1 right; lanes 2 and 3 stay 0).
struct BbdEngine {
    DelayLine line_l, line_r;
    uint32_t noise_l = 0, noise_r = 0;
    lanes::F4 loop_hc{};  // feedback-path high cut state
    lanes::F4 loop_lc{};  // feedback-path low cut state
    lanes::F4 dc_x{};     // DC blocker memories of the read path
    lanes::F4 dc_y{};
    lanes::F4 xi{};  // input filter state
    lanes::F4 y1{}, y2{}, y3{};
    float k1 = 0.0f, k2 = 0.0f, k3 = 0.0f, k4 = 0.0f;  // bandwidth filter coefficients
    float sample_rate = 44100.0f;
    float t_max = 2.5f;
    float dc_pole = 0.0f;
    float clock_phase = 0.0f;
    float cached_time = 0.0f;  // NaN when the coefficients must be recomputed
    float clock = 0.0f;        // Hz
};

struct DelayEffect {
    DelayLine line_l, line_r;
    BbdEngine bbd;
    float hc_l = 0.0f, lc_l = 0.0f, hc_r = 0.0f, lc_r = 0.0f;  // loop filter states
    float cached_low_cut = 0.0f;   // NaN when none
    float cached_high_cut = 0.0f;  // NaN when none
    // The loop filters start open: no high cut (1) and no low cut (0) until the first cut values arrive.
    float hc_coef = 1.0f;
    float lc_coef = 0.0f;
    float sample_rate = 44100.0f;
    float t_max = 2.5f;
    // Per-sample steps of the time glide and of the engine, tape and routing crossfades.
    float glide = 0.0f;
    float bbd_step = 0.0f, tape_step = 0.0f, pingpong_step = 0.0f;
    float current_time = 0.3f;  // seconds
    float tape_share = 0.0f;
    float pingpong_share = 0.0f;
    float bbd_share = 0.0f;
    float wow_phase = 0.0f;
    float flutter_phase = 0.0f;
    bool buffer_running = true;
    bool bbd_running = true;
    bool first_run = true;
    DelayType last_non_bbd = DelayType::Digital;
};

struct DelayFrame {
    float time;      // seconds
    float feedback;  // 0..0.95
    float mix;
    float low_cut;   // Hz; 20 or less is off
    float high_cut;  // Hz; 20000 or more is off
    DelayType type;
};

struct CutCoefficients {
    float hc_coef;  // one-pole lowpass coefficient of the high cut, 1 = open
    float lc_coef;  // one-pole lowpass coefficient whose complement is the low cut, 0 = off
};

// Main thread (allocates).
DelayEffect create_delay(float sample_rate, float t_max);
BbdEngine create_bbd_engine(float sample_rate, float t_max);

void clear_bbd_engine(BbdEngine& bbd);
// Clears both engines' lines and loop states and the tape phases; time, shares and coefficients stay.
void reset_delay(DelayEffect& delay);

// One frame of the bucket-brigade engine: the read path's output of each channel.
Stereo process_bbd_engine(BbdEngine& bbd, Stereo x, float time_s, float feedback, float hc_coef, float lc_coef);

// One stereo frame including the wet/dry mix.
Stereo process_delay(DelayEffect& delay, Stereo in, const DelayFrame& frame);

CutCoefficients compute_cut_coefficients(float low_cut_hz, float high_cut_hz, float sample_rate);
// Linear magnitude of the loop filter at `freq_hz`.
float compute_cut_response(CutCoefficients coefs, float freq_hz, float sample_rate);

}  // namespace korvane::effects
