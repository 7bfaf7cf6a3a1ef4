// The per-sample work of the eight voices in lanes. Included by one source file per instruction set,
// each defining VORLIX_LANES_ISA as the namespace its copy lives in; only the forced-inline lane
// functions and out-of-line functions are called from here, so no copy compiled for a newer
// processor is ever shared with another file.
#include <array>
#include <cstdint>

#include "korvane/lane_math.h"
#include "korvane/lanes.h"
#include "src/engine/voice_lanes.h"

#ifndef VORLIX_LANES_ISA
#error "define VORLIX_LANES_ISA before including the lane kernel"
#endif

namespace vorlix::VORLIX_LANES_ISA {

using namespace korvane::lanes;
// The lane forms, not the engine's scalar ones of the same names.
using korvane::lanes::abs;
using korvane::lanes::clamp_finite;
using korvane::lanes::max;
using korvane::lanes::min;
using korvane::lanes::select;
using korvane::params::EnvStage;
using korvane::params::ModDest;
using korvane::params::ModSource;

struct PolyMaths {
    KORVANE_LANE_INLINE static F sin(F x) { return korvane::lanes::sin(x); }
    KORVANE_LANE_INLINE static F sin_turns(F x) { return korvane::lanes::sin_turns(x); }
    KORVANE_LANE_INLINE static F cos(F x) { return korvane::lanes::cos(x); }
    KORVANE_LANE_INLINE static F exp(F x) { return korvane::lanes::exp(x); }
    KORVANE_LANE_INLINE static F exp2(F x) { return korvane::lanes::exp2(x); }
    KORVANE_LANE_INLINE static F exp2_normal(F x) { return korvane::lanes::exp2_normal(x); }
    KORVANE_LANE_INLINE static F tan(F x) { return korvane::lanes::tan(x); }
};

namespace {

constexpr float kTwoPi = pulsaret_detail::kTwoPi;
constexpr float kMaxFloat = 3.40282347e+38f;
constexpr float kMinRate = train_detail::kMinRate;
constexpr float kNegligibleStep = korvane::params::env_detail::kNegligibleStep;

// False for NaN as well as for infinities: a comparison with NaN does not hold.
KORVANE_LANE_INLINE I finite(F x) { return le(abs(x), kMaxFloat); }

// 2^x, exactly 1 where x is 0.
template <class M>
KORVANE_LANE_INLINE F pow2_unless_zero(F x) {
    return select(eq(x, 0.0f), splat(1.0f), M::exp2(x));
}

// pow2_unless_zero(x), reusing the last result where every lane's exponent is what it was.
template <class M>
KORVANE_LANE_INLINE F cached_pow2(Pow2Lanes& cache, F x) {
    // One changed lane recomputes the power in all lanes, which leaves the others as they were.
    // The exponent starts as NaN, equal to nothing, so the first call computes.
    if (!all(eq(x, cache.exponent))) {
        cache.power = pow2_unless_zero<M>(x);
        cache.exponent = x;
    }
    return cache.power;
}

template <class M>
KORVANE_LANE_INLINE F raised_cosine_step(F x) {
    // The square of a sine over a quarter turn: x = 0.5 gives sin_turns(0.125) = 0.7071, squared
    // 0.5. The ends are pinned to 0 and 1.
    const F s = M::sin_turns(0.25f * x);  // as the scalar form
    return select(le(x, 0.0f), F{}, select(ge(x, 1.0f), splat(1.0f), s * s));
}

// One sample of the envelope stage machine in every lane.
// Lanes outside `active` may step too; where every active lane holds its sustain, they stay put.
KORVANE_LANE_INLINE void advance_envelope(F& level, I& stage, I gate_off, I active,
                                          const korvane::params::EnvelopeSteps& s) {
    // The usual case of held notes. A lane outside `active` keeps its level here but steps in the
    // full path, so its values mean nothing until a voice is loaded.
    if (all((eq(stage, int(EnvStage::Sustain)) & ~gate_off) | ~active)) {
        level = select(active, splat(s.sustain), level);  // what the stages below give a held sustain
        return;
    }
    const I attack = eq(stage, int(EnvStage::Attack));
    const I decay = eq(stage, int(EnvStage::Decay));
    const I sustain = eq(stage, int(EnvStage::Sustain));
    // A gate that went off takes effect before the step, so the release's first decrement falls in
    // this same sample. The stage masks are worked out again below for that reason.
    stage = select(gate_off & (attack | decay | sustain), splat_i(int(EnvStage::Release)), stage);

    const F up = level + s.attack;
    const I up_done = ge(up, 1.0f);
    const F down = select(lt(kNegligibleStep * level, s.decay), level - s.decay, splat(s.sustain));
    const I down_done = le(down, s.sustain);
    const F out = level - s.release;
    const I out_done = le(out, 0.0f);

    // The branches test `stage`, not next_stage, so a lane passes at most one stage end per
    // sample. With an attack step of 0.1 a level of 0.95 goes to 1.05, is held at 1, and the decay
    // begins with the next sample.
    F next = F{};  // Idle
    I next_stage = stage;
    const I in_attack = eq(stage, int(EnvStage::Attack));
    next = select(in_attack, select(up_done, splat(1.0f), up), next);
    next_stage = select(in_attack & up_done, splat_i(int(EnvStage::Decay)), next_stage);
    const I in_decay = eq(stage, int(EnvStage::Decay));
    next = select(in_decay, select(down_done, splat(s.sustain), down), next);
    next_stage = select(in_decay & down_done, splat_i(int(EnvStage::Sustain)), next_stage);
    next = select(eq(stage, int(EnvStage::Sustain)), splat(s.sustain), next);
    const I in_release = eq(stage, int(EnvStage::Release));
    next = select(in_release, select(out_done, F{}, out), next);
    next_stage = select(in_release & out_done, splat_i(int(EnvStage::Idle)), next_stage);
    level = next;
    stage = next_stage;
}

template <class M>
KORVANE_LANE_INLINE F lfo_shape(korvane::params::LfoShape shape, F x, F held) {
    using korvane::params::LfoShape;
    switch (shape) {
        case LfoShape::Sine: return M::sin(kTwoPi * x);
        // Starts at -1: x = 0.25 gives 0, 0.5 gives 1 and 0.75 gives 0 again.
        case LfoShape::Triangle: return select(lt(x, 0.5f), 4.0f * x - 1.0f, 3.0f - 4.0f * x);
        case LfoShape::Saw: return 2.0f * x - 1.0f;
        case LfoShape::ReverseSaw: return 1.0f - 2.0f * x;
        case LfoShape::Square: return select(lt(x, 0.5f), splat(1.0f), splat(-1.0f));
        case LfoShape::SampleAndHold: return held;
    }
    return F{};
}

// Advances LFO `n` of every active voice; the effective phases (offset included) come back.
KORVANE_LANE_INLINE U64 advance_lfos(VoiceLanes& lanes, Voices& voices, int n, const LfoFrame& frame, I active) {
    // Phases are 64-bit fractions of a turn that wrap by overflow. The offset is added before
    // comparing, so a voice draws its new held value where its own shifted cycle ends: 0.85 turns
    // with an offset of 0.1 and an increment of 0.1 go from 0.95 to 0.05, and the smaller value
    // marks the wrap.
    const U64 old_effective = lanes.lfo_phase[size_t(n)] + lanes.lfo_offset[size_t(n)];
    lanes.lfo_phase[size_t(n)] += frame.increment;
    const U64 effective = lanes.lfo_phase[size_t(n)] + lanes.lfo_offset[size_t(n)];
    if (frame.shape == korvane::params::LfoShape::SampleAndHold) {
        const I wrapped = lt(effective, old_effective) & active;
        if (any(wrapped)) {
            // Visits the set lanes from the lowest: b &= b - 1 clears the bit just handled, so
            // 0b10100 gives lanes 2 and 4. Only active lanes draw, so an inactive voice's
            // generator stands still.
            for (uint32_t b = bits(wrapped); b != 0; b &= b - 1) {
                const int k = __builtin_ctz(b);
                lanes.lfo_held[size_t(n)][k] = lane_steps::next_held_value(voices, k, n);
            }
        }
    }
    return effective;
}

// An effective phase as 0..1, from its top 24 bits.
KORVANE_LANE_INLINE F lfo_x(U64 effective) {
    // 24 bits fit a float exactly, so the result cannot round up to 1: the largest is 1 - 2^-24,
    // and half a turn, 2^63, gives 0.5.
    return to_float(__builtin_convertvector(effective >> 40, I)) * 0x1p-24f;
}

template <class M>
KORVANE_LANE_INLINE F lfo_values(const VoiceLanes& lanes, int n, const LfoFrame& frame, U64 effective) {
    F value = lfo_shape<M>(frame.shape, lfo_x(effective), lanes.lfo_held[size_t(n)]);
    // Without a delay the division by it is skipped. A delay of 1 s gives 0 until 1 s, 0.5 at 1.25
    // s and 1 from 1.5 s on.
    if (frame.delay > 0.0f) {
        // Silent for the delay, then fading in over half of it.
        value *= clamp_finite((lanes.time - frame.delay) / (0.5f * frame.delay), 0.0f, 1.0f);
    }
    return value;
}

KORVANE_LANE_INLINE void add_route(const ModRoutePlan::Route& r, const std::array<F, korvane::params::kModSourceCount>& src,
                                   std::array<F, korvane::params::kFirstFxDest>& sums) {
    // The via source multiplies the whole mapped value, offset included. With scale 1, offset 0,
    // source 0.5, via 0.5 and amount 0.8 the destination gains 0.2.
    F v = src[r.source] * r.scale + r.offset;
    if (r.via != korvane::params::kNoVia) v *= src[r.via];
    sums[r.destination] += r.amount * v;
}

// The anti-alias gain of a waveform at `hz`: 1 up to 0.35 of the sample rate, 0 from 0.45 on.
template <class M>
KORVANE_LANE_INLINE F alias_fade(F hz, float sample_rate) {
    // Well below the fade (the usual case) the division is not needed to know the gain is 1.
    if (!any(ge(hz, 0.34f * sample_rate))) return splat(1.0f);
    // At 0.4 of the sample rate `over` is 0.05, half of the 0.1-wide fade, and the gain is 0.5.
    // The shortcut above tests 0.34, a little below the start of the fade, so that rounding cannot
    // let a fading lane slip past it.
    const F over = hz / sample_rate - 0.35f;
    const I fading = gt(over, 0.0f);
    return select(fading, 1.0f - raised_cosine_step<M>(clamp_finite(over / 0.1f, 0.0f, 1.0f)), splat(1.0f));
}

KORVANE_LANE_INLINE U noise_cell(U n, U seed) {
    // Hashes a cell number with the pulse's seed, so the same cell gives the same value at every
    // sample without stored state. The products wrap at 32 bits, and the last shifts leave a
    // 24-bit value.
    U x = (n * 0x9E3779B9u) ^ seed;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    const U u = (x >> 8) ^ (x >> 24);
    return u;
}

// Maps the 24-bit values onto [-1, 1): 0 gives -1 and 2^23 gives 0.
KORVANE_LANE_INLINE F noise_value(U u) { return to_float((I)u) * 0x1p-23f - 1.0f; }

// The width as a share of the pulsaret, which lasts 1 / formant_hz: 0.0003 * formant_hz is 0.3 ms,
// so 100 Hz gives 0.03. From about 333 Hz up the cap of a tenth holds; the lower bound keeps the
// width usable as a divisor.
KORVANE_LANE_INLINE F edge_width(F formant_hz) { return min(max(formant_hz * 0.0003f, splat(0.0001f)), splat(0.1f)); }

// A pulsaret sample in every lane with one wave and window; 0 where `on` is false or the phase
// lies outside [0, 1).
template <class M>
KORVANE_LANE_INLINE F pulsaret(params::Wave wave, params::Window window, F phase, F formant_hz, F cycles, F skew,
                               F wave_hz, float sample_rate, U seed, I on) {
    on &= ge(phase, 0.0f) & lt(phase, 1.0f);
    F level = alias_fade<M>(wave_hz, sample_rate);
    on &= gt(level, 0.0f);

    F v;
    const F turns = cycles * phase;
    switch (wave) {
        case params::Wave::Sine:
        default:
            v = M::sin_turns(turns);
            break;
        case params::Wave::Multi: {
            // The fundamental's fade is inside its own term, so the shared level does not apply.
            const F second = alias_fade<M>(2.0f * wave_hz, sample_rate);
            const F third = alias_fade<M>(3.0f * wave_hz, sample_rate);
            v = 0.625f * (level * M::sin_turns(turns) + 0.5f * second * M::sin_turns(2.0f * turns) +
                          0.33333334f * third * M::sin_turns(3.0f * turns));
            level = splat(1.0f);
            break;
        }
        case params::Wave::Pulse: {
            // sin(x) / x centred on phase 0.5. At the centre the quotient would be 0 / 0, so its
            // limit of 1 takes its place.
            const F w = cycles * (phase - 0.5f);
            const F x = kTwoPi * w;
            v = select(lt(abs(x), 0.0001f), splat(1.0f), M::sin_turns(w) / x);
            break;
        }
        case params::Wave::Noise: {
            // Two noise cells per cycle: 4 cycles at phase 0.3 give t = 2.4, so cells 2 and 3 are
            // blended with frac = 0.4. The blend ends on the value the next cell starts from,
            // which keeps the noise continuous.
            const F t = 2.0f * cycles * phase;
            const I i = select(gt(t, 0.0f), to_int(t), I{});  // t stays below 33
            const F frac = t - to_float(i);
            const F a = noise_value(noise_cell((U)i, seed));
            const F b = noise_value(noise_cell((U)i + 1u, seed));
            v = a + (b - a) * raised_cosine_step<M>(frac);
            break;
        }
    }

    // The skew moves the window's centre m; the warped phase maps [0, m) onto [0, 0.5).
    const F m = clamp_finite(skew, -1.0f, 1.0f) * 0.45f + 0.5f;
    // With skew 0, m is exactly 0.5 and the phase is used as it stands. Otherwise m lies within
    // 0.05 to 0.95, so neither division meets a zero: skew 1 gives m = 0.95, and phase 0.475
    // becomes 0.25.
    const I centred = eq(m, 0.5f);
    const F o = all(centred) ? phase
                             : select(centred, phase,
                                      select(lt(phase, m), 0.5f * phase / m, 0.5f + 0.5f * (phase - m) / (1.0f - m)));

    F win;
    switch (window) {
        case params::Window::Rect:
        default: {
            const F edge = edge_width(formant_hz);
            win = raised_cosine_step<M>(phase / edge) * raised_cosine_step<M>((1.0f - phase) / edge);
            break;
        }
        case params::Window::Gauss: {
            const F c = o - 0.5f;
            win = (M::exp2_normal(pulsaret_detail::kGaussOctaves * c * c) - pulsaret_detail::kGaussFloor) *
                  pulsaret_detail::kGaussGain;
            break;
        }
        case params::Window::Expodec:
            // 0.006737947 is e^-5 and 0.99326205 is 1 - e^-5, so the decay runs from 1 down to 0
            // at the end. The rise uses the unwarped phase, so skew does not stretch it.
            win = (M::exp(-5.0f * o) - 0.006737947f) / 0.99326205f *
                  raised_cosine_step<M>(phase / edge_width(formant_hz));
            break;
        case params::Window::Tri:
            win = 1.0f - abs(2.0f * o - 1.0f);
            break;
    }
    return select(on, level * v * win, F{});
}

// The voice filter of every lane: designs where the cutoff, resonance or rate changed, clears a
// state that is no longer finite, then steps both channels.
template <class M>
KORVANE_LANE_INLINE void filter(FilterLanes& f, korvane::FilterMode mode, F& left, F& right, F cutoff, F resonance,
                                float sample_rate) {
    // A NaN or infinity in an integrator would feed itself for ever. Both integrators of the
    // affected channel are cleared in that lane alone; the other channel and lanes play on.
    const I bad_l = ~(finite(f.ic1_l) & finite(f.ic2_l));
    const I bad_r = ~(finite(f.ic1_r) & finite(f.ic2_r));
    if (any(bad_l | bad_r)) {
        f.ic1_l = select(bad_l, F{}, f.ic1_l);
        f.ic2_l = select(bad_l, F{}, f.ic2_l);
        f.ic1_r = select(bad_r, F{}, f.ic1_r);
        f.ic2_r = select(bad_r, F{}, f.ic2_r);
    }
    const float rate = sample_rate < 1.0f ? 1.0f : sample_rate;
    // NaN is not equal to itself and becomes 20 Hz. The upper bound comes last and stays below
    // half the rate, where the tangent has its pole: 21600 Hz at 48 kHz.
    const F fc = min(max(select(eq(cutoff, cutoff), cutoff, splat(20.0f)), splat(20.0f)), splat(0.45f * rate));
    const F r = min(max(select(eq(resonance, resonance), resonance, F{}), F{}), splat(0.99f));
    // Each lane is compared, after the clamps, with what its coefficients were made for, so a
    // cutoff moving beyond the range causes no new design. A changed g also renews a1 to a3, which
    // depend on it.
    const I new_g = ~(eq(fc, f.cutoff) & eq(f.rate, rate));
    const I new_k = new_g | ~eq(r, f.resonance);
    if (any(new_k)) {
        if (any(new_g)) {
            f.g = select(new_g, M::tan(kPi * fc / rate), f.g);
            f.cutoff = select(new_g, fc, f.cutoff);
            f.rate = select(new_g, splat(rate), f.rate);
        }
        // k = 2 gives no peak, 0.02 (resonance 0.99) the sharpest stable one.
        const F k = 2.0f * (1.0f - r);
        // A cutoff at a quarter of the rate gives g = tan(pi / 4) = 1; with resonance 0, k is 2
        // and a1 = 1 / (1 + 1 * 3) = 0.25, as are a2 and a3.
        const F a1 = 1.0f / (1.0f + f.g * (f.g + k));
        const F a2 = f.g * a1;
        f.k = select(new_k, k, f.k);
        f.a1 = select(new_k, a1, f.a1);
        f.a2 = select(new_k, a2, f.a2);
        f.a3 = select(new_k, f.g * a2, f.a3);
        f.resonance = select(new_k, r, f.resonance);
    }
    // One step of a state-variable filter with trapezoidal integrators. Band and low are both
    // computed from the old states before either is overwritten, and that order must stay. The two
    // channels share the design but keep their own states.
    const auto step = [&](F& ic1, F& ic2, F x) {
        const F w = x - ic2;
        const F band = f.a1 * ic1 + f.a2 * w;
        const F low = ic2 + f.a2 * ic1 + f.a3 * w;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        const F high = x - f.k * band - low;
        switch (mode) {
            case korvane::FilterMode::Highpass: return high;
            case korvane::FilterMode::Bandpass: return band;
            case korvane::FilterMode::Notch: return low + high;
            case korvane::FilterMode::Lowpass:
            default: return low;
        }
    };
    left = step(f.ic1_l, f.ic2_l, left);
    right = step(f.ic1_r, f.ic2_r, right);
}

// The lane of the newest voice, or -1.
KORVANE_LANE_INLINE int newest_lane(const Voices& voices, const VoicePublish& publish, I active) {
    if (!publish.has_newest) return -1;
    for (uint32_t b = bits(active); b != 0; b &= b - 1) {
        const int k = __builtin_ctz(b);
        if (voices[size_t(k)].stamp == publish.newest_stamp) return k;
    }
    return -1;
}

// Renders one frame: fades and envelopes decide which lanes sound, the modulation sums set pitch
// and train settings, and the two pulse trains feed the left and right channels through pan,
// amplitude and filter. All lanes compute, and masks decide whose values count. Voices start and
// end before `active` is read for the rest of the frame. The lane_steps calls may rewrite lane
// values, so what was read before such a call may be out of date after it.
template <class M>
LaneOutput render(VoiceLanes& lanes, Voices& voices, const VoiceFrame& frame, const VoiceFrameSteps& steps,
                  VoicePublish& publish) {
    if (!any(lanes.active)) return {};
    const float sr = frame.sample_rate;

    // 1. Steal fade: the old note fades out with a smooth curve, then the parked note starts.
    F gain = splat(1.0f);
    if (any(lanes.parked & lanes.active)) {
        const I parked = lanes.parked & lanes.active;
        // When rate_ok is false the fade does not step: `fading` is then false in every lane and
        // the parked note starts at once.
        if (steps.rate_ok) lanes.steal_fade = select(parked, lanes.steal_fade - steps.steal_step, lanes.steal_fade);
        const F f = lanes.steal_fade;
        const I fading = parked & (f > 0.0f) & splat_i(steps.rate_ok ? -1 : 0);
        gain = select(fading, f * f * (3.0f - 2.0f * f), gain);
        // The gain stays 1 in these lanes, since the curve went only to the fading ones. The new
        // note takes part in the rest of this frame.
        for (uint32_t b = bits(parked & ~fading); b != 0; b &= b - 1) lane_steps::start_parked(lanes, voices, __builtin_ctz(b));
    }

    // 2. Choke fade: linear over 3 ms.
    lanes.choke_gain = select(lanes.choked, max(lanes.choke_gain - steps.choke_step, F{}), lanes.choke_gain);

    // 3. and 4. The amplitude envelope, and the end of the voice.
    advance_envelope(lanes.env1_level, lanes.env1_stage, lanes.released, lanes.active, steps.env1);
    const I ending =
        lanes.active & (le(lanes.choke_gain, 0.0f) | (lanes.released & eq(lanes.env1_stage, int(EnvStage::Idle))));
    if (any(ending)) {
        for (uint32_t b = bits(ending); b != 0; b &= b - 1) {
            const int k = __builtin_ctz(b);
            // When the old note ends before its steal fade is over, the parked note takes the
            // voice at once, at full gain instead of the fade's. Env 1 has already stepped in this
            // frame, so the new note's first Env 1 step comes in the next.
            if (lanes.parked[k] == 0) {
                lanes.active[k] = 0;
                lanes.newest = -2;
            } else {
                lane_steps::start_parked(lanes, voices, k);
                gain[k] = 1.0f;
            }
        }
        if (!any(lanes.active)) return {};
    }
    const I active = lanes.active;

    // 5. and 6. Modulation.
    advance_envelope(lanes.env2_level, lanes.env2_stage, lanes.released, active, steps.env2);
    if (lanes.newest == -2) lanes.newest = newest_lane(voices, publish, active);
    const int newest = lanes.newest;
    PendingPublish& kept = lanes.publish;
    if (kept.pending && newest < 0) {
        // The newest voice ended: what it left goes out before its lane is written over.
        flush_voice_publish(lanes, publish);
        publish.published = false;
    }
    std::array<F, korvane::params::kModSourceCount>& src = kept.sources;
    const bool held = frame.held_generation != 0;
    // Only the sources shared by all voices are kept over a held generation; the voices' own are
    // written below in every frame. Generation 0 keeps nothing.
    if (!held || lanes.sources_generation != frame.held_generation) {
        for (size_t s = 0; s < src.size(); ++s) src[s] = splat(frame.shared_sources[s]);
        lanes.sources_generation = frame.held_generation;
    }
    src[size_t(ModSource::Env1)] = lanes.env1_level;
    src[size_t(ModSource::Env2)] = lanes.env2_level;
    std::array<U64, 2> lfo_phase;
    // Taken before lanes.time advances, so an LFO evaluated later by flush_voice_publish gets the
    // same delay fade as one evaluated here.
    const float newest_time = newest >= 0 ? lanes.time[newest] : 0.0f;
    for (int n = 0; n < 2; ++n) {
        // Both LFOs run on; their values are computed when a slot reads them or the editor shows them.
        const LfoFrame& lfo = frame.lfos[size_t(n)];
        lfo_phase[size_t(n)] = advance_lfos(lanes, voices, n, lfo, active);
        F value = F{};
        if (frame.lfo_read[size_t(n)]) {
            value = lfo_values<M>(lanes, n, lfo, lfo_phase[size_t(n)]);
        } else if (newest >= 0 && publish.every_frame) {
            value[newest] = lane_steps::lfo_value(lanes.lfo_held[size_t(n)][newest], lfo_phase[size_t(n)][newest],
                                                  lanes.time[newest], lfo);
        }
        src[size_t(n == 0 ? ModSource::Lfo1 : ModSource::Lfo2)] = value;
    }
    lanes.time += steps.time_step;
    src[size_t(ModSource::Velocity)] = lanes.velocity;
    src[size_t(ModSource::KeyTrack)] = lanes.key_track;
    src[size_t(ModSource::Random)] = lanes.random;
    std::array<F, korvane::params::kFirstFxDest>& sums = kept.sums;
    const ModRoutePlan& plan = frame.routes;
    const uint32_t routed = plan.voice_destinations;
    // A destination that lost its last route must read 0 again, because Skew, Pan and others below
    // take their sums without asking is_routed.
    if (routed != kept.sum_destinations) {
        sums = {};
        kept.sum_destinations = routed;
    }
    if (!held || lanes.held_generation != frame.held_generation) {
        for (uint32_t b = routed; b != 0; b &= b - 1) lanes.held_sums[size_t(__builtin_ctz(b))] = F{};
        for (int i = 0; i < plan.held_count; ++i) add_route(plan.routes[plan.held[size_t(i)]], src, lanes.held_sums);
        lanes.held_generation = frame.held_generation;
    }
    // Each frame starts from the held sums and adds the moving routes on top; adding to the last
    // frame's sums would let them pile up.
    for (uint32_t b = routed; b != 0; b &= b - 1) {
        const size_t d = size_t(__builtin_ctz(b));
        sums[d] = lanes.held_sums[d];
    }
    for (int i = 0; i < plan.moving_count; ++i) add_route(plan.routes[plan.moving[size_t(i)]], src, sums);
    const auto sum_of = [&](ModDest d) { return sums[size_t(d)]; };
    const auto is_routed = [&](ModDest d) { return ((routed >> unsigned(d)) & 1u) != 0; };
    if (newest >= 0) {
        PendingPublish& p = kept;
        if (publish.every_frame) {
            ModSources one_sources;
            VoiceSums one_sums;
            for (size_t s = 0; s < one_sources.size(); ++s) one_sources[s] = src[s][newest];
            for (size_t d = 0; d < one_sums.size(); ++d) one_sums[d] = sums[d][newest];
            publish_voice(publish, plan, one_sources, one_sums);
            p.pending = false;
        } else {
            // Nobody reads them before the block ends: keep them until then.
            p.pending = true;
            // The sources and sums already lie in this record, so only the lane number, the plan
            // and the LFO data are noted. The next frame overwrites them, so the last one before
            // the flush counts.
            p.lane = newest;
            p.plan = plan;
            for (int n = 0; n < 2; ++n) {
                p.lfo_unread[size_t(n)] = !frame.lfo_read[size_t(n)];
                p.lfo_phase[size_t(n)] = lfo_phase[size_t(n)][newest];
                p.lfo_held[size_t(n)] = lanes.lfo_held[size_t(n)][newest];
                p.lfo[size_t(n)] = frame.lfos[size_t(n)];
            }
            p.time = newest_time;
        }
    }

    // 7. Pitch.
    F base;
    switch (frame.fund) {
        case params::FundMode::Free: base = splat(frame.free_rate); break;
        case params::FundMode::Sync: base = splat(frame.sync_rate); break;
        case params::FundMode::Key:
        default: base = lanes.note_hz * frame.octave_factor; break;
    }
    const I base_ok = finite(base);
    // Not a number or infinite: keep the previous frequency; the glide state stays.
    F freq = select(base_ok, base, lanes.base_hz);
    // A settled lane whose target has not moved takes its base directly; only the others go
    // through the scalar glide.
    const I gliding = active & base_ok & ~(lanes.glide_settled & eq(base, lanes.glide_target_hz));
    for (uint32_t b = bits(gliding); b != 0; b &= b - 1) {
        const int k = __builtin_ctz(b);
        freq[k] = lane_steps::glide(lanes, voices, k, base[k], frame.glide, sr);
    }
    // Stored before drift, modulation and bend, so those factors do not pile up from frame to
    // frame and the fallback above returns an unmodulated pitch.
    lanes.base_hz = freq;
    if (frame.drift > 0.0f) {
        lanes.drift_phase += steps.drift_step;
        // Subtracting 1 keeps the remainder, so the drift keeps its pace. The old target becomes
        // the new start, which joins the segments without a jump.
        const I turn = active & ge(lanes.drift_phase, 1.0f);
        for (uint32_t b = bits(turn); b != 0; b &= b - 1) {
            const int k = __builtin_ctz(b);
            lanes.drift_phase[k] -= 1.0f;
            lanes.drift_from[k] = lanes.drift_to[k];
            lanes.drift_to[k] = lane_steps::next_drift_target(voices, k);
        }
        const F shape = 0.5f - 0.5f * M::cos(kPi * lanes.drift_phase);
        const F cents =
            (lanes.drift_from + (lanes.drift_to - lanes.drift_from) * shape) * frame.drift * kDriftCents;
        freq *= pow2_unless_zero<M>(cents / 1200.0f);
    }
    // Pitch sums count in octaves, so 1 doubles the frequency. Rate sums are multiplied by 4, so
    // 0.25 doubles it and 1 gives 16 times.
    if (is_routed(ModDest::Pitch)) freq *= cached_pow2<M>(lanes.pitch_scale, sum_of(ModDest::Pitch));
    if (is_routed(ModDest::Rate)) freq *= cached_pow2<M>(lanes.rate_scale, 4.0f * sum_of(ModDest::Rate));
    freq *= frame.bend_ratio;
    lanes.rate_hz = clamp_finite(freq, 0.05f, steps.max_rate_hz);

    // 8. The train settings, then the two trains, detuned against each other.
    SettingsLanes& set = lanes.settings;
    for (int k = 0; k < kFormantCount; ++k) {
        const F hz = splat(frame.formants[size_t(k)].freq);
        const ModDest own = ModDest(int(ModDest::Formant1) + k);
        // The shared and the own sum add up as exponents: 0.15 + 0.1 gives 4 * 0.25 = 1 octave,
        // and 440 Hz becomes 880.
        const F scaled = is_routed(ModDest::Formants) || is_routed(own)
                             ? hz * cached_pow2<M>(lanes.formant_scale[size_t(k)],
                                                   4.0f * (sum_of(ModDest::Formants) + sum_of(own)))
                             : hz;
        set.formant_hz[size_t(k)] = clamp_finite(scaled, 1.0f, steps.max_formant_hz);
    }
    set.cycles = splat(frame.cycles);
    if (is_routed(ModDest::Cycles)) set.cycles *= cached_pow2<M>(lanes.cycles_scale, 4.0f * sum_of(ModDest::Cycles));
    set.cycles = clamp_finite(set.cycles, 0.5f, 16.0f);
    set.skew = clamp_finite(frame.skew + sum_of(ModDest::Skew), -1.0f, 1.0f);
    set.jitter = clamp_finite(frame.jitter + sum_of(ModDest::Jitter), 0.0f, 1.0f);
    set.spread = clamp_finite(frame.spread + sum_of(ModDest::Spread), 0.0f, 1.0f);
    set.mask_probability = frame.mask_mode == params::MaskMode::Random
                               ? clamp_finite(frame.mask_prob + sum_of(ModDest::MaskProb), 0.0f, 1.0f)
                               : splat(1.0f);
    set.rate[0] = lanes.rate_hz * frame.detune_up;
    set.rate[1] = lanes.rate_hz * frame.detune_down;

    std::array<I, 2> sounding;
    std::array<F, 2> now_rate;
    std::array<I, 2> shared_shape;
    const double sr_d = double(sr);
    for (int t = 0; t < 2; ++t) {
        TrainLanes& train = lanes.trains[size_t(t)];
        const F rate = max(set.rate[size_t(t)], splat(kMinRate));
        const F period_rate = rate * train.period_scale;
        const D increment = __builtin_convertvector(period_rate, D) / sr_d;
        train.phase += increment;
        for (int k = 0; k < kFormantCount; ++k) {
            const F hz = set.formant_hz[size_t(k)];
            // A formant runs at least as fast as its period, so that a pulsaret is through when
            // the period ends: with a period rate of 100 Hz, a 50 Hz formant advances at 100 Hz.
            train.formant_phase[size_t(k)] += select(gt(hz, period_rate), hz, period_rate) / sr;
        }
        const I past_end = ge(train.phase, 1.0);
        if (any(past_end)) {
            // Inactive lanes run past 1 as well and are left alone; loading a voice sets their
            // phase anew. The increment handed on is the one that crossed the boundary, taken
            // before the new pulse begins.
            const I boundary = active & train.started & past_end;
            for (uint32_t b = bits(boundary); b != 0; b &= b - 1) {
                const int k = __builtin_ctz(b);
                lane_steps::next_pulse(lanes, voices, t, k, frame, increment[k]);
            }
        }
        const I first = active & ~train.started;
        if (any(first)) {
            for (uint32_t b = bits(first); b != 0; b &= b - 1) {
                lane_steps::first_pulse(lanes, voices, t, __builtin_ctz(b), frame);
            }
        }

        sounding[size_t(t)] = active & train.sounding;
        // Computed again, because next_pulse and first_pulse may have given a lane a new period
        // scale since period_rate was taken.
        now_rate[size_t(t)] = rate * train.period_scale;
        // The lane form of pulsaret draws one waveform for all its lanes. A lane still latched to
        // another waveform or window goes through the scalar form instead.
        shared_shape[size_t(t)] = eq(train.wave, int(frame.wave)) & eq(train.window, int(frame.window));
    }
    // Formant k's pulsaret in train t; 0 where it does not sound.
    const auto formant_sample = [&](int t, int k) __attribute__((always_inline)) {
        const TrainLanes& train = lanes.trains[size_t(t)];
        const F phase = train.formant_phase[size_t(k)];
        const I on = sounding[size_t(t)] & lt(phase, 1.0f);
        F s = F{};
        if (!any(on)) return s;
        const F formant_hz = set.formant_hz[size_t(k)];
        const F hz = select(gt(formant_hz, now_rate[size_t(t)]), formant_hz, now_rate[size_t(t)]);
        const I shared = on & shared_shape[size_t(t)];
        if (any(shared)) {
            s = pulsaret<M>(frame.wave, frame.window, phase, hz, set.cycles, set.skew, hz * set.cycles, sr,
                            train.pulse_seed ^ uint32_t(k), shared);
        }
        for (uint32_t b = bits(on & ~shared); b != 0; b &= b - 1) {
            const int lane = __builtin_ctz(b);
            s[lane] = lane_steps::pulsaret(lanes, t, lane, k, hz[lane], sr);
        }
        return s;
    };

    // 9. Formants, each panned between the two trains' channels.
    F left = F{};
    F right = F{};
    const F pan_mod = sum_of(ModDest::Pan);
    for (int k = 0; k < kFormantCount; ++k) {
        if (((steps.formant_mask >> k) & 1u) == 0) continue;
        const FormantFrame& f = frame.formants[size_t(k)];
        const F pan = f.pan + pan_mod;
        // Train 0 plays only on the left and train 1 only on the right, so each side moves with
        // its own train's walk.
        const F pan_l = clamp_finite(pan + lanes.trains[0].walk, -1.0f, 1.0f);
        const F pan_r = clamp_finite(pan + lanes.trains[1].walk, -1.0f, 1.0f);
        F& gain_l = lanes.pan_gain_l[size_t(k)];
        F& gain_r = lanes.pan_gain_r[size_t(k)];
        const I moved_l = ~eq(pan_l, lanes.pan_position_l[size_t(k)]);
        const I moved_r = ~eq(pan_r, lanes.pan_position_r[size_t(k)]);
        if (any(moved_l)) {
            // Equal-power pan, scaled so that the middle is unchanged: pan 0 gives sqrt(2) *
            // cos(pi / 4) = 1, pan -1 gives 1.414 and pan 1 gives 0.
            gain_l = select(moved_l, kSqrt2 * M::cos((pan_l + 1.0f) * kPi / 4.0f), gain_l);
            lanes.pan_position_l[size_t(k)] = pan_l;
        }
        if (any(moved_r)) {
            gain_r = select(moved_r, kSqrt2 * M::sin((pan_r + 1.0f) * kPi / 4.0f), gain_r);
            lanes.pan_position_r[size_t(k)] = pan_r;
        }
        left += formant_sample(0, k) * f.level * gain_l;
        right += formant_sample(1, k) * f.level * gain_r;
    }

    // 10. Amplitude from the matrix, then the filter.
    const F amp = clamp_finite(sum_of(ModDest::Amp), 0.0f, 4.0f) * lanes.curved_velocity;
    // In octaves: with key_track 1, note 72 lies 12 above 60 and adds 1, so a cutoff of 500 Hz
    // becomes 1000.
    const F cutoff_exp = 4.0f * sum_of(ModDest::FilterCutoff) + frame.key_track * lanes.note_offset / 12.0f;
    const F cutoff_scale = cached_pow2<M>(lanes.cutoff_scale, cutoff_exp);
    const F cutoff = clamp_finite(frame.cutoff * cutoff_scale, 20.0f, steps.max_cutoff_hz);
    const F resonance = clamp_finite(frame.resonance + sum_of(ModDest::FilterReso), 0.0f, 0.99f);
    // Env 1 reaches the level only as a source of the matrix: with nothing routed to Amp the sum
    // is 0 and the filter gets silence.
    F y_l = left * amp;
    F y_r = right * amp;
    filter<M>(lanes.filter, frame.filter_mode, y_l, y_r, cutoff, resonance, sr);

    // The steal and choke gains act after the filter, so its ringing fades together with the note.
    // Lanes that are not active give 0, whatever their filters computed.
    const F g = gain * lanes.choke_gain;
    return {select(active, y_l * g, F{}), select(active, y_r * g, F{})};
}

}  // namespace

}  // namespace vorlix::VORLIX_LANES_ISA
