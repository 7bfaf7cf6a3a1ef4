#pragma once
// Velocity sensitivity and curve, and the velocity response applied when a note starts.
#include <memory>

#include "framework/params/param.h"
#include "framework/params/param_map.h"

namespace korvane::params {

struct VelocityParams {
    std::unique_ptr<plug::FloatParam> sens;   // 0..1
    std::unique_ptr<plug::FloatParam> curve;  // -1..1, 0 is linear

    plug::ParamMap param_map() const;
    void deserialize_fields(const plug::PersistedFields& fields) const;
};

VelocityParams new_velocity_params(float default_sensitivity);

// The amplitude factor of a note from its raw velocity, with the plain values of the group.
float velocity_curve(const VelocityParams& vel, float velocity);
float velocity_curve(float sensitivity, float curve, float velocity);

}  // namespace korvane::params
