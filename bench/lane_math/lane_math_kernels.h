#pragma once
// The measured loops, compiled once for the baseline and once for AVX2 + FMA (lane_math_kernels.cpp).
#include <cstddef>

namespace lane_math_bench {

using Kernel = void (*)(const float* in, float* out, std::size_t n);

struct Kernels {
    Kernel sin_lanes, exp_lanes, exp2_lanes;
    Kernel sin_std, exp_std, exp2_std;  // the maths library, one value per call
};

extern const Kernels baseline_kernels;
extern const Kernels avx2_fma_kernels;

}  // namespace lane_math_bench
