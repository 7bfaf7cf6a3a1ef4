#include "korvane/effects/rotary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "korvane/effects/dsp_util.h"
#include "korvane/effects/eq.h"
#include "korvane/lanes.h"

namespace korvane::effects {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTiny = 1e-24f;
// The wall sits 0.26 m behind the rotor axis; the image of a point at x lies at -0.52 - x.
constexpr float kWallImage = -0.52f;

uint32_t rotary_line_length(float sample_rate) {
    const uint32_t need = (uint32_t(std::ceil(6.0 * double(sample_rate) / kSpeedOfSound)) + 7) | 1u;
    uint32_t n = 1;
    while (n <= need) n <<= 1;
    return n;
}

// One sample through a band-split section (k = 2, designed once, states finite); tiny states are
// cleared one by one.
inline SvfOutputs run_split(Svf& f, float x) {
    const SvfOutputs out = step_svf(f, f, x);
    if (std::fabs(f.ic1) < kTiny) f.ic1 = 0.0f;
    if (std::fabs(f.ic2) < kTiny) f.ic2 = 0.0f;
    return out;
}

// Tiny values become 0; so do NaN and infinities, which would otherwise stay in the state.
lanes::F4 kill_tiny(lanes::F4 x) {
    const lanes::F4 a = lanes::abs(x);
    return (lanes::F4)(((a >= kTiny) & (a <= std::numeric_limits<float>::max())) & (lanes::I4)x);
}

// std::clamp lane by lane (x < lo ? lo : hi < x ? hi : x, for lo <= hi): NaN stays NaN.
lanes::F4 clamp_like_std(lanes::F4 x, float lo, float hi) {
    return lanes::max(lanes::splat4(lo), lanes::min(lanes::splat4(hi), x));
}

}  // namespace

double rotary_horn_speed(RotarySpeed speed) {
    switch (speed) {
        case RotarySpeed::Slow: return 0.7333333333333333;
        case RotarySpeed::Fast: return 6.7;
        default: return 0.0;
    }
}

double rotary_drum_speed(RotarySpeed speed) {
    switch (speed) {
        case RotarySpeed::Slow: return -0.7;
        case RotarySpeed::Fast: return -6.2;
        default: return 0.0;
    }
}

double rotor_coefficient(double seconds, float sample_rate) {
    return 1.0 - std::exp(-std::log(20.0) / (seconds * double(sample_rate)));
}

RotaryState create_rotary(float sr) {
    RotaryState r;
    r.sample_rate = sr;
    r.samples_per_metre = float(double(sr) / kSpeedOfSound);
    const uint32_t length = rotary_line_length(sr);
    r.horn_line = make_delay_line(length);
    r.drum_line = make_delay_line(length);
    r.bass_line = make_delay_line(length);
    const float tone_rate = std::max(sr, 8000.0f);
    RotaryTables& t = r.tables;
    for (size_t j = 0; j < kRotaryTableSize; ++j) {
        const float x = float(j) / 64.0f;
        t.level[j] = std::pow(10.0f, -0.4f * x);
        const float fc = std::min(16000.0f * std::pow(2.0f, -2.4f * x), 0.45f * tone_rate);
        t.tone[j] = 1.0f - std::exp(-kTwoPi * fc / tone_rate);
    }
    for (size_t j = 0; j + 1 < kRotaryTableSize; ++j) {
        t.segments[j] = {t.level[j], t.level[j + 1], t.tone[j], t.tone[j + 1]};
    }
    const float rate = std::max(sr, 1.0f);
    design_svf_fixed(r.split_a, std::min(800.0f, 0.45f * rate), rate, 2.0f);
    design_svf_fixed(r.split_b, std::min(200.0f, 0.45f * rate), rate, 2.0f);
    design_svf_fixed(r.split_c, std::min(200.0f, 0.45f * rate), rate, 2.0f);
    // Resonance 1 - 1/sqrt(2) gives k = sqrt(2): a Butterworth lowpass.
    r.horn_lowpass.mode = FilterMode::Lowpass;
    design_svf(r.horn_lowpass, 5500.0f, 1.0f - 1.0f / std::numbers::sqrt2_v<float>, sr);
    r.horn = {0.0, 0.0, rotor_coefficient(1.8, sr), rotor_coefficient(2.4, sr), rotor_coefficient(0.6, sr)};
    r.drum = {0.0, 0.0, rotor_coefficient(7.0, sr), rotor_coefficient(5.5, sr), rotor_coefficient(1.375, sr)};
    r.cached_balance = r.cached_distance = kNaN;
    const BiquadCoeffsF32 peak = design_biquad_f32({kEqPeak, 2000.0f, 5.0f, 1.0f}, tone_rate);
    r.pk_b0 = peak.b0;
    r.pk_b1 = peak.b1;
    r.pk_b2 = peak.b2;
    r.pk_a1 = peak.a1;
    r.pk_a2 = peak.a2;
    return r;
}

void reset_rotary(RotaryState& r) {
    clear_delay_line(r.horn_line);
    clear_delay_line(r.drum_line);
    clear_delay_line(r.bass_line);
    for (Svf* f : {&r.split_a, &r.split_b, &r.split_c}) reset_svf(*f);
    r.pk_s1 = r.pk_s2 = 0.0f;
    reset_svf(r.horn_lowpass);
    r.horn_paths = {};
    r.drum_paths = {};
}

namespace {

[[gnu::always_inline]] inline void step_rotor(Rotor& rotor, double target, bool brake, float sample_rate) {
    double c = rotor.brake;
    if (!brake) c = std::fabs(target) > std::fabs(rotor.speed) ? rotor.spin_up : rotor.slow_down;
    rotor.speed += c * (target - rotor.speed);
    if (target == 0.0 && std::fabs(rotor.speed) < 0.01) rotor.speed = 0.0;
    rotor.phase += rotor.speed / double(sample_rate);
    rotor.phase = wrap_turns(rotor.phase);
}

}  // namespace

void advance_rotor(Rotor& rotor, double target, bool brake, float sample_rate) {
    step_rotor(rotor, target, brake, sample_rate);
}

namespace {

// The samples of the four paths: a Lagrange read (the horn's) or a linear read of the direct paths
// only (the drum's).
template <bool kFractional>
[[gnu::always_inline]] inline lanes::F4 read_paths(const DelayLine& line, lanes::F4 delay) {
    using namespace lanes;
    if constexpr (kFractional) {
        const DelayLine* const lines[4] = {&line, &line, &line, &line};
        return read_delay_lines(lines, delay);
    } else {
        // Ages i and i + 1 sit in the middle of the window at i (a rotary line is a power of two long, so
        // its ring is the line itself and the oldest slot's neighbour is the newest).
        const F4 age = clamp_like_std(delay, 0.0f, float(delay_line_size(line) - 1));
        const I4 whole = to_int(age);
        const F4 fraction = age - to_float(whole);
        F4 sample{};
        for (int p = 0; p < kWidth4; p += 2) {
            const float* window = delay_line_window(line, uint32_t(whole[p]));
            sample[p] = window[2] + (window[1] - window[2]) * fraction[p];
        }
        return sample;
    }
}

// The microphones as the four paths see them: left, left, right, right.
struct MicLanes {
    lanes::F4 x, y;
};

MicLanes mic_lanes(const std::array<MicPoint, 2>& mics) {
    return {lanes::F4{mics[0].x, mics[0].x, mics[1].x, mics[1].x},
            lanes::F4{mics[0].y, mics[0].y, mics[1].y, mics[1].y}};
}

// One rotor facing (ct, st) as the microphones hear it: the four paths side by side in vector
// lanes, in the order of `paths` (left direct, left reflection, right direct, right reflection).
// Without a reflection only lanes 0 and 2 run. `rotor.fractional` and whether it has a reflection
// are given as kFractional and kReflect.
template <bool kFractional, bool kReflect>
[[gnu::always_inline]] inline void hear_rotor(const RotorContext& rotor, float ct, float st, float samples_per_metre,
                                              const RotaryTables& tables, RotorPaths& paths, const MicLanes& mics,
                                              float mic_distance, float& left, float& right) {
    using namespace lanes;
    const float rx = rotor.radius * ct;
    const float ry = rotor.radius * st;
    const float image_x = kWallImage - rx;
    const F4 dx = mics.x - F4{rx, image_x, rx, image_x};
    const F4 dy = mics.y - ry;
    // Neither the distance nor the cosine can be NaN here, so plain minimum and maximum clamp them.
    const F4 dist = max(sqrt(dx * dx + dy * dy), splat4(0.001f));
    const F4 inv = 1.0f / dist;
    // The image faces the other way along x.
    const F4 facing = select(I4{0, -1, 0, -1}, st * dy - ct * dx, ct * dx + st * dy);
    const F4 cosine = max(min(facing * inv, splat4(1.0f)), splat4(-1.0f));
    const F4 sample = read_paths<kFractional>(*rotor.line, samples_per_metre * dist);

    const F4 u = 64.0f * max(min((1.0f - cosine) / 2.0f, splat4(1.0f)), F4{});
    const I4 index = to_int(u);
    const I4 i = index < 63 ? index : I4{} + 63;
    const F4 f = u - to_float(i);
    // Each path's segment, transposed into level j, level j + 1, tone j and tone j + 1 across the paths.
    F4 segment[4];
    if constexpr (kReflect) {
        for (int p = 0; p < kWidth4; ++p) segment[p] = load4(tables.segments[size_t(i[p])].data());
        transpose(segment);
    } else {
        // Only the direct paths are heard: their segments fill lanes 0 and 2, repeated into 1 and 3.
        const F4 left_path = load4(tables.segments[size_t(i[0])].data());
        const F4 right_path = load4(tables.segments[size_t(i[2])].data());
        segment[0] = __builtin_shufflevector(left_path, right_path, 0, 0, 4, 4);
        segment[1] = __builtin_shufflevector(left_path, right_path, 1, 1, 5, 5);
        segment[2] = __builtin_shufflevector(left_path, right_path, 2, 2, 6, 6);
        segment[3] = __builtin_shufflevector(left_path, right_path, 3, 3, 7, 7);
    }
    const F4 level = segment[0] + (segment[1] - segment[0]) * f;
    const F4 tone = segment[2] + (segment[3] - segment[2]) * f;
    const F4 before = load4(paths.data());
    const F4 after = kill_tiny(before + tone * (sample - before));
    store(paths.data(), kReflect ? after : select(I4{-1, 0, -1, 0}, after, before));
    const F4 heard = mic_distance * inv * after * level;
    left = 0.0f + heard[0];
    right = 0.0f + heard[2];
    if constexpr (kReflect) {
        left += rotor.reflection * heard[1];
        right += rotor.reflection * heard[3];
    }
}

}  // namespace

void process_rotary_channel(const RotorContext& rotor, float sample_rate, const RotaryTables& tables,
                            RotorPaths& paths, const std::array<MicPoint, 2>& mics, float mic_distance, float& left,
                            float& right) {
    const float th = float(2.0 * std::numbers::pi * rotor.phase);
    const float ct = std::cos(th);
    const float st = std::sin(th);
    const float k = float(double(sample_rate) / kSpeedOfSound);
    const MicLanes lanes = mic_lanes(mics);
    const bool reflect = rotor.reflection > 0.0f;
    if (rotor.fractional) {
        if (reflect) return hear_rotor<true, true>(rotor, ct, st, k, tables, paths, lanes, mic_distance, left, right);
        return hear_rotor<true, false>(rotor, ct, st, k, tables, paths, lanes, mic_distance, left, right);
    }
    if (reflect) return hear_rotor<false, true>(rotor, ct, st, k, tables, paths, lanes, mic_distance, left, right);
    hear_rotor<false, false>(rotor, ct, st, k, tables, paths, lanes, mic_distance, left, right);
}

void process_rotary(RotaryState& r, float& left, float& right, const RotaryFrame& frame) {
    const float sr = r.sample_rate;
    const float in_l = left;
    const float in_r = right;

    const RotarySpeed speed = frame.speed;
    step_rotor(r.horn, frame.brake ? 0.0 : rotary_horn_speed(speed), frame.brake, sr);
    step_rotor(r.drum, frame.brake ? 0.0 : rotary_drum_speed(speed), frame.brake, sr);

    float m = 0.5f * (in_l + in_r);
    if (!std::isfinite(m)) m = 0.0f;

    // A filter whose states are not all finite starts from zero. Each filter's states change only when
    // it runs, so all are checked at once, and one by one only when their sum is not finite.
    if (!std::isfinite(r.split_a.ic1 + r.split_a.ic2 + r.split_b.ic1 + r.split_b.ic2 + r.split_c.ic1 + r.split_c.ic2 +
                       r.pk_s1 + r.pk_s2 + r.horn_lowpass.ic1 + r.horn_lowpass.ic2)) {
        for (Svf* f : {&r.split_a, &r.split_b, &r.split_c, &r.horn_lowpass}) clear_svf_if_not_finite(*f);
        if (!std::isfinite(r.pk_s1) || !std::isfinite(r.pk_s2)) r.pk_s1 = r.pk_s2 = 0.0f;
    }
    const SvfOutputs a = run_split(r.split_a, m);
    const SvfOutputs b = run_split(r.split_b, a.low);
    const SvfOutputs c = run_split(r.split_c, -a.high);
    const float horn_band = c.low - c.high;  // first-order allpass of -high, aligned with the other bands
    const float drum = -b.high;
    const float bass = b.low;

    const float y = r.pk_b0 * horn_band + r.pk_s1;
    r.pk_s1 = r.pk_b1 * horn_band - r.pk_a1 * y + r.pk_s2;
    r.pk_s2 = r.pk_b2 * horn_band - r.pk_a2 * y;
    if (std::fabs(r.pk_s1) < kTiny && std::fabs(r.pk_s2) < kTiny) r.pk_s1 = r.pk_s2 = 0.0f;
    const float horn = step_svf(r.horn_lowpass, r.horn_lowpass, y).low;
    if (std::fabs(r.horn_lowpass.ic1) < kTiny && std::fabs(r.horn_lowpass.ic2) < kTiny) reset_svf(r.horn_lowpass);

    push_delay_line(r.horn_line, horn);
    push_delay_line(r.drum_line, drum);
    push_delay_line(r.bass_line, bass);

    const float d = std::isnan(frame.distance) ? 0.4f : std::clamp(frame.distance, 0.4f, 2.0f);
    const float spread = std::isnan(frame.spread) ? 0.0f : std::clamp(frame.spread, 0.0f, 180.0f);
    if (!(d == r.cached_distance) || !(spread == r.cached_spread)) {
        r.cached_distance = d;
        r.cached_spread = spread;
        const float half_angle = spread * kPi / 180.0f / 2.0f;
        const float x = d * std::cos(half_angle);
        const float y = d * std::sin(half_angle);
        r.mic_x = {x, x, x, x};
        r.mic_y = {y, y, -y, -y};
        r.bass_age = std::clamp(float(double(d) * double(sr) / kSpeedOfSound), 0.0f,
                                float(delay_line_size(r.bass_line) - 1));
    }
    const MicLanes mics{lanes::load4(r.mic_x.data()), lanes::load4(r.mic_y.data())};
    const float samples_per_metre = r.samples_per_metre;
    const float horn_th = float(2.0 * std::numbers::pi * r.horn.phase);
    const float drum_th = float(2.0 * std::numbers::pi * r.drum.phase);
    float hl = 0.0f, hr = 0.0f, dl = 0.0f, dr = 0.0f;
    hear_rotor<true, true>({&r.horn_line, r.horn.phase, r.horn_radius, r.horn_reflection, true}, std::cos(horn_th),
                           std::sin(horn_th), samples_per_metre, r.tables, r.horn_paths, mics, d, hl, hr);
    hear_rotor<false, false>({&r.drum_line, r.drum.phase, r.drum_radius, 0.0f, false}, std::cos(drum_th),
                             std::sin(drum_th), samples_per_metre, r.tables, r.drum_paths, mics, d, dl, dr);

    const uint32_t bass_whole = uint32_t(r.bass_age);
    const float* bass_window = delay_line_window(r.bass_line, bass_whole);
    const float bass_out = bass_window[2] + (bass_window[1] - bass_window[2]) * (r.bass_age - float(bass_whole));

    const float bal = std::isnan(frame.balance) ? 0.0f : std::clamp(frame.balance, -1.0f, 1.0f);
    if (!(bal == r.cached_balance)) {
        r.cached_balance = bal;
        r.horn_gain = std::pow(10.0f, 6.0f * bal / 20.0f);
        r.drum_gain = std::pow(10.0f, -6.0f * bal / 20.0f);
    }
    const float wet_l = r.horn_gain * hl + bass_out + r.drum_gain * dl;
    const float wet_r = r.horn_gain * hr + bass_out + r.drum_gain * dr;
    const float mix = std::isnan(frame.mix) ? 0.0f : std::clamp(frame.mix, 0.0f, 1.0f);
    left = in_l + mix * (wet_l - in_l);
    right = in_r + mix * (wet_r - in_r);
}

}  // namespace korvane::effects
