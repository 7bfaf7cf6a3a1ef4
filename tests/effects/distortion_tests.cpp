/*
 * Drives the stereo distortion effect one sample at a time and checks its output and the fields of
 * its state. A DistortionState carries the filter memory, the shape crossfade and the level match,
 * so samples must go in order, and signals to be compared run through separate states. Most tests
 * build the settings with frame, then send a signal through run or one value through process_once;
 * both feed the two channels alike and keep the left result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

#include "korvane/effects/distortion.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;
using fx_test::take;

constexpr float kRate = 44100.0f;

// The values are positional and must follow the field order of DistortionFrame. Tests that need
// bias, presence or keep set them by name on the returned copy.
DistortionFrame frame(float drive, float mix, DistShape shape = DistShape::Soft) {
    // Tone 1 (open), presence 0, low cut 20 Hz, crossover 150 Hz, no keep.
    return {drive, 1.0f, mix, 0.0f, 20.0f, 0.0f, 150.0f, 0.0f, shape};
}

// Both channels fed `in`; the left output.
std::vector<float> run(DistortionState& c, const std::vector<float>& in, const DistortionFrame& p) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        float right = in[i];
        out[i] = in[i];
        // out[i] is both the left input and the place for the left result: the braced pair is
        // evaluated before take writes to it.
        take(out[i], right, process_distortion(c, {out[i], right}, p, kRate));
    }
    return out;
}

float process_once(DistortionState& c, float x, const DistortionFrame& p) {
    float right = x;
    take(x, right, process_distortion(c, {x, right}, p, kRate));
    return x;
}

// The shaper returns the mean of its curve between the preceding input xp and the current x, (F(x)
// - F(xp)) / (x - xp) with F the antiderivative. When the two inputs meet, that quotient is 0 / 0
// and the curve itself at x is the expected result.
TEST(ShapeDistortion, AntiderivativeShapesMatchTheirClosedForms) {
    struct Case {
        DistShape shape;
        float x, xp, expected;
    };
    const float pi = std::numbers::pi_v<float>;
    // Hard, 0.4 after -0.2: F is x * x / 2 inside the clip range, so (0.08 - 0.02) / 0.6 = 0.1.
    // Hard, 2 after 0: F(2) is 2 - 0.5 = 1.5, and 1.5 / 2 = 0.75. The 1e-7 step is about one float
    // step at 2, too small for a usable quotient.
    const Case cases[] = {
        {DistShape::Soft, 0.5f, 0.5f, std::tanh(0.5f)},
        {DistShape::Soft, 1.0f, 0.0f, std::log(std::cosh(1.0f))},
        {DistShape::Soft, 30.0f, 29.0f, 1.0f},
        {DistShape::Hard, 0.4f, -0.2f, 0.1f},
        {DistShape::Hard, 3.0f, 1.5f, 1.0f},
        {DistShape::Hard, -3.0f, -1.5f, -1.0f},
        {DistShape::Hard, 2.0f, 0.0f, 0.75f},
        {DistShape::Hard, 2.0f, 2.0f - 1e-7f, 1.0f},
        {DistShape::Fold, 0.5f, 0.5f, std::sin(pi / 4.0f)},
        {DistShape::Fold, 1.0f, 0.0f, std::sin(pi / 4.0f) * std::sin(pi / 4.0f) / (pi / 4.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(shape_distortion(c.shape, c.x, c.xp), c.expected, 1e-5f)
            << int(c.shape) << " " << c.x << " " << c.xp;
    }
}

TEST(Distortion, OneUlpUpstreamStaysBelowMinus110DbfsAtTheOutput) {
    // The anti-aliased shaper divides by input steps down to 0.001: its antiderivatives must not
    // turn a rounding change upstream into an audible one. A slow sweep keeps most steps small.
    struct Case {
        DistShape shape;
        float drive, bias, presence;
    };
    const Case cases[] = {{DistShape::Soft, 20.0f, 0.0f, 12.0f},
                          {DistShape::Soft, 6.0f, 0.4f, 0.0f},
                          {DistShape::Hard, 20.0f, 0.0f, 12.0f},
                          {DistShape::Hard, 3.0f, -0.3f, 6.0f},
                          {DistShape::Fold, 8.0f, 0.2f, 12.0f}};
    const auto base = fx_test::sine(30.0, kRate, 22050, 0.4);
    std::vector<float> nudged(base);
    // Moving only every third sample changes the steps between neighbours as well as the values.
    for (size_t i = 0; i < nudged.size(); i += 3) nudged[i] = std::nextafter(nudged[i], 1.0f);
    for (const Case& c : cases) {
        DistortionFrame p = frame(c.drive, 1.0f, c.shape);
        p.bias = c.bias;
        p.presence = c.presence;
        DistortionState a = create_distortion();
        DistortionState b = create_distortion();
        const auto out_a = run(a, base, p);
        const auto out_b = run(b, nudged, p);
        double diff = 0.0;
        for (size_t i = 0; i < base.size(); ++i) diff = std::max(diff, double(std::fabs(out_a[i] - out_b[i])));
        EXPECT_LT(fx_test::to_db(diff), -110.0) << "shape " << int(c.shape) << " drive " << c.drive;
    }
}

TEST(Distortion, HalfBandFilterIsSymmetricWithHalfGain) {
    EXPECT_NEAR(std::accumulate(kHalfBand.begin(), kHalfBand.end(), 0.0), 0.5, 1e-6);
    // Tap 0 pairs with tap 31, up to tap 15 with tap 16. The match is exact because the fixed
    // latency rests on the filter having linear phase.
    for (size_t j = 0; j < 16; ++j) EXPECT_EQ(kHalfBand[j], kHalfBand[31 - j]);
}

TEST(Distortion, OutputIsThirtyOneSamplesLate) {
    // The dry path is the allpassed input, exactly 31 samples late; the oversampled wet path is a
    // linear-phase filter pair centred on the same sample.
    for (float mix : {0.0f, 1.0f}) {
        DistortionState c = create_distortion();
        std::vector<float> in(200, 0.0f);
        in[0] = 0.5f;
        const auto out = run(c, in, frame(1.0f, mix, DistShape::Hard));
        size_t peak = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
        }
        EXPECT_EQ(peak, kDistortionLatency) << "mix " << mix;
        if (mix == 0.0f) {
            // Only the dry path must be silent up to its peak: a symmetric filter rings on both
            // sides of its centre, so the wet path may give output before sample 31.
            EXPECT_EQ(fx_test::first_above(out, 0.0f), kDistortionLatency);
        }
    }
}

TEST(Distortion, LinearSettingsLeaveTheWetPathEqualToTheDryPath) {
    // Drive 1, no bias, Hard shape and small signals: the shaper is linear.
    DistortionState wet = create_distortion();
    DistortionState dry = create_distortion();
    const auto in = fx_test::sine(1000.0, kRate, 22050, 0.1);
    const auto a = run(wet, in, frame(1.0f, 1.0f, DistShape::Hard));
    const auto b = run(dry, in, frame(1.0f, 0.0f, DistShape::Hard));
    double diff = 0.0;
    // The first quarter second is left out, so that the start-up of the filters does not count.
    for (size_t i = 11025; i < in.size(); ++i) diff = std::max(diff, double(std::fabs(a[i] - b[i])));
    EXPECT_LT(diff, 0.005);
}

TEST(Distortion, LevelMatchKeepsTheLevelWhateverTheDrive) {
    const auto in = fx_test::sine(220.0, kRate, 44100, 0.3);
    const double in_rms = fx_test::rms(in, 22050);
    // At drive 20 the 0.3 peak reaches 6, far past the Hard limit of 1. Clipping alone would come
    // out about 13 dB louder than the input, so the level match has to bring it back.
    for (DistShape shape : {DistShape::Soft, DistShape::Hard, DistShape::Fold}) {
        for (float drive : {2.0f, 8.0f, 20.0f}) {
            DistortionState c = create_distortion();
            const auto out = run(c, in, frame(drive, 1.0f, shape));
            EXPECT_NEAR(fx_test::to_db(fx_test::rms(out, 22050) / in_rms), 0.0, 1.0)
                << int(shape) << " drive " << drive;
        }
    }
}

TEST(Distortion, LowKeepPassesTheLowBandUnshaped) {
    // A 50 Hz tone lies below the 150 Hz crossover: with keep 1 it bypasses the shaper.
    const auto in = fx_test::sine(50.0, kRate, 44100, 0.5);
    DistortionState kept = create_distortion();
    DistortionState dry = create_distortion();
    DistortionFrame p = frame(20.0f, 1.0f, DistShape::Hard);
    p.keep = 1.0f;
    const auto a = run(kept, in, p);
    const auto b = run(dry, in, frame(20.0f, 0.0f, DistShape::Hard));
    EXPECT_NEAR(fx_test::rms(a, 22050), fx_test::rms(b, 22050), 0.03);
}

TEST(Distortion, PresenceIsQuantisedToTwentiethsOfADecibel) {
    struct Case {
        float presence;
        bool bypassed;
        float used;
    };
    // In steps of 0.05 dB, 0.02 is 0.4 steps and rounds to 0, which bypasses the filter; 0.03 is
    // 0.6 steps and rounds up to 0.05; 6.01 is 120.2 steps and gives 6.0. 40 is limited to 12.
    const Case cases[] = {{0.02f, true, 0.0f}, {0.03f, false, 0.05f}, {6.01f, false, 6.0f}, {40.0f, false, 12.0f}};
    for (const Case& c : cases) {
        DistortionState ch = create_distortion();
        DistortionFrame p = frame(2.0f, 1.0f);
        p.presence = c.presence;
        for (int i = 0; i < 10; ++i) process_once(ch, 0.3f, p);
        if (c.bypassed) {
            // pres_db stays NaN until a presence gain is in use, and a zero ps1 shows that the
            // bypassed filter took in no signal.
            EXPECT_TRUE(std::isnan(ch.pres_db));
            EXPECT_EQ(ch.ps1[0], 0.0f);
        } else {
            EXPECT_FLOAT_EQ(ch.pres_db, c.used);
        }
    }
}

TEST(Distortion, ShapeChangeCrossfadesOverTenMilliseconds) {
    DistortionState c = create_distortion();
    for (int i = 0; i < 1000; ++i) process_once(c, 0.1f, frame(4.0f, 1.0f, DistShape::Soft));
    EXPECT_EQ(c.shape_progress, 1.0f);
    process_once(c, 0.1f, frame(4.0f, 1.0f, DistShape::Fold));
    EXPECT_EQ(c.shape, DistShape::Fold);
    EXPECT_EQ(c.prev_shape, DistShape::Soft);
    // 10 ms at 44100 Hz is 441 samples, and the first sample of the new shape already counts as
    // one step.
    EXPECT_NEAR(c.shape_progress, 1.0f / 441.0f, 1e-7f);
    for (int i = 0; i < 439; ++i) process_once(c, 0.1f, frame(4.0f, 1.0f, DistShape::Fold));
    EXPECT_LT(c.shape_progress, 1.0f);
    // One step completes the fade; the second allows for rounding in 441 additions of 1 / 441, and
    // progress must stop at exactly 1.
    for (int i = 0; i < 2; ++i) process_once(c, 0.1f, frame(4.0f, 1.0f, DistShape::Fold));
    EXPECT_EQ(c.shape_progress, 1.0f);
}

TEST(Distortion, BadInputAndParametersStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    DistortionState c = create_distortion();
    const DistortionFrame bad{nan, nan, nan, inf, nan, inf, -inf, nan, DistShape::Fold};
    // Each value goes through the same state under bad settings and then under good ones, so a
    // non-finite value kept by the first call would show in the second.
    for (float x : {nan, inf, -inf, 1e9f, -1e9f, 0.5f}) {
        EXPECT_TRUE(std::isfinite(process_once(c, x, bad)));
        EXPECT_TRUE(std::isfinite(process_once(c, x, frame(20.0f, 1.0f, DistShape::Hard))));
    }
}

// The shaped bias is kept while only other controls move: a new bias or a new shape must still
// shape it again, for the current shape and for the one it crossfades from.
TEST(Distortion, ShapedBiasFollowsEveryChangeOfBiasAndShape) {
    const float pi = std::numbers::pi_v<float>;
    auto shaped = [pi](DistShape shape, float bias) {
        return shape == DistShape::Soft ? std::tanh(bias) :
               shape == DistShape::Hard ? std::clamp(bias, -1.0f, 1.0f) : std::sin(pi / 2.0f * bias);
    };
    struct Step {
        DistShape shape;
        float drive, bias;
    };
    // Drive alone moves in the second and fifth steps, bias in the third and last, shape in the
    // fourth; the sixth changes shape and bias together.
    const Step steps[] = {{DistShape::Soft, 4.0f, 0.2f}, {DistShape::Soft, 5.0f, 0.2f}, {DistShape::Soft, 5.0f, 0.6f},
                          {DistShape::Fold, 5.0f, 0.6f}, {DistShape::Fold, 6.0f, 0.6f}, {DistShape::Hard, 6.0f, -0.4f},
                          {DistShape::Hard, 6.0f, 0.0f}};
    DistortionState c = create_distortion();
    DistShape previous = DistShape::Soft;
    for (const Step& step : steps) {
        // c.shape still holds the shape of the step before, as this step's sample is not processed
        // yet. One sample a step is far less than a crossfade, so the earlier shape stays in use.
        if (step.shape != c.shape) previous = c.shape;
        DistortionFrame p = frame(step.drive, 1.0f, step.shape);
        p.bias = step.bias;
        process_once(c, 0.1f, p);
        const float want = step.bias == 0.0f ? 0.0f : shaped(step.shape, step.bias);
        const float want_previous = step.bias == 0.0f ? 0.0f : shaped(previous, step.bias);
        EXPECT_EQ(c.gains.offset[0], want) << int(step.shape) << " bias " << step.bias;
        EXPECT_EQ(c.gains.prev_offset[0], want_previous) << int(previous) << " bias " << step.bias;
    }
}

TEST(Distortion, InjectedNaNStatesAreCleared) {
    DistortionState c = create_distortion();
    DistortionFrame p = frame(5.0f, 1.0f);
    p.presence = 6.0f;
    const auto in = fx_test::sine(300.0, kRate, 4000, 0.5);
    run(c, in, p);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.low_cut.ic1[0] = nan;
    c.xover1.ic2[0] = nan;
    c.xover2.ic1[0] = nan;
    c.tone_lp[0] = nan;
    c.ps1[0] = nan;
    c.dc_y[0] = nan;
    c.fast[2] = nan;  // the left output power
    const auto out = run(c, in, p);
    // The first 40 outputs are left out: they cover the latency of 31 samples, during which a NaN
    // may still be on its way out.
    EXPECT_TRUE(fx_test::all_finite(std::vector<float>(out.begin() + 40, out.end())));
}

// The two channels share lanes of the same vectors: neither may leak into the other.
TEST(Distortion, ChannelsStayIndependent) {
    auto a = fx_test::sine(220.0, kRate, 6000, 0.6);
    for (size_t i = 3000; i < a.size(); ++i) a[i] *= 0.01f;  // a sudden drop resets the level match
    const auto b = fx_test::sine(3100.0, kRate, 6000, 0.2);
    for (DistShape shape : {DistShape::Soft, DistShape::Hard, DistShape::Fold}) {
        DistortionFrame p = frame(8.0f, 1.0f, shape);
        p.presence = 6.0f;
        p.keep = 0.5f;
        p.bias = 0.2f;
        // Each reference run feeds one signal to both channels and keeps the left. Comparing
        // want_right with a right channel thus also requires the two channels to compute alike, to
        // the last bit.
        DistortionState alone_a = create_distortion(), alone_b = create_distortion();
        const auto want_left = run(alone_a, a, p);
        const auto want_right = run(alone_b, b, p);
        DistortionState both = create_distortion(), left_only = create_distortion();
        for (size_t i = 0; i < a.size(); ++i) {
            float l = a[i], r = b[i];
            take(l, r, process_distortion(both, {l, r}, p, kRate));
            ASSERT_EQ(l, want_left[i]) << int(shape) << " at " << i;
            ASSERT_EQ(r, want_right[i]) << int(shape) << " at " << i;
            // Silence must stay exactly zero beside a loud channel, even though the bias of 0.2
            // moves the shaper's input off zero.
            float silent = 0.0f;
            l = a[i];
            take(l, silent, process_distortion(left_only, {l, silent}, p, kRate));
            ASSERT_EQ(silent, 0.0f) << int(shape) << " at " << i;
        }
    }
}

TEST(Distortion, ANaNStateInOneChannelLeavesTheOtherUntouched) {
    DistortionFrame p = frame(5.0f, 1.0f);
    p.presence = 6.0f;
    const auto in = fx_test::sine(300.0, kRate, 4000, 0.5);
    DistortionState hit = create_distortion(), clean = create_distortion();
    run(hit, in, p);
    run(clean, in, p);
    // Index 1 is the right channel. The left one must match the untouched state from the first
    // sample, while the right one gets 40 samples to become finite again.
    hit.xover1.ic1[1] = std::numeric_limits<float>::quiet_NaN();
    hit.dc_x[1] = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < in.size(); ++i) {
        float l1 = in[i], r1 = in[i], l2 = in[i], r2 = in[i];
        take(l1, r1, process_distortion(hit, {l1, r1}, p, kRate));
        take(l2, r2, process_distortion(clean, {l2, r2}, p, kRate));
        ASSERT_EQ(l1, l2) << i;
        if (i >= 40) {
            ASSERT_TRUE(std::isfinite(r1)) << i;
        }
    }
}

}  // namespace
