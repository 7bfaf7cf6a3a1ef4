#include "korvane/effects/distortion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <type_traits>

#include "korvane/effects/dsp_util.h"
#include "korvane/effects/eq.h"
#include "korvane/lane_math.h"

namespace korvane::effects {
namespace {

using lanes::F4;
using lanes::I4;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;
constexpr uint32_t kMask = kDistortionRing - 1;
// The level match's gain range, 0.02 .. 16, in the natural-log domain.
constexpr float kLogMinGain = -3.912023f;
constexpr float kLogMaxGain = 2.7725887f;
// Lanes 0 and 1: the two channels.
constexpr uint32_t kChannelLanes = 0b11;
constexpr I4 kChannelMask = {-1, -1, 0, 0};

F4 splat(float x) { return lanes::splat4(x); }

// {a0, a1, b0, b1}: the channels of two values side by side.
F4 join(F4 a, F4 b) { return __builtin_shufflevector(a, b, 0, 1, 4, 5); }
I4 join(I4 a, I4 b) { return __builtin_shufflevector(a, b, 0, 1, 4, 5); }
// {a2, a3, a2, a3}: the second value of a joined pair in the channel lanes.
F4 second(F4 a) { return __builtin_shufflevector(a, a, 2, 3, 2, 3); }
I4 second(I4 a) { return __builtin_shufflevector(a, a, 2, 3, 2, 3); }

F4 keep_where(I4 mask, F4 x) { return F4(I4(x) & mask); }
I4 finite(F4 x) { return lanes::abs(x) <= std::numeric_limits<float>::max(); }
F4 clamp(F4 x, float lo, float hi) { return lanes::min(lanes::max(x, splat(lo)), splat(hi)); }

// The shapes take their transcendental functions from the maths library, one lane at a time. The
// Soft and Hard quotients divide a difference of antiderivatives by input steps down to 0.001 and
// 1e-6, so the antiderivatives and their difference are taken in double: in float, their rounding
// would reach the output at about -80 dBFS whenever the input moved by one ulp. Tone, presence and
// the level match can raise the shaper's output by 40 dB; the fold's sines in float stay near
// -104 dBFS.

using lanes::D4;
using I64x4 = int64_t __attribute__((vector_size(32)));

D4 wide(F4 x) { return __builtin_convertvector(x, D4); }
F4 narrow(D4 x) { return __builtin_convertvector(x, F4); }
D4 select(I4 mask, D4 a, D4 b) {
    const I64x4 m = __builtin_convertvector(mask, I64x4);
    return D4((I64x4(a) & m) | (I64x4(b) & ~m));
}
D4 join(D4 a, D4 b) { return __builtin_shufflevector(a, b, 0, 1, 4, 5); }
D4 second(D4 a) { return __builtin_shufflevector(a, a, 2, 3, 2, 3); }

// `f` in place on the values whose bit is set in `which`, the others set to 0. Out of line: every
// call clobbers the vector registers, which the caller then saves once around all the calls. The
// values go through memory, which the calls need anyway.
template <class T, T (*f)(T), uint32_t count>
[[gnu::noinline]] void on_values(uint32_t which, T* values) {
    for (uint32_t k = 0; k < count; ++k) values[k] = which >> k & 1 ? f(values[k]) : T(0);
}

template <auto f, class V>
V on_lanes(uint32_t which, V x) {
    using T = std::remove_reference_t<decltype(x[0])>;
    constexpr uint32_t kCount = sizeof(V) / sizeof(T);
    alignas(V) T values[kCount];
    std::memcpy(values, &x, sizeof x);
    on_values<T, f, kCount>(which, values);
    std::memcpy(&x, values, sizeof x);
    return x;
}

double log_one_plus_exp(double v) { return std::log1p(std::exp(v)); }
float sine(float v) { return std::sin(v); }

// ln cosh(u) + ln 2 = |u| + ln(1 + exp(-2|u|)) on the lanes set in `which` (the others hold |u|),
// which stays finite for large |u|. From |u| = 19 on, exp(-2|u|) is below half an ulp of |u| in
// double, so the logarithm adds nothing.
D4 log_cosh_plus_ln2(uint32_t which, F4 u) {
    const D4 a = wide(lanes::abs(u));
    const uint32_t near = which & lanes::bits(lanes::abs(u) <= 19.0f);
    return near == 0 ? a : a + on_lanes<log_one_plus_exp>(near, -2.0 * a);
}

// The difference quotients of the three shapes on four lanes of (x, x_prev) pairs, as
// shape_distortion defines them. `fx` and `fxp` are ln cosh + ln 2 at x and x_prev, needed only
// where |x - x_prev| > 0.001.
F4 soft_quotients(F4 x, F4 xp, D4 fx, D4 fxp) {
    const I4 quotient = lanes::abs(x - xp) > 0.001f;
    const F4 mid = (x + xp) / 2.0f;
    const uint32_t slow = ~lanes::bits(quotient) & 0xFu;
    const F4 tanh_mid = slow == 0 ? F4{} : on_lanes<fast_tanh>(slow, mid);
    return lanes::select(quotient, narrow((fx - fxp) / (wide(x) - wide(xp))), tanh_mid);
}

// Exact in double for float arguments.
D4 hard_antiderivative(F4 u) {
    const D4 a = wide(lanes::abs(u));
    const D4 w = wide(u);
    return select(lanes::abs(u) <= 1.0f, w * w / 2.0, a - 0.5);
}

F4 hard_quotients(F4 x, F4 xp) {
    const F4 d = x - xp;
    const F4 mid = (x + xp) / 2.0f;
    const F4 q = narrow((hard_antiderivative(x) - hard_antiderivative(xp)) / (wide(x) - wide(xp)));
    F4 y = lanes::select(lanes::abs(d) > 1e-6f, q, clamp(mid, -1.0f, 1.0f));
    y = lanes::select((x <= -1.0f) & (xp <= -1.0f), splat(-1.0f), y);
    y = lanes::select((x >= 1.0f) & (xp >= 1.0f), splat(1.0f), y);
    return lanes::select((lanes::abs(x) <= 1.0f) & (lanes::abs(xp) <= 1.0f), mid, y);
}

F4 fold_quotients(F4 x, F4 xp) {
    const F4 d = x - xp;
    const F4 mid = (x + xp) / 2.0f;
    const F4 q = d * kPi / 4.0f;
    const I4 small = lanes::abs(q) < 0.001f;
    // Both sines in one pass: lanes 0..3 of pi/2 mid, 4..7 of q.
    const lanes::F both = __builtin_shufflevector(kPi / 2.0f * mid, q, 0, 1, 2, 3, 4, 5, 6, 7);
    const lanes::F sines = on_lanes<sine>(0xFu | (~lanes::bits(small) & 0xFu) << 4, both);
    const F4 r = lanes::select(small, 1.0f - q * q / 6.0f, __builtin_shufflevector(sines, sines, 4, 5, 6, 7) / q);
    return __builtin_shufflevector(sines, sines, 0, 1, 2, 3) * r;
}

// Soft without a memory: the antiderivatives taken where needed.
F4 soft_quotients(F4 x, F4 xp) {
    const uint32_t needed = lanes::bits(lanes::abs(x - xp) > 0.001f);
    return soft_quotients(x, xp, log_cosh_plus_ln2(needed, x), log_cosh_plus_ln2(needed, xp));
}

F4 shape_quotients(DistShape shape, F4 x, F4 xp) {
    switch (shape) {
        case DistShape::Soft: return soft_quotients(x, xp);
        case DistShape::Hard: return hard_quotients(x, xp);
        default: return fold_quotients(x, xp);
    }
}

float static_shape(DistShape shape, float u) {
    switch (shape) {
        case DistShape::Soft: return std::tanh(u);
        case DistShape::Hard: return std::clamp(u, -1.0f, 1.0f);
        default: return std::sin(kPi / 2.0f * u);
    }
}

float shape_drive(DistShape shape, float d0) {
    // The fold wraps so fast that it gets a gentler drive curve over the same knob range.
    return shape == DistShape::Soft || shape == DistShape::Hard ? d0 : (d0 - 1.0f) * 7.0f / 19.0f + 1.0f;
}

float shape_offset(DistShape shape, float bias) { return bias == 0.0f ? 0.0f : static_shape(shape, bias); }

float filter_cutoff(float value, float fallback, float sample_rate) {
    const float fc = std::isfinite(value) ? value : fallback;
    return std::min(std::max(fc, 20.0f), 0.45f * std::max(sample_rate, 1.0f));
}

// The half-band filter by pairs of taps, each tap twice: {h[t], h[t], h[t + 1], h[t + 1]} for even t.
struct HalfBandPairs {
    std::array<F4, kDistortionRing / 2> taps;
};

// sum over j of h[j] * (value at age j) on both channels, from the 32 newest left/right pairs stored
// oldest first from `oldest`. The filter is symmetric, so h[k] also weighs the value k places after
// the oldest. The additions run in a fixed order: per channel, eight partial sums over taps m,
// m + 8, m + 16, m + 24, then ((0+4) + (1+5)) + ((2+6) + (3+7)).
[[gnu::always_inline]] inline F4 half_band_newest(const HalfBandPairs& h, const float* oldest) {
    F4 acc[4];  // lanes: partial sums 2j and 2j + 1, left and right
    for (uint32_t j = 0; j < 4; ++j) acc[j] = h.taps[j] * lanes::load4(oldest + 4 * j);
    for (uint32_t k = 8; k < kDistortionRing; k += 8) {
        for (uint32_t j = 0; j < 4; ++j) acc[j] += h.taps[(k >> 1) + j] * lanes::load4(oldest + 2 * (k + 2 * j));
    }
    const F4 low = acc[0] + acc[2];   // sums 0+4 and 1+5
    const F4 high = acc[1] + acc[3];  // sums 2+6 and 3+7
    return (low + second(low)) + (high + second(high));
}

// A left/right pair (the channel lanes) at pair index i of a ring; the other lanes read 0. The
// pair moves as one 64-bit value, a single instruction each way.
using PairBits = double __attribute__((vector_size(16)));
void store_pair(float* ring, uint32_t i, F4 x) { std::memcpy(ring + 2 * i, &x, 2 * sizeof(float)); }
F4 load_pair(const float* ring, uint32_t i) {
    double pair;
    std::memcpy(&pair, ring + 2 * i, sizeof pair);
    return F4(PairBits{pair, 0.0});
}

// A channel's two recursive states cleared where both have fallen below 1e-24.
void clear_if_tiny(F4& a, F4& b) {
    const I4 live = lanes::max(lanes::abs(a), lanes::abs(b)) >= 1e-24f;
    a = keep_where(live, a);
    b = keep_where(live, b);
}

// One sample through a Butterworth section on both channels.
SvfLaneOutputs run_butterworth(SvfLanes& f, const SvfLaneGains& g, F4 x) {
    const SvfLaneOutputs y = step_svf_lanes(f, g, x);
    clear_if_tiny(f.ic1, f.ic2);
    return y;
}

// Both states of a channel cleared where either is not finite.
void clear_if_not_finite(F4& a, F4& b) {
    const I4 both = finite(a) & finite(b);
    a = keep_where(both, a);
    b = keep_where(both, b);
}

// Only a value written from outside can make a recursive state not finite, so a single test of
// their sum comes first.
bool states_finite(const DistortionState& s) {
    const F4 sum = ((s.low_cut.ic1 + s.low_cut.ic2) + (s.xover1.ic1 + s.xover1.ic2)) +
                   ((s.xover2.ic1 + s.xover2.ic2) + (s.ps1 + s.ps2)) + (s.dc_x + s.dc_y);
    return (lanes::bits(finite(sum)) & kChannelLanes) == kChannelLanes;
}

// A recursive state that is not finite is cleared before its filter steps.
[[gnu::noinline]] void clear_states_not_finite(DistortionState& s) {
    clear_if_not_finite(s.low_cut.ic1, s.low_cut.ic2);
    clear_if_not_finite(s.xover1.ic1, s.xover1.ic2);
    clear_if_not_finite(s.xover2.ic1, s.xover2.ic2);
    clear_if_not_finite(s.ps1, s.ps2);
    clear_if_not_finite(s.dc_x, s.dc_y);
}

void set_constants(DistortionState& s, float sr) {
    s.cached_rate = sr;
    s.tone_pole = std::exp(-kTwoPi * 1000.0f / sr);
    s.c50 = 1.0f - std::exp(-1.0f / (0.05f * sr));
    s.c5 = 1.0f - std::exp(-1.0f / (0.005f * sr));
    s.c2 = 1.0f - std::exp(-1.0f / (0.002f * sr));
    s.c1 = 1.0f - std::exp(-1.0f / (0.001f * sr));
    s.shape_step = 1.0f / (0.01f * sr);
    s.dc_pole = std::exp(-kTwoPi * 10.0f / sr);
}

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The bits of four of a frame's values, from the `first`.
I4 frame_bits(const DistortionFrame& f, size_t first) {
    I4 v;
    std::memcpy(&v, reinterpret_cast<const char*>(&f) + first * sizeof(float), sizeof v);
    return v;
}

bool same_frame(const DistortionFrame& a, const DistortionFrame& b) {
    static_assert(offsetof(DistortionFrame, shape) == 8 * sizeof(float));
    const I4 same = (frame_bits(a, 0) == frame_bits(b, 0)) & (frame_bits(a, 4) == frame_bits(b, 4));
    return lanes::bits(same) == 0xFu && a.shape == b.shape;
}

DistortionInputs make_distortion_inputs(const DistortionFrame& p, float sr) {
    DistortionInputs in;
    const float presence = std::clamp(finite_or(p.presence, 0.0f), -12.0f, 12.0f);
    // Steps of 0.05 dB, so that a moving control redesigns the shelf only now and then.
    in.presence = std::round(presence * 20.0f) / 20.0f;
    in.bias = std::clamp(finite_or(p.bias, 0.0f), -1.0f, 1.0f);
    in.keep = std::clamp(finite_or(p.keep, 0.0f), 0.0f, 1.0f);
    in.tone = std::clamp(finite_or(p.tone, 0.5f), 0.0f, 1.0f);
    in.low_cut = filter_cutoff(p.low_cut, 20.0f, sr);
    in.crossover = filter_cutoff(p.crossover, 150.0f, sr);
    in.drive = std::isfinite(p.drive) ? std::max(p.drive, 1.0f) : 1.0f;
    in.mix = std::isnan(p.mix) ? 0.0f : std::clamp(p.mix, 0.0f, 1.0f);
    in.shape = p.shape;
    return in;
}

// Runs when a parameter or the rate moves: the inputs, a change of shape and every coefficient
// they design.
[[gnu::noinline]] void prepare(DistortionState& s, const DistortionFrame& p, float sr) {
    if (!(sr == s.cached_rate)) set_constants(s, sr);
    DistortionInputs in = make_distortion_inputs(p, sr);
    const bool new_shape = in.shape != s.shape;
    if (new_shape) {
        s.prev_shape = s.shape;
        s.shape = in.shape;
        s.prev_memory = s.memory;
        s.shape_progress = 0.0f;
    }
    DistortionGains& g = s.gains;
    design_svf_fixed(s.low_cut_design, in.low_cut, sr, kSqrt2);
    design_svf_fixed(s.crossover_design, in.crossover, sr, kSqrt2);
    g.low_cut = svf_lane_gains(s.low_cut_design);
    g.crossover = svf_lane_gains(s.crossover_design);
    g.keep = splat(in.keep);
    g.unkept = splat(1.0f - in.keep);
    g.bias = splat(in.bias);
    g.drive = splat(shape_drive(s.shape, in.drive));
    g.prev_drive = splat(shape_drive(s.prev_shape, in.drive));
    // The shaped bias takes a library call per shape, so a moving drive or tone does not redo it.
    if (new_shape || !same_bits(in.bias, s.offset_bias)) {
        s.offset_bias = in.bias;
        g.offset = splat(shape_offset(s.shape, in.bias));
        g.prev_offset = splat(shape_offset(s.prev_shape, in.bias));
    }
    g.tone = splat(in.tone);
    g.tone_pole = splat(s.tone_pole);
    g.tone_unpole = splat(1.0f - s.tone_pole);
    if (in.presence != 0.0f && (!(in.presence == s.pres_db) || !(sr == s.pres_rate))) {
        s.pres_db = in.presence;
        s.pres_rate = sr;
        const BiquadCoeffsF32 q = design_biquad_f32({kEqHighShelf, 3000.0f, in.presence, 0.0f}, sr);
        g.pb0 = splat(q.b0);
        g.pb1 = splat(q.b1);
        g.pb2 = splat(q.b2);
        g.pa1 = splat(q.a1);
        g.pa2 = splat(q.a2);
    }
    g.dc_pole = splat(s.dc_pole);
    g.c50 = splat(s.c50);
    g.c5 = splat(s.c5);
    g.c2 = splat(s.c2);
    g.c1 = splat(s.c1);
    g.mix = splat(in.mix);
    s.inputs = in;
    s.inputs_frame = p;
    s.inputs_rate = sr;
}

// Lanes {u1 left, u1 right, u2 left, u2 right} of the current shape: Soft keeps the antiderivative
// of its memory from the sample before, so each point's is taken once; a slowly moving signal
// takes the tanh branches and needs none.
F4 shape_current(DistortionState& s, F4 x, F4 xp) {
    if (s.shape != DistShape::Soft) return shape_quotients(s.shape, x, xp);
    const I4 quotient = lanes::abs(x - xp) > 0.001f;
    const I4 quotient2 = second(quotient);
    const D4 fx = log_cosh_plus_ln2(lanes::bits(quotient | quotient2), x);  // u1 for either quotient
    const I4 memory_stale = quotient & ~(s.memory_f_arg == s.memory) & kChannelMask;
    if (lanes::bits(memory_stale) != 0) {
        s.memory_f = select(memory_stale, log_cosh_plus_ln2(lanes::bits(memory_stale), s.memory), s.memory_f);
    }
    const F4 y = soft_quotients(x, xp, fx, join(s.memory_f, fx));
    s.memory_f_arg = lanes::select(quotient2, second(x), splat(kNaN));
    s.memory_f = select(quotient2, second(fx), s.memory_f);
    return y;
}

}  // namespace

const std::array<float, kDistortionRing> kHalfBand = [] {
    const float half[16] = {-1.5030151e-05f, 7.864987e-05f,   -2.2725627e-04f, 5.1963807e-04f,
                            -1.03572e-03f,   1.8792506e-03f,  -3.1812463e-03f, 5.1064654e-03f,
                            -7.867805e-03f,  1.1759299e-02f,  -1.7233156e-02f, 2.5089966e-02f,
                            -3.700701e-02f,  5.7346255e-02f,  -0.10220145f,    0.31698915f};
    std::array<float, kDistortionRing> h{};
    for (uint32_t j = 0; j < 16; ++j) {
        h[j] = half[j];
        h[31 - j] = half[j];
    }
    return h;
}();

namespace {

const HalfBandPairs kHalfBandPairs = [] {
    HalfBandPairs pairs;
    for (uint32_t t = 0; t < kDistortionRing; t += 2) {
        pairs.taps[t / 2] = F4{kHalfBand[t], kHalfBand[t], kHalfBand[t + 1], kHalfBand[t + 1]};
    }
    return pairs;
}();

}  // namespace

DistortionState create_distortion() {
    DistortionState s;
    s.memory_f_arg = splat(kNaN);
    s.pres_db = kNaN;
    s.offset_bias = kNaN;
    s.inputs_rate = kNaN;
    return s;
}

void reset_distortion(DistortionState& state) { state = create_distortion(); }

float shape_distortion(DistShape shape, float x, float xp) { return shape_quotients(shape, F4{x}, F4{xp})[0]; }

Stereo process_distortion(DistortionState& s, Stereo pair, const DistortionFrame& frame, float sr) {
    if (!same_bits(sr, s.inputs_rate) || !same_frame(frame, s.inputs_frame)) prepare(s, frame, sr);
    const DistortionGains& g = s.gains;
    if (!states_finite(s)) clear_states_not_finite(s);

    // Input, shape crossfade and low cut.
    const F4 in{pair.left, pair.right, 0.0f, 0.0f};
    const F4 x = keep_where(finite(in), clamp(in, -100.0f, 100.0f));
    if (s.shape_progress < 1.0f) s.shape_progress = std::min(s.shape_progress + s.shape_step, 1.0f);
    const F4 xh = run_butterworth(s.low_cut, g.low_cut, x).high;

    // Crossover: the allpassed signal, the fourth-order low band and the shaper input.
    const SvfLaneOutputs s1 = run_butterworth(s.xover1, g.crossover, xh);
    const F4 ap = xh - 2.0f * kSqrt2 * s1.band;
    const F4 low = run_butterworth(s.xover2, g.crossover, s1.low).low;
    const F4 shaper_in = (ap - low) + g.unkept * low;

    // The dry path, written before the shaper so that less waits in registers across its calls.
    const uint32_t dry = s.dry_index = (s.dry_index + 1) & kMask;
    s.dry_low[dry] = low;
    s.dry_ap[dry] = ap;
    s.dry_shaper[dry] = shaper_in;

    // Upsampling.
    const uint32_t up = s.up_index = (s.up_index + 1) & kMask;
    store_pair(s.up.data(), up, shaper_in);
    store_pair(s.up.data(), up + kDistortionRing, shaper_in);
    // Lanes {first point, second point} of each channel at twice the rate: the first interpolated,
    // the second the input 15 samples late.
    const F4 p = join(2.0f * half_band_newest(kHalfBandPairs, s.up.data() + 2 * (up + 1)),
                      load_pair(s.up.data(), up + kDistortionRing - 15));

    // Shaping, crossfading from the previous shape after a change.
    const F4 u = g.drive * p + g.bias;
    if (s.fresh) {
        s.fresh = false;
        s.memory = s.prev_memory = u;
    }
    F4 y = shape_current(s, u, join(s.memory, u)) - g.offset;
    s.memory = second(u);
    const float progress = s.shape_progress;
    if (progress < 1.0f) {
        const F4 u_prev = g.prev_drive * p + g.bias;
        const F4 b = shape_quotients(s.prev_shape, u_prev, join(s.prev_memory, u_prev)) - g.prev_offset;
        s.prev_memory = second(u_prev);
        y = b + progress * (y - b);
    }

    // Downsampling and tone.
    const uint32_t down = s.down_index = (s.down_index + 1) & kMask;
    store_pair(s.down1.data(), down, y);
    store_pair(s.down1.data(), down + kDistortionRing, y);
    store_pair(s.down2.data(), down, second(y));
    const F4 w = 0.5f * load_pair(s.down2.data(), (down - 16) & kMask) +
                 half_band_newest(kHalfBandPairs, s.down1.data() + 2 * (down + 1));
    s.tone_lp = flush(g.tone_unpole * w + g.tone_pole * s.tone_lp);
    F4 t = s.tone_lp + g.tone * (w - s.tone_lp);

    // Presence shelf.
    if (s.inputs.presence == 0.0f) {
        s.ps1 = s.ps2 = F4{};
    } else {
        const F4 shelf = g.pb0 * t + s.ps1;
        s.ps1 = g.pb1 * t - g.pa1 * shelf + s.ps2;
        s.ps2 = g.pb2 * t - g.pa2 * shelf;
        clear_if_tiny(s.ps1, s.ps2);
        t = shelf;
    }

    // DC blocker, the aligned dry path, level match and mix.
    const F4 e = t - s.dc_x + g.dc_pole * s.dc_y;
    s.dc_x = t;
    s.dc_y = e;

    const uint32_t oldest = (dry - kDistortionLatency) & kMask;
    const F4 low_d = s.dry_low[oldest];
    const F4 ap_d = s.dry_ap[oldest];
    const F4 s_d = s.dry_shaper[oldest];

    // Followers of the input power (lanes 0, 1) and the output power (lanes 2, 3).
    const F4 power = join(s_d * s_d, e * e);
    s.slow = flush(s.slow + g.c50 * (power - s.slow));
    s.fast = flush(s.fast + g.c5 * (power - s.fast));
    // A sudden drop of the input resets the slow followers, so the gain does not lag behind it.
    const I4 drop = s.fast < 0.25f * s.slow;
    s.slow = lanes::select(join(drop, drop), s.fast, s.slow);
    const I4 audible = s.slow > 1e-10f;
    // ln(clamp(sqrt(in / out), 0.02, 16)), without the square root. Where both followers are
    // audible the ratio is a positive normal number; the lanes where they are not go unused. The
    // gain then stays within its range, well inside exp_normal's.
    const F4 target = clamp(0.5f * lanes::log_normal(s.slow / second(s.slow)), kLogMinGain, kLogMaxGain);
    const F4 rate = lanes::select(target >= s.log_gain, g.c1, g.c2);
    const F4 moved = s.log_gain + clamp((target - s.log_gain) * rate, -0.0575f, 0.0575f);
    s.log_gain = lanes::select(audible & second(audible), moved, s.log_gain);
    const F4 wet = lanes::exp_normal(s.log_gain) * e + g.keep * low_d;
    const F4 out = ap_d + g.mix * (wet - ap_d);
    return {out[0], out[1]};
}

}  // namespace korvane::effects
