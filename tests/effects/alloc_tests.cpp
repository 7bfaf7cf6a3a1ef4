// Counts every allocation of the process while the effects run: processing must allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "korvane/effects/chain.h"
#include "korvane/effects/frame_values.h"
#include "korvane/params/fx.h"
#include "tests/support/allocation_counter.h"


namespace {

using namespace korvane::effects;
namespace fxp = korvane::params::fx;

// Runs the whole effect path with all eight effects on, at two sample rates, and requires a count
// of zero allocations. Building the parameters and the chain comes first, with the counter off.
// Then 200 blocks go through syncing, gathering, modulating, processing and the latency query
// while settings keep changing, and a final reset is counted too.
TEST(FxAllocation, ProcessingWithAllEightEffectsAllocatesNothing) {
    for (float rate : {44100.0f, 96000.0f}) {
        fxp::FxParams fx = fxp::default_fx_params();
        for (const auto& entry : fx.param_map()) entry.param->set_sample_rate(rate);
        FxChain chain = create_fx_chain(rate);
        for (int k = 0; k < 8; ++k) const_cast<plug::BoolParam&>(fx.on_switch(FxKind(k))).set_value(true);
        for (plug::FloatParam* mix : {fx.filter.mix.get(), fx.dist.mix.get(), fx.chorus.mix.get(), fx.flanger.mix.get(),
                                      fx.delay.mix.get(), fx.reverb.mix.get(), fx.eq.mix.get(), fx.rotary.mix.get()}) {
            mix->set_plain(0.5f);
        }
        fx.eq.mgain->set_plain(6.0f);
        fx.eq.lcut->set_plain(100.0f);
        fx.dist.pres->set_plain(3.0f);
        fx.chorus.tone->set_plain(5000.0f);
        fx.chorus.drift->set_plain(0.5f);
        fx.flanger.damp->set_plain(4000.0f);
        fx.reverb.pre->set_plain(0.05f);
        std::array<float, 23> sums{};
        sums[0] = 0.2f;
        sums[13] = -0.1f;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);

        test_support::reset_counted_allocations();
        // Has to come after the setup, which may allocate, and right after the count is cleared.
        test_support::arm_allocation_counter(true);
        for (int block = 0; block < 200; ++block) {
            // Changes that start crossfades and redesigns inside the effects.
            fx.delay.type->set_index(block / 20 % 4);
            fx.reverb.type->set_index(block / 30 % 3);
            fx.chorus.voices->set_value(1 + block / 10 % 4);
            fx.dist.shape->set_index(block / 25 % 3);
            fx.rotary.speed->set_index(block / 40 % 3);
            fx.chorus.sync->set_index(block / 50 % 2 * 5);
            // Runs from 0 to 8, so the first slot is at times empty or a duplicate and the order
            // has to be normalized again inside the counted part.
            fx.order[0].kind->set_value(block % 9);
            // Off for ten blocks in sixty. That is 2560 frames, longer than a 10 ms fade at 96 kHz
            // (960), so the Flanger stops fully and starts again.
            fx.flanger.on->set_value(block % 60 < 50);
            sync_fx_chain(fx, chain);
            for (int i = 0; i < 256; ++i) {
                FxFrameValues v = next_fx_frame_values(fx, 128.0f);
                apply_fx_modulation(fx, v, sums);
                float l = noise(rng), r = noise(rng);
                run_fx_rack(chain, l, r, v);
            }
            (void)get_fx_latency(chain);
        }
        reset_fx_chain(chain);
        // Disarmed before the check, because the test library may allocate when it reports a
        // failure.
        test_support::arm_allocation_counter(false);
        EXPECT_EQ(test_support::counted_allocations(), 0u) << rate;
    }
}

}  // namespace
