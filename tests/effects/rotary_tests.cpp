/*
 * Feeds the rotary effect stereo frames and checks rotor speeds, delay line sizes, microphone
 * levels, control changes, reset and recovery from non-finite values. Delay lines, filter states,
 * rotor phases and prepared controls live in a RotaryState made by create_rotary, and
 * process_rotary advances it by one frame under a RotaryFrame of settings. Because the rotors keep
 * their speed between calls, several tests first run for many seconds to reach a known speed and
 * then measure the next change from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korvane/effects/rotary.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;
using fx_test::take;

constexpr float kRate = 48000.0f;

// The values are positional and the first four are all floats, so reordering those members of
// RotaryFrame would still compile and would change what the tests here set.
RotaryFrame frame(RotarySpeed speed, bool brake = false) { return {0.6f, 120.0f, 0.0f, 1.0f, speed, brake}; }

// Both channels restart from `input` on each pass, so an output is never fed back in. The default
// input of 0 suits tests that look at rotor motion alone, since the rotors turn without a signal.
void run(RotaryState& r, size_t frames, const RotaryFrame& f, float input = 0.0f) {
    for (size_t i = 0; i < frames; ++i) {
        float l = input, rr = input;
        take(l, rr, process_rotary(r, {l, rr}, f));
    }
}

TEST(Rotary, LinesArePowersOfTwoLongEnoughForSixMetres) {
    struct Case {
        float rate;
        uint32_t size;
    };
    // Six metres at about 343 m/s last 17.5 ms. That is 840 samples at 48000 Hz, rounded up to
    // 1024, and 140 samples at 8000 Hz, rounded up to 256.
    const Case cases[] = {{44100.0f, 1024}, {48000.0f, 1024}, {96000.0f, 2048}, {8000.0f, 256}, {384000.0f, 8192}};
    for (const Case& c : cases) EXPECT_EQ(delay_line_size(create_rotary(c.rate).horn_line), c.size) << c.rate;
}

TEST(Rotary, RotorsSettleAtTheirSpeeds) {
    RotaryState r = create_rotary(kRate);
    run(r, size_t(kRate * 40), frame(RotarySpeed::Slow));
    EXPECT_NEAR(r.horn.speed, 0.7333333333333333, 1e-6);
    // The sign is the direction of rotation: the drum turns against the horn.
    EXPECT_NEAR(r.drum.speed, -0.7, 1e-6);
    run(r, size_t(kRate * 60), frame(RotarySpeed::Fast));
    EXPECT_NEAR(r.horn.speed, 6.7, 1e-6);
    EXPECT_NEAR(r.drum.speed, -6.2, 1e-6);
}

TEST(Rotary, SpinUpCoversNinetyFivePercentInItsTime) {
    RotaryState r = create_rotary(kRate);
    run(r, size_t(kRate * 40), frame(RotarySpeed::Slow));
    const double horn0 = r.horn.speed;
    run(r, size_t(kRate * 1.8), frame(RotarySpeed::Fast));
    // Measures the share of the way covered, not the speed itself. From 0.7333 to 6.7 the way is
    // 5.967, so after 1.8 s the horn should be near 0.7333 + 0.95 * 5.967 = 6.40.
    EXPECT_NEAR((r.horn.speed - horn0) / (6.7 - horn0), 0.95, 1e-3);
    RotaryState d = create_rotary(kRate);
    run(d, size_t(kRate * 7.0), frame(RotarySpeed::Fast));
    // The new rotary starts at rest, so the plain ratio is already the share covered: the drum
    // should be near -5.89 after 7 s.
    EXPECT_NEAR(d.drum.speed / -6.2, 0.95, 1e-3);
}

TEST(Rotary, BrakeAndStopSnapToZero) {
    struct Case {
        bool brake;
        double horn_time;
    };
    // Brake: 0.6 s for 95 % of the horn's travel; Stop without brake: the 2.4 s slow-down.
    const Case cases[] = {{true, 0.6}, {false, 2.4}};
    for (const Case& c : cases) {
        RotaryState r = create_rotary(kRate);
        run(r, size_t(kRate * 60), frame(RotarySpeed::Fast));
        run(r, size_t(kRate * c.horn_time), frame(RotarySpeed::Stop, c.brake));
        EXPECT_NEAR(r.horn.speed / 6.7, 0.05, 1e-3) << c.brake;
        run(r, size_t(kRate * 30), frame(RotarySpeed::Stop, c.brake));
        // Exact equality needs a snap. Losing 95 % per 2.4 s would still leave about 2e-17 of the
        // speed after the further 30 s, and that is not 0.
        EXPECT_EQ(r.horn.speed, 0.0) << c.brake;
        EXPECT_EQ(r.drum.speed, 0.0) << c.brake;
    }
}

// A horn facing the microphone is heard at full level over distance d - r; facing away at -8 dB
// over d + r. With a constant signal in the line the path filters settle on it.
TEST(Rotary, MicrophoneLevelFollowsTheRotorAngleAndDistance) {
    RotaryState r = create_rotary(kRate);
    // With 1 in each cell, a read at whatever delay gives 1, so the measured output is the path
    // gain alone.
    for (uint32_t i = 0; i < delay_line_size(r.horn_line); ++i) push_delay_line(r.horn_line, 1.0f);
    const float d = 1.0f;
    // Both microphones stand at the same point, which is why left and right must agree exactly
    // below.
    const std::array<MicPoint, 2> mics = {MicPoint{d, 0.0f}, MicPoint{d, 0.0f}};
    struct Case {
        double phase;
        float expected;
    };
    // Phase counts in turns, so 0.5 faces away. With d = 1 the expected levels are 1 / 0.85 =
    // 1.176 and 0.3981 / 1.15 = 0.346, where 10^-0.4 is -8 dB as an amplitude factor.
    const Case cases[] = {{0.0, d / (d - 0.15f)}, {0.5, d / (d + 0.15f) * std::pow(10.0f, -0.4f)}};
    for (const Case& c : cases) {
        RotorPaths paths{};
        float left = 0.0f, right = 0.0f;
        // The phase is passed in and stays fixed, so the rotor stands still while the paths,
        // zeroed for each case, settle.
        for (int i = 0; i < 2000; ++i) {
            process_rotary_channel({&r.horn_line, c.phase, 0.15f, 0.0f, true}, kRate, r.tables, paths,
                                   mics, d, left, right);
        }
        EXPECT_NEAR(left, c.expected, 1e-4f) << c.phase;
        EXPECT_EQ(left, right);
    }
}

TEST(Rotary, SpreadZeroGivesIdenticalChannelsAndDistanceIsClamped) {
    const auto in = fx_test::sine(1500.0, kRate, 20000, 0.5);
    RotaryFrame centred = frame(RotarySpeed::Fast);
    centred.spread = 0.0f;
    RotaryState r = create_rotary(kRate);
    for (float x : in) {
        float l = x, rr = x;
        take(l, rr, process_rotary(r, {l, rr}, centred));
        // Exact equality: at spread 0 both channels must go through the same arithmetic, not
        // merely come out close.
        ASSERT_EQ(l, rr);
    }
    RotaryFrame near = frame(RotarySpeed::Fast);
    near.distance = 0.1f;
    RotaryFrame limit = near;
    // 0.4 is the lower limit of the distance, so 0.1 must give the very same samples.
    limit.distance = 0.4f;
    RotaryState a = create_rotary(kRate);
    RotaryState b = create_rotary(kRate);
    for (float x : in) {
        float la = x, ra = x, lb = x, rb = x;
        take(la, ra, process_rotary(a, {la, ra}, near));
        take(lb, rb, process_rotary(b, {lb, rb}, limit));
        ASSERT_EQ(la, lb);
        ASSERT_EQ(ra, rb);
    }
}

// The controls are prepared only when one of them changes: every change is heard from the frame it
// arrives in, exactly as by a rotary that prepares them anew on every frame.
TEST(Rotary, EveryControlChangeIsHeardAtOnce) {
    const auto in = fx_test::sine(700.0, kRate, 3000, 0.5);
    struct Case {
        const char* name;
        void (*change)(RotaryFrame&);
    };
    const Case cases[] = {
        {"distance", [](RotaryFrame& f) { f.distance = 1.3f; }},
        {"spread", [](RotaryFrame& f) { f.spread = 40.0f; }},
        {"balance", [](RotaryFrame& f) { f.balance = -0.5f; }},
        {"mix", [](RotaryFrame& f) { f.mix = 0.25f; }},
        {"speed", [](RotaryFrame& f) { f.speed = RotarySpeed::Slow; }},
        {"brake", [](RotaryFrame& f) { f.brake = true; }},
        {"NaN distance", [](RotaryFrame& f) { f.distance = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        RotaryState r = create_rotary(kRate);
        RotaryFrame f = frame(RotarySpeed::Fast);
        size_t i = 0;
        for (; i < 1000; ++i) {
            float l = in[i], rr = in[i];
            take(l, rr, process_rotary(r, {l, rr}, f));
        }
        // The copy is taken after 1000 frames and so shares the audio history and rotor phases.
        // From here the two states differ just in how their controls are prepared.
        RotaryState fresh = r;
        c.change(f);
        for (; i < in.size(); ++i) {
            // Default controls make the next call prepare everything again. The NaN distance case
            // is the awkward one: NaN never equals itself, so a plain comparison with the last
            // value always reports a change.
            fresh.controls = RotaryControls{};
            float l = in[i], rr = in[i], fl = in[i], fr = in[i];
            take(l, rr, process_rotary(r, {l, rr}, f));
            take(fl, fr, process_rotary(fresh, {fl, fr}, f));
            ASSERT_EQ(l, fl) << c.name << " at " << i;
            ASSERT_EQ(rr, fr) << c.name << " at " << i;
        }
    }
}

TEST(Rotary, BalanceTradesHornAgainstDrum) {
    // A 3 kHz tone lives in the horn band: balance +1 raises it by about 6 dB against balance 0.
    const auto in = fx_test::sine(3000.0, kRate, 48000, 0.3);
    double level[2];
    for (int k = 0; k < 2; ++k) {
        // A new rotary at Stop stays at rest, so rotation does not modulate the level being
        // compared.
        RotaryFrame f = frame(RotarySpeed::Stop);
        f.balance = float(k);
        RotaryState r = create_rotary(kRate);
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            float l = in[i], rr = in[i];
            take(l, rr, process_rotary(r, {l, rr}, f));
            out[i] = l;
        }
        level[k] = fx_test::rms(out, 24000);
    }
    // 6 dB is a doubling of amplitude: 20 * log10(2) = 6.02.
    EXPECT_NEAR(fx_test::to_db(level[1] / level[0]), 6.0, 0.5);
}

TEST(Rotary, ResetClearsAudioButKeepsTheRotorsTurning) {
    RotaryState r = create_rotary(kRate);
    // The constant 0.4 fills line and filters with non-zero audio, so the zeros checked after the
    // reset are the work of the reset.
    run(r, 30000, frame(RotarySpeed::Fast), 0.4f);
    const double phase = r.horn.phase;
    const double speed = r.drum.speed;
    reset_rotary(r);
    EXPECT_EQ(r.horn.phase, phase);
    EXPECT_EQ(r.drum.speed, speed);
    for (float v : r.horn_line.buffer) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(r.horn_paths[0], 0.0f);
    EXPECT_EQ(r.split_a.ic1, 0.0f);
    EXPECT_EQ(r.horn_lowpass.ic2, 0.0f);
}

TEST(Rotary, BadInputAndInjectedNaNStatesStaySilent) {
    RotaryState r = create_rotary(kRate);
    run(r, 1000, frame(RotarySpeed::Fast), 0.4f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Poisons one state each in the band split, the horn lowpass and both path sets, plus pk_s1,
    // since a single non-finite value left in a recursive filter would stay there for good.
    r.split_b.ic1 = nan;
    r.pk_s1 = nan;
    r.horn_lowpass.ic1 = nan;
    r.horn_paths[1] = nan;
    r.drum_paths[2] = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 2000; ++i) {
        float l = i % 100 == 0 ? nan : 0.2f;
        float rr = 0.2f;
        RotaryFrame f = frame(RotarySpeed::Fast);
        f.mix = 0.5f;
        // Must be read before take overwrites l with the output. Frames whose own input is NaN are
        // exempt, as the half-dry mix lets the input through, but the very next frame has to be
        // finite again.
        const bool bad = !std::isfinite(l);
        take(l, rr, process_rotary(r, {l, rr}, f));
        if (!bad) {
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(rr)) << i;
        }
    }
}

}  // namespace
