/*
 * Checks that the four-lane flush gives, bit for bit, what the scalar flush gives for zeros,
 * subnormals, ordinary values, infinities and NaN.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "korvane/effects/dsp_util.h"

namespace {

using namespace korvane::effects;

// The lane flush must treat every kind of value as the scalar one does, lane by lane.
TEST(DspUtil, LaneFlushMatchesTheScalarFlushInEveryLane) {
    using Limits = std::numeric_limits<float>;
    const float values[] = {0.0f,          -0.0f,          Limits::denorm_min(), -Limits::denorm_min(),
                            Limits::min(), -Limits::min(), 0.5f * Limits::min(), 1.0f,
                            -3.5f,         Limits::max(),  -Limits::max(),       Limits::infinity(),
                            -Limits::infinity(), Limits::quiet_NaN()};
    for (const float v : values) {
        for (int lane = 0; lane < korvane::lanes::kWidth4; ++lane) {
            korvane::lanes::F4 x = {2.0f, -2.0f, 1e-30f, 7.0f};
            x[lane] = v;
            const korvane::lanes::F4 y = flush(x);
            for (int k = 0; k < korvane::lanes::kWidth4; ++k) {
                // The bits are compared because -0.0 == 0.0 would hide a lost sign and NaN does
                // not equal itself. The lanes next to v are checked too, so a special value may
                // not disturb its neighbours.
                EXPECT_EQ(std::bit_cast<uint32_t>(y[k]), std::bit_cast<uint32_t>(flush(x[k])))
                    << "value " << v << " in lane " << lane << ", lane " << k;
            }
        }
    }
}

}  // namespace
