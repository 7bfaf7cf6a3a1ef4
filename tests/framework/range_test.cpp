// Plain <-> normalised mappings of linear, skewed and integer ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/params/range.h"

namespace {

using plug::FloatRange;
using plug::IntRange;

// The skew cases follow from the formula in the table: a sixteenth of the way up with a factor of
// 0.25 is the fourth root of 1/16, so 0.5.
TEST(FloatRange, MapsPlainValuesToNormalisedAndBack) {
    struct Case {
        const char* what;
        FloatRange range;
        float plain;
        float normalized;
    };
    const Case cases[] = {
        {"linear middle", FloatRange::linear(-1.0f, 1.0f), 0.0f, 0.5f},
        {"linear end", FloatRange::linear(20.0f, 120.0f), 120.0f, 1.0f},
        {"linear quarter", FloatRange::linear(20.0f, 120.0f), 45.0f, 0.25f},
        // ((x - min) / (max - min))^f
        {"skew 0.5", FloatRange::skewed(0.0f, 4.0f, 0.5f), 1.0f, 0.5f},
        {"skew 0.25 gives the low end more travel", FloatRange::skewed(20.0f, 12000.0f, 0.25f), 20.0f + 11980.0f / 16.0f,
         0.5f},
        {"skew 0.25 bottom", FloatRange::skewed(20.0f, 12000.0f, 0.25f), 20.0f, 0.0f},
        {"skew 2 gives the top more travel", FloatRange::skewed(0.0f, 1.0f, 2.0f), 0.5f, 0.25f},
        {"gain-like skew", FloatRange::skewed(0.001f, 15.848932f, 0.14311345f), 15.848932f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.range.normalize(c.plain), c.normalized, 1e-6f);
        // The tolerance grows with the value, as float precision gets coarser for large numbers;
        // the added constant covers the case whose plain value is 0.
        EXPECT_NEAR(c.range.unnormalize(c.normalized), c.plain, std::abs(c.plain) * 1e-5f + 1e-6f);
    }
}

// Inputs have to be clamped before the power is taken: 1 lies below the minimum of 40, and a
// negative base with a fractional exponent would give NaN. The ends are compared exactly, so
// clamping must return the limits themselves.
TEST(FloatRange, ClampsOutOfRangeInputsOnBothSides) {
    const FloatRange skewed = FloatRange::skewed(40.0f, 18000.0f, 0.35355338f);
    EXPECT_EQ(skewed.normalize(1.0f), 0.0f);
    EXPECT_EQ(skewed.normalize(1e9f), 1.0f);
    EXPECT_EQ(skewed.unnormalize(-0.5f), 40.0f);
    EXPECT_EQ(skewed.unnormalize(1.5f), 18000.0f);
    EXPECT_EQ(skewed.clamp(-3.0f), 40.0f);
}

TEST(FloatRange, SkewedRoundTripsAcrossTheWholeRange) {
    for (float factor : {0.16493849f, 0.25f, 0.35355338f, 0.5f, 1.0f, 2.0f}) {
        const FloatRange range = FloatRange::skewed(0.1f, 2000.0f, factor);
        // From 5 %: below that the steepest skews map to plain values a float cannot tell apart.
        for (int i = 5; i <= 100; ++i) {
            // At the steepest factor, 0.05 maps to about 1.3e-8 of the span, only some 2.6e-5
            // above the minimum of 0.1. That is still enough for a float to carry back.
            const float n = float(i) / 100.0f;
            ASSERT_NEAR(range.normalize(range.unnormalize(n)), n, 2e-5f) << "factor " << factor << " n " << n;
        }
    }
}

// From -24 to 24 there are 48 steps. 0.51 is step 24.48, which rounds to 24 and so to 0; 0.52 is
// 24.96, which rounds to 25 and so to 1.
TEST(IntRange, WholeStepsWithRounding) {
    const IntRange range{-24, 24};
    EXPECT_EQ(range.steps(), 48);
    EXPECT_EQ(range.normalize(0), 0.5f);
    EXPECT_EQ(range.normalize(99), 1.0f);
    EXPECT_EQ(range.unnormalize(0.5f), 0);
    EXPECT_EQ(range.unnormalize(0.51f), 0) << "0.48 of a step rounds down";
    EXPECT_EQ(range.unnormalize(0.52f), 1);
    EXPECT_EQ(range.unnormalize(-1.0f), -24);
    // NaN fails every comparison and has no defined conversion to an integer, so it needs a
    // definite result: the minimum.
    EXPECT_EQ(range.unnormalize(std::numeric_limits<float>::quiet_NaN()), -24);
    // Normalising must keep enough precision for each whole value to round back to itself.
    for (int v = -24; v <= 24; ++v) ASSERT_EQ(range.unnormalize(range.normalize(v)), v);
    EXPECT_EQ((IntRange{3, 3}).normalize(3), 0.0f) << "a one-value range does not divide by zero";
}

}  // namespace
