#pragma once
// One whole sound as a plain value: the voice, the modulation routes and the effect values.
// Enumerations are stored as their variant index. Copied freely; owns nothing.
#include <array>
#include <cstdint>

#include "korvane/params/fx_snapshot.h"
#include "korvane/params/matrix.h"
#include "src/presets/factory_routing.h"

namespace vorlix::params {
struct InstrumentParams;
}

namespace vorlix::presets {

using korvane::params::ModRoute;
using korvane::params::fx::FxSnapshot;

struct FormantSnapshot {
    float freq = 0.0f;      // Hz
    float level_db = 0.0f;  // negative infinity is silent
    float pan = 0.0f;       // -1 left .. 1 right
    bool on = false;

};

struct EnvelopeSnapshot {
    float attack = 0.0f;  // seconds
    float decay = 0.0f;   // seconds
    float sustain = 0.0f;  // level 0..1
    float release = 0.0f;  // seconds

};

// One LFO as the text passes it; the sound keeps the LFO fields as pairs.
struct LfoSnapshot {
    float rate = 0.0f;   // Hz
    float delay = 0.0f;  // seconds
    uint8_t sync = 0;    // SyncDivision; 0 runs free at `rate`
    uint8_t shape = 0;   // LfoShape
};

struct SoundSnapshot {
    ModRoutes routes{};
    uint8_t wave = 0;    // Wave
    uint8_t window = 0;  // Window
    float cycles = 0.0f;
    float skew = 0.0f;
    float jitter = 0.0f;
    float pan_spread = 0.0f;
    uint8_t fund_mode = 0;  // FundMode
    float rate = 0.0f;      // Hz
    uint8_t sync_div = 0;   // RateDivision
    int32_t key_octave = 0;
    float glide = 0.0f;  // seconds
    float drift = 0.0f;
    std::array<FormantSnapshot, 3> formants{};
    uint8_t mask_mode = 0;  // MaskMode
    uint16_t mask_pattern = 0;  // bit i is step i + 1
    float mask_prob = 0.0f;
    uint8_t filter_mode = 0;  // FilterMode
    float filter_cutoff = 0.0f;
    float filter_reso = 0.0f;
    float filter_keytrack = 0.0f;
    EnvelopeSnapshot amp_env;  // "Env 1"
    EnvelopeSnapshot mod_env;  // "Env 2"
    std::array<float, 2> lfo_rate{};
    std::array<float, 2> lfo_delay{};
    std::array<uint8_t, 2> lfo_sync{};   // SyncDivision
    std::array<uint8_t, 2> lfo_shape{};  // LfoShape
    float detune = 0.0f;
    float gain_db = 0.0f;  // output gain in dB
    FxSnapshot fx{};

    LfoSnapshot lfo(int index) const {
        return {lfo_rate[size_t(index)], lfo_delay[size_t(index)], lfo_sync[size_t(index)], lfo_shape[size_t(index)]};
    }
    // Field by field; NaN equals NaN here, so a sound always equals its copy.
    bool operator==(const SoundSnapshot& other) const;

    void set_lfo(int index, const LfoSnapshot& lfo) {
        lfo_rate[size_t(index)] = lfo.rate;
        lfo_delay[size_t(index)] = lfo.delay;
        lfo_sync[size_t(index)] = lfo.sync;
        lfo_shape[size_t(index)] = lfo.shape;
    }
};

// A formant level (linear gain) in dB rounded to four decimals; below 0.00001 it is negative
// infinity. The output gain uses `gain_to_db`, which gives -100 there instead.
float level_to_db(float level);
float gain_to_db(float gain);

// The current plain value of every sound parameter. Editor thread; reads each value once.
SoundSnapshot capture_sound(const params::InstrumentParams& params);

}  // namespace vorlix::presets
