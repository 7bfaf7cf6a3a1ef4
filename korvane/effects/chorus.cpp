/*
 * Runs the chorus and the flanger, two effects that write the input to a pair of delay lines and
 * read it back at delays moved by an LFO. Each is created once for a sample rate, which sizes its
 * lines, then processed one stereo frame at a time; its state struct carries the lines, LFO phase
 * and filter memories between frames. The chorus turns its frame into one voice context, reads the
 * voices with cached pan gains, then crossfades, filters and mixes them. The flanger reads first,
 * because what it writes back contains the damped tap. Resetting clears the signal but keeps the
 * line sizes and rates.
 */
#include "korvane/effects/chorus.h"

#include <algorithm>
#include <cmath>

#include "korvane/effects/dsp_util.h"

namespace korvane::effects {
namespace {

// The seeds differ so that the two sides wander apart. Neither may be 0, since the xorshift in
// next_drift would then stay at 0 and the drift would never move.
constexpr uint32_t kDriftSeedLeft = 0x9e3779b9u;
constexpr uint32_t kDriftSeedRight = 0x85ebca6bu;

// The smoothing memories start at 0, so drift grows from nothing after the first period. A reset
// brings back the same seed and therefore the same sequence of targets.
DriftGenerator new_drift(uint32_t seed) {
    DriftGenerator g;
    g.state = seed;
    g.seed = seed;
    return g;
}

// Draws a new target only once per period but smooths on every call. With a coefficient between 0
// and 1 the result cannot leave -1..1, which lets callers scale it directly to a largest offset.
float next_drift(DriftGenerator& g, uint32_t period, float coef) {
    if (++g.counter >= period) {
        g.counter = 0;
        g.state ^= g.state << 13;
        g.state ^= g.state >> 17;
        g.state ^= g.state << 5;
        // Reads the 32 bits as signed: 0x40000000 becomes 0.5 and 0x80000000 becomes -1.
        g.held = float(int32_t(g.state)) * 0x1p-31f;
    }
    g.s1 += coef * (g.held - g.s1);
    g.s2 += coef * (g.s1 - g.s2);
    return g.s2;
}

// Adding the cached 0 for a rate with no finite advance leaves the phase as skipping the addition
// would: the phase is never -0.
double lfo_advance(LfoAdvance& a, float rate, float sample_rate) {
    // Only the rate is compared, so the cached advance is valid just as long as the sample rate
    // stays fixed. At 48000 Hz a rate of 2 Hz gives about 0.0000417 turns, while an infinite rate
    // gives 0 and the LFO stands still.
    if (!(rate == a.rate)) {
        const double turns = double(rate) / double(sample_rate);
        a.rate = rate;
        a.turns = std::isfinite(turns) ? turns : 0.0;
    }
    return a.turns;
}

float finite_input(float x) { return std::isfinite(x) ? x : 0.0f; }

// The shapes and the voice read as the effects run them every frame: inlined there, and behind the
// public functions below.
[[gnu::always_inline]] inline float sine_at(float phase) { return std::sin(kTwoPi * phase); }

[[gnu::always_inline]] inline float triangle_at(float phase) {
    const float f = wrap_turns(phase);
    if (f < 0.25f) return 4.0f * f;
    if (f < 0.75f) return 2.0f - 4.0f * f;
    return 4.0f * f - 4.0f;
}

[[gnu::always_inline]] inline float shape_at(float phase, float shape_mix) {
    if (shape_mix <= 0.0f) return sine_at(phase);
    if (shape_mix >= 1.0f) return triangle_at(phase);
    return shape_mix * triangle_at(phase) + (1.0f - shape_mix) * sine_at(phase);
}

// Voice i is delayed by its LFO value times the depth, plus base delay and the drift of its side.
// Nothing here limits that sum; process_chorus chooses depth and drift to keep it in range. The
// lines are only read, so one frame can read them twice for a crossfade.
[[gnu::always_inline]] inline void read_voices(const DelayLine& line_l, const DelayLine& line_r, uint8_t count,
                                               const ChorusPan& pan, const ChorusVoiceContext& ctx, float& left,
                                               float& right) {
    left = 0.0f;
    right = 0.0f;
    if (count == 0) return;
    if (count == 1) {
        // A single voice uses one LFO value for both sides and does not look at the pan gains;
        // each line goes to its own side at full level.
        const float v = shape_at(ctx.phase, ctx.shape_mix);
        left = read_delay_line(line_l, v * ctx.depth + ctx.base_delay + ctx.drift_l);
        right = read_delay_line(line_r, v * ctx.depth + ctx.base_delay + ctx.drift_r);
        return;
    }
    // Even voices read the left line, odd ones the right; the four reads run side by side (the
    // lanes of missing voices read the shortest delay and add nothing).
    using namespace lanes;
    const uint32_t n = std::min<uint32_t>(count, 4);
    const DelayLine* const lines[4] = {&line_l, &line_r, &line_l, &line_r};
    F4 shape{};
    // The sine alone, the steady case, tested once rather than per voice.
    if (ctx.shape_mix <= 0.0f) {
        for (uint32_t i = 0; i < n; ++i) shape[i] = sine_at(ctx.phase + float(i) * ctx.phase_step);
    } else {
        for (uint32_t i = 0; i < n; ++i) shape[i] = shape_at(ctx.phase + float(i) * ctx.phase_step, ctx.shape_mix);
    }
    // A lane mask: three voices set lanes 0 to 2 and clear lane 3.
    const I4 present = I4{0, 1, 2, 3} < int32_t(n);
    const F4 drift{ctx.drift_l, ctx.drift_r, ctx.drift_l, ctx.drift_r};
    const F4 delays = select(present, shape * ctx.depth + ctx.base_delay + drift, splat4(1.0f));
    // A missing voice's tap is zeroed, not only its (zero) gain: a huge input can make a tap infinite.
    const F4 taps = select(present, read_delay_lines(lines, delays), F4{});
    // The loads below take two PanPairs as four consecutive floats. Another field or padding in
    // PanPair would shift the gains into wrong lanes.
    static_assert(sizeof(ChorusPan) == 8 * sizeof(float));
    // Gains times taps as (left, right) pairs, voices 0 and 1, then 2 and 3; each side summed in
    // voice order.
    const F4 products01 = load4(&pan[0].left) * __builtin_shufflevector(taps, taps, 0, 0, 1, 1);
    const F4 products23 = load4(&pan[2].left) * __builtin_shufflevector(taps, taps, 2, 2, 3, 3);
    // Lanes 0 and 1 collect left and right. The shuffles bring the second voice of each pair down
    // from lanes 2 and 3, whose own sums are ignored.
    F4 sums = F4{} + products01;
    sums += __builtin_shufflevector(products01, products01, 2, 3, 2, 3);
    sums += products23;
    sums += __builtin_shufflevector(products23, products23, 2, 3, 2, 3);
    left = sums[0];
    right = sums[1];
}

}  // namespace

float mod_sine(float phase) { return sine_at(phase); }
float mod_triangle(float phase) { return triangle_at(phase); }
float mod_shape(float phase, float shape_mix) { return shape_at(phase, shape_mix); }

// The lines hold about 45 ms plus four samples, which bounds the delay, depth and drift that can
// be read together.
ChorusState create_chorus(float sample_rate) {
    ChorusState c;
    const uint32_t length = uint32_t(0.045f * sample_rate) + 4;
    c.line_l = make_delay_line(length);
    c.line_r = make_delay_line(length);
    c.drift_l = new_drift(kDriftSeedLeft);
    c.drift_r = new_drift(kDriftSeedRight);
    // A new drift target comes every half second. The coefficient gives each of the two smoothing
    // stages a time constant of 0.15 s. The lower bounds here and on the steps keep the period at
    // one sample or more and a ramp step at 1 or less.
    c.drift_period = std::max<uint32_t>(uint32_t(0.5f * sample_rate), 1);
    c.drift_coef = 1.0f - std::exp(-2.0f / (0.3f * sample_rate));
    c.step10 = 1.0f / std::max(0.01f * sample_rate, 1.0f);
    c.step20 = 1.0f / std::max(0.02f * sample_rate, 1.0f);
    c.sample_rate = sample_rate;
    return c;
}

// A count of 0 marks the chorus as not started: the next frame takes its voice count and LFO shape
// at once instead of fading to them. The pan count of 0 matches no running count, so the gains are
// computed afresh. The input ramp restarts as well.
void reset_chorus(ChorusState& c) {
    clear_delay_line(c.line_l);
    clear_delay_line(c.line_r);
    c.phase = 0.0;
    c.tone_l = c.tone_r = 0.0f;
    c.drift_l = new_drift(kDriftSeedLeft);
    c.drift_r = new_drift(kDriftSeedRight);
    c.pan = {};
    c.pan_count = 0;
    c.pan_spread = -1.0f;
    c.tone_started = false;
    c.count = 0;
    c.prev_count = 0;
    c.voice_fade = 1.0f;
    c.shape_mix = 0.0f;
    c.in_ramp = 0.0f;
}

FlangerState create_flanger(float sample_rate) {
    FlangerState f;
    const uint32_t length = uint32_t(0.03f * sample_rate) + 4;
    f.line_l = make_delay_line(length);
    f.line_r = make_delay_line(length);
    f.sample_rate = sample_rate;
    return f;
}

// The damping filter runs only below 20000 Hz, so this cached cutoff can match no damped frame and
// the next one computes its coefficient again.
void reset_flanger(FlangerState& f) {
    clear_delay_line(f.line_l);
    clear_delay_line(f.line_r);
    f.phase = 0.0;
    f.damp_l = f.damp_r = 0.0f;
    f.damp_cutoff = 20000.0f;
}

// Spaces the voices evenly from -spread to +spread: three voices at spread 0.5 sit at -0.5, 0 and
// 0.5.
float chorus_voice_position(uint8_t count, uint32_t index, float spread) {
    if (count < 2) return 0.0f;
    return spread * (2.0f * float(index) / float(count - 1) - 1.0f);
}

// Positions -1..1 map to angles 0 to a quarter circle. The squares of each voice's two gains add
// up to 2 / count, so two to four voices have a total power of 2, the same as the single voice
// with gain 1 on both sides. Changing the count therefore keeps the level about even.
ChorusPan chorus_pan_gains(uint8_t count, float spread) {
    ChorusPan pan{};
    if (count == 0) return pan;
    if (count == 1) {
        pan[0] = {1.0f, 1.0f};
        return pan;
    }
    const uint32_t n = std::min<uint32_t>(count, 4);
    const float b = std::sqrt(2.0f / float(count));
    for (uint32_t i = 0; i < n; ++i) {
        const float angle = (chorus_voice_position(count, i, spread) + 1.0f) * kPi / 4.0f;
        pan[i] = {b * std::cos(angle), b * std::sin(angle)};
    }
    return pan;
}

void read_chorus_voices(const DelayLine& line_l, const DelayLine& line_r, uint8_t count, const ChorusPan& pan,
                        const ChorusVoiceContext& ctx, float& left, float& right) {
    read_voices(line_l, line_r, count, pan, ctx, left, right);
}

// Evaluates k / (1 - a z^-1) on the unit circle, the same one-pole that process_chorus runs on the
// wet signal. At 0 Hz the denominator is 1 - a = k, so the gain is 1.
float compute_tone_response(float cutoff_hz, float freq_hz, float sample_rate) {
    const float k = one_pole_coef(cutoff_hz, sample_rate);
    const float a = 1.0f - k;
    const float w = kTwoPi * freq_hz / sample_rate;
    const float re = 1.0f - a * std::cos(w);
    const float im = a * std::sin(w);
    return k / std::sqrt(re * re + im * im);
}

// The input is written before the voices read. Shape and voice count are settled before the read
// too, and the shape must come first because it tests for a count of 0, which the count step then
// replaces.
Stereo process_chorus(ChorusState& c, Stereo in, const ChorusFrame& frame) {
    const float sr = c.sample_rate;
    const float in_l = in.left;
    const float in_r = in.right;

    // Fades only what enters the lines, over 480 frames at 48000 Hz; the dry signal keeps its
    // level.
    if (c.in_ramp < 1.0f) c.in_ramp = std::min(c.in_ramp + c.step10, 1.0f);
    push_delay_line(c.line_l, finite_input(in_l) * c.in_ramp);
    push_delay_line(c.line_r, finite_input(in_r) * c.in_ramp);

    // The phase is a double because slow rates advance it by very little: 0.1 Hz at 48000 Hz adds
    // about 0.000002 turns, which a float close to 1 would round noticeably.
    c.phase += lfo_advance(c.advance, frame.rate, sr);
    c.phase = wrap_turns(c.phase);

    const float depth_s = sr * frame.depth / 1000.0f;
    const float delay_s = sr * frame.delay / 1000.0f;
    // The modulated delay never goes below one sample.
    const float room = std::max(delay_s - 1.0f, 0.0f);
    // A base delay of 240 samples leaves room for 239, so a depth of 384 is cut to 239 and the
    // lowest point of the LFO still lies one sample back.
    const float depth = std::min(depth_s, room);

    float drift_l = 0.0f;
    float drift_r = 0.0f;
    // Drift may use only the room that the depth left over, so both together cannot pull a voice
    // under one sample. As depth never exceeds room, the clamp bounds stay in order. With drift at
    // 0 the generators pause and later continue where they stopped.
    if (frame.drift > 0.0f) {
        const float headroom = room - depth;
        const float amount = frame.drift * 1.6f * sr / 1000.0f;
        drift_l = std::clamp(next_drift(c.drift_l, c.drift_period, c.drift_coef) * amount, -headroom, headroom);
        drift_r = std::clamp(next_drift(c.drift_r, c.drift_period, c.drift_coef) * amount, -headroom, headroom);
    }

    const float shape_target = frame.triangle ? 1.0f : 0.0f;
    if (c.count != 0) {
        // At the target the step would add 0.
        if (c.shape_mix != shape_target) c.shape_mix += std::clamp(shape_target - c.shape_mix, -c.step20, c.step20);
    } else {
        c.shape_mix = shape_target;
    }

    // Zero voices count as one and more than four as four. A new count is taken only when no
    // crossfade is running: going from 2 to 3 and quickly on to 4 first completes the fade to 3,
    // then starts the one to 4.
    const uint8_t n = frame.voices == 0 ? 1 : std::min<uint8_t>(frame.voices, 4);
    if (c.count == 0) c.count = n;
    if (n != c.count && c.voice_fade >= 1.0f) {
        c.prev_count = c.count;
        c.count = n;
        c.voice_fade = 0.0f;
    }
    if (c.count != c.pan_count || !(frame.spread == c.pan_spread)) {
        c.pan = chorus_pan_gains(c.count, frame.spread);
        c.pan_count = c.count;
        c.pan_spread = frame.spread;
    }

    const ChorusVoiceContext ctx{delay_s, drift_l, drift_r, c.shape_mix, float(c.phase), frame.phase / 360.0f, depth};
    float wet_l = 0.0f;
    float wet_r = 0.0f;
    read_voices(c.line_l, c.line_r, c.count, c.pan, ctx, wet_l, wet_r);
    // Old and new voices are read from the same lines with the same context, so they differ only
    // in count and pan. The fade moves before it is used: at 48000 Hz the first frame holds 1/480
    // of the new voices and the last holds them alone.
    if (c.voice_fade < 1.0f) {
        c.voice_fade = std::min(c.voice_fade + c.step10, 1.0f);
        const ChorusPan prev_pan = chorus_pan_gains(c.prev_count, frame.spread);
        float pl = 0.0f;
        float pr = 0.0f;
        read_voices(c.line_l, c.line_r, c.prev_count, prev_pan, ctx, pl, pr);
        wet_l = pl + c.voice_fade * (wet_l - pl);
        wet_r = pr + c.voice_fade * (wet_r - pr);
    }

    if (frame.tone < 20000.0f) {
        if (!(frame.tone == c.tone_cutoff) || !(sr == c.tone_rate)) {
            c.tone_cutoff = frame.tone;
            c.tone_rate = sr;
            c.tone_coef = one_pole_coef(frame.tone, sr);
        }
        // When the filter comes into use it starts from the current wet sample. Starting from 0,
        // or from a value left by earlier use, would make the wet signal jump.
        if (!c.tone_started) {
            c.tone_started = true;
            c.tone_l = finite_input(wet_l);
            c.tone_r = finite_input(wet_r);
        }
        c.tone_l = flush(c.tone_l + c.tone_coef * (wet_l - c.tone_l));
        c.tone_r = flush(c.tone_r + c.tone_coef * (wet_r - c.tone_r));
        wet_l = c.tone_l;
        wet_r = c.tone_r;
    } else {
        c.tone_started = false;
    }

    return {in_l + frame.mix * (wet_l - in_l), in_r + frame.mix * (wet_r - in_r)};
}

// Each side reads its tap, damps it and writes input plus feedback, so the signal circulates once
// per delay time.
Stereo process_flanger(FlangerState& f, Stereo in, const FlangerFrame& frame) {
    const float sr = f.sample_rate;
    const float in_l = in.left;
    const float in_r = in.right;

    f.phase += lfo_advance(f.advance, frame.rate, sr);
    f.phase = wrap_turns(f.phase);
    const float p = float(f.phase);
    // This phase may pass 1, which the triangle wraps and the sine repeats. At 180 degrees the
    // right LFO is the left one inverted.
    const float p_r = p + frame.phase / 360.0f;
    const float v_l = frame.triangle ? triangle_at(p) : sine_at(p);
    const float v_r = frame.triangle ? triangle_at(p_r) : sine_at(p_r);

    const float depth_s = sr * frame.depth / 1000.0f;
    const float delay_s = sr * frame.delay / 1000.0f;
    // Unlike the chorus, the depth is not reduced: with a delay of 48 samples and a depth of 96,
    // the sweep rests at one sample while the LFO is below about -0.49.
    const float d_l = std::max(v_l * depth_s + delay_s, 1.0f);
    const float d_r = std::max(v_r * depth_s + delay_s, 1.0f);
    // Both reads side by side (lanes 2 and 3 repeat them).
    const DelayLine* const lines[4] = {&f.line_l, &f.line_r, &f.line_l, &f.line_r};
    const lanes::F4 taps = read_delay_lines(lines, lanes::F4{d_l, d_r, d_l, d_r});
    const float r_l = taps[0];
    const float r_r = taps[1];

    float fb_l = r_l;
    float fb_r = r_r;
    if (frame.damping < 20000.0f) {
        if (!(frame.damping == f.damp_cutoff) || !(sr == f.damp_rate)) {
            f.damp_cutoff = frame.damping;
            f.damp_rate = sr;
            f.damp_coef = one_pole_coef(frame.damping, sr);
        }
        f.damp_l = flush(f.damp_l + f.damp_coef * (r_l - f.damp_l));
        f.damp_r = flush(f.damp_r + f.damp_coef * (r_r - f.damp_r));
        fb_l = f.damp_l;
        fb_r = f.damp_r;
    }
    // The loop cannot run away: writes are limited to +-32 and anything not normal is written as 0.
    push_delay_line(f.line_l, std::clamp(flush(in_l + frame.feedback * fb_l), -32.0f, 32.0f));
    push_delay_line(f.line_r, std::clamp(flush(in_r + frame.feedback * fb_r), -32.0f, 32.0f));

    // The mix takes the undamped taps, so damping is heard only in what has gone round the loop.
    return {in_l + frame.mix * (r_l - in_l), in_r + frame.mix * (r_r - in_r)};
}

}  // namespace korvane::effects
