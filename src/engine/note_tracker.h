#pragma once
// The host's note and controller events turned into single-note actions: controller values, the
// sustain pedal with its deferred note-offs and latch, and the expansion of all-notes events.
#include <array>
#include <cstdint>

#include "framework/plugin.h"

namespace vorlix {

// 128 notes as two 64-bit words, notes 0..63 in the first.
using NoteBits = std::array<uint64_t, 2>;

struct NoteTracker {
    NoteBits held_by_pedal{};  // note-offs deferred while the pedal is down
    float pitch_bend = 0.0f;   // -1..1
    float mod_wheel = 0.0f;
    float aftertouch = 0.0f;
    float breath = 0.0f;
    float expression = 1.0f;
    bool pedal_down = false;
    bool pedal_latch = false;  // toggles at every press
};

NoteTracker create_note_tracker();
// Lets the pedal up and forgets its latch; the controller values stay. Returns the notes the pedal
// was holding: their note-offs were consumed already, so the caller releases them.
NoteBits reset_note_tracker(NoteTracker& tracker);

enum class NoteActionType : uint8_t { End, NoteOn, NoteOff, Choke, PedalChange };

struct NoteAction {
    NoteActionType type = NoteActionType::End;
    uint8_t note = 0;
    float velocity = 0.0f;
};

// The result of one event, consumed with `next_note_action`.
struct NoteActions {
    enum class Kind : uint8_t { Single, NoteOffRange, ChokeRange, PedalRelease };

    Kind kind = Kind::Single;
    NoteAction single;     // Single: the action (End for nothing)
    int low = 0;           // ranges: low..high, each once
    int high = -1;
    NoteBits notes{};      // PedalRelease: the notes to release after the pedal change
    int cursor = 0;        // next note to look at
    bool started = false;
};

NoteActions no_note_actions();
NoteAction next_note_action(NoteActions& actions);

// If the pedal is down the notes are held back and nothing happens; otherwise a note-off range.
NoteActions release_note_range(NoteTracker& tracker, int low, int high);
NoteActions interpret_note_event(NoteTracker& tracker, const plug::NoteEvent& event);

inline bool note_bit(const NoteBits& bits, int note) {
    return note >= 0 && note < 128 && ((bits[size_t(note >> 6)] >> (note & 63)) & 1u) != 0;
}
inline void set_note_bit(NoteBits& bits, int note, bool on) {
    if (note < 0 || note >= 128) return;
    const uint64_t mask = uint64_t(1) << (note & 63);
    if (on) {
        bits[size_t(note >> 6)] |= mask;
    } else {
        bits[size_t(note >> 6)] &= ~mask;
    }
}

}  // namespace vorlix
