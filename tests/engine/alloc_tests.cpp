// Nothing on the audio thread allocates: the global operator new counts while a block is
// processed, with host notes, the pedal, stealing and notes queued by the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "src/engine/instrument_plugin.h"
#include "tests/engine/scenarios.h"
#include "tests/support/allocation_counter.h"

namespace {

using test_support::ProcessContextStub;

TEST(EngineAllocation, NoneWhileProcessingNotesPedalStealingAndEditorNotes) {
    auto plugin = vorlix::create_plugin();
    plug::BufferConfig config;
    config.sample_rate = 48000.0f;
    plugin->initialize(config);
    plugin->reset();
    ProcessContextStub context;
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    std::vector<plug::NoteEvent> events;
    // Room for more than the eight events a block can hold. Initialising, resetting and building
    // events may allocate freely, since the counter is armed around process alone.
    events.reserve(64);

    // A xorshift generator with a fixed seed, so each run plays the same notes. The seed must not
    // be 0, which the shifts would map to 0 forever.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    // The counter sees allocations while armed.
    test_support::arm_allocation_counter(true);
    // The volatile pointer keeps the compiler from removing the new and delete pair, which the
    // language otherwise allows. Without this probe, a counter that was never linked in would also
    // report 0.
    int* volatile probe = new int(1);
    delete probe;
    test_support::arm_allocation_counter(false);
    ASSERT_EQ(test_support::counted_allocations(), 1u);

    // Drops the probe's count of 1, so that the final total covers the blocks alone.
    test_support::reset_counted_allocations();
    for (int block = 0; block < 600; ++block) {
        events.clear();
        for (int k = 0; k < 4; ++k) {
            const auto at = uint32_t(next() % 512);
            events.push_back({at, plug::EventType::NoteOn, 0, 0, int16_t(30 + next() % 70), 0.9f});
        }
        // Controller 64 is the MIDI sustain pedal: down for two blocks, up for the next two.
        events.push_back({100, plug::EventType::Controller, 0, 64, plug::kAnyNote, block % 4 < 2 ? 1.0f : 0.0f});
        events.push_back({200, plug::EventType::NoteOff, 0, 0, int16_t(30 + next() % 70), 0.0f});
        events.push_back({300, plug::EventType::Choke, 0, 0, int16_t(30 + next() % 70), 0.0f});
        if (block % 50 == 0) events.push_back({400, plug::EventType::Controller, 0, 123, plug::kAnyNote, 1.0f});
        // Notes get random times, so the list must be put in order. stable_sort may allocate a
        // buffer, which is fine while the counter is off.
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.timing < b.timing; });
        if (block % 3 == 0) {
            vorlix::push_note_event(*plugin->editor_link().note_input, vorlix::pack_note_on(uint8_t(40 + block % 40), 0.7f));
            vorlix::push_note_event(*plugin->editor_link().note_input, vorlix::pack_note_off(uint8_t(41 + block % 40)));
        }
        // Blocks 0, 97, 194 and so on also take the reset path inside process.
        if (block % 97 == 0) plugin->editor_link().reset_request->store(true);
        plug::EventQueue queue(events);
        test_support::arm_allocation_counter(true);
        plugin->process({512, 2, channels}, {true, 120.0}, queue, context);
        test_support::arm_allocation_counter(false);
    }
    EXPECT_EQ(test_support::counted_allocations(), 0u);
}

}  // namespace
