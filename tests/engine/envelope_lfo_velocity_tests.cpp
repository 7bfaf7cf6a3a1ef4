/*
 * Checks the envelope, tempo-synced rates, LFO parameters and velocity curve as plain functions
 * and parameter objects, without a plug-in around them. The envelope tests call advance_envelope
 * once per sample on an EnvelopeStage, which holds the level and the current stage, and compare
 * sample counts with time * rate. The other tests compare texts, ids and computed values with
 * tables that include out-of-range and non-finite input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "korvane/params/env.h"
#include "korvane/params/lfo.h"
#include "korvane/params/velocity.h"

namespace {

using korvane::params::advance_envelope;
using korvane::params::EnvelopeStage;
using korvane::params::EnvStage;
using korvane::params::SyncDivision;

// Samples until the envelope leaves `stage` (at most `limit`).
int samples_in_stage(EnvelopeStage& env, EnvStage stage, bool gate_off, float a, float d, float s, float r,
                     float rate, int limit = 10'000'000) {
    // The call that leaves the stage is counted too, and `env` is then already in the next stage.
    // Reaching the limit is no failure in itself: it returns the limit, and the caller's expected
    // count has to catch it.
    int n = 0;
    while (env.stage == stage && n < limit) {
        advance_envelope(env, gate_off, a, d, s, r, rate);
        ++n;
    }
    return n;
}

TEST(Envelope, StagesTakeTheirTimes) {
    struct Case {
        const char* what;
        EnvelopeStage start;
        bool gate_off;
        float a, d, s, r;
        EnvStage stage;
        int expected_samples;
    };
    // Decay time is the time from 1 down to the sustain, whatever the distance: 0.1 s to 0.5 takes
    // 0.1 * 44100 = 4410 samples. Release time is the time of a full fall from 1 to 0, so a lower
    // start ends sooner: from 0.6 at 1 s it takes 0.6 s, or 26460 samples.
    const Case cases[] = {
        // 0.0001 s at 44100 Hz: 0.2268 per sample reaches 1 on the fifth.
        {"shortest attack", {0.0f, EnvStage::Attack}, false, 0.0001f, 1.0f, 0.5f, 1.0f, EnvStage::Attack, 5},
        {"attack 0 acts as 0.0001", {0.0f, EnvStage::Attack}, false, 0.0f, 1.0f, 0.5f, 1.0f, EnvStage::Attack, 5},
        {"attack 10 ms", {0.0f, EnvStage::Attack}, false, 0.01f, 1.0f, 0.5f, 1.0f, EnvStage::Attack, 441},
        // Sustain 1: the decay step is 0, so the level jumps to the sustain at once.
        {"decay to sustain 1", {1.0f, EnvStage::Decay}, false, 0.01f, 0.4f, 1.0f, 1.0f, EnvStage::Decay, 1},
        // Linear decay from 1 to 0.5 in 0.1 s.
        {"decay 0.1 s to 0.5", {1.0f, EnvStage::Decay}, false, 0.01f, 0.1f, 0.5f, 1.0f, EnvStage::Decay, 4410},
        // A release during the attack at 0.3 with release 0.6 s takes 0.18 s.
        {"release from 0.3", {0.3f, EnvStage::Attack}, true, 0.01f, 0.4f, 0.6f, 0.6f, EnvStage::Release, 7938},
        {"release from sustain", {0.6f, EnvStage::Sustain}, true, 0.01f, 0.4f, 0.6f, 1.0f, EnvStage::Release, 26460},
    };
    for (const Case& c : cases) {
        EnvelopeStage env = c.start;
        if (c.gate_off) {
            // The first call with the gate off moves to Release from whichever stage was running
            // and is counted as the 1 below.
            advance_envelope(env, true, c.a, c.d, c.s, c.r, 44100.0f);
            ASSERT_EQ(env.stage, EnvStage::Release) << c.what;
            const int n = 1 + samples_in_stage(env, EnvStage::Release, true, c.a, c.d, c.s, c.r, 44100.0f);
            // Summing the slope sample by sample in 32 bits drifts by a few samples over long releases.
            EXPECT_NEAR(n, c.expected_samples, std::max(1.0, 2e-4 * c.expected_samples)) << c.what;
            EXPECT_EQ(env.level, 0.0f) << c.what;
        } else {
            const int n = samples_in_stage(env, c.stage, false, c.a, c.d, c.s, c.r, 44100.0f);
            EXPECT_NEAR(n, c.expected_samples, 1) << c.what;
        }
    }
}

TEST(Envelope, AttackEndsExactlyAtOneAndDecayEndsExactlyAtSustain) {
    EnvelopeStage env{0.0f, EnvStage::Attack};
    samples_in_stage(env, EnvStage::Attack, false, 0.003f, 0.05f, 0.37f, 0.1f, 48000.0f);
    EXPECT_EQ(env.stage, EnvStage::Decay);
    // Exact, although the steps rarely sum to 1: the overshoot of the last attack step must be cut
    // off, or the decay would start too high.
    EXPECT_EQ(env.level, 1.0f);
    samples_in_stage(env, EnvStage::Decay, false, 0.003f, 0.05f, 0.37f, 0.1f, 48000.0f);
    EXPECT_EQ(env.stage, EnvStage::Sustain);
    EXPECT_EQ(env.level, 0.37f);
}

TEST(Envelope, SustainZeroWithLongDecayFallsLinearlyAndWaitsAtZero) {
    EnvelopeStage env{1.0f, EnvStage::Decay};
    const int n = samples_in_stage(env, EnvStage::Decay, false, 0.01f, 8.0f, 0.0f, 1.0f, 1000.0f);
    // 8 s at 1000 Hz are 8000 steps of 0.000125.
    EXPECT_NEAR(n, 8000, 2);
    // A sustain of 0 is silent but not finished: while the gate is held, the envelope must wait in
    // Sustain and not go to Idle.
    EXPECT_EQ(env.stage, EnvStage::Sustain);
    for (int i = 0; i < 100; ++i) advance_envelope(env, false, 0.01f, 8.0f, 0.0f, 1.0f, 1000.0f);
    EXPECT_EQ(env.stage, EnvStage::Sustain);
    EXPECT_EQ(env.level, 0.0f);
}

TEST(Envelope, SustainFollowsItsParameterAndBadSustainCountsAsZero) {
    EnvelopeStage env{0.6f, EnvStage::Sustain};
    advance_envelope(env, false, 0.01f, 0.4f, 0.8f, 0.6f, 48000.0f);
    // The sustain level is taken over within one sample, with no ramp from 0.6 to 0.8.
    EXPECT_EQ(env.level, 0.8f);
    advance_envelope(env, false, 0.01f, 0.4f, 7.0f, 0.6f, 48000.0f);
    EXPECT_EQ(env.level, 1.0f);
    advance_envelope(env, false, 0.01f, 0.4f, NAN, 0.6f, 48000.0f);
    EXPECT_EQ(env.level, 0.0f);
}

TEST(Envelope, GateOffWhileIdleKeepsItIdle) {
    EnvelopeStage env;
    for (int i = 0; i < 3; ++i) advance_envelope(env, true, 0.01f, 0.4f, 0.6f, 0.6f, 48000.0f);
    // Gate off must not start a release from Idle, or a voice that never sounded would count as
    // active.
    EXPECT_EQ(env.stage, EnvStage::Idle);
    EXPECT_EQ(env.level, 0.0f);
}

TEST(EnvParams, IdsNamesRangesAndTexts) {
    auto env = korvane::params::new_env_params("Env 1", {0.01f, 0.4f, 0.6f, 0.6f});
    const auto map = env.param_map();
    // An assertion, not an expectation, because the indexing below would run past the end of a
    // shorter map.
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[0].id, "atk");
    EXPECT_EQ(map[3].id, "rel");
    EXPECT_EQ(env.atk->name(), "Env 1 Attack");
    EXPECT_EQ(env.sus->name(), "Env 1 Sustain");
    EXPECT_EQ(env.atk->plain_to_text(0.01f), "0.010 s");
    EXPECT_EQ(env.sus->plain_to_text(0.6f), "0.60");
    // The lowest attack is 0.0001 s, the same floor the envelope applies to an attack of 0.
    EXPECT_FLOAT_EQ(env.atk->normalized_to_plain(0.0f), 0.0001f);
    EXPECT_FLOAT_EQ(env.dec->normalized_to_plain(1.0f), 8.0f);
    EXPECT_FLOAT_EQ(env.atk->text_to_plain("0.5 s").value(), 0.5f);
    EXPECT_FLOAT_EQ(env.rel->value(), 0.6f);
}

TEST(SyncDivision, RatesAtTempos) {
    struct Case {
        SyncDivision division;
        float tempo;
        std::optional<float> hz;
    };
    // The rate is tempo / 60 divided by the length in quarter notes. Four bars are 16 quarters, so
    // 2 / 16 = 0.125 Hz at 120 BPM, and a sixteenth triplet is 1/6 of a quarter, so 1.5 * 6 = 9 Hz
    // at 90 BPM. Infinity counts as not a number and gives 120 BPM, not the 999 limit.
    const Case cases[] = {
        {SyncDivision::Quarter, 120.0f, 2.0f},
        {SyncDivision::Bars4, 120.0f, 0.125f},
        {SyncDivision::SixteenthTriplet, 90.0f, 9.0f},
        {SyncDivision::EighthDotted, 120.0f, 2.0f / 0.75f},
        {SyncDivision::Quarter, 0.0f, 1.0f / 60.0f},       // tempo at least 1 BPM
        {SyncDivision::Quarter, -50.0f, 1.0f / 60.0f},
        {SyncDivision::Quarter, 5000.0f, 999.0f / 60.0f},  // at most 999 BPM
        {SyncDivision::Quarter, NAN, 2.0f},                // not a number: 120 BPM
        {SyncDivision::Quarter, INFINITY, 2.0f},
        {SyncDivision::Off, 120.0f, std::nullopt},
        {SyncDivision::Off, NAN, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hz = korvane::params::sync_division_hz(c.division, c.tempo);
        // Both must agree on having a value before either is dereferenced. Off has no rate at any
        // tempo, which differs from a rate of 0.
        ASSERT_EQ(hz.has_value(), c.hz.has_value()) << int(c.division) << " at " << c.tempo;
        if (hz) {
            // The tolerance scales with the rate, since the expected values run from 1/60 to over
            // 16 Hz.
            EXPECT_NEAR(*hz, *c.hz, 1e-5f * *c.hz) << int(c.division) << " at " << c.tempo;
        }
    }
    EXPECT_EQ(korvane::params::sync_division_from_index(0), SyncDivision::Off);
    EXPECT_EQ(korvane::params::sync_division_from_index(12), SyncDivision::ThirtySecond);
    // 12 is the last valid index. Anything outside the range falls back to Off, so a bad index
    // leaves the LFO free-running.
    EXPECT_EQ(korvane::params::sync_division_from_index(13), SyncDivision::Off);
    EXPECT_EQ(korvane::params::sync_division_from_index(-1), SyncDivision::Off);
}

TEST(LfoParams, SyncAndDelayAreHiddenUntilEnabled) {
    using namespace korvane::params;
    LfoParams plain = new_lfo_params("LFO 1", 0.5f, LfoShape::Sine);
    EXPECT_FALSE(plain.sync_enabled);
    EXPECT_FALSE(plain.delay_enabled);
    // Both parameters exist even when not enabled, so they can be asked for here. They are just
    // hidden.
    EXPECT_TRUE(plain.sync->hidden());
    EXPECT_TRUE(plain.delay->hidden());

    // Each helper takes the parameters by value or move and returns them with its own control
    // enabled, so the calls can be nested.
    LfoParams full = with_lfo_delay(with_lfo_sync(new_lfo_params("LFO 2", 2.0f, LfoShape::Triangle)));
    EXPECT_TRUE(full.sync_enabled);
    EXPECT_TRUE(full.delay_enabled);
    EXPECT_FALSE(full.sync->hidden());
    EXPECT_FALSE(full.delay->hidden());
    EXPECT_EQ(full.sync->name(), "LFO 2 Sync");
    EXPECT_EQ(full.delay->name(), "LFO 2 Delay");
    EXPECT_EQ(full.shape->index(), int(LfoShape::Triangle));
    EXPECT_EQ(full.shape->plain_to_text(5.0f), "S&H");
    EXPECT_EQ(full.sync->plain_to_text(7.0f), "1/8D");
    EXPECT_EQ(full.sync->plain_to_text(0.0f), "Hz");
    EXPECT_EQ(full.rate->plain_to_text(2.0f), "2.00 Hz");
    EXPECT_EQ(full.delay->plain_to_text(0.25f), "0.25 s");
    const auto map = full.param_map();
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[2].id, "sync");
    EXPECT_EQ(map[3].id, "delay");
}

TEST(VelocityCurve, SensitivityAndCurve) {
    struct Case {
        float sens, curve, velocity, expected;
    };
    // The table fits 1 - sens + sens * v^(2^(1.5 * curve)), with v clamped to 0..1 and NaN taken
    // as 0. Sensitivity 0.6 at velocity 0.5 gives 0.4 + 0.6 * 0.5 = 0.7. Curve 1 makes the
    // exponent 2^1.5 = 2.828, so 0.5 drops to about 0.14, and curve -1 makes it 0.354, so 0.5
    // rises to about 0.78.
    const Case cases[] = {
        {0.6f, 0.0f, 0.0f, 0.4f},
        {0.6f, 0.0f, 1.0f, 1.0f},
        {0.6f, 0.0f, 2.0f, 1.0f},  // clamped
        {0.6f, 0.0f, 0.5f, 0.7f},
        {0.0f, 1.0f, 0.1f, 1.0f},  // no sensitivity: every note 1
        {1.0f, 0.0f, 0.0f, 0.0f},  // full sensitivity: velocity 0 is silent
        {1.0f, 1.0f, 0.5f, std::pow(0.5f, 2.828427f)},
        {1.0f, -1.0f, 0.5f, std::pow(0.5f, 0.35355338f)},
        {0.6f, 0.0f, NAN, 0.4f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(korvane::params::velocity_curve(c.sens, c.curve, c.velocity), c.expected, 1e-5f)
            << c.sens << " " << c.curve << " " << c.velocity;
    }
    auto vel = korvane::params::new_velocity_params(0.6f);
    EXPECT_EQ(vel.sens->name(), "Vel Sens");
    EXPECT_EQ(vel.curve->plain_to_text(-0.5f), "-0.50");
    // At velocity 0 the curve has no effect, so this checks that the overload reads the
    // sensitivity from the parameters: 1 - 0.6 = 0.4.
    EXPECT_NEAR(korvane::params::velocity_curve(vel, 0.0f), 0.4f, 1e-6f);
}

}  // namespace
