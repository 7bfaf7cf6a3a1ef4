#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "fx_test_util.h"
#include "korvane/effects/distortion.h"

namespace {

using namespace korvane::effects;

constexpr float kRate = 44100.0f;

DistortionFrame frame(float drive, float mix, DistShape shape = DistShape::Soft) {
    // Tone 1 (open), presence 0, low cut 20 Hz, crossover 150 Hz, no keep.
    return {drive, 1.0f, mix, 0.0f, 20.0f, 0.0f, 150.0f, 0.0f, shape};
}

std::vector<float> run(DistortionChannel& c, const std::vector<float>& in, const DistortionFrame& p) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = process_distortion_channel(c, in[i], p, kRate);
    return out;
}

TEST(ShapeDistortion, AntiderivativeShapesMatchTheirClosedForms) {
    struct Case {
        DistShape shape;
        float x, xp, expected;
    };
    const float pi = std::numbers::pi_v<float>;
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

TEST(Distortion, HalfBandFilterIsSymmetricWithHalfGain) {
    EXPECT_NEAR(std::accumulate(kHalfBand.begin(), kHalfBand.end(), 0.0), 0.5, 1e-6);
    for (size_t j = 0; j < 16; ++j) EXPECT_EQ(kHalfBand[j], kHalfBand[31 - j]);
}

TEST(Distortion, OutputIsThirtyOneSamplesLate) {
    // The dry path is the allpassed input, exactly 31 samples late; the oversampled wet path is a
    // linear-phase filter pair centred on the same sample.
    for (float mix : {0.0f, 1.0f}) {
        DistortionChannel c = create_distortion_channel();
        std::vector<float> in(200, 0.0f);
        in[0] = 0.5f;
        const auto out = run(c, in, frame(1.0f, mix, DistShape::Hard));
        size_t peak = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
        }
        EXPECT_EQ(peak, kDistortionLatency) << "mix " << mix;
        if (mix == 0.0f) {
            EXPECT_EQ(fx_test::first_above(out, 0.0f), kDistortionLatency);
        }
    }
}

TEST(Distortion, LinearSettingsLeaveTheWetPathEqualToTheDryPath) {
    // Drive 1, no bias, Hard shape and small signals: the shaper is linear.
    DistortionChannel wet = create_distortion_channel();
    DistortionChannel dry = create_distortion_channel();
    const auto in = fx_test::sine(1000.0, kRate, 22050, 0.1);
    const auto a = run(wet, in, frame(1.0f, 1.0f, DistShape::Hard));
    const auto b = run(dry, in, frame(1.0f, 0.0f, DistShape::Hard));
    double diff = 0.0;
    for (size_t i = 11025; i < in.size(); ++i) diff = std::max(diff, double(std::fabs(a[i] - b[i])));
    EXPECT_LT(diff, 0.005);
}

TEST(Distortion, LevelMatchKeepsTheLevelWhateverTheDrive) {
    const auto in = fx_test::sine(220.0, kRate, 44100, 0.3);
    const double in_rms = fx_test::rms(in, 22050);
    for (DistShape shape : {DistShape::Soft, DistShape::Hard, DistShape::Fold}) {
        for (float drive : {2.0f, 8.0f, 20.0f}) {
            DistortionChannel c = create_distortion_channel();
            const auto out = run(c, in, frame(drive, 1.0f, shape));
            EXPECT_NEAR(fx_test::to_db(fx_test::rms(out, 22050) / in_rms), 0.0, 1.0)
                << int(shape) << " drive " << drive;
        }
    }
}

TEST(Distortion, LowKeepPassesTheLowBandUnshaped) {
    // A 50 Hz tone lies below the 150 Hz crossover: with keep 1 it bypasses the shaper.
    const auto in = fx_test::sine(50.0, kRate, 44100, 0.5);
    DistortionChannel kept = create_distortion_channel();
    DistortionChannel dry = create_distortion_channel();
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
    const Case cases[] = {{0.02f, true, 0.0f}, {0.03f, false, 0.05f}, {6.01f, false, 6.0f}, {40.0f, false, 12.0f}};
    for (const Case& c : cases) {
        DistortionChannel ch = create_distortion_channel();
        DistortionFrame p = frame(2.0f, 1.0f);
        p.presence = c.presence;
        for (int i = 0; i < 10; ++i) process_distortion_channel(ch, 0.3f, p, kRate);
        if (c.bypassed) {
            EXPECT_TRUE(std::isnan(ch.pres_db));
            EXPECT_EQ(ch.ps1, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(ch.pres_db, c.used);
        }
    }
}

TEST(Distortion, ShapeChangeCrossfadesOverTenMilliseconds) {
    DistortionChannel c = create_distortion_channel();
    for (int i = 0; i < 1000; ++i) process_distortion_channel(c, 0.1f, frame(4.0f, 1.0f, DistShape::Soft), kRate);
    EXPECT_EQ(c.shape_progress, 1.0f);
    process_distortion_channel(c, 0.1f, frame(4.0f, 1.0f, DistShape::Fold), kRate);
    EXPECT_EQ(c.shape, DistShape::Fold);
    EXPECT_EQ(c.prev_shape, DistShape::Soft);
    EXPECT_NEAR(c.shape_progress, 1.0f / 441.0f, 1e-7f);
    for (int i = 0; i < 439; ++i) process_distortion_channel(c, 0.1f, frame(4.0f, 1.0f, DistShape::Fold), kRate);
    EXPECT_LT(c.shape_progress, 1.0f);
    for (int i = 0; i < 2; ++i) process_distortion_channel(c, 0.1f, frame(4.0f, 1.0f, DistShape::Fold), kRate);
    EXPECT_EQ(c.shape_progress, 1.0f);
}

TEST(Distortion, BadInputAndParametersStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    DistortionChannel c = create_distortion_channel();
    const DistortionFrame bad{nan, nan, nan, inf, nan, inf, -inf, nan, DistShape::Fold};
    for (float x : {nan, inf, -inf, 1e9f, -1e9f, 0.5f}) {
        EXPECT_TRUE(std::isfinite(process_distortion_channel(c, x, bad, kRate)));
        EXPECT_TRUE(std::isfinite(process_distortion_channel(c, x, frame(20.0f, 1.0f, DistShape::Hard), kRate)));
    }
}

TEST(Distortion, InjectedNaNStatesAreCleared) {
    DistortionChannel c = create_distortion_channel();
    DistortionFrame p = frame(5.0f, 1.0f);
    p.presence = 6.0f;
    const auto in = fx_test::sine(300.0, kRate, 4000, 0.5);
    run(c, in, p);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.low_cut.ic1 = nan;
    c.xover1.ic2 = nan;
    c.xover2.ic1 = nan;
    c.tone_lp = nan;
    c.ps1 = nan;
    c.dc_y = nan;
    c.fast_out = nan;
    const auto out = run(c, in, p);
    EXPECT_TRUE(fx_test::all_finite(std::vector<float>(out.begin() + 40, out.end())));
}

}  // namespace
