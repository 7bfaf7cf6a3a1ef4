// A writer and a reader thread on the scope ring and on the note queue and held-note set: run under
// ThreadSanitizer, these find any data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "korvane/osc_buffer.h"
#include "src/engine/note_input.h"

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

}  // namespace
