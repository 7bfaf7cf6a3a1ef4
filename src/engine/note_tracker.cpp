/*
 * Turns each host event into changes of the tracker's state and a small NoteActions value, which
 * next_note_action steps through until End. The state changes when the event is interpreted, not
 * as the actions are drawn, and ranges are walked by a cursor instead of being stored as lists.
 * Note-off events pass through release_note_range, which parks them in held_by_pedal while the
 * pedal is down; letting the pedal up hands that set over for release. Chokes ignore the pedal and
 * drop their notes from the set.
 */
#include "src/engine/note_tracker.h"

#include "src/engine/dsp_math.h"

namespace vorlix {
namespace {

constexpr uint8_t kModWheel = 1;
constexpr uint8_t kBreath = 2;
constexpr uint8_t kExpression = 11;
constexpr uint8_t kSustainPedal = 64;
constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kAllNotesOff = 123;
constexpr int kLastNote = 127;

NoteActions single(NoteAction action) {
    NoteActions actions;
    actions.single = action;
    return actions;
}

NoteActions range(NoteActions::Kind kind, int low, int high) {
    NoteActions actions;
    actions.kind = kind;
    actions.low = low;
    actions.high = high;
    actions.cursor = low;
    return actions;
}

NoteActions pedal_change() { return single({NoteActionType::PedalChange, 0, 0.0f}); }

// The upper bound is what the uint8_t note of a NoteAction can carry, wider than the 0..127 of the
// pedal set.
bool has_note(const plug::NoteEvent& event) { return event.note >= 0 && event.note <= 255; }

void clear_held_range(NoteTracker& tracker, int low, int high) {
    for (int n = low; n <= high && n <= kLastNote; ++n) set_note_bit(tracker.held_by_pedal, n, false);
}

NoteActions interpret_controller(NoteTracker& tracker, const plug::NoteEvent& event) {
    const float value = event.value;
    switch (event.controller) {
        case kModWheel:
            tracker.mod_wheel = clamp_finite(value, 0.0f, 1.0f);
            return no_note_actions();
        case kBreath:
            tracker.breath = clamp_finite(value, 0.0f, 1.0f);
            return no_note_actions();
        case kExpression:
            tracker.expression = clamp_finite(value, 0.0f, 1.0f);
            return no_note_actions();
        case kSustainPedal: {
            // On a 0..1 scale, 64/127 (about 0.504) counts as pressed and 63/127 (about 0.496) as
            // up.
            const bool pressed = value >= 0.5f;
            if (tracker.pedal_down) {
                // Further pressed values while the pedal is down leave the latch alone, so a pedal
                // sweeping through 0.6, 0.8 and 1.0 toggles it once.
                if (pressed) return pedal_change();
                tracker.pedal_down = false;
                NoteActions release;
                release.kind = NoteActions::Kind::PedalRelease;
                // The actions take their own copy because the tracker's set is emptied before they
                // are drawn.
                release.notes = tracker.held_by_pedal;
                tracker.held_by_pedal = {};
                return release;
            }
            if (pressed) {
                tracker.pedal_latch = !tracker.pedal_latch;
                tracker.pedal_down = true;
            }
            return pedal_change();
        }
        case kAllSoundOff:
            tracker.held_by_pedal = {};
            return range(NoteActions::Kind::ChokeRange, 0, kLastNote);
        case kAllNotesOff:
            // This releases every note even with the pedal down. Emptying the set keeps a later
            // pedal release from sending the same note-offs again.
            tracker.held_by_pedal = {};
            return range(NoteActions::Kind::NoteOffRange, 0, kLastNote);
        default:
            return no_note_actions();
    }
}

}  // namespace

NoteTracker create_note_tracker() { return NoteTracker{}; }

NoteBits reset_note_tracker(NoteTracker& tracker) {
    const NoteBits held = tracker.held_by_pedal;
    tracker.held_by_pedal = {};
    tracker.pedal_down = false;
    tracker.pedal_latch = false;
    return held;
}

NoteActions no_note_actions() { return single({}); }

// Once used up, a NoteActions keeps returning End, since neither the cursor nor the started flag
// goes back.
NoteAction next_note_action(NoteActions& actions) {
    switch (actions.kind) {
        case NoteActions::Kind::Single: {
            if (actions.started) return {};
            actions.started = true;
            return actions.single;
        }
        case NoteActions::Kind::NoteOffRange:
        case NoteActions::Kind::ChokeRange: {
            if (actions.cursor > actions.high) return {};
            const auto type =
                actions.kind == NoteActions::Kind::ChokeRange ? NoteActionType::Choke : NoteActionType::NoteOff;
            // The cursor is an int, so a range ending at 255 steps to 256 and stops; a uint8_t
            // would wrap to 0.
            return {type, uint8_t(actions.cursor++), 0.0f};
        }
        case NoteActions::Kind::PedalRelease: {
            // The pedal change comes out first, then the parked notes in ascending order.
            if (!actions.started) {
                actions.started = true;
                return {NoteActionType::PedalChange, 0, 0.0f};
            }
            while (actions.cursor <= kLastNote) {
                const int note = actions.cursor++;
                if (note_bit(actions.notes, note)) return {NoteActionType::NoteOff, uint8_t(note), 0.0f};
            }
            return {};
        }
    }
    return {};
}

// With the pedal down, a note-off for 60 only sets bit 60; the NoteOff action follows when the
// pedal goes up.
NoteActions release_note_range(NoteTracker& tracker, int low, int high) {
    if (tracker.pedal_down) {
        for (int n = low; n <= high && n <= kLastNote; ++n) set_note_bit(tracker.held_by_pedal, n, true);
        return no_note_actions();
    }
    return range(NoteActions::Kind::NoteOffRange, low, high);
}

NoteActions interpret_note_event(NoteTracker& tracker, const plug::NoteEvent& event) {
    switch (event.type) {
        case plug::EventType::NoteOn: {
            if (!has_note(event)) return no_note_actions();
            if (event.value > 0.0f) {
                // The key is down again, so its parked note-off is dropped; otherwise letting the
                // pedal up would end the new note.
                set_note_bit(tracker.held_by_pedal, event.note, false);
                return single({NoteActionType::NoteOn, uint8_t(event.note), event.value});
            }
            // A note-on with zero velocity is treated as a note-off, pedal included.
            return release_note_range(tracker, event.note, event.note);
        }
        case plug::EventType::NoteOff:
            // A negative note number stands for all notes, here and for chokes.
            if (event.note < 0) return release_note_range(tracker, 0, kLastNote);
            if (!has_note(event)) return no_note_actions();
            return release_note_range(tracker, event.note, event.note);
        case plug::EventType::Choke: {
            if (event.note > 255) return no_note_actions();
            const int low = event.note < 0 ? 0 : event.note;
            const int high = event.note < 0 ? kLastNote : event.note;
            clear_held_range(tracker, low, high);
            return range(NoteActions::Kind::ChokeRange, low, high);
        }
        case plug::EventType::ChannelPressure:
            tracker.aftertouch = clamp_finite(event.value, 0.0f, 1.0f);
            return no_note_actions();
        case plug::EventType::PitchBend:
            // Maps 0..1 to -1..1 with 0.5 as no bend; 0.75 gives 0.5.
            tracker.pitch_bend = clamp_finite(2.0f * event.value - 1.0f, -1.0f, 1.0f);
            return no_note_actions();
        case plug::EventType::Controller:
            return interpret_controller(tracker, event);
    }
    return no_note_actions();
}

}  // namespace vorlix
