#pragma once
// One pending parameter change that the editor sends to the host as a gesture.
#include "framework/params/param.h"

namespace korvane::params {

struct ParamUpdate {
    plug::Param* target = nullptr;  // its kind() tells float, integer, boolean or enumeration
    float normalized = 0.0f;        // 0..1
};

}  // namespace korvane::params
