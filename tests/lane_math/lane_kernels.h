#pragma once
// The lane functions applied over arrays, compiled once for the baseline and once for AVX2 + FMA
// (lane_kernels.cpp), so that each test runs against both machine codes.
#include <cstddef>

namespace lane_math_test {

using Kernel = void (*)(const float* in, float* out, std::size_t n);

struct Kernels {
    Kernel sin, cos, tan, exp, exp2, log;
    Kernel exp4, log4;  // the four-lane versions
    Kernel sin_turns, exp2_normal;
    Kernel exp4_normal, log4_normal;  // the four-lane forms for a known range
};

extern const Kernels baseline_kernels;
extern const Kernels avx2_fma_kernels;

}  // namespace lane_math_test
