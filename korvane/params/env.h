#pragma once
// One envelope's parameters (attack, decay, sustain, release) and the envelope stage machine that
// every voice runs twice per sample.
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/params/param.h"
#include "framework/params/param_map.h"

namespace korvane::params {

struct EnvParams {
    std::unique_ptr<plug::FloatParam> atk;  // seconds
    std::unique_ptr<plug::FloatParam> dec;  // seconds
    std::unique_ptr<plug::FloatParam> sus;  // level 0..1
    std::unique_ptr<plug::FloatParam> rel;  // seconds

    // Main thread. Ids "atk", "dec", "sus", "rel" with empty groups.
    plug::ParamMap param_map() const;
    // Main thread. The group persists nothing: every field handed to it is reported as unknown.
    void deserialize_fields(const plug::PersistedFields& fields) const;
};

struct EnvDefaults {
    float attack;
    float decay;
    float sustain;
    float release;
};

// Display names are formed from `name` ("Env 1" gives "Env 1 Attack").
EnvParams new_env_params(std::string_view name, EnvDefaults defaults);

struct EnvelopeValues {
    float attack;
    float decay;
    float sustain;
    float release;
};

// Audio thread: one smoothing step of each of the four parameters, and their current values.
EnvelopeValues next_envelope_values(EnvParams& env);

enum class EnvStage : uint8_t { Idle, Attack, Decay, Sustain, Release };

struct EnvelopeStage {
    float level = 0.0f;  // 0..1
    EnvStage stage = EnvStage::Idle;
};

// One sample of the stage machine. Times in seconds; `gate_off` is true from the note's release on.
void advance_envelope(EnvelopeStage& state, bool gate_off, float attack, float decay, float sustain, float release,
                      float sample_rate);

inline void advance_envelope(EnvelopeStage& state, bool gate_off, const EnvelopeValues& v, float sample_rate) {
    advance_envelope(state, gate_off, v.attack, v.decay, v.sustain, v.release, sample_rate);
}

}  // namespace korvane::params
