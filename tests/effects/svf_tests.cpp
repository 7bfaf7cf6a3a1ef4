/*
 * Checks the state-variable filter against closed-form values, then holds the stereo filter effect
 * to two separate single filters. process_svf limits cutoff and resonance, designs the
 * coefficients g and k, and steps the integrator states ic1 and ic2, all kept in one Svf next to
 * the cutoff last used. The stereo tests compare with exact equality, so the effect has to do the
 * same float operations in the same order as the single filter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "korvane/effects/svf.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;
using fx_test::take;
using korvane::FilterMode;

TEST(Svf, CutoffIsClampedToTwentyHertzAndTheRateLimit) {
    struct Case {
        float cutoff, rate, used;
    };
    // The upper limit is 0.45 of the rate: 44100 * 0.45 = 19845 and 8000 * 0.45 = 3600. NaN must
    // land on the 20 Hz floor, not pass through the comparisons.
    const Case cases[] = {
        {20000.0f, 44100.0f, 19845.0f},
        {5000.0f, 8000.0f, 3600.0f},
        {10.0f, 44100.0f, 20.0f},
        {std::numeric_limits<float>::quiet_NaN(), 44100.0f, 20.0f},
        {1000.0f, 48000.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        Svf svf;
        process_svf(svf, 0.0f, c.cutoff, 0.0f, c.rate);
        EXPECT_FLOAT_EQ(svf.cached_cutoff, c.used) << c.cutoff << " Hz at " << c.rate;
        // tan(pi * fc / rate) grows without bound as fc nears half the rate. At the 0.45 limit it
        // is still about 6.3.
        EXPECT_FLOAT_EQ(svf.g, std::tan(std::numbers::pi_v<float> * c.used / c.rate));
    }
}

// The damping k that a resonance designs.
float damping(float resonance) {
    // Calls the design directly, without a sample, so that k can be read on its own.
    Svf svf;
    design_svf(svf, 1000.0f, resonance, 48000.0f);
    return svf.k;
}

TEST(Svf, ResonanceMapsToDampingWithNaNAsZero) {
    EXPECT_FLOAT_EQ(damping(0.0f), 2.0f);
    // The values fit k = 2 * (1 - r) with r held to 0..0.99. Resonance 1 therefore gives 0.02
    // instead of 0, which would leave the filter with no damping at all.
    EXPECT_NEAR(damping(1.0f), 0.02f, 1e-6f);
    EXPECT_EQ(damping(0.99f), damping(1.0f));
    EXPECT_FLOAT_EQ(damping(std::numeric_limits<float>::quiet_NaN()), 2.0f);
    EXPECT_FLOAT_EQ(damping(-1.0f), 2.0f);
}

// The trapezoidal design is exact at the cutoff: with no resonance (k = 2) lowpass, highpass and
// bandpass pass 1 / k of the amplitude there, the notch nothing.
TEST(Svf, ModesHaveTheirAnalogueResponseAtTheCutoff) {
    const float rate = 48000.0f;
    const float fc = 1000.0f;
    struct Case {
        FilterMode mode;
        double amplitude;
    };
    const Case cases[] = {{FilterMode::Lowpass, 0.5}, {FilterMode::Highpass, 0.5}, {FilterMode::Bandpass, 0.5},
                          {FilterMode::Notch, 0.0}};
    for (const Case& c : cases) {
        Svf svf;
        // The mode is part of the Svf, not an argument of process_svf, so it has to be set before
        // the first sample.
        svf.mode = c.mode;
        const auto in = fx_test::sine(fc, rate, 48000);
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i) out[i] = process_svf(svf, in[i], fc, 0.0f, rate);
        // The RMS of a sine is its peak divided by sqrt(2), so the factor turns it back into an
        // amplitude to compare with 1 / k = 0.5.
        EXPECT_NEAR(fx_test::rms(out, 24000) * std::sqrt(2.0), c.amplitude, 0.01) << int(c.mode);
    }
}

TEST(Svf, NotchIsInputMinusKTimesBand) {
    Svf a;
    design_svf(a, 800.0f, 0.4f, 44100.0f);
    // The loop steps without designing again, so one reading of k holds for all samples.
    const float k = a.k;
    const auto in = fx_test::sine(300.0, 44100.0, 200);
    for (float x : in) {
        const SvfOutputs o = step_svf(a, a, x);
        EXPECT_NEAR(o.notch, x - k * o.band, 1e-6f);
    }
}

TEST(Svf, HighestResonanceRingsButStaysStable) {
    Svf svf;
    svf.mode = FilterMode::Bandpass;
    float peak = 0.0f;
    float last = 0.0f;
    for (int i = 0; i < 44100 * 2; ++i) {
        // A single impulse followed by two seconds of silence. With k = 0.02 the ringing at 1000
        // Hz falls as exp(-0.01 * 2 * pi * 1000 * t) and is a thousandth of its start after about
        // 0.11 s.
        last = process_svf(svf, i == 0 ? 1.0f : 0.0f, 1000.0f, 1.0f, 44100.0f);
        peak = std::max(peak, std::fabs(last));
    }
    // Guards the decay check below: a filter that gave no output at all would pass that one.
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(std::fabs(last), 1e-3f);
}

TEST(Svf, NonFiniteStateIsClearedBeforeTheSample) {
    Svf svf;
    svf.ic1 = std::numeric_limits<float>::quiet_NaN();
    svf.ic2 = std::numeric_limits<float>::infinity();
    const float y = process_svf(svf, 0.5f, 1000.0f, 0.5f, 44100.0f);
    // The output shows the order. If the states were cleared after the sample, they would end
    // finite but y would already be NaN.
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_TRUE(std::isfinite(svf.ic1));
    EXPECT_TRUE(std::isfinite(svf.ic2));
}

TEST(FilterEffect, MixZeroReturnsTheInputAndResetKeepsTheCache) {
    Svf l, r;
    float left = 0.3f, right = -0.7f;
    take(left, right, process_filter_effect(l, r, {left, right}, {500.0f, 0.5f, 0.0f, FilterMode::Highpass}, 44100.0f));
    EXPECT_EQ(left, 0.3f);
    EXPECT_EQ(right, -0.7f);
    // The mode must reach the filter even when mix 0 hides the wet signal.
    EXPECT_EQ(l.mode, FilterMode::Highpass);
    reset_svf(l);
    EXPECT_EQ(l.ic1, 0.0f);
    EXPECT_EQ(l.ic2, 0.0f);
    // The reset clears the integrators but keeps the cutoff the design was made for.
    EXPECT_EQ(l.cached_cutoff, 500.0f);
}

// The stereo effect must be two independent channels of the single filter: each channel its own
// states (a non-finite state cleared in that channel only), both with one design, in every mode.
TEST(FilterEffect, BothChannelsMatchTheSingleFilter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        FilterMode mode;
        float mix;
        bool bad_right_state;  // the right channel starts from a NaN state
    };
    const Case cases[] = {{FilterMode::Lowpass, 1.0f, false},  {FilterMode::Highpass, 0.5f, false},
                          {FilterMode::Bandpass, 1.0f, false}, {FilterMode::Notch, 0.25f, false},
                          {FilterMode::Lowpass, 0.75f, true},  {FilterMode::Notch, 1.0f, true}};
    for (const Case& c : cases) {
        Svf l, r, single_l, single_r;
        single_l.mode = single_r.mode = c.mode;
        for (int i = 0; i < 400; ++i) {
            // Both right-hand filters get the NaN in the same frame. The left ones do not, so
            // clearing the left channel along with the right would show as a mismatch on the left.
            if (i == 200 && c.bad_right_state) r.ic1 = single_r.ic1 = nan;
            // Moves by 10 Hz per frame, from 300 to 4290 Hz, so a new design is needed each time.
            const float cutoff = 300.0f + 10.0f * float(i);
            const float x_l = std::sin(0.05f * float(i));
            const float x_r = 0.5f * std::cos(0.13f * float(i));
            float left = x_l, right = x_r;
            take(left, right, process_filter_effect(l, r, {left, right}, {cutoff, 0.7f, c.mix, c.mode}, 48000.0f));
            const float wet_l = process_svf(single_l, x_l, cutoff, 0.7f, 48000.0f);
            const float wet_r = process_svf(single_r, x_r, cutoff, 0.7f, 48000.0f);
            // Keep this form of the mix. x * (1 - mix) + wet * mix is the same in algebra but
            // rounds differently, and the comparison is exact.
            ASSERT_EQ(left, x_l + c.mix * (wet_l - x_l)) << int(c.mode) << " frame " << i;
            ASSERT_EQ(right, x_r + c.mix * (wet_r - x_r)) << int(c.mode) << " frame " << i;
        }
        EXPECT_EQ(l.ic1, single_l.ic1);
        EXPECT_EQ(r.ic2, single_r.ic2);
    }
}

// Values held from frame to frame skip the clamping when they equal the design's cache; a change of
// rate and values out of range (held or not) must still design as the single filter does.
TEST(FilterEffect, HeldValuesFollowTheSingleFilterThroughRateChangesAndClamping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Held {
        float cutoff, resonance, rate;
    };
    // Each step aims at one way a held value can go stale. The second keeps 500 Hz but changes the
    // rate, so g must change. The third is clamped to 19845 Hz and 0.99, and the fifth passes
    // those limits directly. The sixth changes the rate while both values stay in range. At a rate
    // of 0.5 the upper limit is 0.225 Hz, below the 20 Hz floor, so the bounds cross.
    const Held segments[] = {{500.0f, 0.3f, 48000.0f},   {500.0f, 0.3f, 44100.0f},  {30000.0f, 1.0f, 44100.0f},
                             {nan, -1.0f, 44100.0f},     {19845.0f, 0.99f, 44100.0f}, {19845.0f, 0.99f, 96000.0f},
                             {500.0f, 0.3f, 0.5f},       {500.0f, 0.3f, 48000.0f}};
    Svf l, r, single_l, single_r;
    single_l.mode = single_r.mode = FilterMode::Bandpass;
    // Runs on across the segments, so the input stays continuous and the filter states carry over
    // each change.
    int i = 0;
    for (const Held& h : segments) {
        for (int n = 0; n < 50; ++n, ++i) {
            const float x_l = std::sin(0.05f * float(i));
            const float x_r = 0.5f * std::cos(0.13f * float(i));
            float left = x_l, right = x_r;
            take(left, right, process_filter_effect(l, r, {left, right}, {h.cutoff, h.resonance, 1.0f, FilterMode::Bandpass}, h.rate));
            const float wet_l = process_svf(single_l, x_l, h.cutoff, h.resonance, h.rate);
            const float wet_r = process_svf(single_r, x_r, h.cutoff, h.resonance, h.rate);
            // Not shortened to wet_l, because x + (wet - x) can round to a neighbouring float.
            ASSERT_EQ(left, x_l + (wet_l - x_l)) << "frame " << i;
            ASSERT_EQ(right, x_r + (wet_r - x_r)) << "frame " << i;
        }
    }
}

}  // namespace
