#pragma once
// How CLAP hosts see parameter values. Continuous parameters: the normalised value, 0..1.
// Stepped ones (integer, boolean, enumeration): the step index 0..steps, which is the normalised
// value times the step count, because hosts truncate the values of stepped parameters to whole
// numbers between min and max. Any thread.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/params/param.h"

namespace plug::clap_adapter {

// 0 for continuous parameters, else at least 1.
inline uint32_t clap_steps(const Param& param) {
    if (param.kind() == ParamKind::Float) return 0;
    return uint32_t(std::max(1, param.step_count()));
}

inline double to_clap_value(const Param& param, float normalized) {
    const uint32_t steps = clap_steps(param);
    if (steps == 0) return double(normalized);
    return std::round(double(normalized) * double(steps));
}

// The normalised value of a host value, clamped into 0..1.
inline float from_clap_value(const Param& param, double value) {
    const uint32_t steps = clap_steps(param);
    const double normalized = steps == 0 ? value : value / double(steps);
    return float(std::clamp(normalized, 0.0, 1.0));
}

// A modulation amount in host units as an offset in normalised units.
inline float clap_amount_to_normalized(const Param& param, double amount) {
    const uint32_t steps = clap_steps(param);
    return float(steps == 0 ? amount : amount / double(steps));
}

}  // namespace plug::clap_adapter
