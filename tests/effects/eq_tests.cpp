/*
 * Checks the equalizer at three levels: the biquad designs, the planning of bands from knob
 * values, and the running effect. Designs are judged by their magnitude response, the matched peak
 * and low-pass also against analogue curves computed here. The running effect keeps the filter
 * memory and a fade level for each band in EqState, so the number of process_eq calls decides how
 * far a band has faded in or out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "korvane/effects/eq.h"
#include "tests/effects/fx_test_util.h"

namespace {

using namespace korvane::effects;
using fx_test::biquad_magnitude;
using fx_test::to_db;

constexpr float kRate = 48000.0f;

// The analogue prototypes the matched designs aim at.
double analog_peak_db(double f, double f0, double gain_db, double q) {
    // a is the square root of the linear gain. At f0, s is j, so s * s + 1 vanishes and (a / q) /
    // (1 / (a * q)) = a * a is left: 12 dB gives a = 1.995 and a * a = 3.98.
    const double a = std::pow(10.0, gain_db / 40.0);
    const std::complex<double> s(0.0, f / f0);
    return to_db(std::abs((s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0)));
}

// Second-order Butterworth: -3.01 dB at fc and 10 * log10(1 / 17), about -12.3 dB, an octave
// above.
double analog_lowpass_db(double f, double fc) { return to_db(1.0 / std::sqrt(1.0 + std::pow(f / fc, 4.0))); }

TEST(DesignBiquad, CookbookDesignsMeetTheirGainsAtTheirFrequencies) {
    struct Case {
        EqBand band;
        double freq;
        double db;
    };
    // Shelves are at full gain at 0 Hz or at Nyquist, 24000 at this rate, and at half their
    // decibels at the corner, so 9 dB gives 4.5.
    const Case cases[] = {
        {{kEqLowCut, 1000.0f, 0.0f, 0.0f}, 1000.0, -3.0103},
        {{kEqHighCut, 1000.0f, 0.0f, 0.0f}, 1000.0, -3.0103},
        {{kEqHighCut, 1000.0f, 0.0f, 0.0f}, 0.0, 0.0},
        {{kEqPeak, 2000.0f, 6.0f, 1.0f}, 2000.0, 6.0},
        {{kEqPeak, 2000.0f, -12.0f, 4.0f}, 2000.0, -12.0},
        {{kEqLowShelf, 300.0f, 9.0f, 0.0f}, 0.0, 9.0},
        {{kEqLowShelf, 300.0f, 9.0f, 0.0f}, 300.0, 4.5},
        {{kEqHighShelf, 3000.0f, 6.0f, 0.0f}, 24000.0, 6.0},
        {{kEqHighShelf, 3000.0f, 6.0f, 0.0f}, 3000.0, 3.0},
    };
    for (const Case& c : cases) {
        const BiquadCoeffs k = design_biquad(c.band, kRate);
        EXPECT_NEAR(to_db(biquad_magnitude(k, c.freq, kRate)), c.db, 0.01) << c.band.kind << " at " << c.freq;
    }
}

TEST(DesignBiquad, SinglePrecisionCopyMatches) {
    const EqBand band{kEqHighShelf, 3000.0f, 4.0f, 0.0f};
    const BiquadCoeffs d = design_biquad(band, 44100.0f);
    const BiquadCoeffsF32 f = design_biquad_f32(band, 44100.0f);
    // Exact, because the float set must be the double design rounded, not a design worked out in
    // float.
    EXPECT_EQ(f.b0, float(d.b0));
    EXPECT_EQ(f.a2, float(d.a2));
}

TEST(DesignEqBand, MatchedPeakKeepsItsAnalogueShapeTowardsNyquist) {
    const EqBand band{kEqPeak, 10000.0f, 12.0f, 1.0f};
    const BiquadCoeffs matched = design_eq_band(band, kRate);
    const BiquadCoeffs cookbook = design_biquad(band, kRate);
    EXPECT_NEAR(to_db(biquad_magnitude(matched, 10000.0, kRate)), 12.0, 1e-6);
    EXPECT_NEAR(to_db(biquad_magnitude(matched, 0.0, kRate)), 0.0, 1e-6);
    for (double f : {5000.0, 15000.0}) {
        EXPECT_NEAR(to_db(biquad_magnitude(matched, f, kRate)), analog_peak_db(f, 10000.0, 12.0, 1.0), 0.15) << f;
    }
    // The bilinear design is cramped back to 0 dB at Nyquist; the matched one keeps most of the skirt.
    const double analog = analog_peak_db(24000.0, 10000.0, 12.0, 1.0);
    EXPECT_NEAR(to_db(biquad_magnitude(matched, 24000.0, kRate)), analog, 1.5);
    EXPECT_NEAR(to_db(biquad_magnitude(cookbook, 24000.0, kRate)), 0.0, 0.01);
}

TEST(DesignEqBand, MatchedLowpassFollowsTheAnaloguePrototype) {
    const EqBand band{kEqHighCut, 8000.0f, 0.0f, 0.0f};
    const BiquadCoeffs k = design_eq_band(band, kRate);
    const BiquadCoeffs cookbook = design_biquad(band, kRate);
    EXPECT_EQ(k.b2, 0.0);
    for (double f : {0.0, 4000.0, 8000.0, 12000.0}) {
        EXPECT_NEAR(to_db(biquad_magnitude(k, f, kRate)), analog_lowpass_db(f, 8000.0), 0.05) << f;
    }
    for (double f : {16000.0, 20000.0}) {
        const double analog = analog_lowpass_db(f, 8000.0);
        EXPECT_NEAR(to_db(biquad_magnitude(k, f, kRate)), analog, 1.0) << f;
        // At 16 kHz the bilinear design sees tan(pi / 3) / tan(pi / 6) = 3 in place of the
        // frequency ratio 2, so it gives 10 * log10(1 / 82) = -19.1 dB against the analogue -12.3.
        EXPECT_GT(std::fabs(to_db(biquad_magnitude(cookbook, f, kRate)) - analog), 5.0) << f;
    }
}

TEST(DesignEqBand, MatchedShelvesReachTheirGains) {
    const BiquadCoeffs low = design_eq_band({kEqLowShelf, 200.0f, 8.0f, 0.0f}, kRate);
    EXPECT_NEAR(to_db(biquad_magnitude(low, 0.0, kRate)), 8.0, 0.05);
    EXPECT_NEAR(to_db(biquad_magnitude(low, 20000.0, kRate)), 0.0, 0.05);
    const BiquadCoeffs high = design_eq_band({kEqHighShelf, 4000.0f, -10.0f, 0.0f}, kRate);
    EXPECT_NEAR(to_db(biquad_magnitude(high, 0.0, kRate)), 0.0, 0.05);
    EXPECT_NEAR(to_db(biquad_magnitude(high, 23000.0, kRate)), -10.0, 0.3);
}

TEST(DesignEqBand, NegligibleShelfGainIsTheIdentity) {
    // 1e-8 dB is a gain within about 1e-9 of 1; the band must then pass its input exactly.
    const BiquadCoeffs k = design_eq_band({kEqLowShelf, 200.0f, 1e-8f, 0.0f}, kRate);
    EXPECT_EQ(k.b0, 1.0);
    EXPECT_EQ(k.b1, 0.0);
    EXPECT_EQ(k.b2, 0.0);
    EXPECT_EQ(k.a1, 0.0);
    EXPECT_EQ(k.a2, 0.0);
}

TEST(DesignEqBand, FrequencyIsLimitedBelowNyquist) {
    const BiquadCoeffs high = design_eq_band({kEqPeak, 30000.0f, 6.0f, 1.0f}, kRate);
    // 23520 is 0.49 * 48000, the highest centre used at this rate, so 30000 must give the same
    // filter.
    const BiquadCoeffs limit = design_eq_band({kEqPeak, 23520.0f, 6.0f, 1.0f}, kRate);
    EXPECT_EQ(high.b0, limit.b0);
    EXPECT_EQ(high.a1, limit.a1);
}

TEST(PlanEqBands, BandsAreOffWhenTheyWouldDoNothing) {
    // Low cut 20 and high cut 20000 are the ends of their ranges and mean off. Two gains are not
    // zero, but 0.005 and -0.01 dB are still too small to run a band.
    const EqValues neutral{20.0f, 120.0f, 0.005f, 1000.0f, -0.01f, 1.0f, 6000.0f, 0.0f, 20000.0f};
    for (const EqBand& b : plan_eq_bands(neutral)) EXPECT_EQ(b.kind, kEqBandOff);

    const auto on = plan_eq_bands({21.0f, 120.0f, 3.0f, 1000.0f, 40.0f, 50.0f, 6000.0f, -3.0f, 19999.0f});
    EXPECT_EQ(on[0].kind, kEqLowCut);
    EXPECT_EQ(on[1].kind, kEqLowShelf);
    EXPECT_EQ(on[2].kind, kEqPeak);
    EXPECT_EQ(on[2].gain, 30.0f);
    EXPECT_EQ(on[2].q, 20.0f);
    EXPECT_EQ(on[3].kind, kEqHighShelf);
    EXPECT_EQ(on[4].kind, kEqHighCut);

    EXPECT_EQ(plan_eq_bands({20.0f, 120.0f, 0.0f, 1000.0f, 3.0f, 0.01f, 6000.0f, 0.0f, 20000.0f})[2].q, 0.1f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN q switches the peak off even though its gain of 3 dB would turn it on.
    EXPECT_EQ(plan_eq_bands({nan, 120.0f, 0.0f, 1000.0f, 3.0f, nan, 6000.0f, 0.0f, nan})[2].kind, kEqBandOff);
}

EqFrame eq_frame(EqValues values, float mix = 1.0f) { return {values, mix}; }

constexpr EqValues kNeutral{20.0f, 120.0f, 0.0f, 1000.0f, 0.0f, 1.0f, 6000.0f, 0.0f, 20000.0f};

TEST(EqEffect, NeutralSettingsPassTheInputUnchanged) {
    EqState eq = create_eq(44100.0f);
    const auto in = fx_test::sine(440.0, 44100.0, 500, 0.8);
    for (float x : in) {
        const Stereo out = process_eq(eq, {x, -x}, eq_frame(kNeutral));
        EXPECT_EQ(out.left, x);
        EXPECT_EQ(out.right, -x);
    }
}

TEST(EqEffect, BandFadesInAndOutOverTenMilliseconds) {
    EqState eq = create_eq(44100.0f);
    EqValues values = kNeutral;
    values.low_cut = 21.0f;
    process_eq(eq, {}, eq_frame(values));
    EXPECT_NEAR(eq.bands[0].level, 1.0 / 441.0, 1e-12);
    // Starts at 1 because one call is already made: 440 calls leave the level at 440 / 441, and 10
    // ms at 44100 Hz needs 441.
    for (int i = 1; i < 440; ++i) process_eq(eq, {}, eq_frame(values));
    EXPECT_LT(eq.bands[0].level, 1.0);
    process_eq(eq, {}, eq_frame(values));
    EXPECT_DOUBLE_EQ(eq.bands[0].level, 1.0);

    for (int i = 0; i < 440; ++i) process_eq(eq, {}, eq_frame(kNeutral));
    // The band keeps its kind while it fades out; only the call that brings the level to zero
    // turns it off.
    EXPECT_EQ(eq.bands[0].band.kind, kEqLowCut);
    process_eq(eq, {}, eq_frame(kNeutral));
    EXPECT_EQ(eq.bands[0].band.kind, kEqBandOff);
    EXPECT_EQ(eq.bands[0].level, 0.0);
}

TEST(EqEffect, AppliesTheMatchedPeakAndItsMix) {
    EqState eq = create_eq(48000.0f);
    EqValues values = kNeutral;
    values.mid_freq = 2000.0f;
    values.mid_gain = 12.0f;
    const auto in = fx_test::sine(2000.0, 48000.0, 9600, 0.1);
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out[i] = process_eq(eq, {in[i], in[i]}, eq_frame(values, 0.5f)).left;
    }
    // Half of +12 dB mixed with the dry signal (in phase at the centre).
    const double expected = 0.1 / std::sqrt(2.0) * (0.5 + 0.5 * std::pow(10.0, 12.0 / 20.0));
    EXPECT_NEAR(fx_test::rms(out, 4800), expected, expected * 0.02);
}

TEST(EqEffect, NonFiniteSectionIsClearedAndPassesTheInput) {
    EqState eq = create_eq(48000.0f);
    EqValues values = kNeutral;
    values.mid_gain = 6.0f;
    Stereo s{0.1f, 0.1f};
    for (int i = 0; i < 1000; ++i) s = process_eq(eq, s, eq_frame(values));
    eq.bands[2].section.s1[0] = std::numeric_limits<double>::quiet_NaN();  // left
    s = process_eq(eq, {0.25f, 0.25f}, eq_frame(values));
    EXPECT_TRUE(std::isfinite(s.left));
    // The NaN memory is set to zero, so the section starts afresh instead of giving NaN from then
    // on.
    EXPECT_EQ(eq.bands[2].section.s1[0], 0.0);
    for (int i = 0; i < 100; ++i) {
        s.left = 0.1f;
        s = process_eq(eq, s, eq_frame(values));
        EXPECT_TRUE(std::isfinite(s.left));
    }
}

TEST(EqEffect, InputsAreLimited) {
    EqState eq = create_eq(48000.0f);
    const Stereo out = process_eq(eq, {1000.0f, std::numeric_limits<float>::infinity()}, eq_frame(kNeutral));
    // A finite 1000 is limited to 100, while infinity becomes 0 and not the limit.
    EXPECT_EQ(out.left, 100.0f);
    EXPECT_EQ(out.right, 0.0f);
}

}  // namespace
