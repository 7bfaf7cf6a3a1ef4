#pragma once
// One envelope's parameters (attack, decay, sustain, release) and the envelope stage machine that
// every voice runs twice per sample.
#include <algorithm>
#include <cmath>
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

// Audio thread: one smoothing step of each of the four parameters, and their current values;
// `step` steps one parameter's smoother and returns its value.
template <class Step>
EnvelopeValues next_envelope_values(EnvParams& env, Step&& step) {
    EnvelopeValues v;
    v.attack = step(*env.atk);
    v.decay = step(*env.dec);
    v.sustain = step(*env.sus);
    v.release = step(*env.rel);
    return v;
}

enum class EnvStage : uint8_t { Idle, Attack, Decay, Sustain, Release };

struct EnvelopeStage {
    float level = 0.0f;  // 0..1
    EnvStage stage = EnvStage::Idle;
};

// What one sample of each stage moves the level by, and the sustain level: the same for every
// voice in a frame, so worked out once per frame rather than per voice.
struct EnvelopeSteps {
    float attack;   // added per sample
    float decay;    // removed per sample
    float sustain;  // 0..1
    float release;  // removed per sample
};

namespace env_detail {
inline constexpr float kMinStageTime = 0.0001f;
// Below this fraction of the level a decay step no longer changes a 32-bit float.
inline constexpr float kNegligibleStep = 5.9604645e-8f;  // 2^-24
// The larger of x and a positive bound; NaN gives the bound.
inline float at_least(float x, float bound) { return x > bound ? x : bound; }
}  // namespace env_detail

inline EnvelopeSteps envelope_steps(float attack, float decay, float sustain, float release, float sample_rate) {
    using namespace env_detail;
    const float inc = 1.0f / at_least(sample_rate, 1.0f);
    const float s = std::isnan(sustain) ? 0.0f : std::clamp(sustain, 0.0f, 1.0f);
    return {inc / at_least(attack, kMinStageTime), inc * (1.0f - s) / at_least(decay, kMinStageTime), s,
            inc / at_least(release, kMinStageTime)};
}

inline EnvelopeSteps envelope_steps(const EnvelopeValues& v, float sample_rate) {
    return envelope_steps(v.attack, v.decay, v.sustain, v.release, sample_rate);
}

// One sample of the stage machine; `gate_off` is true from the note's release on.
inline void advance_envelope(EnvelopeStage& state, bool gate_off, const EnvelopeSteps& steps) {
    if (gate_off && (state.stage == EnvStage::Attack || state.stage == EnvStage::Decay ||
                     state.stage == EnvStage::Sustain)) {
        state.stage = EnvStage::Release;
    }
    switch (state.stage) {
        case EnvStage::Idle:
            state.level = 0.0f;
            break;
        case EnvStage::Attack:
            state.level += steps.attack;
            if (state.level >= 1.0f) {
                state.level = 1.0f;
                state.stage = EnvStage::Decay;
            }
            break;
        case EnvStage::Decay:
            if (steps.decay > env_detail::kNegligibleStep * state.level) {
                state.level -= steps.decay;
            } else {
                state.level = steps.sustain;
            }
            if (state.level <= steps.sustain) {
                state.level = steps.sustain;
                state.stage = EnvStage::Sustain;
            }
            break;
        case EnvStage::Sustain:
            state.level = steps.sustain;
            break;
        case EnvStage::Release:
            state.level -= steps.release;
            if (state.level <= 0.0f) {
                state.level = 0.0f;
                state.stage = EnvStage::Idle;
            }
            break;
    }
}

// One sample of the stage machine. Times in seconds; `gate_off` is true from the note's release on.
inline void advance_envelope(EnvelopeStage& state, bool gate_off, float attack, float decay, float sustain,
                             float release, float sample_rate) {
    advance_envelope(state, gate_off, envelope_steps(attack, decay, sustain, release, sample_rate));
}

inline void advance_envelope(EnvelopeStage& state, bool gate_off, const EnvelopeValues& v, float sample_rate) {
    advance_envelope(state, gate_off, envelope_steps(v, sample_rate));
}

}  // namespace korvane::params
