// Built twice: LANE_KERNELS names the Kernels object and the namespace of this copy. The loops are
// out of line and named measured_*, so that callgrind counts them alone (bench/instructions_per_frame).
#include "bench/lane_math/lane_math_kernels.h"

#include <cmath>

#include "korvane/lane_math.h"

namespace lane_math_bench {
namespace LANE_KERNELS {

namespace lanes = korvane::lanes;

// n is a multiple of the lane width.
#define LANE_LOOP(name, fn)                                                                          \
    [[gnu::noinline]] void name(const float* in, float* out, std::size_t n) {                        \
        for (std::size_t i = 0; i < n; i += lanes::kWidth) lanes::store(out + i, fn(lanes::load(in + i))); \
    }
#define SCALAR_LOOP(name, fn)                                                   \
    [[gnu::noinline]] void name(const float* in, float* out, std::size_t n) {   \
        for (std::size_t i = 0; i < n; ++i) out[i] = fn(in[i]);                 \
    }

LANE_LOOP(measured_sin_lanes, lanes::sin)
LANE_LOOP(measured_exp_lanes, lanes::exp)
LANE_LOOP(measured_exp2_lanes, lanes::exp2)
SCALAR_LOOP(measured_sin_std, std::sin)
SCALAR_LOOP(measured_exp_std, std::exp)
SCALAR_LOOP(measured_exp2_std, std::exp2)

}  // namespace LANE_KERNELS

#define LANE_KERNELS_OBJECT(name) LANE_KERNELS_OBJECT_(name)
#define LANE_KERNELS_OBJECT_(name) name##_kernels
const Kernels LANE_KERNELS_OBJECT(LANE_KERNELS) = {
    LANE_KERNELS::measured_sin_lanes, LANE_KERNELS::measured_exp_lanes, LANE_KERNELS::measured_exp2_lanes,
    LANE_KERNELS::measured_sin_std,   LANE_KERNELS::measured_exp_std,   LANE_KERNELS::measured_exp2_std};

}  // namespace lane_math_bench
