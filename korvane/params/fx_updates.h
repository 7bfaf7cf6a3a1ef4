// Reading the effect values of a sound from the parameters, and the parameter updates that set
// effect parameters: one float to a plain value, the chain order, and the parameters a sound does
// not carry back to their defaults. Editor thread.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "korvane/params/fx.h"
#include "korvane/params/param_update.h"

namespace korvane::params::fx {

// The current plain values of the 58 parameters a sound carries; enumeration bytes are always
// valid indices.
FxSnapshot snapshot_fx_values(const FxParams& fx);

// The parameter at `value` (clamped to its range); a NaN value sends the parameter's default.
ParamUpdate float_param_update(plug::FloatParam& param, float value);

// Pairs slot parameter i with slot value i (v / 15, clamped to 0..1).
std::vector<ParamUpdate> fx_order_updates(const std::array<plug::IntParam*, kFxKindCount>& slots,
                                          const std::array<int, kFxKindCount>& values);

// Eight slot updates for a new order: slot i names order[i], slots past the list are empty.
std::vector<ParamUpdate> set_fx_order(const FxParams& fx, std::span<const FxKind> order);

// The parameters a sound does not carry, at their defaults: the eight slots, then the table's rows
// without a snapshot field (the chorus, flanger and delay syncs, the reverb pre-delay).
std::vector<ParamUpdate> fx_extra_updates(const FxParams& fx);

}  // namespace korvane::params::fx
