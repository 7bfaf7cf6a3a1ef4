#pragma once
// Placeholder until the polynomial lanes land: the maths library lane by lane.
#include <cmath>
#include "lanes.h"
namespace korvane::lanes {
#define KORVANE_EACH(name, fn) KORVANE_LANE_INLINE F name(F x) { F r{}; for (int k = 0; k < kWidth; ++k) r[k] = fn(x[k]); return r; }
KORVANE_EACH(sin, ::sinf)
KORVANE_EACH(cos, ::cosf)
KORVANE_EACH(exp, ::expf)
KORVANE_EACH(exp2, ::exp2f)
KORVANE_EACH(tan, ::tanf)
#undef KORVANE_EACH
}
