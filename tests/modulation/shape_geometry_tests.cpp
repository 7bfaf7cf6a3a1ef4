// The LFO preview's shapes and the envelope curve's geometry and handle hit test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lumbrel/modulation/envelope_geometry.h"
#include "lumbrel/modulation/lfo_shape.h"

namespace {

using namespace lumbrel;

// Checks the pure functions behind the two previews, with no widget or event involved. The LFO
// part covers the value of a shape at a phase, its icon and the number of cycles to draw. The
// envelope part covers where the curve's points land in a rectangle and which handle a press
// picks. Expected values are worked out by hand from small, round sizes.
TEST(LfoShape, ValuesAtKeyPhases) {
    struct Case {
        uint8_t shape;
        float f, value;
    };
    // The triangle, shape 1, climbs to its peak at a quarter, so 0.125 gives 0.5. Shape 2 rises as
    // 2f - 1 and shape 3 falls as 1 - 2f. The square has already switched at exactly 0.5. An
    // unknown shape such as 9 is drawn as shape 0.
    const std::vector<Case> cases = {
        {0, 0.25f, 1.0f},  {0, 0.75f, -1.0f}, {1, 0.125f, 0.5f}, {1, 0.5f, 0.0f},  {1, 0.875f, -0.5f},
        {2, 0.0f, -1.0f},  {2, 0.75f, 0.5f},  {3, 0.0f, 1.0f},   {3, 0.75f, -0.5f}, {4, 0.49f, 1.0f},
        {4, 0.5f, -1.0f},  {9, 0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        EXPECT_NEAR(lfo_shape_value(c.shape, c.f, 0), c.value, 1e-6f);
    }
}

TEST(LfoShape, SampleAndHoldIsOneFixedValuePerCycle) {
    // u = 1: h = 0x9E3779B9 ^ 0xEF372000, then the two shifts.
    uint32_t h = 0x9E3779B9u ^ 0xEF372000u;
    // The arithmetic must stay in unsigned 32 bits, where bits shifted out at the top are dropped.
    // The result is then spread from -1 up to just below 1, so a hash of 0 gives the -1 expected
    // for cycle 0.
    h ^= h >> 17;
    h ^= h << 5;
    EXPECT_FLOAT_EQ(lfo_shape_value(5, 0.1f, 1), float(double(h) / 4294967296.0 * 2.0 - 1.0));
    EXPECT_EQ(lfo_shape_value(5, 0.1f, 1), lfo_shape_value(5, 0.9f, 1));
    EXPECT_FLOAT_EQ(lfo_shape_value(5, 0.5f, 0), -1.0f);
    EXPECT_EQ(lfo_shape_value(5, 0.5f, -3), lfo_shape_value(5, 0.5f, 0));  // negative cycles count as 0
}

TEST(LfoShape, IconsAndCycleCount) {
    EXPECT_NEAR(lfo_shape_icon(1, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(lfo_shape_icon(1, 0.25f), 1.0f, 1e-6f);
    EXPECT_NEAR(lfo_shape_icon(1, 0.75f), -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(lfo_shape_icon(5, 0.3f), -0.4f);
    EXPECT_FLOAT_EQ(lfo_shape_icon(5, 1.0f), -0.8f);
    // The count stays within 2 to 8 and grows more slowly than the rate: doubling it from 1 to 2
    // adds one cycle. A rate that is not a number gets the lower limit.
    EXPECT_FLOAT_EQ(lfo_cycles_shown(0.01f), 2.0f);
    EXPECT_FLOAT_EQ(lfo_cycles_shown(0.25f), 2.0f);
    EXPECT_FLOAT_EQ(lfo_cycles_shown(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(lfo_cycles_shown(2.0f), 4.0f);
    EXPECT_FLOAT_EQ(lfo_cycles_shown(40.0f), 8.0f);
    EXPECT_FLOAT_EQ(lfo_cycles_shown(std::nanf("")), 2.0f);
}

TEST(EnvelopeGeometry, PointsFillThePlotAtFullTimes) {
    const auto c = envelope_curve({0, 0, 124, 44}, 1, 1, 0.5f, 1);
    EXPECT_EQ(c.plot, (ui::Rect{12, 12, 100, 20}));
    EXPECT_EQ(c.points[0], (ui::Point{12, 32}));
    EXPECT_NEAR(c.points[1].x, 38, 1e-4);
    EXPECT_NEAR(c.points[2].x, 64, 1e-4);
    EXPECT_NEAR(c.points[2].y, 22, 1e-4);
    EXPECT_NEAR(c.points[3].x, 86, 1e-4);
    EXPECT_NEAR(c.points[4].x, 112, 1e-4);
    // Narrower than its two margins, the plot stops at size 0 instead of going negative.
    EXPECT_EQ(envelope_curve({0, 0, 20, 20}, 1, 1, 1, 1).plot, (ui::Rect{12, 12, 0, 0}));
    EXPECT_EQ(envelope_curve({0, 0, 100, 92}, 0, 0, 1, 0).plot.height, 68);
}

TEST(EnvelopeGeometry, OverlappingHandlesTakeTurns) {
    // Attack, decay and release at 0, sustain 1: handles 0 and 1 on one point at the top left.
    const auto c = envelope_curve({0, 0, 200, 92}, 0, 0, 1, 0);
    const ui::Point corner = c.handle(0);
    EXPECT_EQ(envelope_points(c, corner, std::nullopt), 0);
    // The last argument is the handle grabbed before. It gives way when another is equally close,
    // so both can be reached.
    EXPECT_EQ(envelope_points(c, corner, 0), 1);
    EXPECT_EQ(envelope_points(c, corner, 1), 0);
    EXPECT_EQ(envelope_points(c, {corner.x + 11, corner.y}, std::nullopt), 0);  // 121 counts
    // 11.1 squared plus 0.1 squared is 123.22, just over the limit of 121.
    EXPECT_EQ(envelope_points(c, {corner.x + 11.1f, corner.y + 0.1f}, std::nullopt), std::nullopt);
    EXPECT_EQ(envelope_points(c, c.handle(2), std::nullopt), 2);
}

}  // namespace
