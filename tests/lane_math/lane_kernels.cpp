// Built twice: LANE_KERNELS names the Kernels object, and with it the namespace that keeps this
// copy's functions apart from the other's.
#include "tests/lane_math/lane_kernels.h"

#include "korvane/lane_math.h"

namespace lane_math_test {
namespace LANE_KERNELS {

using korvane::lanes::F;

// Whole vectors go straight from in to out, and the rest through padded buffers. With a width of 8
// and n = 19, two vectors cover 0 to 15 and the last three values share a third.
template <typename Fn>
void apply(const float* in, float* out, std::size_t n, Fn fn) {
    std::size_t i = 0;
    // Written as a sum because n - kWidth would wrap round for an n below the width.
    for (; i + korvane::lanes::kWidth <= n; i += korvane::lanes::kWidth)
        korvane::lanes::store(out + i, fn(korvane::lanes::load(in + i)));
    if (i == n) return;
    // A full-width load from in + i would read past the end of the array. The unused lanes are
    // zero, and their results are not copied out.
    float last_in[korvane::lanes::kWidth] = {};
    float last_out[korvane::lanes::kWidth];
    for (std::size_t k = i; k < n; ++k) last_in[k - i] = in[k];
    korvane::lanes::store(last_out, fn(korvane::lanes::load(last_in)));
    for (std::size_t k = i; k < n; ++k) out[k] = last_out[k - i];
}

// The same on four lanes at a time.
template <typename Fn>
void apply4(const float* in, float* out, std::size_t n, Fn fn) {
    using korvane::lanes::F4;
    // Full groups take the buffered path too, so there is no separate tail: n = 6 runs as 0 to 3,
    // then 4 and 5 with two zeros.
    for (std::size_t i = 0; i < n; i += korvane::lanes::kWidth4) {
        // Declared inside the loop so that a short last group is padded with zeros, not with the
        // previous group's values.
        float lane_in[korvane::lanes::kWidth4] = {};
        float lane_out[korvane::lanes::kWidth4];
        for (std::size_t k = i; k < n && k < i + korvane::lanes::kWidth4; ++k) lane_in[k - i] = in[k];
        korvane::lanes::store(lane_out, fn(korvane::lanes::load4(lane_in)));
        for (std::size_t k = i; k < n && k < i + korvane::lanes::kWidth4; ++k) out[k] = lane_out[k - i];
    }
}

// The calls in these wrappers are qualified because a plain sin here would name the array function
// itself.
void sin(const float* in, float* out, std::size_t n) { apply(in, out, n, [](F x) { return korvane::lanes::sin(x); }); }
void cos(const float* in, float* out, std::size_t n) { apply(in, out, n, [](F x) { return korvane::lanes::cos(x); }); }
void tan(const float* in, float* out, std::size_t n) { apply(in, out, n, [](F x) { return korvane::lanes::tan(x); }); }
void exp(const float* in, float* out, std::size_t n) { apply(in, out, n, [](F x) { return korvane::lanes::exp(x); }); }
void exp2(const float* in, float* out, std::size_t n) { apply(in, out, n, [](F x) { return korvane::lanes::exp2(x); }); }
void log(const float* in, float* out, std::size_t n) { apply(in, out, n, [](F x) { return korvane::lanes::log(x); }); }
void exp4(const float* in, float* out, std::size_t n) {
    // The lambda's F4 parameter selects the four-lane overload of exp; the F in the function above
    // selects the full-width one.
    apply4(in, out, n, [](korvane::lanes::F4 x) { return korvane::lanes::exp(x); });
}
void log4(const float* in, float* out, std::size_t n) {
    apply4(in, out, n, [](korvane::lanes::F4 x) { return korvane::lanes::log(x); });
}

void sin_turns(const float* in, float* out, std::size_t n) {
    apply(in, out, n, [](F x) { return korvane::lanes::sin_turns(x); });
}
void exp2_normal(const float* in, float* out, std::size_t n) {
    apply(in, out, n, [](F x) { return korvane::lanes::exp2_normal(x); });
}
void exp4_normal(const float* in, float* out, std::size_t n) {
    apply4(in, out, n, [](korvane::lanes::F4 x) { return korvane::lanes::exp_normal(x); });
}
// The zeros that pad a short group lie outside the normal floats this form is tested on, but
// apply4 drops those lanes' results.
void log4_normal(const float* in, float* out, std::size_t n) {
    apply4(in, out, n, [](korvane::lanes::F4 x) { return korvane::lanes::log_normal(x); });
}

}  // namespace LANE_KERNELS

// Two steps are needed because ## does not expand its operands: with LANE_KERNELS defined as
// baseline, this gives baseline_kernels, while the inner macro alone would give
// LANE_KERNELS_kernels.
#define LANE_KERNELS_OBJECT(name) LANE_KERNELS_OBJECT_(name)
#define LANE_KERNELS_OBJECT_(name) name##_kernels
// The entries are positional and share one type, so they must keep the member order of Kernels; a
// swapped pair would still compile. The header's extern declaration gives this const object
// external linkage.
const Kernels LANE_KERNELS_OBJECT(LANE_KERNELS) = {LANE_KERNELS::sin,  LANE_KERNELS::cos,  LANE_KERNELS::tan,
                                                   LANE_KERNELS::exp,  LANE_KERNELS::exp2, LANE_KERNELS::log,
                                                   LANE_KERNELS::exp4, LANE_KERNELS::log4,
                                                   LANE_KERNELS::sin_turns, LANE_KERNELS::exp2_normal,
                                                   LANE_KERNELS::exp4_normal, LANE_KERNELS::log4_normal};

}  // namespace lane_math_test
