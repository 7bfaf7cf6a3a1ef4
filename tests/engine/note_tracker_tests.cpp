/*
 * Checks how incoming note events become actions for the voices, and how notes played in the
 * editor reach the audio side. interpret_note_event() applies an event to the NoteTracker, which
 * remembers the pedal, the notes it holds and the controller values; next_note_action() then hands
 * out the resulting actions one by one until End. Results depend on the events before them, so the
 * order of steps within a test matters. NoteInput is separate: a queue of packed events behind a
 * mutex, plus flags for the held notes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "src/engine/note_input.h"
#include "src/engine/note_tracker.h"

namespace {

using namespace vorlix;

// The note is narrowed to int16_t, which still leaves room for kAnyNote next to the note numbers.
plug::NoteEvent note_on(int note, float velocity) {
    return {0, plug::EventType::NoteOn, 0, 0, int16_t(note), velocity};
}
plug::NoteEvent note_off(int note) { return {0, plug::EventType::NoteOff, 0, 0, int16_t(note), 0.0f}; }
plug::NoteEvent choke(int note) { return {0, plug::EventType::Choke, 0, 0, int16_t(note), 0.0f}; }
// Controllers belong to no note, hence kAnyNote.
plug::NoteEvent cc(uint8_t controller, float value) {
    return {0, plug::EventType::Controller, 3, controller, plug::kAnyNote, value};
}

// The actions of one event as text: "on60", "off64", "choke0", "pedal".
std::string actions_of(NoteTracker& tracker, const plug::NoteEvent& event) {
    // One event can stand for many actions, up to 128 for all notes off, so they are pulled from a
    // small iterator and not returned as a list.
    NoteActions actions = interpret_note_event(tracker, event);
    std::string text;
    for (NoteAction a = next_note_action(actions); a.type != NoteActionType::End; a = next_note_action(actions)) {
        if (!text.empty()) text += ' ';
        switch (a.type) {
            case NoteActionType::NoteOn: text += "on" + std::to_string(a.note); break;
            case NoteActionType::NoteOff: text += "off" + std::to_string(a.note); break;
            case NoteActionType::Choke: text += "choke" + std::to_string(a.note); break;
            case NoteActionType::PedalChange: text += "pedal"; break;
            case NoteActionType::End: break;
        }
    }
    return text;
}

// While the pedal is down, note-offs give no action and are remembered in held_by_pedal. Lifting
// it reports the pedal first and then releases the remembered notes in rising order: 60 comes
// before 64 although 64 was let go first. Note 62 is missing there because it was struck again and
// its key is still down, so its own note-off ends it later.
TEST(NoteTracker, PedalDefersNoteOffsUntilItIsReleased) {
    NoteTracker t = create_note_tracker();
    struct Step {
        plug::NoteEvent event;
        const char* actions;
    };
    const Step steps[] = {
        {note_on(60, 0.8f), "on60"},
        {note_on(64, 0.8f), "on64"},
        {cc(64, 1.0f), "pedal"},
        {note_off(64), ""},
        {note_off(60), ""},
        {note_on(62, 0.0f), ""},         // velocity 0 is a note-off, deferred too
        {cc(64, 0.7f), "pedal"},         // still down
        {note_on(62, 0.5f), "on62"},     // a fresh note-on takes 62 out of the held notes
        {cc(64, 0.2f), "pedal off60 off64"},
        {note_off(62), "off62"},
    };
    // The steps share one tracker, so each expected text relies on the ones before it.
    for (const Step& s : steps) EXPECT_EQ(actions_of(t, s.event), s.actions);
    // Two 64-bit words, one bit for each of the 128 notes.
    EXPECT_EQ(t.held_by_pedal, (NoteBits{0, 0}));
}

// The latch flips when the pedal goes from up to down, not on each message that says down, since a
// continuous pedal sends many values during one press.
TEST(NoteTracker, LatchTogglesOnEveryPress) {
    NoteTracker t = create_note_tracker();
    actions_of(t, cc(64, 1.0f));
    EXPECT_TRUE(t.pedal_down);
    EXPECT_TRUE(t.pedal_latch);
    actions_of(t, cc(64, 0.9f));  // held down: no toggle
    EXPECT_TRUE(t.pedal_latch);
    actions_of(t, cc(64, 0.0f));
    EXPECT_FALSE(t.pedal_down);
    EXPECT_TRUE(t.pedal_latch);
    // The pedal action is reported even when its state does not change.
    EXPECT_EQ(actions_of(t, cc(64, 0.1f)), "pedal");  // up and staying up
    // Exactly 0.5 counts as down, so this is the second press and turns the latch off.
    actions_of(t, cc(64, 0.5f));
    EXPECT_FALSE(t.pedal_latch);
}

TEST(NoteTracker, AllNotesAndChokeRanges) {
    NoteTracker t = create_note_tracker();
    actions_of(t, cc(64, 1.0f));
    // Leaves 70 held by the pedal, so the checks below can see it cleared.
    actions_of(t, note_off(70));
    // All notes off is not deferred by the pedal.
    NoteActions all_off = interpret_note_event(t, cc(123, 1.0f));
    int count = 0;
    for (NoteAction a = next_note_action(all_off); a.type != NoteActionType::End; a = next_note_action(all_off)) {
        EXPECT_EQ(a.type, NoteActionType::NoteOff);
        // The notes come in rising order from 0, so the count doubles as the expected note.
        EXPECT_EQ(a.note, count);
        ++count;
    }
    EXPECT_EQ(count, 128);
    EXPECT_EQ(t.held_by_pedal, (NoteBits{0, 0}));

    // The pedal is still down after all notes off, so 70 is held again.
    actions_of(t, note_off(70));
    NoteActions sound_off = interpret_note_event(t, cc(120, 1.0f));
    EXPECT_EQ(next_note_action(sound_off).type, NoteActionType::Choke);
    EXPECT_EQ(t.held_by_pedal, (NoteBits{0, 0}));

    // A note-off without a note while the pedal is down holds every note.
    EXPECT_EQ(actions_of(t, note_off(plug::kAnyNote)), "");
    // Both words full: each of the 128 notes is waiting for the pedal.
    EXPECT_EQ(t.held_by_pedal, (NoteBits{~0ull, ~0ull}));
    // A choke ends the note at once, so it must also leave the held set, or lifting the pedal
    // would release it a second time.
    actions_of(t, choke(5));
    EXPECT_FALSE(note_bit(t.held_by_pedal, 5));
    EXPECT_EQ(actions_of(t, choke(5)), "choke5");
    EXPECT_EQ(actions_of(t, note_on(plug::kAnyNote, 1.0f)), "");  // a note-on without a note
}

// Values are limited to 0..1, so 1.5 becomes 1 and -1 becomes 0, and NaN becomes 0 to keep it out
// of the modulation. Pitch bend is stretched from 0..1 to -1..1 as 2v - 1, which puts the centre
// 0.5 at 0.
TEST(NoteTracker, ControllersAndBend) {
    NoteTracker t = create_note_tracker();
    // Expression starts fully open, so a player without that controller is heard at full level.
    EXPECT_EQ(t.expression, 1.0f);
    struct Case {
        plug::NoteEvent event;
        // A pointer to member lets one loop check a different field per row.
        float NoteTracker::*field;
        float expected;
    };
    const Case cases[] = {
        {cc(1, 0.25f), &NoteTracker::mod_wheel, 0.25f},
        {cc(2, 1.5f), &NoteTracker::breath, 1.0f},
        {cc(11, -1.0f), &NoteTracker::expression, 0.0f},
        {cc(1, NAN), &NoteTracker::mod_wheel, 0.0f},
        {{0, plug::EventType::ChannelPressure, 0, 0, plug::kAnyNote, 0.6f}, &NoteTracker::aftertouch, 0.6f},
        {{0, plug::EventType::PitchBend, 0, 0, plug::kAnyNote, 0.5f}, &NoteTracker::pitch_bend, 0.0f},
        {{0, plug::EventType::PitchBend, 0, 0, plug::kAnyNote, 0.0f}, &NoteTracker::pitch_bend, -1.0f},
        {{0, plug::EventType::PitchBend, 0, 0, plug::kAnyNote, 1.0f}, &NoteTracker::pitch_bend, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actions_of(t, c.event), "");
        EXPECT_FLOAT_EQ(t.*c.field, c.expected);
    }
    EXPECT_EQ(actions_of(t, cc(7, 1.0f)), "");  // other controllers do nothing

    actions_of(t, cc(64, 1.0f));
    actions_of(t, note_off(30));
    NoteBits released{};
    set_note_bit(released, 30, true);
    // The reset clears the held notes and returns them, as nothing else would still know that they
    // need a note-off.
    EXPECT_EQ(reset_note_tracker(t), released);  // the caller releases them
    EXPECT_FALSE(t.pedal_down);
    EXPECT_FALSE(t.pedal_latch);
    EXPECT_EQ(t.held_by_pedal, (NoteBits{0, 0}));
    EXPECT_FLOAT_EQ(t.aftertouch, 0.6f);  // controller values stay
}

// The velocity's bits fill the upper 32 bits, the note sits above the lowest byte, and that byte
// is 0 for on and 1 for off: note-off 61 is 61 * 256 + 1 = 15617. Keeping the float's bits returns
// the velocity exactly.
TEST(NoteInput, PackedEventsAndHeldFlags) {
    EXPECT_EQ(pack_note_on(60, 0.7f), (uint64_t(std::bit_cast<uint32_t>(0.7f)) << 32) + 60 * 256);
    EXPECT_EQ(pack_note_off(61), 61u * 256 + 1);
    EXPECT_TRUE(packed_is_note_off(pack_note_off(61)));
    EXPECT_EQ(packed_note(pack_note_on(127, 0.1f)), 127);
    EXPECT_EQ(packed_velocity(pack_note_on(127, 0.1f)), 0.1f);

    NoteInput input;
    input.held.set(3);
    input.held.set(100);
    input.held.set(200);  // out of range: nothing
    auto flags = held_note_flags(input);
    EXPECT_TRUE(flags[3]);
    EXPECT_TRUE(flags[100]);
    // Counting shows that 200 did not fold back onto another note, such as 72.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 2);
    input.held.clear(3);
    EXPECT_FALSE(held_note_flags(input)[3]);
}

// The drain must give up at once when the lock is taken, because an audio block cannot wait for
// the editor. The events stay queued for a later drain.
TEST(NoteInput, DrainSkipsWhileTheEditorHoldsTheLock) {
    NoteInput input;
    for (int i = 0; i < 100; ++i) push_note_event(input, pack_note_on(uint8_t(i), 0.7f));
    std::vector<PackedNoteEvent> seen;
    {
        // Another thread (the editor) holds the lock while the block starts.
        std::atomic<bool> locked{false};
        std::atomic<bool> done{false};
        std::thread editor([&] {
            std::lock_guard held(input.mutex);
            // Set after the mutex is taken, so once the main thread sees it the drain is sure to
            // meet a held lock.
            locked = true;
            while (!done) std::this_thread::yield();
        });
        while (!locked) std::this_thread::yield();
        // If this waited for the lock, done would not be set and the test would hang.
        drain_note_queue(input, [&](PackedNoteEvent e) { seen.push_back(e); });
        done = true;
        // Joining makes sure the lock is released before the second drain.
        editor.join();
    }
    EXPECT_TRUE(seen.empty());
    drain_note_queue(input, [&](PackedNoteEvent e) { seen.push_back(e); });
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_EQ(packed_note(seen[99]), 99);
    EXPECT_TRUE(input.queue.empty());
    // The drain empties the queue but keeps its memory, so later pushes of up to this many events
    // need no allocation.
    EXPECT_GE(input.queue.capacity(), 100u);
}

}  // namespace
