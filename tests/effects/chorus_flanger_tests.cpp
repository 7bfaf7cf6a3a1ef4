/*
 * Checks the chorus and flanger from their building blocks up: LFO shapes, voice positions and pan
 * gains, then the frame-by-frame processing. A frame struct carries the settings for one call,
 * while delay lines, LFO phase, fades and filter memories live in a state object that each process
 * call advances. Results therefore depend on call history, and tests that compare two settings
 * give each its own fresh state. Some tests read or overwrite state fields directly to reach
 * conditions that audio output alone would not show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korvane/effects/chorus.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;

constexpr float kRate = 48000.0f;

// The initialiser is positional, so the values must stay in the order listed below. The defaults
// switch off what would blur a comparison: drift is 0 and the tone sits at 20 kHz, where the
// filter is bypassed.
ChorusFrame chorus_frame() {
    // rate, depth ms, delay ms, mix, spread, phase, tone, drift, voices, triangle
    return {0.6f, 4.0f, 12.0f, 1.0f, 1.0f, 90.0f, 20000.0f, 0.0f, 2, false};
}

TEST(ModShapes, SineTriangleAndTheirBlend) {
    struct Case {
        float phase, sine, triangle;
    };
    // Phase is counted in turns, so 1.25 must wrap to the same values as 0.25. The 0.125 row is
    // the one that tells the shapes apart: sin(45 degrees) is 0.7071 while the triangle is at 0.5.
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.25f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.0f}, {0.75f, -1.0f, -1.0f},
                          {0.125f, 0.70710678f, 0.5f}, {1.25f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(mod_sine(c.phase), c.sine, 1e-6f) << c.phase;
        EXPECT_NEAR(mod_triangle(c.phase), c.triangle, 1e-6f) << c.phase;
        // The second argument is the triangle's share. At phase 0.125 the blend is 0.25 * 0.5 +
        // 0.75 * 0.7071 = 0.6553.
        EXPECT_NEAR(mod_shape(c.phase, 0.25f), 0.25f * c.triangle + 0.75f * c.sine, 1e-6f);
    }
}

TEST(Chorus, VoicePositionsAndEqualPowerPans) {
    EXPECT_EQ(chorus_voice_position(1, 0, 1.0f), 0.0f);
    // Voices are spaced evenly from -1 to 1, so with four of them voice 1 sits at -1 + 2/3 = -1/3.
    const float four[] = {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(chorus_voice_position(4, i, 1.0f), four[i], 1e-6f);

    const ChorusPan wide = chorus_pan_gains(2, 1.0f);
    EXPECT_NEAR(wide[0].left, 1.0f, 1e-6f);
    EXPECT_NEAR(wide[0].right, 0.0f, 1e-6f);
    EXPECT_NEAR(wide[1].left, 0.0f, 1e-6f);
    EXPECT_NEAR(wide[1].right, 1.0f, 1e-6f);
    const ChorusPan centre = chorus_pan_gains(2, 0.0f);
    EXPECT_NEAR(centre[0].left, 0.70710678f, 1e-6f);
    EXPECT_NEAR(centre[1].right, 0.70710678f, 1e-6f);
    // A lone voice keeps unit gain whatever the spread, and the slots past the voice count stay at
    // zero.
    const ChorusPan one = chorus_pan_gains(1, 0.5f);
    EXPECT_EQ(one[0].left, 1.0f);
    EXPECT_EQ(one[1].left, 0.0f);
    // The summed power is 2 for each voice count, so adding voices does not add loudness. With
    // four voices each one contributes 0.5, against 1 with two.
    for (uint8_t n = 2; n <= 4; ++n) {
        const ChorusPan p = chorus_pan_gains(n, 0.7f);
        float power = 0.0f;
        for (uint8_t i = 0; i < n; ++i) power += p[i].left * p[i].left + p[i].right * p[i].right;
        EXPECT_NEAR(power, 2.0f, 1e-5f) << int(n);
        // The factor is 1 for two and three voices, where the fourth slot must be silent, and 0
        // for four voices, where that slot is in use.
        EXPECT_EQ(p[3].left * float(n < 4), 0.0f);
    }
}

TEST(Chorus, ToneResponseIsAOnePoleLowpass) {
    // The cutoff comes first, then the frequency being asked about. An ideal one-pole at 2 kHz
    // passes about 0.20 at 10 kHz and 0.89 at 1 kHz, which leaves room on both sides of the
    // bounds.
    EXPECT_NEAR(compute_tone_response(2000.0f, 0.0f, kRate), 1.0f, 1e-6f);
    EXPECT_LT(compute_tone_response(2000.0f, 10000.0f, kRate), 0.3f);
    EXPECT_GT(compute_tone_response(2000.0f, 1000.0f, kRate), 0.8f);
}

// Feeds the same signal to both channels and keeps the left output. The state is the caller's and
// is not reset, so a second run continues from the first.
std::vector<float> run_chorus(ChorusState& c, const std::vector<float>& in, const ChorusFrame& f) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out[i] = process_chorus(c, {in[i], in[i]}, f).left;
    }
    return out;
}

TEST(Chorus, DepthIsLimitedSoTheReadStaysAtLeastOneSampleBack) {
    // 1 ms delay is 48 samples; a 15 ms depth is reduced to 47 samples.
    const auto in = fx_test::sine(440.0, kRate, 20000, 0.5);
    ChorusFrame deep = chorus_frame();
    deep.delay = 1.0f;
    deep.depth = 15.0f;
    ChorusFrame limited = deep;
    // 47 samples written in milliseconds, about 0.979. The conversion back to samples may round,
    // hence the tolerance in the comparison below.
    limited.depth = 47.0f / kRate * 1000.0f;
    ChorusState a = create_chorus(kRate);
    ChorusState b = create_chorus(kRate);
    const auto x = run_chorus(a, in, deep);
    const auto y = run_chorus(b, in, limited);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(x[i], y[i], 1e-5f) << i;
}

TEST(Chorus, VoiceCountChangeCrossfadesOverTenMilliseconds) {
    ChorusState c = create_chorus(kRate);
    ChorusFrame f = chorus_frame();
    const Stereo in{0.1f, 0.1f};
    // The first frame takes its voice count at once; only later changes are faded.
    process_chorus(c, in, f);
    EXPECT_EQ(c.count, 2);
    f.voices = 4;
    process_chorus(c, in, f);
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(c.prev_count, 2);
    // Ten milliseconds are 480 frames, and the frame that sees the change already takes the first
    // step.
    EXPECT_NEAR(c.voice_fade, 1.0f / 480.0f, 1e-7f);
    // A change requested during the crossfade waits for it.
    f.voices = 1;
    // With the first step this makes 479 of 480, so the fade is one short of done and the request
    // for one voice is still pending.
    for (int i = 0; i < 478; ++i) process_chorus(c, in, f);
    EXPECT_EQ(c.count, 4);
    EXPECT_LT(c.voice_fade, 1.0f);
    // The first of these frames brings the fade to its end and a later one picks up the waiting
    // count; the third leaves room for rounding in the summed steps.
    for (int i = 0; i < 3; ++i) process_chorus(c, in, f);
    EXPECT_EQ(c.count, 1);
}

TEST(Chorus, ToneAtTwentyKilohertzBypassesTheFilter) {
    const auto in = fx_test::sine(9000.0, kRate, 4000, 0.5);
    ChorusFrame open = chorus_frame();
    ChorusFrame above = open;
    above.tone = 25000.0f;
    ChorusState a = create_chorus(kRate);
    ChorusState b = create_chorus(kRate);
    EXPECT_EQ(run_chorus(a, in, open), run_chorus(b, in, above));
    // The flag shows that the filter was skipped, not merely run wide open, which is also why the
    // two outputs can be compared exactly.
    EXPECT_FALSE(a.tone_started);
    ChorusFrame dark = open;
    dark.tone = 1000.0f;
    ChorusState d = create_chorus(kRate);
    const auto filtered = run_chorus(d, in, dark);
    EXPECT_TRUE(d.tone_started);
    EXPECT_LT(fx_test::rms(filtered, 2000), 0.5 * fx_test::rms(run_chorus(a, in, open), 2000));
}

TEST(Chorus, DriftStaysWithinTheDelayHeadroomAndBadInputIsSilenced) {
    ChorusState c = create_chorus(kRate);
    ChorusFrame f = chorus_frame();
    f.drift = 1.0f;
    f.voices = 3;
    f.triangle = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 96000; ++i) {
        const float l = i % 1000 == 0 ? nan : 0.3f;
        const float r = i % 777 == 0 ? std::numeric_limits<float>::infinity() : -0.3f;
        const bool bad = !std::isfinite(l) || !std::isfinite(r);
        const Stereo out = process_chorus(c, {l, r}, f);
        // Only frames with a bad input are excused. The delay is about 576 samples, so a NaN that
        // had been stored would surface in a later frame that is checked.
        if (!bad) {
            ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right)) << i;
        }
    }
    EXPECT_NE(c.drift_l.s2, 0.0f);
    EXPECT_EQ(c.shape_mix, 1.0f);
}

TEST(Chorus, VoicesReadTogetherSumAsTheyDoOneByOne) {
    // The newest samples are so large that a read one sample back overflows, where no voice reads;
    // a voice that is not there must not bring that into the sum.
    DelayLine line_l = make_delay_line(256);
    DelayLine line_r = make_delay_line(256);
    for (int i = 0; i < 256; ++i) {
        // These four samples have ages 0 to 3, exactly the ones a four-point read at a delay of 1
        // combines. Neighbours differ in sign, so their difference exceeds the float range.
        const bool newest = i >= 252;
        const float huge = (i % 2 ? 3e38f : -3e38f);
        push_delay_line(line_l, newest ? huge : 0.01f * float(i % 17) - 0.08f);
        push_delay_line(line_r, newest ? -huge : 0.02f * float(i % 11) - 0.1f);
    }
    const ChorusVoiceContext ctx{40.0f, 1.25f, -0.75f, 0.3f, 0.17f, 0.25f, 12.5f};
    struct Case {
        uint8_t count;
        float spread;
    };
    for (const Case c : {Case{1, 0.0f}, Case{2, 1.0f}, Case{3, 0.6f}, Case{4, 0.8f}}) {
        SCOPED_TRACE(int(c.count));
        const ChorusPan pan = chorus_pan_gains(c.count, c.spread);
        float want_l = 0.0f, want_r = 0.0f;
        for (uint32_t i = 0; i < c.count; ++i) {
            const float v = mod_shape(ctx.phase + float(i) * ctx.phase_step, ctx.shape_mix);
            const bool even = i % 2 == 0;
            // A single voice stays stereo: it reads both lines, each with its own drift, and uses
            // no pan gains.
            if (c.count == 1) {
                want_l = read_delay_line(line_l, v * ctx.depth + ctx.base_delay + ctx.drift_l);
                want_r = read_delay_line(line_r, v * ctx.depth + ctx.base_delay + ctx.drift_r);
                break;
            }
            // With several voices, even ones read the left line and odd ones the right, and each
            // tap is then panned into both outputs.
            const float drift = even ? ctx.drift_l : ctx.drift_r;
            const float tap = read_delay_line(even ? line_l : line_r, v * ctx.depth + ctx.base_delay + drift);
            want_l += pan[i].left * tap;
            want_r += pan[i].right * tap;
        }
        float l = 0.0f, r = 0.0f;
        read_chorus_voices(line_l, line_r, c.count, pan, ctx, l, r);
        // Exact equality means the grouped read has to add the voices in the same order as this
        // loop, since another order could change the last bit.
        EXPECT_EQ(l, want_l);
        EXPECT_EQ(r, want_r);
        EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
}

FlangerFrame flanger_frame(float feedback, float mix) {
    // rate 0 holds the LFO at phase 0, so the delay is exactly the base delay.
    return {0.0f, 2.0f, 3.0f, feedback, mix, 180.0f, 20000.0f, false};
}

TEST(Flanger, FeedbackRepeatsDecayByTheFeedbackPerPass) {
    FlangerState f = create_flanger(kRate);
    std::vector<float> out(600);
    for (size_t i = 0; i < out.size(); ++i) {
        const float x = i == 0 ? 1.0f : 0.0f;
        out[i] = process_flanger(f, {x, x}, flanger_frame(0.95f, 1.0f)).left;
    }
    // A read at 144 samples (3 ms) returns the sample written 145 frames before.
    EXPECT_EQ(fx_test::first_above(out, 1e-9f), 145u);
    // Each pass takes 145 frames and multiplies by 0.95, so the third echo is 0.95 * 0.95 =
    // 0.9025.
    EXPECT_NEAR(out[145], 1.0f, 1e-6f);
    EXPECT_NEAR(out[290], 0.95f, 1e-6f);
    EXPECT_NEAR(out[435], 0.9025f, 1e-6f);
}

TEST(Flanger, LoopIsLimitedAtExtremeFeedback) {
    FlangerState f = create_flanger(kRate);
    // Without a limit, an input of 100 at feedback 0.95 would build towards 100 / (1 - 0.95) =
    // 2000. The bound applies to what is stored in the lines, not just to the output.
    for (int i = 0; i < 20000; ++i) {
        process_flanger(f, {100.0f, -100.0f}, flanger_frame(0.95f, 0.5f));
    }
    for (float v : f.line_l.buffer) ASSERT_LE(std::fabs(v), 32.0f);
    for (float v : f.line_r.buffer) ASSERT_LE(std::fabs(v), 32.0f);
    // A recursive filter feeds on its own last value, so a NaN here would never leave by itself.
    // The lines still hold loud samples, yet the state must come out as exactly 0.
    f.damp_l = std::numeric_limits<float>::quiet_NaN();
    FlangerFrame damped = flanger_frame(0.9f, 1.0f);
    damped.damping = 3000.0f;
    process_flanger(f, {0.0f, 0.0f}, damped);
    EXPECT_EQ(f.damp_l, 0.0f);
}

TEST(Flanger, OppositePhaseMovesTheTwoDelaysApart) {
    // Left and right LFOs half a turn apart: a quarter turn in, one delay is longest and the other
    // shortest, so the echoes of an impulse arrive at different times.
    FlangerState f = create_flanger(kRate);
    // Rate 0 keeps the phase where it is set. The left sine is then at +1 and the right, half a
    // turn on, at -1.
    f.phase = 0.25;
    std::vector<float> left(600), right(600);
    for (size_t i = 0; i < left.size(); ++i) {
        const float x = i == 0 ? 1.0f : 0.0f;
        const Stereo out = process_flanger(f, {x, x}, flanger_frame(0.0f, 1.0f));
        left[i] = out.left;
        right[i] = out.right;
    }
    // 3 ms +- 2 ms: 240 and 48 samples.
    EXPECT_NEAR(double(fx_test::first_above(left, 1e-3f)), 241.0, 2.0);
    // One frame is added to each delay because the line is read before the new sample is written.
    // The margin allows for interpolation spreading the impulse over neighbouring samples.
    EXPECT_NEAR(double(fx_test::first_above(right, 1e-3f)), 49.0, 2.0);
}

}  // namespace
