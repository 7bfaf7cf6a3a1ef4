#include "korvane/effects/rotary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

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

using F2 = float __attribute__((vector_size(8)));  // a pair of floats

// Two pairs side by side: p[0], p[1], q[0], q[1].
lanes::F4 load_pairs(const float* p, const float* q) {
    F2 first, second;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&second, q, sizeof second);
    return __builtin_shufflevector(first, second, 0, 1, 2, 3);
}

// Tiny values become 0; so do NaN and infinities, which would otherwise stay in the state.
lanes::F4 kill_tiny(lanes::F4 x) {
    const lanes::F4 a = lanes::abs(x);
    return (lanes::F4)(((a >= kTiny) & (a <= std::numeric_limits<float>::max())) & (lanes::I4)x);
}

// std::clamp lane by lane (x < lo ? lo : hi < x ? hi : x, for lo <= hi): NaN stays NaN.
lanes::F4 clamp_like_std(lanes::F4 x, float lo, lanes::F4 hi) {
    return lanes::max(lanes::splat4(lo), lanes::min(hi, x));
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
    r.rotor_rate = {double(sr), double(sr)};
    r.samples_per_metre = lanes::splat4(float(double(sr) / kSpeedOfSound));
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
    r.split_gains_state = {r.split_b.a1, r.split_b.a2, r.split_c.a1, r.split_c.a2};
    r.split_gains_input = {r.split_b.a2, r.split_b.a3, r.split_c.a2, r.split_c.a3};
    r.split_damping = {r.split_b.k, r.split_b.k, r.split_c.k, r.split_c.k};
    r.drum_oldest = lanes::splat4(float(delay_line_size(r.drum_line) - 1));
    r.horn = {0.0, 0.0, rotor_coefficient(1.8, sr), rotor_coefficient(2.4, sr), rotor_coefficient(0.6, sr)};
    r.drum = {0.0, 0.0, rotor_coefficient(7.0, sr), rotor_coefficient(5.5, sr), rotor_coefficient(1.375, sr)};
    r.controls.cached_balance = r.controls.cached_distance = kNaN;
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

// The samples of the four paths: a Lagrange read (the horn's) or a linear read of the direct paths
// only (the drum's).
template <bool kFractional, bool kReflect>
[[gnu::always_inline]] inline lanes::F4 read_paths(const DelayLine& line, lanes::F4 delay, lanes::F4 oldest) {
    using namespace lanes;
    if constexpr (kFractional) {
        return read_delay_line4(line, delay);
    } else {
        // Ages i and i + 1 sit in the middle of the window at i (a rotary line is a power of two long, so
        // its ring is the line itself and the oldest slot's neighbour is the newest).
        const F4 age = clamp_like_std(delay, 0.0f, oldest);
        const I4 whole = to_int(age);
        const F4 fraction = age - to_float(whole);
        const I4 slot = (I4{} + int32_t(line.position) - whole) & int32_t(line.mask);
        // Ages i and i + 1 of lanes 0 and 2 side by side; lanes 1 and 3 are not heard.
        const float* const buffer = line.buffer.data();
        const F4 pairs = load_pairs(buffer + uint32_t(slot[0]) + 1, buffer + uint32_t(slot[2]) + 1);
        const F4 base = __builtin_shufflevector(pairs, pairs, 1, 1, 3, 3);
        const F4 direct = base + (pairs - base) * fraction;
        // A linear read has no reflections: with kReflect their lanes read silence.
        return kReflect ? select(I4{-1, 0, -1, 0}, direct, F4{}) : direct;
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
// are given as kFractional and kReflect; `oldest` is the line's oldest age. Returns the left and
// the right microphone's sum in lanes 0 and 1.
template <bool kFractional, bool kReflect>
[[gnu::always_inline]] inline lanes::F4 hear_rotor(const RotorContext& rotor, float ct, float st,
                                                   lanes::F4 samples_per_metre, lanes::F4 oldest,
                                                   const RotaryTables& tables,
                                                   RotorPaths& paths, const MicLanes& mics, lanes::F4 mic_distance) {
    using namespace lanes;
    const float rx = rotor.radius * ct;
    const float ry = rotor.radius * st;
    const float image_x = kWallImage - rx;
    const F4 dx = mics.x - F4{rx, image_x, rx, image_x};
    const F4 dy = mics.y - ry;
    // Neither the distance nor the cosine can be NaN here, so plain minimum and maximum clamp them.
    const F4 dist = max(sqrt(dx * dx + dy * dy), splat4(0.001f));
    const F4 inv = 1.0f / dist;
    // The image faces the other way along x: there the facing is st dy - ct dx.
    const F4 facing = F4{ct, -ct, ct, -ct} * dx + st * dy;
    const F4 cosine = max(min(facing * inv, splat4(1.0f)), splat4(-1.0f));
    const F4 sample = read_paths<kFractional, kReflect>(*rotor.line, samples_per_metre * dist, oldest);

    // 64 (1 - cosine) / 2, within 0..64 as the cosine is within -1..1; the last segment also
    // takes u = 64, at f = 1 (the minimum keeps the index at 63 there).
    const F4 u = 32.0f * (1.0f - cosine);
    const I4 i = to_int(min(u, splat4(0x1.fffffep5f)));
    const F4 f = u - to_float(i);
    // Each path's segment, transposed into level j, level j + 1, tone j and tone j + 1 across the paths.
    F4 segment[4];
    if constexpr (kReflect) {
        for (int p = 0; p < kWidth4; ++p) segment[p] = load4(tables.segments[uint32_t(i[p])].data());
        transpose(segment);
    } else {
        // Only the direct paths are heard: their segments fill lanes 0 and 2, repeated into 1 and 3.
        const F4 left_path = load4(tables.segments[uint32_t(i[0])].data());
        const F4 right_path = load4(tables.segments[uint32_t(i[2])].data());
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
    const F4 direct = 0.0f + __builtin_shufflevector(heard, heard, 0, 2, 0, 2);
    if constexpr (kReflect) return direct + rotor.reflection * __builtin_shufflevector(heard, heard, 1, 3, 1, 3);
    return direct;
}

template <bool kFractional, bool kReflect>
void hear_rotor_alone(const RotorContext& rotor, float ct, float st, float samples_per_metre,
                      const RotaryTables& tables, RotorPaths& paths, const MicLanes& mics, float mic_distance,
                      float& left, float& right) {
    using namespace lanes;
    const F4 oldest = splat4(float(delay_line_size(*rotor.line) - 1));
    const F4 heard = hear_rotor<kFractional, kReflect>(rotor, ct, st, splat4(samples_per_metre), oldest, tables, paths,
                                                       mics, splat4(mic_distance));
    left = heard[0];
    right = heard[1];
}

// The speed and the brake bytes together, read at once.
static_assert(sizeof(RotarySpeed) == 1 && offsetof(RotaryFrame, brake) == offsetof(RotaryFrame, speed) + 1,
              "the speed and the brake are neighbouring bytes");
uint16_t frame_switches(const RotaryFrame& frame) {
    uint16_t switches;
    std::memcpy(&switches, &frame.speed, sizeof switches);
    return switches;
}

// The mixer's controls, prepared when any of them changed since the last frame.
[[gnu::noinline]] void prepare_controls(RotaryState& r, const RotaryFrame& frame) {
    RotaryControls& c = r.controls;
    std::memcpy(c.given.data(), &frame, sizeof c.given);
    c.switches = frame_switches(frame);

    const RotarySpeed speed = frame.speed;
    c.target = {frame.brake ? 0.0 : rotary_horn_speed(speed), frame.brake ? 0.0 : rotary_drum_speed(speed)};
    c.rise = {frame.brake ? r.horn.brake : r.horn.spin_up, frame.brake ? r.drum.brake : r.drum.spin_up};
    c.fall = {frame.brake ? r.horn.brake : r.horn.slow_down, frame.brake ? r.drum.brake : r.drum.slow_down};
    c.rests = {c.target[0] == 0.0 ? -1 : 0, c.target[1] == 0.0 ? -1 : 0};

    const float d = std::isnan(frame.distance) ? 0.4f : std::clamp(frame.distance, 0.4f, 2.0f);
    const float spread = std::isnan(frame.spread) ? 0.0f : std::clamp(frame.spread, 0.0f, 180.0f);
    if (!(d == c.cached_distance) || !(spread == c.cached_spread)) {
        c.cached_distance = d;
        c.cached_spread = spread;
        const float half_angle = spread * kPi / 180.0f / 2.0f;
        const float x = d * std::cos(half_angle);
        const float y = d * std::sin(half_angle);
        c.mic_x = {x, x, x, x};
        c.mic_y = {y, y, -y, -y};
        const float bass_age = std::clamp(float(double(d) * double(r.sample_rate) / kSpeedOfSound), 0.0f,
                                          float(delay_line_size(r.bass_line) - 1));
        c.bass_whole = uint32_t(bass_age);
        c.bass_fraction = bass_age - float(c.bass_whole);
    }
    c.distance = lanes::splat4(d);

    const float bal = std::isnan(frame.balance) ? 0.0f : std::clamp(frame.balance, -1.0f, 1.0f);
    if (!(bal == c.cached_balance)) {
        c.cached_balance = bal;
        c.horn_gain = lanes::splat4(std::pow(10.0f, 6.0f * bal / 20.0f));
        c.drum_gain = lanes::splat4(std::pow(10.0f, -6.0f * bal / 20.0f));
    }
    c.mix = lanes::splat4(std::isnan(frame.mix) ? 0.0f : std::clamp(frame.mix, 0.0f, 1.0f));
}

// True when the frame's controls are, bit for bit, those the controls were prepared for.
static_assert(offsetof(RotaryFrame, distance) == 0 && offsetof(RotaryFrame, mix) == 3 * sizeof(float),
              "the four continuous controls lead the frame");
bool controls_unchanged(const RotaryControls& c, const RotaryFrame& frame) {
    using namespace lanes;
    I4 given, cached;
    std::memcpy(&given, &frame, sizeof given);
    std::memcpy(&cached, c.given.data(), sizeof cached);
    return bits(given == cached) == 0xFu && frame_switches(frame) == c.switches;
}

// Both rotors one sample on, towards the prepared targets, side by side in double lanes (horn,
// drum); returns their angles in radians.
std::array<float, 2> step_rotors(RotaryState& r) {
    using namespace lanes;
    const RotaryControls& c = r.controls;
    const D2 target = {c.target[0], c.target[1]};
    D2 speed = {r.horn.speed, r.drum.speed};
    const M2 rising = abs(target) > abs(speed);
    const D2 rise = {c.rise[0], c.rise[1]};
    const D2 fall = {c.fall[0], c.fall[1]};
    speed += select(rising, rise, fall) * (target - speed);
    const M2 rests = {c.rests[0], c.rests[1]};
    speed = (D2)((M2)speed & ~(rests & (abs(speed) < 0.01)));
    const D2 rate = {r.rotor_rate[0], r.rotor_rate[1]};
    D2 phase = D2{r.horn.phase, r.drum.phase} + speed / rate;
    // wrap_turns, for phases within -1..2 (one step of a rotor turns it by far less than a turn).
    if ((bits(phase >= -1.0) & bits(phase < 2.0)) == 3u) {
        phase = select(phase < 0.0, phase + 1.0, select(phase >= 1.0, phase - 1.0, phase));
    } else {
        phase = D2{wrap_turns(phase[0]), wrap_turns(phase[1])};
    }
    r.horn.speed = speed[0];
    r.drum.speed = speed[1];
    r.horn.phase = phase[0];
    r.drum.phase = phase[1];
    const F2 angle = __builtin_convertvector(2.0 * std::numbers::pi * phase, F2);
    return {angle[0], angle[1]};
}

// split_b and split_c one sample on, side by side: lanes (band, low) of split_b, then of split_c, for
// the inputs b_in and c_in. Returns split_b's low and high and split_c's low and high.
struct SplitPair {
    float b_low, b_high, c_low, c_high;
};

SplitPair run_split_pair(RotaryState& r, float b_in, float c_in) {
    using namespace lanes;
    // Both states: ic1 and ic2 of split_b, then of split_c.
    const F4 state = load_pairs(&r.split_b.ic1, &r.split_c.ic1);
    const F4 ic1 = __builtin_shufflevector(state, state, 0, 0, 2, 2);
    const F4 ic2 = __builtin_shufflevector(state, state, 1, 1, 3, 3);
    const F4 x = {b_in, b_in, c_in, c_in};
    const F4 w = x - ic2;
    // band = a1 ic1 + a2 w and low = (ic2 + a2 ic1) + a3 w; adding -0 changes nothing.
    const F4 ic2_or_none = select(I4{0, -1, 0, -1}, state, splat4(-0.0f));
    const F4 band_low = (load4(r.split_gains_state.data()) * ic1 + ic2_or_none) + load4(r.split_gains_input.data()) * w;
    const F4 next = 2.0f * band_low - state;
    const F4 cleared = select(abs(next) < kTiny, F4{}, next);
    std::memcpy(&r.split_b.ic1, &cleared, 2 * sizeof(float));
    std::memcpy(&r.split_c.ic1, reinterpret_cast<const char*>(&cleared) + 2 * sizeof(float), 2 * sizeof(float));
    const F4 band = __builtin_shufflevector(band_low, band_low, 0, 0, 2, 2);
    const F4 low = __builtin_shufflevector(band_low, band_low, 1, 1, 3, 3);
    const F4 high = x - load4(r.split_damping.data()) * band - low;
    return {low[0], high[0], low[2], high[2]};
}

// push_delay_line on the horn, drum and bass lines: they are as long and are only ever pushed (and
// cleared) together, so they share one write position.
void push_lines(RotaryState& r, float horn, float drum, float bass) {
    const uint32_t position = r.horn_line.position;
    const uint32_t mask = r.horn_line.mask;
    const uint32_t next = (position + 1) & mask;
    const bool guard = position + kDelayGuard > mask;  // the slot also has a copy at the ring's start
    for (auto [line, value] : {std::pair{&r.horn_line, horn}, {&r.drum_line, drum}, {&r.bass_line, bass}}) {
        float* const buffer = line->buffer.data();
        buffer[kDelayGuard + position] = value;
        if (guard) buffer[position + kDelayGuard - mask - 1] = value;
        line->position = next;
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
    const MicLanes m = mic_lanes(mics);
    const bool reflect = rotor.reflection > 0.0f;
    if (rotor.fractional) {
        if (reflect) return hear_rotor_alone<true, true>(rotor, ct, st, k, tables, paths, m, mic_distance, left, right);
        return hear_rotor_alone<true, false>(rotor, ct, st, k, tables, paths, m, mic_distance, left, right);
    }
    if (reflect) return hear_rotor_alone<false, true>(rotor, ct, st, k, tables, paths, m, mic_distance, left, right);
    hear_rotor_alone<false, false>(rotor, ct, st, k, tables, paths, m, mic_distance, left, right);
}

Stereo process_rotary(RotaryState& r, Stereo pair, const RotaryFrame& frame) {
    using namespace lanes;
    const float in_l = pair.left;
    const float in_r = pair.right;
    if (!controls_unchanged(r.controls, frame)) prepare_controls(r, frame);
    const RotaryControls& c = r.controls;

    // The rotors' directions first: nothing else is live across the library calls.
    const std::array<float, 2> angle = step_rotors(r);
    const float horn_cos = std::cos(angle[0]), horn_sin = std::sin(angle[0]);
    const float drum_cos = std::cos(angle[1]), drum_sin = std::sin(angle[1]);

    float m = 0.5f * (in_l + in_r);
    if (!std::isfinite(m)) m = 0.0f;

    // A filter whose states are not all finite starts from zero. Each filter's states change only when
    // it runs, so all are checked at once, and one by one only when their sums are not finite.
    const F4 states = load_pairs(&r.split_a.ic1, &r.pk_s1) + load_pairs(&r.split_b.ic1, &r.split_c.ic1) +
                      load_pairs(&r.horn_lowpass.ic1, &r.horn_lowpass.ic1);
    if (bits(abs(states) <= std::numeric_limits<float>::max()) != 0xFu) {
        for (Svf* f : {&r.split_a, &r.split_b, &r.split_c, &r.horn_lowpass}) clear_svf_if_not_finite(*f);
        if (!std::isfinite(r.pk_s1) || !std::isfinite(r.pk_s2)) r.pk_s1 = r.pk_s2 = 0.0f;
    }
    const SvfOutputs a = run_split(r.split_a, m);
    const SplitPair bc = run_split_pair(r, a.low, -a.high);
    const float horn_band = bc.c_low - bc.c_high;  // first-order allpass of -high, aligned with the other bands
    const float drum = -bc.b_high;
    const float bass = bc.b_low;

    const float y = r.pk_b0 * horn_band + r.pk_s1;
    r.pk_s1 = r.pk_b1 * horn_band - r.pk_a1 * y + r.pk_s2;
    r.pk_s2 = r.pk_b2 * horn_band - r.pk_a2 * y;
    if (std::fabs(r.pk_s1) < kTiny && std::fabs(r.pk_s2) < kTiny) r.pk_s1 = r.pk_s2 = 0.0f;
    const float horn = step_svf(r.horn_lowpass, r.horn_lowpass, y).low;
    if (std::fabs(r.horn_lowpass.ic1) < kTiny && std::fabs(r.horn_lowpass.ic2) < kTiny) reset_svf(r.horn_lowpass);

    push_lines(r, horn, drum, bass);

    const MicLanes mics{load4(c.mic_x.data()), load4(c.mic_y.data())};
    const F4 d = c.distance;
    const F4 horn_heard =
        hear_rotor<true, true>({&r.horn_line, r.horn.phase, r.horn_radius, r.horn_reflection, true}, horn_cos, horn_sin,
                               r.samples_per_metre, F4{}, r.tables, r.horn_paths, mics, d);
    const F4 drum_heard =
        hear_rotor<false, false>({&r.drum_line, r.drum.phase, r.drum_radius, 0.0f, false}, drum_cos, drum_sin,
                                 r.samples_per_metre, r.drum_oldest, r.tables, r.drum_paths, mics, d);

    const float* bass_window = delay_line_window(r.bass_line, c.bass_whole);
    const float bass_out = bass_window[2] + (bass_window[1] - bass_window[2]) * c.bass_fraction;

    // Left and right side by side in lanes 0 and 1.
    const F4 wet = (c.horn_gain * horn_heard + bass_out) + c.drum_gain * drum_heard;
    const F4 in = {in_l, in_r, in_l, in_r};
    const F4 out = in + c.mix * (wet - in);
    return {out[0], out[1]};
}

}  // namespace korvane::effects
