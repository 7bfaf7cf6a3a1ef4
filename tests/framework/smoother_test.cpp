// The per-sample smoother: linear and logarithmic ramps, retargeting and snapping.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/params/param.h"
#include "framework/params/smoother.h"

namespace {

using plug::Smoother;
using plug::Smoothing;

// Ten additions of a rounded 0.1 may miss 1.0 slightly, so the last step has to set the target
// itself; the exact comparisons after the loop depend on it.
TEST(Smoother, LinearRampTakesEqualStepsAndLandsExactlyOnTheTarget) {
    Smoother smoother(Smoothing::linear(10.0f));
    smoother.set_sample_rate(1000.0f);  // 10 steps
    smoother.reset(0.0f);
    for (int i = 1; i < 10; ++i) EXPECT_NEAR(smoother.next(1.0f), 0.1f * float(i), 1e-6f) << i;
    EXPECT_EQ(smoother.next(1.0f), 1.0f);
    EXPECT_EQ(smoother.next(1.0f), 1.0f);
}

// The whole ratio is 10000 / 100 = 100, and its fourth root, about 3.16, is the factor for each of
// the four steps.
TEST(Smoother, LogarithmicRampTakesEqualRatios) {
    Smoother smoother(Smoothing::logarithmic(4.0f));
    smoother.set_sample_rate(1000.0f);  // 4 steps, each times sqrt(10)
    smoother.reset(100.0f);
    EXPECT_NEAR(smoother.next(10000.0f), 100.0f * std::sqrt(10.0f), 1e-2f);
    EXPECT_NEAR(smoother.next(10000.0f), 1000.0f, 1e-1f);
    EXPECT_NEAR(smoother.next(10000.0f), 1000.0f * std::sqrt(10.0f), 1.0f);
    EXPECT_EQ(smoother.next(10000.0f), 10000.0f);
}

// No constant ratio leads from -1 to 1, so the ramp adds (1 - -1) / 4 = 0.5 a step instead.
TEST(Smoother, LogarithmicRampAcrossZeroFallsBackToLinear) {
    Smoother smoother(Smoothing::logarithmic(4.0f));
    smoother.set_sample_rate(1000.0f);
    smoother.reset(-1.0f);
    EXPECT_NEAR(smoother.next(1.0f), -0.5f, 1e-6f);
    EXPECT_NEAR(smoother.next(1.0f), 0.0f, 1e-6f);
}

TEST(Smoother, NewTargetRampsFromWhereItIs) {
    Smoother smoother(Smoothing::linear(4.0f));
    smoother.set_sample_rate(1000.0f);
    smoother.reset(0.0f);
    smoother.next(4.0f);
    smoother.next(4.0f);  // at 2
    // A new target starts a full ramp: 2 / 4 = 0.5 down to 1.5. Finishing in the two steps left of
    // the old ramp would give 1.
    EXPECT_NEAR(smoother.next(0.0f), 1.5f, 1e-6f) << "four steps from 2 down to 0";
}

TEST(Smoother, NoSmoothingOrTooShortATimeJumps) {
    Smoother none;
    none.set_sample_rate(48000.0f);
    EXPECT_EQ(none.next(3.0f), 3.0f);
    // 0.01 ms at 48 kHz is 0.48 of a sample, which leaves no step to ramp over.
    Smoother tiny(Smoothing::linear(0.01f));
    tiny.set_sample_rate(48000.0f);  // under one sample
    EXPECT_EQ(tiny.next(3.0f), 3.0f);
}

TEST(FloatParamSmoothing, SnapJumpsToTheCurrentValueAtTheNextStep) {
    plug::FloatParam param("Level", 0.0f, plug::FloatRange::linear(0.0f, 1.0f));
    param.with_smoothing(Smoothing::linear(100.0f));
    param.set_sample_rate(1000.0f);
    param.set_plain(1.0f);
    // 100 ms at 1 kHz is 100 steps, so the first covers a hundredth of the way. The ramp is
    // therefore still near 0 when the snap is requested.
    EXPECT_NEAR(param.smoothed_next(), 0.01f, 1e-6f);
    param.set_plain(0.5f);
    // The request takes effect at the next step. Without it that step would begin another slow
    // ramp from 0.01 towards 0.5.
    param.request_snap();
    EXPECT_EQ(param.smoothed_next(), 0.5f);
    EXPECT_EQ(param.smoothed_next(), 0.5f);
}

// The value is set before the sample rate, as when a state is loaded before processing starts.
// Setting the rate must put the smoother at 0.8, or it would ramp up from the default of 0.
TEST(FloatParamSmoothing, SettingTheSampleRateStartsAtTheValue) {
    plug::FloatParam param("Level", 0.0f, plug::FloatRange::linear(0.0f, 1.0f));
    param.with_smoothing(Smoothing::linear(100.0f));
    param.set_plain(0.8f);
    param.set_sample_rate(48000.0f);
    EXPECT_EQ(param.smoothed_current(), 0.8f);
    EXPECT_EQ(param.smoothed_next(), 0.8f);
}

}  // namespace
