#include "env.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "group_util.h"

namespace korvane::params {
namespace {

constexpr float kMinStageTime = 0.0001f;
// Below this fraction of the level a decay step no longer changes a 32-bit float.
constexpr float kNegligibleStep = 5.9604645e-8f;  // 2^-24

std::unique_ptr<plug::FloatParam> seconds_param(std::string name, float default_value, plug::FloatRange range) {
    auto param = std::make_unique<plug::FloatParam>(std::move(name), default_value, range);
    param->with_smoothing(plug::Smoothing::linear(20.0f))
        .with_unit(" s")
        .with_value_to_text([](float x) { return fixed_decimals(x, 3); });
    return param;
}

}  // namespace

EnvParams new_env_params(std::string_view name, EnvDefaults defaults) {
    const std::string n(name);
    EnvParams env;
    env.atk = seconds_param(n + " Attack", defaults.attack, plug::FloatRange::skewed(0.0001f, 5.0f, 0.25f));
    env.dec = seconds_param(n + " Decay", defaults.decay, plug::FloatRange::skewed(0.001f, 8.0f, 0.35355338f));
    env.sus = std::make_unique<plug::FloatParam>(n + " Sustain", defaults.sustain, plug::FloatRange::linear(0.0f, 1.0f));
    env.sus->with_smoothing(plug::Smoothing::linear(20.0f)).with_value_to_text([](float x) {
        return fixed_decimals(x, 2);
    });
    env.rel = seconds_param(n + " Release", defaults.release, plug::FloatRange::skewed(0.001f, 8.0f, 0.35355338f));
    return env;
}

plug::ParamMap EnvParams::param_map() const {
    return {{"atk", atk.get(), ""}, {"dec", dec.get(), ""}, {"sus", sus.get(), ""}, {"rel", rel.get(), ""}};
}

void EnvParams::deserialize_fields(const plug::PersistedFields& fields) const {
    warn_unknown_fields(fields, "korvane::params::env");
}

EnvelopeValues next_envelope_values(EnvParams& env) {
    EnvelopeValues v;
    v.attack = env.atk->smoothed_next();
    v.decay = env.dec->smoothed_next();
    v.sustain = env.sus->smoothed_next();
    v.release = env.rel->smoothed_next();
    return v;
}

void advance_envelope(EnvelopeStage& state, bool gate_off, float attack, float decay, float sustain, float release,
                      float sample_rate) {
    const float inc = 1.0f / std::fmax(sample_rate, 1.0f);
    const float s = std::isnan(sustain) ? 0.0f : std::clamp(sustain, 0.0f, 1.0f);

    if (gate_off && (state.stage == EnvStage::Attack || state.stage == EnvStage::Decay ||
                     state.stage == EnvStage::Sustain)) {
        state.stage = EnvStage::Release;
    }

    switch (state.stage) {
        case EnvStage::Idle:
            state.level = 0.0f;
            break;
        case EnvStage::Attack:
            state.level += inc / std::fmax(attack, kMinStageTime);
            if (state.level >= 1.0f) {
                state.level = 1.0f;
                state.stage = EnvStage::Decay;
            }
            break;
        case EnvStage::Decay: {
            const float step = inc * (1.0f - s) / std::fmax(decay, kMinStageTime);
            if (step > kNegligibleStep * state.level) {
                state.level -= step;
            } else {
                state.level = s;
            }
            if (state.level <= s) {
                state.level = s;
                state.stage = EnvStage::Sustain;
            }
            break;
        }
        case EnvStage::Sustain:
            state.level = s;
            break;
        case EnvStage::Release:
            state.level -= inc / std::fmax(release, kMinStageTime);
            if (state.level <= 0.0f) {
                state.level = 0.0f;
                state.stage = EnvStage::Idle;
            }
            break;
    }
}

}  // namespace korvane::params
