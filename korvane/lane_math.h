#pragma once
// Sine, cosine, tangent, exponentials and the natural logarithm on eight float lanes, within 2 ulp of
// the correctly rounded result (3 for the tangent) over the ranges the voices and effects use; exp and
// log also on four lanes. Like korvane/lanes.h,
// everything is forced inline, so a translation unit built for AVX2 + FMA gets its own copy; the
// compiler may contract a*b + c into FMA there, and every bound holds with or without it.
//
// Usage:
//   using namespace korvane::lanes;
//   F s, c;
//   sincos(phase, s, c);
//   F gain = exp2(octaves);
#include "korvane/lanes.h"

namespace korvane::lanes {

namespace math_detail {

// Adding 1.5 * 2^23 to |t| < 2^22 rounds it to an integer, which then sits in the low mantissa bits.
inline constexpr float kRoundMagic = 0x1.8p23f;

// pi/2 in five positive parts (so that x = -0 keeps its sign through the reduction): the first
// four have at most 10 significant bits, so k * part is exact for |k| < 2^14 (|x| <= 16384), and
// together they hold 68 bits of pi/2 — enough for the float closest to a multiple of pi/2 in that
// range (252.898209, 4.2e-9 away).
inline constexpr float kTwoOverPi = 0x1.45f306p-1f;
inline constexpr float kPiOver2Part1 = 0x1.92p0f;
inline constexpr float kPiOver2Part2 = 0x1.fbp-12f;
inline constexpr float kPiOver2Part3 = 0x1.51p-22f;
inline constexpr float kPiOver2Part4 = 0x1.0bp-34f;
inline constexpr float kPiOver2Part5 = 0x1.184698p-44f;
// Beyond this the reduction no longer holds; such lanes take r = 0 (a finite result in [-1, 1]).
inline constexpr float kMaxReducible = 0x1p20f;

// Minimax fits on |r| <= pi/4 (relative error 2^-27.9 and 2^-32.9 before rounding):
// sin r = r + r^3 (sin_r3 + sin_r5 r^2 + sin_r7 r^4), cos r = 1 - r^2/2 + r^4 (cos_r4 + ... + cos_r8 r^4).
inline constexpr float kSinR3 = -0x1.555544p-3f;
inline constexpr float kSinR5 = 0x1.110708p-7f;
inline constexpr float kSinR7 = -0x1.993268p-13f;
inline constexpr float kCosR4 = 0x1.55554ap-5f;
inline constexpr float kCosR6 = -0x1.6c0bfcp-10f;
inline constexpr float kCosR8 = 0x1.99dba4p-16f;

// Minimax fit on |f| <= 1/4 (relative error 2^-27.5): sin 2 pi f = f (sin_t1 + sin_t3 f^2 + ... + sin_t9 f^8).
inline constexpr float kSinT1 = 0x1.921fb6p+2f;
inline constexpr float kSinT3 = -0x1.4abbc2p+5f;
inline constexpr float kSinT5 = 0x1.4668bp+6f;
inline constexpr float kSinT7 = -0x1.324ccap+6f;
inline constexpr float kSinT9 = 0x1.3daff6p+5f;
// Beyond this the rounding to half turns no longer holds; such lanes take f = 0.
inline constexpr float kMaxTurns = 0x1p20f;

// ln 2 in two parts, the first with 16 significant bits (k * part exact for |k| < 2^8).
inline constexpr float kLog2e = 0x1.715476p0f;
inline constexpr float kLn2Hi = 0x1.62e4p-1f;
inline constexpr float kLn2Lo = 0x1.7f7d1cp-20f;

// Minimax fit on |r| <= ln(2)/2 (relative error 2^-28.2): e^r = 1 + r + r^2 (exp_r2 + ... + exp_r6 r^4).
inline constexpr float kExpR2 = 0x1.fffffcp-2f;
inline constexpr float kExpR3 = 0x1.55548ap-3f;
inline constexpr float kExpR4 = 0x1.555916p-5f;
inline constexpr float kExpR5 = 0x1.123fc6p-7f;
inline constexpr float kExpR6 = 0x1.6a1a72p-10f;

// Minimax fit on |r| <= 1/2 (relative error 2^-28.9): 2^r = 1 + r (pow2_r1 + ... + pow2_r6 r^5).
inline constexpr float kPow2R1 = 0x1.62e43p-1f;
inline constexpr float kPow2R2 = 0x1.ebfbdcp-3f;
inline constexpr float kPow2R3 = 0x1.c6aee8p-5f;
inline constexpr float kPow2R4 = 0x1.3b2d4cp-7f;
inline constexpr float kPow2R5 = 0x1.5f3e52p-10f;
inline constexpr float kPow2R6 = 0x1.41fbbcp-13f;

// ln 2 in two parts for the logarithm, the first with 9 significant bits (k * part exact for |k| < 2^15).
inline constexpr float kLogLn2Hi = 0x1.63p-1f;
inline constexpr float kLogLn2Lo = -0x1.bd0106p-13f;
// The bits of sqrt(1/2): subtracted from a float's bits, the exponent field counts binades from there.
inline constexpr int32_t kSqrtHalfBits = 0x3f3504f3;
// Fit on m - 1 for m in [sqrt(1/2), sqrt(2)): ln(1 + f) = f - f^2/2 + f^3 (log_f3 + log_f4 f + ... + log_f11 f^8).
inline constexpr float kLogF3 = 3.3333331174e-1f;
inline constexpr float kLogF4 = -2.4999993993e-1f;
inline constexpr float kLogF5 = 2.0000714765e-1f;
inline constexpr float kLogF6 = -1.6668057665e-1f;
inline constexpr float kLogF7 = 1.4249322787e-1f;
inline constexpr float kLogF8 = -1.2420140846e-1f;
inline constexpr float kLogF9 = 1.1676998740e-1f;
inline constexpr float kLogF10 = -1.1514610310e-1f;
inline constexpr float kLogF11 = 7.0376836292e-2f;

}  // namespace math_detail

KORVANE_LANE_INLINE F bit_cast_f(I bits) { return (F)bits; }
KORVANE_LANE_INLINE I bit_cast_i(F x) { return (I)x; }

// The helpers below build their masks from integer arithmetic on the bit patterns, which every
// target does on whole vectors (three instructions, against a float comparison in two halves
// without AVX).

// All ones where |x| > limit (limit >= 0), counting NaN above +inf: with limit = +inf, the NaN lanes.
KORVANE_LANE_INLINE I abs_greater(F x, float limit) {
    return (bit_cast_i(splat(limit)) - (bit_cast_i(x) & 0x7FFFFFFF)) >> 31;
}

KORVANE_LANE_INLINE I is_nan(F x) { return abs_greater(x, __builtin_inff()); }

// Lanes of `mask` set to NaN.
KORVANE_LANE_INLINE F set_nan(F x, I mask) { return bit_cast_f(bit_cast_i(x) | mask); }

// x with its magnitude limited to `limit`, keeping its sign; ±inf and NaN become ±limit.
KORVANE_LANE_INLINE F clamp_abs(F x, float limit) {
    const I bits = bit_cast_i(x);
    const I magnitude = bits & 0x7FFFFFFF;
    const I over = (bit_cast_i(splat(limit)) - magnitude) >> 31;
    return bit_cast_f(bits ^ ((magnitude ^ bit_cast_i(splat(limit))) & over));
}

// p * 2^k, exact while the result is normal, for k in [-252, 254]: two factors so that neither
// leaves the normal range; a subnormal result is rounded once.
KORVANE_LANE_INLINE F scale_by_power_of_2(F p, I k) {
    const I half = k >> 1;
    return p * bit_cast_f((half + 127) << 23) * bit_cast_f((k - half + 127) << 23);
}

// Cody–Waite reduction by pi/2 in five parts (exact products, no FMA needed), then minimax
// polynomials on [-pi/4, pi/4]: within 2 ulp for |x| <= 16384, in [-1, 1] for any finite x, NaN for
// NaN and ±inf.
KORVANE_LANE_INLINE void sincos(F x, F& s, F& c) {
    using namespace math_detail;
    const F t = x * kTwoOverPi + kRoundMagic;
    const F k = t - kRoundMagic;
    // The first two steps are exact. The next two are exact for a small remainder and otherwise
    // round: their rounding errors are carried along, so that r is rounded once.
    const F r2_steps = (x - k * kPiOver2Part1) - k * kPiOver2Part2;
    const F r3_steps = r2_steps - k * kPiOver2Part3;
    const F lost3 = (r2_steps - r3_steps) - k * kPiOver2Part3;
    const F r4_steps = r3_steps - k * kPiOver2Part4;
    const F lost4 = (r3_steps - r4_steps) - k * kPiOver2Part4;
    F r = r4_steps - (k * kPiOver2Part5 - (lost3 + lost4));
    r = select(abs_greater(x, kMaxReducible), x - x, r);  // x - x: 0, or NaN for ±inf and NaN

    const F r2 = r * r;
    F sin_r = r + r * r2 * (kSinR3 + r2 * (kSinR5 + r2 * kSinR7));
    sin_r = bit_cast_f(bit_cast_i(sin_r) | (bit_cast_i(r) & int32_t(0x80000000)));  // sin(-0) = -0
    // 1 - r^2/2 with its rounding error added back, which keeps the cosine near 1 ulp.
    const F half_r2 = 0.5f * r2;
    const F one_minus = 1.0f - half_r2;
    const F cos_r = one_minus + (((1.0f - one_minus) - half_r2) + r2 * r2 * (kCosR4 + r2 * (kCosR6 + r2 * kCosR8)));

    // Quadrant k mod 4 from the rounded value's low bits: odd quadrants swap sine and cosine,
    // quadrants 2 and 3 negate the sine, 1 and 2 the cosine.
    const I quadrant = bit_cast_i(t);
    const I odd = (quadrant << 31) >> 31;
    s = bit_cast_f(bit_cast_i(select(odd, cos_r, sin_r)) ^ ((quadrant & 2) << 30));
    c = bit_cast_f(bit_cast_i(select(odd, sin_r, cos_r)) ^ (((quadrant + 1) & 2) << 30));
}

KORVANE_LANE_INLINE F sin(F x) {
    F s, c;
    sincos(x, s, c);
    return s;
}

KORVANE_LANE_INLINE F cos(F x) {
    F s, c;
    sincos(x, s, c);
    return c;
}

// sin(2 pi u) for a phase u in turns. The reduction to the nearest half turn is exact, so no
// digits of pi are needed: within 3 ulp for |u| <= 2^20 (beyond, 0; NaN for ±inf and NaN), and
// cheaper than sin(2 pi u) through the radian form.
KORVANE_LANE_INLINE F sin_turns(F u) {
    using namespace math_detail;
    const F t = u * 2.0f + kRoundMagic;
    F f = u - (t - kRoundMagic) * 0.5f;  // exact: |f| <= 1/4
    f = select(abs_greater(u, kMaxTurns), u - u, f);
    const F f2 = f * f;
    const F s = f * (kSinT1 + f2 * (kSinT3 + f2 * (kSinT5 + f2 * (kSinT7 + f2 * kSinT9))));
    return bit_cast_f(bit_cast_i(s) ^ (bit_cast_i(t) << 31));  // odd half turns negate
}

// sin/cos: within 3 ulp for |x| <= 1.42 (the prewarp of a filter up to 0.45 of the sample rate).
KORVANE_LANE_INLINE F tan(F x) {
    F s, c;
    sincos(x, s, c);
    return s / c;
}

// e^x = 2^k e^r with r = x - k ln 2 (two-part Cody–Waite) and a degree-6 polynomial: within 2 ulp
// for x in [-87.3, 88.7]; below, the subnormal or 0; above, +inf; NaN gives NaN, -inf gives 0.
KORVANE_LANE_INLINE F exp(F x) {
    using namespace math_detail;
    const I nan = is_nan(x);
    x = clamp_abs(x, 104.0f);  // beyond: 0 and +inf, with k in scale_by_power_of_2's range
    const F t = x * kLog2e + kRoundMagic;
    const F k = t - kRoundMagic;
    F r = x - k * kLn2Hi;
    r = r - k * kLn2Lo;
    const F p = 1.0f + (r + r * r * (kExpR2 + r * (kExpR3 + r * (kExpR4 + r * (kExpR5 + r * kExpR6)))));
    return set_nan(scale_by_power_of_2(p, bit_cast_i(t) - bit_cast_i(splat(kRoundMagic))), nan);
}

// 2^x = 2^k 2^r with k the nearest integer and a degree-6 polynomial in r: within 2 ulp for x in
// [-126, 128); below, the subnormal or 0; from 128, +inf; NaN gives NaN, -inf gives 0.
namespace math_detail {
// 2^x = 2^k 2^r: 2^r comes back, k in `k`.
KORVANE_LANE_INLINE F exp2_reduced(F x, I& k) {
    const F t = x + kRoundMagic;
    const F r = x - (t - kRoundMagic);
    k = (I)((U)bit_cast_i(t) - (U)bit_cast_i(splat(kRoundMagic)));  // wraps, not overflows, for lanes out of range
    return 1.0f + r * (kPow2R1 + r * (kPow2R2 + r * (kPow2R3 + r * (kPow2R4 + r * (kPow2R5 + r * kPow2R6)))));
}
}  // namespace math_detail

KORVANE_LANE_INLINE F exp2(F x) {
    using namespace math_detail;
    const I nan = is_nan(x);
    I k;
    const F p = exp2_reduced(clamp_abs(x, 151.0f), k);
    return set_nan(scale_by_power_of_2(p, k), nan);
}

// 2^x as exp2, for x in [-125, 127] (a normal result: no special values, one scaling): within 2 ulp
// there; outside, the result means nothing.
KORVANE_LANE_INLINE F exp2_normal(F x) {
    I k;
    const F p = math_detail::exp2_reduced(x, k);
    return bit_cast_f((I)((U)bit_cast_i(p) + ((U)k << 23)));
}

// The logarithm and a four-lane exponential, written once for either width: V are float lanes,
// Mask<V> the integer lanes of the same count.
namespace math_detail {

template <class V>
struct IntegerLanes;
template <>
struct IntegerLanes<F> {
    using type = I;
};
template <>
struct IntegerLanes<F4> {
    using type = I4;
};
template <class V>
using Mask = typename IntegerLanes<V>::type;

template <class V>
KORVANE_LANE_INLINE Mask<V> magnitude_above(V x, float limit) {
    return ((Mask<V>{} + __builtin_bit_cast(int32_t, limit)) - ((Mask<V>)x & 0x7FFFFFFF)) >> 31;
}

template <class V>
KORVANE_LANE_INLINE V with_nan(V x, Mask<V> mask) {
    return (V)((Mask<V>)x | mask);
}

// e^x = 2^k e^r: e^r comes back, k in `k_int`.
template <class V>
KORVANE_LANE_INLINE V exp_reduced(V x, Mask<V>& k_int) {
    const V t = x * kLog2e + kRoundMagic;
    const V k = t - kRoundMagic;
    V r = x - k * kLn2Hi;
    r = r - k * kLn2Lo;
    k_int = (Mask<V>)t - __builtin_bit_cast(int32_t, kRoundMagic);
    return 1.0f + (r + r * r * (kExpR2 + r * (kExpR3 + r * (kExpR4 + r * (kExpR5 + r * kExpR6)))));
}

// ln x = k ln 2 + ln(1 + f), from f and k.
template <class V>
KORVANE_LANE_INLINE V log_reduced(V f, V k) {
    const V z = f * f;
    const V p =
        kLogF3 +
        f * (kLogF4 +
             f * (kLogF5 + f * (kLogF6 + f * (kLogF7 + f * (kLogF8 + f * (kLogF9 + f * (kLogF10 + f * kLogF11)))))));
    const V y = ((f * z * p + k * kLogLn2Lo) - 0.5f * z) + f;
    return y + k * kLogLn2Hi;
}

// e^x as exp above.
template <class V>
KORVANE_LANE_INLINE V exp_lanes(V x) {
    const Mask<V> nan = magnitude_above(x, __builtin_inff());
    // |x| limited to 104 (beyond: 0 and +inf), keeping its sign; NaN becomes 104.
    const Mask<V> over = magnitude_above(x, 104.0f);
    x = (V)((Mask<V>)x ^ ((((Mask<V>)x & 0x7FFFFFFF) ^ __builtin_bit_cast(int32_t, 104.0f)) & over));
    Mask<V> k_int;
    const V p = exp_reduced(x, k_int);
    const Mask<V> half = k_int >> 1;
    return with_nan(p * (V)((half + 127) << 23) * (V)((k_int - half + 127) << 23), nan);
}

// ln x = k ln 2 + ln m with x = 2^k m, m in [sqrt(1/2), sqrt(2)), and a degree-11 polynomial in
// m - 1: within 1 ulp for every positive float (subnormals scaled first); 0 gives -inf, +inf gives
// +inf, a negative x or NaN gives NaN.
template <class V>
KORVANE_LANE_INLINE V log_lanes(V x) {
    const Mask<V> bits = (Mask<V>)x;
    const Mask<V> magnitude = bits & 0x7FFFFFFF;
    const Mask<V> zero = (magnitude - 1) >> 31;
    const Mask<V> subnormal = (magnitude - 0x00800000) >> 31;  // and zero
    const Mask<V> scaled = ((Mask<V>)((V)magnitude * 0x1p23f) & subnormal) | (magnitude & ~subnormal);
    const Mask<V> shifted = scaled - kSqrtHalfBits;
    const V k = __builtin_convertvector((shifted >> 23) - (subnormal & 23), V);
    const V f = (V)((shifted & 0x007FFFFF) + kSqrtHalfBits) - 1.0f;
    const Mask<V> nan = magnitude_above(x, __builtin_inff());
    const Mask<V> inf = magnitude_above(x, 0x1.fffffep127f) & ~nan;
    const Mask<V> r = ((Mask<V>)log_reduced(f, k) & ~(zero | inf)) |
                      (__builtin_bit_cast(int32_t, -__builtin_inff()) & zero) | (bits & inf);
    return with_nan((V)r, (bits >> 31 & ~zero) | nan);
}

}  // namespace math_detail

KORVANE_LANE_INLINE F log(F x) { return math_detail::log_lanes(x); }
KORVANE_LANE_INLINE F4 log(F4 x) { return math_detail::log_lanes(x); }
KORVANE_LANE_INLINE F4 exp(F4 x) { return math_detail::exp_lanes(x); }

}  // namespace korvane::lanes

// Cheaper forms for callers that know their range, giving the same bits as log and exp there: the
// same reductions and polynomials without the lanes for zero, subnormals, infinities and NaN.
namespace korvane::lanes {

namespace math_detail {

// log_lanes for x in [FLT_MIN, FLT_MAX].
template <class V>
KORVANE_LANE_INLINE V log_normal_lanes(V x) {
    const Mask<V> shifted = (Mask<V>)x - kSqrtHalfBits;
    const V k = __builtin_convertvector(shifted >> 23, V);
    const V f = (V)((shifted & 0x007FFFFF) + kSqrtHalfBits) - 1.0f;
    return log_reduced(f, k);
}

// exp_lanes for |x| <= 87: the result is normal, so one power-of-two factor scales it exactly.
template <class V>
KORVANE_LANE_INLINE V exp_normal_lanes(V x) {
    Mask<V> k_int;
    const V p = exp_reduced(x, k_int);
    return p * (V)((k_int + 127) << 23);
}

}  // namespace math_detail

// log for positive normal x (FLT_MIN <= x <= FLT_MAX); other lanes get unspecified values.
KORVANE_LANE_INLINE F4 log_normal(F4 x) { return math_detail::log_normal_lanes(x); }
// exp for |x| <= 87 (a normal result); other lanes get unspecified values.
KORVANE_LANE_INLINE F4 exp_normal(F4 x) { return math_detail::exp_normal_lanes(x); }

}  // namespace korvane::lanes
