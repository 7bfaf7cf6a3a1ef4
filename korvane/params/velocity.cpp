/*
 * Builds the sensitivity and curve parameters and turns a note's velocity into a level factor. The
 * velocity is limited to 0..1, bent by a power and then blended with full level.
 */
#include "korvane/params/velocity.h"

#include <algorithm>
#include <cmath>

#include "korvane/params/group_util.h"

namespace korvane::params {

VelocityParams new_velocity_params(float default_sensitivity) {
    VelocityParams vel;
    vel.sens = std::make_unique<plug::FloatParam>("Vel Sens", default_sensitivity, plug::FloatRange::linear(0.0f, 1.0f));
    vel.sens->with_smoothing(plug::Smoothing::linear(20.0f)).with_value_to_text([](float x) {
        return fixed_decimals(x, 2);
    });
    vel.curve = std::make_unique<plug::FloatParam>("Vel Curve", 0.0f, plug::FloatRange::linear(-1.0f, 1.0f));
    vel.curve->with_value_to_text([](float x) { return fixed_decimals(x, 2); });
    return vel;
}

plug::ParamMap VelocityParams::param_map() const { return {{"sens", sens.get(), ""}, {"curve", curve.get(), ""}}; }

void VelocityParams::deserialize_fields(const plug::PersistedFields& fields) const {
    warn_unknown_fields(fields, "korvane::params::velocity");
}

// Negative and NaN velocities fail the comparison with zero and count as 0.
float velocity_curve(float sensitivity, float curve, float velocity) {
    // Positive curves need harder playing: the exponent spans 2^-1.5 .. 2^1.5.
    const float v = velocity > 0.0f ? std::min(velocity, 1.0f) : 0.0f;
    // Curve 0 gives exponent 1, a straight line. Curve 1 gives about 2.83, which takes velocity
    // 0.5 down to about 0.14.
    const float exponent = std::exp2(1.5f * curve);
    // Sensitivity sets how far soft notes drop: at 0 the factor is 1 for every velocity, at 0.5 it
    // never falls below 0.5.
    return sensitivity * std::pow(v, exponent) + (1.0f - sensitivity);
}

float velocity_curve(const VelocityParams& vel, float velocity) {
    return velocity_curve(vel.sens->value(), vel.curve->value(), velocity);
}

}  // namespace korvane::params
