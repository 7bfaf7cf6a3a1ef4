// A writer and a reader thread on what the audio thread shares with the editor: the scope ring, the
// note queue and held-note set, the live values and the redraw flag. Run under ThreadSanitizer
// (label threads), these find any data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "framework/editor/editor.h"
#include "korvane/osc_buffer.h"
#include "src/engine/instrument_plugin.h"
#include "src/engine/note_input.h"
#include "tests/support/process_context.h"

namespace {

TEST(ThreadSafety, ScopeRingWriterAndReader) {
    korvane::OscBuffer scope;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        float sum = 0.0f;
        while (!done.load()) {
            const auto snap = korvane::snapshot_scope(scope);
            sum += snap[0] + snap[1023];
        }
        EXPECT_TRUE(std::isfinite(sum));
    });
    for (int i = 0; i < 200000; ++i) korvane::push_scope_sample(scope, std::sin(float(i) * 0.05f));
    done = true;
    reader.join();
}

TEST(ThreadSafety, NoteQueueAndHeldSet) {
    vorlix::NoteInput input;
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 20000; ++i) {
            vorlix::push_note_event(input, vorlix::pack_note_on(uint8_t(i % 128), 0.7f));
            (void)vorlix::held_note_flags(input);
        }
        done = true;
    });
    int drained = 0;
    while (!done.load() || drained < 20000) {
        vorlix::drain_note_queue(input, [&](vorlix::PackedNoteEvent e) {
            ++drained;
            input.held.set(vorlix::packed_note(e));
            input.held.clear(vorlix::packed_note(e));
        });
        if (done.load() && drained < 20000) std::this_thread::yield();
    }
    editor.join();
    EXPECT_EQ(drained, 20000);
}

// The instrument publishes its live values and sets the redraw flag after every block while the
// editor reads them, takes the flag and plays notes through the note queue.
TEST(ThreadSafety, LiveValuesAndTheRedrawFlagBetweenTheAudioThreadAndTheEditor) {
    auto plugin = vorlix::create_plugin();
    plug::BufferConfig config;
    config.sample_rate = 48000.0f;
    config.max_frames = 128;
    for (const auto& e : plugin->param_map()) e.param->set_sample_rate(config.sample_rate);
    ASSERT_TRUE(plugin->initialize(config));
    plugin->reset();
    plugin->editor_link().redraw_flag->take();

    std::atomic<bool> done{false};
    std::thread audio([&] {
        test_support::ProcessContextStub context;
        std::vector<float> left(128), right(128);
        float* channels[2] = {left.data(), right.data()};
        for (int block = 0; block < 2000; ++block) {
            const plug::NoteEvent events[] = {
                {uint32_t(block % 128), block % 40 < 20 ? plug::EventType::NoteOn : plug::EventType::NoteOff, 0, 0,
                 int16_t(48 + block % 20), 0.8f}};
            plug::EventQueue queue(events);
            plugin->process({128, 2, channels}, {}, queue, context);
        }
        done = true;
    });
    int ticks = 0;
    float sum = 0.0f;
    for (int round = 0; !done.load() || round == 0; ++round) {
        for (const auto* values : {plugin->editor_link().train_display.get(), plugin->editor_link().source_levels.get(), plugin->editor_link().mod_offsets.get()})
            for (size_t i = 0; i < values->size(); ++i) sum += values->load(i);
        ticks += plugin->editor_link().redraw_flag->take();
        if (round % 50 == 0) vorlix::push_note_event(*plugin->editor_link().note_input, vorlix::pack_note_on(uint8_t(60 + round % 12), 0.7f));
        (void)vorlix::held_note_flags(*plugin->editor_link().note_input);
    }
    audio.join();
    EXPECT_TRUE(std::isfinite(sum));
    EXPECT_GT(ticks + int(plugin->editor_link().redraw_flag->take()), 0) << "every block sets the flag";
}

}  // namespace
