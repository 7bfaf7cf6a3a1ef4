/*
 * Builds one envelope's four parameters with their ranges, smoothing and text formats, and lists
 * them by id for the host side. The returned struct owns the parameters through unique pointers,
 * and param_map hands out raw pointers into it.
 */
#include "korvane/params/env.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korvane/params/group_util.h"

namespace korvane::params {
namespace {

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
    // The lowest attack equals kMinStageTime, the floor envelope_steps puts under stage times, so
    // a smaller minimum here would not make the attack any faster.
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
    // These entries borrow the parameters, so the struct must outlive whoever reads the map
    // through them.
    return {{"atk", atk.get(), ""}, {"dec", dec.get(), ""}, {"sus", sus.get(), ""}, {"rel", rel.get(), ""}};
}

void EnvParams::deserialize_fields(const plug::PersistedFields& fields) const {
    warn_unknown_fields(fields, "korvane::params::env");
}

}  // namespace korvane::params
