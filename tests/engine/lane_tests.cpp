// The voices in lanes against the voices one by one: the randomised scenarios rendered through the
// plug-in with each path. Every kernel this processor runs must give the very same samples, so
// that a song renders the same on any machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/engine/engine_test_util.h"
#include "tests/engine/scenarios.h"

namespace {

using vorlix::LaneKernel;

constexpr int kScenarios = 30;  // ten per sample rate

// The largest difference between two renderings, in dBFS (-inf when they are equal).
double worst_difference_db(const scenarios::Rendering& a, const scenarios::Rendering& b) {
    float worst = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i) {
        worst = std::max({worst, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
    }
    return 20.0 * std::log10(double(worst));
}

TEST(VoiceLanes, EveryKernelMatchesTheVoicesOneByOneExactly) {
    const std::pair<LaneKernel, const char*> kernels[] = {{LaneKernel::Baseline, "SSE2"}, {LaneKernel::Avx2, "AVX2"}};
    for (int n = 0; n < kScenarios; ++n) {
        const scenarios::Rendering one_by_one = scenarios::render_scenario(n, vorlix::render_voices_one_by_one);
        for (const auto& [kernel, name] : kernels) {
            if (!vorlix::lane_kernel_available(kernel)) continue;
            const scenarios::Rendering lanes = scenarios::render_scenario(n, vorlix::voice_lane_renderer(kernel));
            ASSERT_EQ(one_by_one.left.size(), lanes.left.size());
            EXPECT_TRUE(one_by_one.left == lanes.left && one_by_one.right == lanes.right)
                << name << " kernel, scenario " << n << ": worst difference "
                << worst_difference_db(one_by_one, lanes) << " dBFS";
        }
    }
}

}  // namespace
