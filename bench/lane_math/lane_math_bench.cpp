// Values per second of the lane sine and exponentials beside the maths library called once per
// value, in the baseline build and the AVX2 + FMA build. Counter "frames": values computed in the
// measured loop (`bench/instructions_per_frame` divides callgrind's count by it, giving
// instructions per value).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/lane_math/lane_math_kernels.h"

namespace lane_math_bench {
namespace {

constexpr std::size_t kValues = 4096;

bool has_avx2_fma() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

// Arguments spread evenly over [lo, hi].
std::vector<float> spread(float lo, float hi) {
    std::vector<float> xs(kValues);
    for (std::size_t i = 0; i < kValues; ++i) xs[i] = lo + (hi - lo) * float(i) / float(kValues - 1);
    return xs;
}

void run(benchmark::State& state, Kernel Kernels::*kernel, bool avx2_fma, float lo, float hi) {
    if (avx2_fma && !has_avx2_fma()) {
        state.SkipWithError("this CPU lacks AVX2 + FMA");
        return;
    }
    const Kernel measured = (avx2_fma ? avx2_fma_kernels : baseline_kernels).*kernel;
    const std::vector<float> in = spread(lo, hi);
    std::vector<float> out(kValues);
    for (auto _ : state) {
        measured(in.data(), out.data(), kValues);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double values = double(state.iterations()) * kValues;
    state.SetItemsProcessed(int64_t(values));
    state.counters["frames"] = values;
}

// Sine over the phases of a voice's formants (up to about 2 pi * 48), exponentials over
// envelope and pitch ranges.
BENCHMARK_CAPTURE(run, sin_lanes_baseline, &Kernels::sin_lanes, false, -300.0f, 300.0f);
BENCHMARK_CAPTURE(run, sin_lanes_avx2_fma, &Kernels::sin_lanes, true, -300.0f, 300.0f);
BENCHMARK_CAPTURE(run, sin_std, &Kernels::sin_std, false, -300.0f, 300.0f);
BENCHMARK_CAPTURE(run, exp_lanes_baseline, &Kernels::exp_lanes, false, -20.0f, 20.0f);
BENCHMARK_CAPTURE(run, exp_lanes_avx2_fma, &Kernels::exp_lanes, true, -20.0f, 20.0f);
BENCHMARK_CAPTURE(run, exp_std, &Kernels::exp_std, false, -20.0f, 20.0f);
BENCHMARK_CAPTURE(run, exp2_lanes_baseline, &Kernels::exp2_lanes, false, -20.0f, 20.0f);
BENCHMARK_CAPTURE(run, exp2_lanes_avx2_fma, &Kernels::exp2_lanes, true, -20.0f, 20.0f);
BENCHMARK_CAPTURE(run, exp2_std, &Kernels::exp2_std, false, -20.0f, 20.0f);

}  // namespace
}  // namespace lane_math_bench
