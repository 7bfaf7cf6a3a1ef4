// Randomised playing: random voice, matrix and effect settings, notes with pedal, bend,
// controllers and chokes, at three sample rates. Nothing allocates while processing, every sample
// is finite within the output limits, and a scenario renders the same every time.
#include <gtest/gtest.h>

#include <cmath>

#include "allocation_counter.h"
#include "scenarios.h"

namespace {

constexpr int kScenarios = 24;  // eight per sample rate

TEST(RandomisedScenarios, AllocateNothingAndStayFiniteWithinTheLimits) {
    for (int n = 0; n < kScenarios; ++n) {
        test_support::reset_counted_allocations();
        const scenarios::Rendering r = scenarios::render_scenario(n, [](auto&& call) {
            test_support::CountAllocations counting;
            call();
        });
        EXPECT_EQ(test_support::counted_allocations(), 0u) << "scenario " << n;
        size_t bad = 0;
        for (const std::vector<float>* channel : {&r.left, &r.right}) {
            for (float x : *channel) bad += !(std::isfinite(x) && std::fabs(x) <= 4.0f);
        }
        EXPECT_EQ(bad, 0u) << "scenario " << n;
    }
}

TEST(RandomisedScenarios, RenderTheSameEveryTime) {
    for (int n = 0; n < kScenarios; n += 6) {
        const scenarios::Rendering a = scenarios::render_scenario(n);
        const scenarios::Rendering b = scenarios::render_scenario(n);
        EXPECT_TRUE(a.left == b.left && a.right == b.right) << "scenario " << n;
    }
}

}  // namespace
