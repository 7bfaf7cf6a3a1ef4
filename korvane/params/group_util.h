#pragma once
// Small helpers shared by the parameter groups of this folder.
#include <string>
#include <string_view>

#include "framework/params/param_map.h"

namespace korvane::params {

// `x` rounded to exactly `decimals` decimal places.
std::string fixed_decimals(float x, int decimals);

// Reports every field of `fields` as unknown to the group logging under `target`.
void warn_unknown_fields(const plug::PersistedFields& fields, std::string_view target);

}  // namespace korvane::params
