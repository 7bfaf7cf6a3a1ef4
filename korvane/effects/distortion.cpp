#include "korvane/effects/distortion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "korvane/effects/dsp_util.h"
#include "korvane/effects/eq.h"

namespace korvane::effects {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;
constexpr uint32_t kMask = kDistortionRing - 1;
// The level match's gain range, 0.02 .. 16, in the natural-log domain.
constexpr float kLogMinGain = -3.912023f;
constexpr float kLogMaxGain = 2.7725887f;

// One sample through a Butterworth section; states that fall below 1e-24 together are cleared.
inline SvfOutputs run_butterworth(Svf& f, float x, float cutoff, float sample_rate) {
    clear_svf_if_not_finite(f);
    design_svf_fixed(f, cutoff, sample_rate, kSqrt2);
    const SvfOutputs out = step_svf(f, f, x);
    if (std::fabs(f.ic1) < 1e-24f && std::fabs(f.ic2) < 1e-24f) reset_svf(f);
    return out;
}

float filter_cutoff(float value, float fallback, float sample_rate) {
    const float fc = std::isfinite(value) ? value : fallback;
    return std::min(std::max(fc, 20.0f), 0.45f * std::max(sample_rate, 1.0f));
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

// ln cosh(u) + ln 2, written to stay finite for large |u|. From |u| = 12 ln 2 on, exp(-2|u|) is
// below half an ulp of 1, so the logarithm is exactly 0.
inline float log_cosh_plus_ln2(float u) {
    const float a = std::fabs(u);
    if (a > 8.5f) return a;
    return a + std::log(1.0f + std::exp(-2.0f * a));
}

float hard_antiderivative(float u) {
    const float a = std::fabs(u);
    return a <= 1.0f ? u * u / 2.0f : a - 0.5f;
}

// sum over j of h[j] * (value at age j), for the 32 newest values stored oldest first from `oldest`.
// The filter is symmetric, so h[k] also weighs the value k places after the oldest. Eight partial
// sums let the compiler use vector instructions.
float half_band_newest(const float* oldest) {
    float acc[8] = {};
    for (uint32_t k = 0; k < kDistortionRing; k += 8) {
        for (uint32_t m = 0; m < 8; ++m) acc[m] += kHalfBand[k + m] * oldest[k + m];
    }
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

void set_constants(DistortionChannel& c, float sr) {
    c.cached_rate = sr;
    c.tone_pole = std::exp(-kTwoPi * 1000.0f / sr);
    c.c50 = 1.0f - std::exp(-1.0f / (0.05f * sr));
    c.c5 = 1.0f - std::exp(-1.0f / (0.005f * sr));
    c.c2 = 1.0f - std::exp(-1.0f / (0.002f * sr));
    c.c1 = 1.0f - std::exp(-1.0f / (0.001f * sr));
    c.shape_step = 1.0f / (0.01f * sr);
    c.dc_pole = std::exp(-kTwoPi * 10.0f / sr);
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

DistortionChannel create_distortion_channel() {
    DistortionChannel c;
    c.memory_f_arg = kNaN;
    c.offset_bias = kNaN;
    c.pres_db = kNaN;
    c.inputs_rate = kNaN;
    return c;
}

void reset_distortion_channel(DistortionChannel& channel) { channel = create_distortion_channel(); }

float shape_distortion(DistShape shape, float x, float xp) {
    const float d = x - xp;
    switch (shape) {
        case DistShape::Soft:
            if (std::fabs(d) > 0.001f) return (log_cosh_plus_ln2(x) - log_cosh_plus_ln2(xp)) / d;
            return fast_tanh((x + xp) / 2.0f);
        case DistShape::Hard:
            if (std::fabs(x) <= 1.0f && std::fabs(xp) <= 1.0f) return (x + xp) / 2.0f;
            if (x >= 1.0f && xp >= 1.0f) return 1.0f;
            if (x <= -1.0f && xp <= -1.0f) return -1.0f;
            if (std::fabs(d) > 1e-6f) return (hard_antiderivative(x) - hard_antiderivative(xp)) / d;
            return std::clamp((x + xp) / 2.0f, -1.0f, 1.0f);
        default: {
            const float mid = (x + xp) / 2.0f;
            const float q = d * kPi / 4.0f;
            const float r = std::fabs(q) < 0.001f ? 1.0f - q * q / 6.0f : std::sin(q) / q;
            return std::sin(kPi / 2.0f * mid) * r;
        }
    }
}

namespace {

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool same_frame(const DistortionFrame& a, const DistortionFrame& b) {
    return same_bits(a.drive, b.drive) && same_bits(a.tone, b.tone) && same_bits(a.mix, b.mix) &&
           same_bits(a.bias, b.bias) && same_bits(a.low_cut, b.low_cut) && same_bits(a.presence, b.presence) &&
           same_bits(a.crossover, b.crossover) && same_bits(a.keep, b.keep) && a.shape == b.shape;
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

// The channel's prepared inputs for this frame; prepared again only when a parameter moves.
const DistortionInputs& distortion_inputs(DistortionChannel& c, const DistortionFrame& p, float sr) {
    if (!same_bits(sr, c.inputs_rate) || !same_frame(p, c.inputs_frame)) {
        c.inputs = make_distortion_inputs(p, sr);
        c.inputs_frame = p;
        c.inputs_rate = sr;
    }
    return c.inputs;
}

// What one channel carries from one stage of a sample to the next.
struct ChannelWork {
    float x, low, ap, s, p1, p2, y1, y2, t;
};

// One sample of N channels that share the parameters. The work runs stage by stage across the
// channels, so that the channels' long dependency chains overlap instead of following each other.
template <size_t N>
void run_distortion(DistortionChannel* const (&channels)[N], float (&io)[N], const DistortionInputs& p, float sr) {
    ChannelWork work[N];

    // Input, shape crossfade and low cut.
    for (size_t k = 0; k < N; ++k) {
        DistortionChannel& c = *channels[k];
        ChannelWork& v = work[k];
        if (!(sr == c.cached_rate)) set_constants(c, sr);
        const float x = std::isfinite(io[k]) ? std::clamp(io[k], -100.0f, 100.0f) : 0.0f;
        if (p.shape != c.shape) {
            c.prev_shape = c.shape;
            c.shape = p.shape;
            c.prev_memory = c.memory;
            c.shape_progress = 0.0f;
        }
        if (c.shape_progress < 1.0f) c.shape_progress = std::min(c.shape_progress + c.shape_step, 1.0f);
        v.x = run_butterworth(c.low_cut, x, p.low_cut, sr).high;
    }

    // Crossover: the allpassed signal, the fourth-order low band and the shaper input.
    for (size_t k = 0; k < N; ++k) {
        DistortionChannel& c = *channels[k];
        ChannelWork& v = work[k];
        const SvfOutputs s1 = run_butterworth(c.xover1, v.x, p.crossover, sr);
        v.ap = v.x - 2.0f * kSqrt2 * s1.band;
        v.low = run_butterworth(c.xover2, s1.low, p.crossover, sr).low;
        v.s = (v.ap - v.low) + (1.0f - p.keep) * v.low;
    }

    // Upsampling.
    for (size_t k = 0; k < N; ++k) {
        DistortionChannel& c = *channels[k];
        ChannelWork& v = work[k];
        c.up_index = (c.up_index + 1) & kMask;
        c.up[c.up_index] = v.s;
        c.up[c.up_index + kDistortionRing] = v.s;
        v.p1 = 2.0f * half_band_newest(c.up.data() + c.up_index + 1);
        v.p2 = c.up[c.up_index + kDistortionRing - 15];
    }

    // Shaping at twice the rate, crossfading from the previous shape after a change.
    const float bias = p.bias;
    const float d0 = p.drive;
    for (size_t k = 0; k < N; ++k) {
        DistortionChannel& c = *channels[k];
        ChannelWork& v = work[k];
        const float d = shape_drive(c.shape, d0);
        if (!(bias == c.offset_bias) || c.shape != c.offset_shape) {
            c.offset_bias = bias;
            c.offset_shape = c.shape;
            c.offset = bias == 0.0f ? 0.0f : static_shape(c.shape, bias);
        }
        const float o = c.offset;
        if (c.fresh) {
            c.fresh = false;
            c.memory = c.prev_memory = d * v.p1 + bias;
        }
        const float u1 = d * v.p1 + bias;
        const float u2 = d * v.p2 + bias;
        float y1;
        float y2;
        if (c.shape == DistShape::Soft) {
            // The same quotients as shape_distortion, with each antiderivative taken once: the
            // second point's value is the next sample's memory. A slowly moving signal takes the
            // tanh branches and needs no antiderivative at all.
            const float d1 = u1 - c.memory;
            const float d2 = u2 - u1;
            const bool quotient1 = std::fabs(d1) > 0.001f;
            const bool quotient2 = std::fabs(d2) > 0.001f;
            const float f1 = quotient1 || quotient2 ? log_cosh_plus_ln2(u1) : 0.0f;
            if (quotient1) {
                if (!(c.memory_f_arg == c.memory)) c.memory_f = log_cosh_plus_ln2(c.memory);
                y1 = (f1 - c.memory_f) / d1 - o;
            } else {
                y1 = fast_tanh((u1 + c.memory) / 2.0f) - o;
            }
            if (quotient2) {
                const float f2 = log_cosh_plus_ln2(u2);
                y2 = (f2 - f1) / d2 - o;
                c.memory_f_arg = u2;
                c.memory_f = f2;
            } else {
                y2 = fast_tanh((u2 + u1) / 2.0f) - o;
                c.memory_f_arg = kNaN;
            }
        } else {
            y1 = shape_distortion(c.shape, u1, c.memory) - o;
            y2 = shape_distortion(c.shape, u2, u1) - o;
        }
        c.memory = u2;
        const float progress = c.shape_progress;
        if (progress < 1.0f) {
            const float dp = shape_drive(c.prev_shape, d0);
            const float op = bias == 0.0f ? 0.0f : static_shape(c.prev_shape, bias);
            const float u1p = dp * v.p1 + bias;
            const float u2p = dp * v.p2 + bias;
            const float b1 = shape_distortion(c.prev_shape, u1p, c.prev_memory) - op;
            const float b2 = shape_distortion(c.prev_shape, u2p, u1p) - op;
            c.prev_memory = u2p;
            y1 = b1 + progress * (y1 - b1);
            y2 = b2 + progress * (y2 - b2);
        }
        v.y1 = y1;
        v.y2 = y2;
    }

    // Downsampling and tone.
    for (size_t k = 0; k < N; ++k) {
        DistortionChannel& c = *channels[k];
        ChannelWork& v = work[k];
        c.down_index = (c.down_index + 1) & kMask;
        c.down1[c.down_index] = v.y1;
        c.down1[c.down_index + kDistortionRing] = v.y1;
        c.down2[c.down_index] = v.y2;
        const float w =
            0.5f * c.down2[(c.down_index - 16) & kMask] + half_band_newest(c.down1.data() + c.down_index + 1);
        c.tone_lp = flush((1.0f - c.tone_pole) * w + c.tone_pole * c.tone_lp);
        v.t = c.tone_lp + p.tone * (w - c.tone_lp);
    }

    // Presence shelf.
    const float presence = p.presence;
    for (size_t k = 0; k < N; ++k) {
        DistortionChannel& c = *channels[k];
        ChannelWork& v = work[k];
        if (presence == 0.0f) {
            c.ps1 = c.ps2 = 0.0f;
            continue;
        }
        if (!(presence == c.pres_db) || !(sr == c.pres_rate)) {
            c.pres_db = presence;
            c.pres_rate = sr;
            const BiquadCoeffsF32 q = design_biquad_f32({kEqHighShelf, 3000.0f, presence, 0.0f}, sr);
            c.pb0 = q.b0;
            c.pb1 = q.b1;
            c.pb2 = q.b2;
            c.pa1 = q.a1;
            c.pa2 = q.a2;
        }
        if (!std::isfinite(c.ps1) || !std::isfinite(c.ps2)) c.ps1 = c.ps2 = 0.0f;
        const float t = v.t;
        const float y = c.pb0 * t + c.ps1;
        c.ps1 = c.pb1 * t - c.pa1 * y + c.ps2;
        c.ps2 = c.pb2 * t - c.pa2 * y;
        if (std::fabs(c.ps1) < 1e-24f && std::fabs(c.ps2) < 1e-24f) c.ps1 = c.ps2 = 0.0f;
        v.t = y;
    }

    // DC blocker, the aligned dry path, level match and mix.
    for (size_t k = 0; k < N; ++k) {
        DistortionChannel& c = *channels[k];
        ChannelWork& v = work[k];
        const float t = v.t;
        if (!std::isfinite(c.dc_x) || !std::isfinite(c.dc_y)) c.dc_x = c.dc_y = 0.0f;
        const float e = t - c.dc_x + c.dc_pole * c.dc_y;
        c.dc_x = t;
        c.dc_y = e;

        c.dry_index = (c.dry_index + 1) & kMask;
        c.dry_low[c.dry_index] = v.low;
        c.dry_ap[c.dry_index] = v.ap;
        c.dry_shaper[c.dry_index] = v.s;
        const uint32_t oldest = (c.dry_index - kDistortionLatency) & kMask;
        const float low_d = c.dry_low[oldest];
        const float ap_d = c.dry_ap[oldest];
        const float s_d = c.dry_shaper[oldest];

        const float in_power = s_d * s_d;
        const float out_power = e * e;
        c.slow_in = flush(c.slow_in + c.c50 * (in_power - c.slow_in));
        c.slow_out = flush(c.slow_out + c.c50 * (out_power - c.slow_out));
        c.fast_in = flush(c.fast_in + c.c5 * (in_power - c.fast_in));
        c.fast_out = flush(c.fast_out + c.c5 * (out_power - c.fast_out));
        // A sudden drop of the input resets the slow followers, so the gain does not lag behind it.
        if (c.fast_in < 0.25f * c.slow_in) {
            c.slow_in = c.fast_in;
            c.slow_out = c.fast_out;
        }
        if (c.slow_in > 1e-10f && c.slow_out > 1e-10f) {
            // ln(clamp(sqrt(in / out), 0.02, 16)), without the square root.
            const float target = std::clamp(0.5f * std::log(c.slow_in / c.slow_out), kLogMinGain, kLogMaxGain);
            const float rate = target >= c.log_gain ? c.c1 : c.c2;
            c.log_gain += std::clamp((target - c.log_gain) * rate, -0.0575f, 0.0575f);
        }
        const float wet = std::exp(c.log_gain) * e + p.keep * low_d;
        io[k] = ap_d + p.mix * (wet - ap_d);
    }
}

}  // namespace

float process_distortion_channel(DistortionChannel& c, float x, const DistortionFrame& p, float sr) {
    DistortionChannel* const channels[1] = {&c};
    float io[1] = {x};
    run_distortion(channels, io, distortion_inputs(c, p, sr), sr);
    return io[0];
}

void process_distortion(DistortionChannel& left_state, DistortionChannel& right_state, float& left, float& right,
                        const DistortionFrame& frame, float sr) {
    DistortionChannel* const channels[2] = {&left_state, &right_state};
    float io[2] = {left, right};
    run_distortion(channels, io, distortion_inputs(left_state, frame, sr), sr);
    left = io[0];
    right = io[1];
}

}  // namespace korvane::effects
