// The 58 effect values that a sound carries, and the built-in default sound's values, from which
// the effect parameters take their defaults. A plain value: copy and compare freely.
#pragma once

#include <cstdint>

namespace korvane::params::fx {

// Fields in the order of the preset text's effect section. Bytes hold a variant index or a count.
struct FxSnapshot {
    float dist_drive = 1.0f;
    float dist_tone = 0.5f;
    float dist_mix = 0.0f;
    uint8_t dist_shape = 0;  // DistShape
    float dist_bias = 0.0f;
    float dist_low_cut = 20.0f;  // Hz
    float dist_presence = 0.0f;  // dB
    float dist_xover = 150.0f;   // Hz
    float dist_keep = 0.0f;
    float chorus_rate = 0.6f;   // Hz
    float chorus_depth = 4.0f;  // ms
    float chorus_delay = 12.0f;  // ms
    float chorus_mix = 0.0f;
    uint8_t chorus_voices = 2;  // 1..4
    float chorus_spread = 1.0f;
    uint8_t chorus_shape = 0;      // ModWaveShape
    float chorus_phase = 90.0f;    // degrees
    float chorus_tone = 20000.0f;  // Hz
    float chorus_drift = 0.0f;
    float delay_time = 0.3f;  // s
    float delay_feedback = 0.35f;
    float delay_mix = 0.0f;
    uint8_t delay_type = 0;          // DelayType
    float delay_low_cut = 20.0f;     // Hz
    float delay_high_cut = 20000.0f;  // Hz
    float reverb_size = 0.6f;
    float reverb_damp = 0.5f;
    float reverb_width = 0.8f;
    float reverb_mix = 0.0f;
    uint8_t reverb_type = 0;     // ReverbType
    float flanger_rate = 0.25f;  // Hz
    float flanger_depth = 2.0f;  // ms
    float flanger_delay = 3.0f;  // ms
    float flanger_feedback = 0.5f;
    float flanger_mix = 0.0f;
    uint8_t flanger_shape = 0;       // ModWaveShape
    float flanger_phase = 180.0f;    // degrees
    float flanger_damp = 20000.0f;   // Hz
    uint8_t fxfilter_mode = 0;       // FilterMode; any value above 3 reads as Lowpass
    float fxfilter_cutoff = 2000.0f;  // Hz
    float fxfilter_res = 0.2f;
    float fxfilter_mix = 0.0f;
    float eq_low_cut = 20.0f;     // Hz
    float eq_low_freq = 120.0f;   // Hz
    float eq_low_gain = 0.0f;     // dB
    float eq_mid_freq = 1000.0f;  // Hz
    float eq_mid_gain = 0.0f;     // dB
    float eq_mid_q = 1.0f;
    float eq_high_freq = 6000.0f;   // Hz
    float eq_high_gain = 0.0f;      // dB
    float eq_high_cut = 20000.0f;   // Hz
    float eq_mix = 0.0f;
    uint8_t rotary_speed = 1;  // RotarySpeed (Slow)
    bool rotary_brake = false;
    float rotary_distance = 0.6f;  // m
    float rotary_spread = 120.0f;  // degrees
    float rotary_balance = 0.0f;
    float rotary_mix = 0.0f;

    // Field by field; NaN equals NaN here, so a snapshot always equals its copy.
    bool operator==(const FxSnapshot& other) const;
};

// The built-in default: every mix at 0, so every effect starts switched off.
inline constexpr FxSnapshot DEFAULT_FX_SNAPSHOT{};

}  // namespace korvane::params::fx
