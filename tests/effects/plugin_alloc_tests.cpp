// Nothing allocates while the plug-in processes with all eight effects on, their switches, types,
// order and modulation changing between blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "src/engine/instrument_plugin.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/process_context.h"

namespace {

// Builds the plug-in at 48 kHz, turns the effects on and routes a modulation, then renders 400
// blocks of 256 frames. Parameter writes, event building and the queue's construction happen while
// the counter is disarmed, so what it counts comes from process alone. The total is read once,
// after the last block.
TEST(PluginEffectsAllocation, NoneWhileAllEightEffectsRun) {
    auto plugin = vorlix::create_plugin();
    plug::BufferConfig config;
    config.sample_rate = 48000.0f;
    for (const auto& e : plugin->param_map()) e.param->set_sample_rate(48000.0f);
    plugin->initialize(config);
    plugin->reset();
    // Throws on an unknown id, so a renamed parameter fails the test instead of leaving an effect
    // unexercised.
    auto param = [&](const std::string& id) -> plug::Param& {
        for (const auto& e : plugin->param_map()) {
            if (e.id == id) return *e.param;
        }
        throw std::runtime_error(id);
    };
    for (const char* fx : {"filter", "dist", "chorus", "flanger", "delay", "reverb", "eq", "rotary"}) {
        param(std::string("fx_") + fx + "_on").set_normalized(1.0f);
        param(std::string("fx_") + fx + "_mix").set_plain(0.5f);
    }
    param("fx_eq_mgain").set_plain(6.0f);
    param("fx_reverb_pre").set_plain(0.03f);
    // Routes the controller event sent in every block to the delay time, so that time keeps moving
    // while the counter is armed.
    param("mod_src_1").set_plain(float(korvane::params::ModSource::ModWheel));
    param("mod_dst_1").set_plain(float(korvane::params::ModDest::FxDelayTime));
    param("mod_amt_1").set_plain(0.3f);
    plug::Param& delay_type = param("fx_delay_type");
    plug::Param& reverb_type = param("fx_reverb_type");
    plug::Param& voices = param("fx_chorus_voices");
    plug::Param& first_slot = param("fx_kind_1");
    plug::Param& flanger_on = param("fx_flanger_on");

    test_support::ProcessContextStub context;
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    std::vector<plug::NoteEvent> events;
    events.reserve(8);

    test_support::reset_counted_allocations();
    for (int block = 0; block < 400; ++block) {
        // The four selectors step at different periods, so many combinations occur. Block 120, for
        // instance, gives delay type 3, reverb type 2, 3 voices and slot value 4.
        delay_type.set_plain(float(block / 40 % 4));
        reverb_type.set_plain(float(block / 50 % 3));
        voices.set_plain(float(1 + block / 20 % 4));
        first_slot.set_plain(float(block / 30 % 9));
        // Off for the last 20 blocks of each hundred, so the flanger also restarts mid-run, at
        // blocks 100, 200 and 300.
        flanger_on.set_plain(block % 100 < 80 ? 1.0f : 0.0f);
        events.clear();
        // Notes start every 50 blocks and are never released: block 0 plays 48, block 50 plays 50,
        // block 100 plays 52.
        if (block % 50 == 0) events.push_back({0, plug::EventType::NoteOn, 0, 0, int16_t(48 + block % 24), 0.9f});
        events.push_back({10, plug::EventType::Controller, 0, 1, plug::kAnyNote, float(block % 10) / 10.0f});
        plug::EventQueue queue(events);
        test_support::arm_allocation_counter(true);
        plugin->process({256, 2, channels}, {true, 128.0}, queue, context);
        test_support::arm_allocation_counter(false);
    }
    EXPECT_EQ(test_support::counted_allocations(), 0u);
}

}  // namespace
