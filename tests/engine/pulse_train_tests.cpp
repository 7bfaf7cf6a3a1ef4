/*
 * Steps a pulse train one sample at a time and checks when pulses begin, which of them sound, and
 * how the formant phases and the random walk move. A train must be reset before its first tick;
 * that tick begins pulse 0, and later pulses follow at the period set by the rate and the jitter.
 * Settings are passed on every tick, but the train keeps some of them for the whole pulse, so
 * tests change them between ticks on purpose. The random draws come from state inside the train,
 * which makes each run repeatable from its seed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/engine/pulse_train.h"
#include "src/engine/random.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace vorlix;
using MaskMode = params::MaskMode;

constexpr float kSr = 48000.0f;

// Fields not set here keep their defaults, which the tests rely on for no jitter, no spread and
// burst masking.
TrainSettings settings(float rate_hz) {
    TrainSettings s;
    s.rate_hz = rate_hz;
    s.formant_hz = {400.0f, 800.0f, 1200.0f};
    s.shape = {3.0f, 0.0f, params::Wave::Sine, params::Window::Tri};
    return s;
}

// Ticks until `periods` pulses have begun after the first; returns the samples taken.
int run_periods(PulseTrain& train, const TrainSettings& s, int periods) {
    // A new pulse is recognised by a change of burst_step, which works because neighbouring steps
    // differ even when 15 wraps to 0. Tick the train once after a reset before calling this, or
    // its very first pulse is counted as a period. It stops on the very sample that begins the
    // last pulse.
    int samples = 0;
    uint32_t step = train.burst_step;
    int begun = 0;
    while (begun < periods) {
        tick_train(train, s, kSr);
        ++samples;
        if (train.burst_step != step) {
            step = train.burst_step;
            ++begun;
        }
    }
    return samples;
}

TEST(PulseTrain, ResetSeedsTheGenerators) {
    PulseTrain t;
    reset_train(t, 0x12345679u);
    EXPECT_EQ(t.mask_rng, 0x12345679u);
    EXPECT_EQ(t.walk_rng, 0x12345678u ^ 0x5851F42Du);
    // Starting at step 15 lets the first pulse advance like any other and land on step 0.
    EXPECT_EQ(t.burst_step, 15u);
    EXPECT_EQ(t.walk_phase, 2.0f);
    EXPECT_FALSE(t.started);
}

TEST(PulseTrain, FirstTickBeginsAPulseAtPhaseZero) {
    PulseTrain t;
    reset_train(t, 99);
    TrainSettings s = settings(100.0f);
    s.shape.window = params::Window::Gauss;
    const TrainOutput out = tick_train(t, s, kSr);
    EXPECT_EQ(t.burst_step, 0u);
    EXPECT_TRUE(t.sounding);
    for (float x : out.samples) EXPECT_EQ(x, 0.0f);  // Gauss is 0 at phase 0
    // Each pulse shifts its sounding bit in at the bottom of the history, so the newest pulse is
    // bit 0.
    EXPECT_EQ(t.mask_history, 1u);

    // The pulse's draws: mask, jitter, then the seed.
    uint32_t rng = 99;
    // Three draws are made although burst masking without jitter needs none of the first two. The
    // count per pulse stays fixed, so changing those settings doesn't shift the later sequence.
    rng = xorshift32(xorshift32(xorshift32(rng)));
    EXPECT_EQ(t.mask_rng, rng);
    EXPECT_EQ(t.pulse_seed, rng);
}

TEST(PulseTrain, BurstPatterns) {
    struct Case {
        uint16_t pattern;
        uint16_t history_after_16;
    };
    // Pattern bit n belongs to step n, but the history shifts left, so after 16 pulses the bits
    // appear reversed: step 0 ends in bit 15, and steps 4 to 7 end in bits 11 to 8.
    const Case cases[] = {{0xFFFF, 0xFFFF}, {0x0000, 0x0000}, {0x0001, 0x8000}, {0x00F0, 0x0F00}};
    for (const Case& c : cases) {
        PulseTrain t;
        reset_train(t, 7);
        TrainSettings s = settings(1000.0f);
        s.burst_pattern = c.pattern;
        tick_train(t, s, kSr);
        // The tick above began the first pulse, so 15 more complete one pass through the pattern.
        run_periods(t, s, 15);
        EXPECT_EQ(t.burst_step, 15u);
        EXPECT_EQ(t.mask_history, c.history_after_16) << c.pattern;
    }
}

TEST(PulseTrain, RandomMaskingProbabilityEnds) {
    for (float p : {1.0f, 0.0f, NAN}) {
        PulseTrain t;
        reset_train(t, 1234);
        TrainSettings s = settings(2000.0f);
        s.mask_mode = MaskMode::Random;
        s.mask_probability = p;
        tick_train(t, s, kSr);
        run_periods(t, s, 15);
        // The probability is the chance that a pulse sounds. NaN must count as 0 and mask every
        // pulse.
        EXPECT_EQ(t.mask_history, p == 1.0f ? 0xFFFF : 0x0000) << p;
    }
    PulseTrain t;
    reset_train(t, 1234);
    TrainSettings s = settings(2000.0f);
    s.mask_mode = MaskMode::Random;
    s.mask_probability = 0.5f;
    int sounded = 0;
    tick_train(t, s, kSr);
    for (int i = 0; i < 400; ++i) {
        run_periods(t, s, 1);
        sounded += t.sounding ? 1 : 0;
    }
    // 200 of 400 are expected with a standard deviation of 10, so the limits lie five deviations
    // out. The fixed seed makes the count the same on each run.
    EXPECT_GT(sounded, 150);
    EXPECT_LT(sounded, 250);
}

TEST(PulseTrain, PeriodLengthFollowsRateAndJitter) {
    PulseTrain t;
    reset_train(t, 5);
    TrainSettings s = settings(480.0f);  // 100 samples per period
    tick_train(t, s, kSr);
    // The tolerance of one sample covers rounding in the accumulated phase, which can move the
    // last boundary to the next sample.
    EXPECT_NEAR(run_periods(t, s, 10), 1000, 1);
    EXPECT_EQ(t.period_scale, 1.0f);

    s.jitter = 1.0f;
    float lo = 10.0f;
    float hi = 0.0f;
    for (int i = 0; i < 200; ++i) {
        run_periods(t, s, 1);
        lo = std::min(lo, t.period_scale);
        hi = std::max(hi, t.period_scale);
    }
    // 2/3 and 2 are the reciprocals of 1.5 and 0.5. The tighter limits below them make sure the
    // draws really spread over that range instead of staying near 1.
    EXPECT_GE(lo, 2.0f / 3.0f);
    EXPECT_LE(hi, 2.0f);
    EXPECT_LT(lo, 0.75f);
    EXPECT_GT(hi, 1.6f);
}

TEST(PulseTrain, RateBelowMinimumRunsAtAThousandthOfAHertz) {
    PulseTrain a;
    PulseTrain b;
    reset_train(a, 3);
    reset_train(b, 3);
    const TrainSettings zero = settings(0.0f);
    const TrainSettings negative = settings(-50.0f);
    for (int i = 0; i < 1000; ++i) {
        tick_train(a, zero, kSr);
        tick_train(b, negative, kSr);
    }
    // The first tick leaves the phase at 0, so 1000 ticks advance it 999 times. A rate of zero or
    // less still moves, very slowly, and both give identical phases.
    EXPECT_NEAR(a.phase, 999.0 * 0.001 / 48000.0, 1e-12);
    EXPECT_EQ(a.phase, b.phase);
}

TEST(PulseTrain, FormantBelowTheRateFillsThePeriod) {
    PulseTrain t;
    reset_train(t, 11);
    TrainSettings s = settings(480.0f);
    s.formant_hz = {100.0f, 960.0f, 4800.0f};
    tick_train(t, s, kSr);
    // Half way through the period: formant 1 (raised to 480 Hz) at 0.5, formant 2 ended, formant 3 long gone.
    for (int i = 0; i < 50; ++i) tick_train(t, s, kSr);
    // 50 samples at 480 Hz make half a pulsaret, while at 960 Hz they make a whole one. Left at
    // 100 Hz, formant 1 would stand near 0.1 instead.
    EXPECT_NEAR(t.formant_phase[0], 0.5f, 1e-5f);
    EXPECT_NEAR(t.formant_phase[1], 1.0f, 1e-5f);
    // This tick evaluates formant 1 at about 0.51. At exactly 0.5 its three-cycle sine crosses 0,
    // and the check for a nonzero sample would mean nothing.
    const TrainOutput out = tick_train(t, s, kSr);
    EXPECT_NE(out.samples[0], 0.0f);
    EXPECT_EQ(out.samples[1], 0.0f);
    EXPECT_EQ(out.samples[2], 0.0f);
}

TEST(PulseTrain, NewPulseStartsAtTheSubSamplePosition) {
    PulseTrain t;
    reset_train(t, 11);
    TrainSettings s = settings(1000.0f);  // 48 samples per period
    s.formant_hz = {2000.0f, 2000.0f, 2000.0f};
    tick_train(t, s, kSr);
    while (t.burst_step == 0) tick_train(t, s, kSr);  // up to the boundary sample
    // The phase left over after the wrap, divided by the phase step, is the fraction of a sample
    // since the true boundary. The formant starts advanced by that fraction of its own step, 2000
    // / 48000, so pulse timing isn't rounded to whole samples.
    EXPECT_NEAR(t.formant_phase[0], float(t.phase / (1000.0 / 48000.0)) * 2000.0f / kSr, 1e-6f);
    EXPECT_LT(t.formant_phase[0], 2000.0f / kSr + 1e-6f);
}

TEST(PulseTrain, SpreadScalesTheWalkWhichAdvancesEitherWay) {
    PulseTrain quiet;
    PulseTrain wide;
    reset_train(quiet, 42);
    reset_train(wide, 42);
    TrainSettings s0 = settings(200.0f);
    TrainSettings s1 = s0;
    s1.spread = 1.0f;
    float seen = 0.0f;
    for (int i = 0; i < 48000; ++i) {
        const TrainOutput a = tick_train(quiet, s0, kSr);
        const TrainOutput b = tick_train(wide, s1, kSr);
        EXPECT_EQ(a.walk, 0.0f);
        EXPECT_LE(std::fabs(b.walk), 1.0f);
        seen = std::max(seen, std::fabs(b.walk));
    }
    EXPECT_GT(seen, 0.3f);
    // Spread scales only the output. With spread 0 the walk still draws and moves, so raising it
    // in mid-note joins the same walk.
    EXPECT_EQ(quiet.walk_rng, wide.walk_rng);
    EXPECT_EQ(quiet.walk_from, wide.walk_from);
}

TEST(PulseTrain, SameSeedAndSettingsGiveTheSameOutput) {
    PulseTrain a;
    PulseTrain b;
    reset_train(a, 0xABCDEF);
    reset_train(b, 0xABCDEF);
    TrainSettings s = settings(130.0f);
    // Noise, jitter, spread and random masking are all on, so that each kind of random draw takes
    // part in the comparison.
    s.shape.wave = params::Wave::Noise;
    s.jitter = 0.5f;
    s.spread = 0.7f;
    s.mask_mode = MaskMode::Random;
    s.mask_probability = 0.6f;
    for (int i = 0; i < 20000; ++i) {
        const TrainOutput x = tick_train(a, s, kSr);
        const TrainOutput y = tick_train(b, s, kSr);
        ASSERT_EQ(x.samples, y.samples);
        ASSERT_EQ(x.walk, y.walk);
    }
}

TEST(PulseTrain, WaveAndWindowHoldForTheWholePeriod) {
    PulseTrain t;
    reset_train(t, 8);
    TrainSettings s = settings(480.0f);
    tick_train(t, s, kSr);
    // Changed just after a pulse began. 50 of its 100 samples later the train must still use the
    // old pair, since a switch inside a pulse would make the waveform jump; the next pulse picks
    // up the new one.
    s.shape.wave = params::Wave::Pulse;
    s.shape.window = params::Window::Rect;
    for (int i = 0; i < 50; ++i) tick_train(t, s, kSr);
    EXPECT_EQ(t.wave, params::Wave::Sine);
    EXPECT_EQ(t.window, params::Window::Tri);
    run_periods(t, s, 1);
    EXPECT_EQ(t.wave, params::Wave::Pulse);
    EXPECT_EQ(t.window, params::Window::Rect);
}

}  // namespace
