#pragma once
// Eight lanes of floats (and of the integers and doubles that go with them) for running
// independent channels side by side: the voices, the delay lines of an effect. Built on the
// compiler's vector extensions, so the same code becomes SSE2, SSE4.2 or AVX2 instructions
// depending on what the translation unit is compiled for.
//
// Every function here is forced inline: a source file compiled for another instruction set (the
// engine's AVX2 copy) must never share an out-of-line copy with the baseline build.
//
// Usage:
//   using namespace korvane::lanes;
//   F x = load(values);                   // eight floats
//   F y = select(x > 0.0f, x, F{});       // comparisons give masks (all bits set: true)
//   float total = sum(y);
#include <cstdint>
#include <cstring>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

#define KORVANE_LANE_INLINE [[gnu::always_inline]] inline

namespace korvane::lanes {

inline constexpr int kWidth = 8;

using F = float __attribute__((vector_size(32)));
using I = int32_t __attribute__((vector_size(32)));  // masks and signed integers
using U = uint32_t __attribute__((vector_size(32)));
using D = double __attribute__((vector_size(64)));
using U64 = uint64_t __attribute__((vector_size(64)));
using I64 = int64_t __attribute__((vector_size(64)));  // masks of the double and 64-bit lanes
// Four lanes: see below.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));

// Broadcasts (one instruction; `F{} + x` would also turn -0 into +0).
KORVANE_LANE_INLINE F splat(float x) { return F{x, x, x, x, x, x, x, x}; }
KORVANE_LANE_INLINE I splat_i(int32_t x) { return I{x, x, x, x, x, x, x, x}; }
KORVANE_LANE_INLINE D splat_d(double x) { return D{x, x, x, x, x, x, x, x}; }

KORVANE_LANE_INLINE F load(const float* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

KORVANE_LANE_INLINE void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }

// Comparisons give masks: a lane is all ones where it holds, zero elsewhere (NaN compares false,
// -0 equals +0). Without AVX, GCC would compare eight lanes one at a time; there each half is
// compared as a four-lane vector instead.
namespace detail {

using D2 = double __attribute__((vector_size(16)));
using U2 = uint64_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));
using U4 = uint64_t __attribute__((vector_size(32)));

// Compares `a` and `b` with `Op` in pieces of `Piece`, joining the results into `Mask`.
template <class Op, class Piece, class Mask, class V>
KORVANE_LANE_INLINE Mask compare_in_pieces(V a, V b) {
    constexpr int kPieces = sizeof(V) / sizeof(Piece);
    Piece x[kPieces], y[kPieces];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    decltype(Op::apply(x[0], y[0])) r[kPieces];
    for (int n = 0; n < kPieces; ++n) r[n] = Op::apply(x[n], y[n]);
    Mask m;
    std::memcpy(&m, r, sizeof m);
    return m;
}

struct Less {
    template <class V>
    KORVANE_LANE_INLINE static auto apply(V a, V b) { return a < b; }
};
struct LessEqual {
    template <class V>
    KORVANE_LANE_INLINE static auto apply(V a, V b) { return a <= b; }
};
struct Equal {
    template <class V>
    KORVANE_LANE_INLINE static auto apply(V a, V b) { return a == b; }
};

template <class Op>
KORVANE_LANE_INLINE I compare(F a, F b) {
#if defined(__AVX__)
    return Op::apply(a, b);
#else
    return compare_in_pieces<Op, F4, I>(a, b);
#endif
}

template <class Op>
KORVANE_LANE_INLINE I compare(I a, I b) {
#if defined(__AVX2__)
    return Op::apply(a, b);
#else
    return compare_in_pieces<Op, I4, I>(a, b);
#endif
}

// Compares eight double or 64-bit lanes with `Op` in pieces of `Piece` and narrows the 64-bit
// masks to 32-bit lane masks: every mask lane is all ones or zero, so its low half is the narrowed
// mask (a shuffle of each piece's result, not a conversion of the whole).
using I2 = int32_t __attribute__((vector_size(8)));

template <class Op, class Piece, class V>
KORVANE_LANE_INLINE I compare_narrowed(V a, V b) {
    constexpr int kPieces = sizeof(V) / sizeof(Piece);
    Piece x[kPieces], y[kPieces];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    I out;
    for (int n = 0; n < kPieces; ++n) {
        if constexpr (sizeof(Piece) == 32) {
            const I m = (I)Op::apply(x[n], y[n]);
            const I4 low = __builtin_shufflevector(m, m, 0, 2, 4, 6);
            std::memcpy(reinterpret_cast<char*>(&out) + n * sizeof low, &low, sizeof low);
        } else {
            const I4 m = (I4)Op::apply(x[n], y[n]);
            const I2 low = __builtin_shufflevector(m, m, 0, 2);
            std::memcpy(reinterpret_cast<char*>(&out) + n * sizeof low, &low, sizeof low);
        }
    }
    return out;
}

}  // namespace detail

KORVANE_LANE_INLINE I lt(F a, F b) { return detail::compare<detail::Less>(a, b); }
KORVANE_LANE_INLINE I le(F a, F b) { return detail::compare<detail::LessEqual>(a, b); }
KORVANE_LANE_INLINE I gt(F a, F b) { return detail::compare<detail::Less>(b, a); }
KORVANE_LANE_INLINE I ge(F a, F b) { return detail::compare<detail::LessEqual>(b, a); }
KORVANE_LANE_INLINE I eq(F a, F b) { return detail::compare<detail::Equal>(a, b); }
KORVANE_LANE_INLINE I lt(F a, float b) { return lt(a, splat(b)); }
KORVANE_LANE_INLINE I le(F a, float b) { return le(a, splat(b)); }
KORVANE_LANE_INLINE I gt(F a, float b) { return gt(a, splat(b)); }
KORVANE_LANE_INLINE I ge(F a, float b) { return ge(a, splat(b)); }
KORVANE_LANE_INLINE I eq(F a, float b) { return eq(a, splat(b)); }
KORVANE_LANE_INLINE I eq(I a, I b) { return detail::compare<detail::Equal>(a, b); }
KORVANE_LANE_INLINE I eq(I a, int32_t b) { return eq(a, splat_i(b)); }

// x >= bound in every double lane.
KORVANE_LANE_INLINE I ge(D x, double bound) {
#if defined(__AVX__)
    return detail::compare_narrowed<detail::LessEqual, detail::D4>(splat_d(bound), x);
#else
    return detail::compare_narrowed<detail::LessEqual, detail::D2>(splat_d(bound), x);
#endif
}

// a < b in every unsigned 64-bit lane.
KORVANE_LANE_INLINE I lt(U64 a, U64 b) {
#if defined(__AVX2__)
    return detail::compare_narrowed<detail::Less, detail::U4>(a, b);
#else
    return detail::compare_narrowed<detail::Less, detail::U2>(a, b);
#endif
}

// `mask ? a : b` lane by lane; a mask lane is all ones (true) or zero.
KORVANE_LANE_INLINE I select(I mask, I a, I b) { return (a & mask) | (b & ~mask); }
KORVANE_LANE_INLINE F select(I mask, F a, F b) {
#if defined(__AVX__)
    return mask ? a : b;
#else
    return (F)select(mask, (I)a, (I)b);
#endif
}


KORVANE_LANE_INLINE F abs(F x) { return (F)((I)x & 0x7FFFFFFF); }

KORVANE_LANE_INLINE I to_int(F x) { return __builtin_convertvector(x, I); }  // truncates
KORVANE_LANE_INLINE F to_float(I x) { return __builtin_convertvector(x, F); }
KORVANE_LANE_INLINE F to_float(U x) { return __builtin_convertvector(x, F); }

// The largest integer not above x, for |x| < 2^31.
KORVANE_LANE_INLINE F floor(F x) {
    const F t = to_float(to_int(x));
    return select(gt(t, x), t - 1.0f, t);
}

// The sign bit of every lane, one bit per lane (bit k: lane k).
KORVANE_LANE_INLINE uint32_t sign_bits(I mask) {
#if defined(__AVX__)
    return uint32_t(__builtin_ia32_movmskps256((F)mask));
#else
    F4 half[2];
    std::memcpy(half, &mask, sizeof mask);
    return uint32_t(__builtin_ia32_movmskps(half[0])) | uint32_t(__builtin_ia32_movmskps(half[1])) << 4;
#endif
}

#if defined(__AVX__)
KORVANE_LANE_INLINE bool any(I mask) { return sign_bits(mask) != 0; }
KORVANE_LANE_INLINE bool all(I mask) { return sign_bits(mask) == 0xFFu; }
#else
// The two halves joined first, so that one sign-bit move answers.
KORVANE_LANE_INLINE bool any(I mask) {
    I4 half[2];
    std::memcpy(half, &mask, sizeof mask);
    return __builtin_ia32_movmskps((F4)(half[0] | half[1])) != 0;
}
KORVANE_LANE_INLINE bool all(I mask) {
    I4 half[2];
    std::memcpy(half, &mask, sizeof mask);
    return __builtin_ia32_movmskps((F4)(half[0] & half[1])) == 0xF;
}
#endif

// Bit k set: lane k's mask is true.
KORVANE_LANE_INLINE uint32_t bits(I mask) { return sign_bits(mask); }

// The lanes added in a fixed order: ((0+4) + (2+6)) + ((1+5) + (3+7)).
KORVANE_LANE_INLINE float sum(F v) {
    const float a = (v[0] + v[4]) + (v[2] + v[6]);
    const float b = (v[1] + v[5]) + (v[3] + v[7]);
    return a + b;
}

// Four lanes (F4, I4): one SSE register, so that code built for the baseline keeps comparisons
// and selects in vector instructions.
inline constexpr int kWidth4 = 4;

KORVANE_LANE_INLINE F4 splat4(float x) { return F4{} + x; }

KORVANE_LANE_INLINE F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

KORVANE_LANE_INLINE void store(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// Two floats into lanes 0 and 1, lanes 2 and 3 zero, in one load (a pair copied into a vector
// through memory would stall the vector's load).
KORVANE_LANE_INLINE F4 load2(const float* p) {
#ifdef __SSE__
    return (F4)_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
#else
    return F4{p[0], p[1], 0.0f, 0.0f};
#endif
}

// Lanes 0 and 1 to p[0] and p[1].
KORVANE_LANE_INLINE void store2(float* p, F4 v) { std::memcpy(p, &v, 2 * sizeof(float)); }

KORVANE_LANE_INLINE F4 select(I4 mask, F4 a, F4 b) { return mask ? a : b; }
// As the eight-lane forms: the second operand wherever the comparison fails (NaN, equal zeros);
// one instruction each with SSE.
KORVANE_LANE_INLINE F4 max(F4 x, F4 bound) {
#ifdef __SSE__
    return (F4)_mm_max_ps((__m128)x, (__m128)bound);
#else
    return x > bound ? x : bound;
#endif
}
KORVANE_LANE_INLINE F4 min(F4 x, F4 bound) {
#ifdef __SSE__
    return (F4)_mm_min_ps((__m128)x, (__m128)bound);
#else
    return x < bound ? x : bound;
#endif
}

namespace detail {
// An operation on four lanes applied to both halves of eight (two registers without AVX), as the
// comparisons above.
template <class Op>
KORVANE_LANE_INLINE F per_half(F a, F b, Op op) {
    F4 x[2], y[2];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    const F4 r[2] = {op(x[0], y[0]), op(x[1], y[1])};
    F out;
    std::memcpy(&out, r, sizeof out);
    return out;
}
}  // namespace detail

// Minimum and maximum that return the second operand when the first is not a number (or the two
// are equal zeros), so that max(x, lo) then min(.., hi) reads NaN as lo, as the scalar clamps do:
// what the processor's max and min instructions do, one per register.
KORVANE_LANE_INLINE F max(F x, F bound) {
#if defined(__AVX__)
    return __builtin_ia32_maxps256(x, bound);
#elif defined(__SSE__)
    return detail::per_half(x, bound, [](F4 a, F4 b) { return max(a, b); });
#else
    return select(gt(x, bound), x, bound);
#endif
}
KORVANE_LANE_INLINE F min(F x, F bound) {
#if defined(__AVX__)
    return __builtin_ia32_minps256(x, bound);
#elif defined(__SSE__)
    return detail::per_half(x, bound, [](F4 a, F4 b) { return min(a, b); });
#else
    return select(lt(x, bound), x, bound);
#endif
}
KORVANE_LANE_INLINE F clamp_finite(F x, float lo, float hi) { return min(max(x, splat(lo)), splat(hi)); }

KORVANE_LANE_INLINE F4 abs(F4 x) { return (F4)((I4)x & 0x7FFFFFFF); }
// Bit k set: lane k's mask is true.
KORVANE_LANE_INLINE uint32_t bits(I4 mask) {
#ifdef __SSE__
    return uint32_t(__builtin_ia32_movmskps((F4)mask));
#else
    uint32_t b = 0;
    for (int k = 0; k < kWidth4; ++k) b |= uint32_t(mask[k] < 0) << k;
    return b;
#endif
}
KORVANE_LANE_INLINE I4 to_int(F4 x) { return __builtin_convertvector(x, I4); }  // truncates
KORVANE_LANE_INLINE F4 to_float(I4 x) { return __builtin_convertvector(x, F4); }

// Rows to columns: afterwards lane k of v[j] holds what lane j of v[k] held.
KORVANE_LANE_INLINE void transpose(F4 (&v)[4]) {
    const F4 lo01 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const F4 lo23 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const F4 hi01 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const F4 hi23 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
}

// The correctly rounded square root of each lane, as std::sqrt gives it.
KORVANE_LANE_INLINE F4 sqrt(F4 x) {
#ifdef __SSE__
    return (F4)_mm_sqrt_ps((__m128)x);
#else
    for (int k = 0; k < kWidth4; ++k) x[k] = __builtin_sqrtf(x[k]);
    return x;
#endif
}

// Two double lanes (D2, with masks M2): one SSE2 register, for a stereo pair in double precision.
// Comparisons and ?: on them compile to single instructions on every x86-64 target.
using D2 = double __attribute__((vector_size(16)));
using M2 = int64_t __attribute__((vector_size(16)));

KORVANE_LANE_INLINE D2 abs(D2 x) { return (D2)((M2)x & INT64_MAX); }
KORVANE_LANE_INLINE D2 select(M2 mask, D2 a, D2 b) { return mask ? a : b; }
// Bit k set: lane k's mask is true.
KORVANE_LANE_INLINE uint32_t bits(M2 mask) {
#ifdef __SSE2__
    return uint32_t(__builtin_ia32_movmskpd((D2)mask));
#else
    return uint32_t(mask[0] < 0) | uint32_t(mask[1] < 0) << 1;
#endif
}

}  // namespace korvane::lanes
