// Randomised playing: random voice, matrix and effect settings, notes with pedal, bend,
// controllers and chokes, at three sample rates. Nothing allocates while processing, every sample
// is finite within the output limits, and a scenario renders the same every time.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/scenarios.h"
#include "tests/support/allocation_counter.h"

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

// Once every smoother has come to rest within a block, the engine reads the parameters again only
// at the next block. The reference plays one frame per block and has every parameter read afresh
// before each frame: both must give the same samples while parameters change, snap and take host
// modulation between blocks. (Slots that move effects are sent elsewhere: an effect's modulation
// follows the voice that was newest at its block's start, which differs between the two.)
TEST(RandomisedScenarios, RenderTheSameInWholeBlocksAsReadingEveryParameterEveryFrame) {
    const auto delivery = [](int n, bool frame_by_frame) {
        scenarios::Delivery d;
        d.before_block = [rng = scenarios::Random{0xD1B54A32D192ED03ull * uint64_t(n + 1)}](
                             vorlix::InstrumentPlugin& plugin) mutable {
            for (const auto& e : plugin.param_map()) {
                if (!scenarios::randomised(e.id)) continue;
                if (rng.chance(0.01f)) e.param->set_normalized(rng.unit());
                if (rng.chance(0.005f)) e.param->set_modulation(rng.chance(0.3f) ? 0.0f : rng.unit() - 0.5f);
                if (rng.chance(0.01f)) e.param->request_snap();
            }
            for (auto& slot : plugin.engine().params->mod.slots) {
                slot.dst->set_modulation(0.0f);
                const int dst = slot.dst->index();
                if (dst >= korvane::params::kFirstFxDest) slot.dst->set_index(dst % korvane::params::kFirstFxDest);
            }
        };
        if (frame_by_frame) {
            d.piece = 1;
            d.before_piece = [](vorlix::InstrumentPlugin& plugin) {
                plugin.engine().frame_cache.read_every_group_again();
                plugin.engine().fx_chain.find_resting_values = true;
            };
        }
        return d;
    };
    const auto plain = [](auto&& call) { call(); };
    // Every other scenario: each sample rate four times. Rendering one frame per block is slow
    // under the sanitizers.
    for (int n = 0; n < kScenarios; n += 2) {
        const scenarios::Rendering whole = scenarios::render_scenario(n, plain, nullptr, delivery(n, false));
        const scenarios::Rendering framewise = scenarios::render_scenario(n, plain, nullptr, delivery(n, true));
        ASSERT_EQ(whole.left.size(), framewise.left.size());
        size_t first_difference = whole.left.size();
        for (size_t i = 0; i < whole.left.size() && first_difference == whole.left.size(); ++i) {
            if (whole.left[i] != framewise.left[i] || whole.right[i] != framewise.right[i]) first_difference = i;
        }
        EXPECT_EQ(first_difference, whole.left.size()) << "scenario " << n << " differs from this frame on";
    }
}

}  // namespace
