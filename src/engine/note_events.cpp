// Notes and controllers on the plug-in object: host events through the note tracker, editor notes
// directly.
#include <cmath>

#include "src/engine/instrument_plugin.h"

namespace vorlix {
namespace {

// Read afresh at each note start, so a parameter change reaches the next note. The octave setting
// becomes a frequency factor: -1 gives 0.5, 2 gives 4.
NoteOnSettings note_on_settings(const params::InstrumentParams& p) {
    NoteOnSettings s;
    s.key_mode = params::FundMode(p.fund.index()) == params::FundMode::Key;
    s.glide = p.glide.value();
    s.octave_factor = std::exp2(float(p.key_oct.value()));
    s.vel_sens = p.vel.sens->value();
    s.vel_curve = p.vel.curve->value();
    return s;
}

// Host and editor note-ons both end here, so the held set shows notes from either.
void start_note(InstrumentEngine& engine, uint8_t note, float velocity) {
    const NoteStart start = make_note_start({engine.note_counter, engine.has_prev_note, engine.prev_note_hz}, note,
                                            velocity, note_on_settings(*engine.params));
    assign_note(engine.voice_states, start);
    engine.link.note_input->held.set(note);
}

}  // namespace

void gui_note_on(InstrumentEngine& engine, uint8_t note, float velocity) { start_note(engine, note, velocity); }

// The held set has one bit per note and no count, so a single release clears it however often the
// note was started.
void release_note(InstrumentEngine& engine, int note) {
    release_voices(engine.voice_states, note);
    engine.link.note_input->held.clear(note);
}

void choke_note(InstrumentEngine& engine, int note) {
    choke_voices(engine.voice_states, note);
    engine.link.note_input->held.clear(note);
}

// The tracker's state is already updated when the first action is drawn; the loop then carries out
// the actions until End.
void apply_note_event(InstrumentEngine& engine, const plug::NoteEvent& event) {
    NoteActions actions = interpret_note_event(engine.note_tracker, event);
    for (NoteAction a = next_note_action(actions); a.type != NoteActionType::End; a = next_note_action(actions)) {
        switch (a.type) {
            case NoteActionType::NoteOn: start_note(engine, a.note, a.velocity); break;
            case NoteActionType::NoteOff: release_note(engine, a.note); break;
            case NoteActionType::Choke: choke_note(engine, a.note); break;
            // The pedal acts on the sound through its modulation sources only.
            case NoteActionType::PedalChange:
            case NoteActionType::End: break;
        }
    }
}

// Editor notes bypass the tracker, so the host's pedal does not defer their note-offs. The
// callback runs while the queue's mutex is locked and must not call push_note_event, which would
// lock it again.
void drain_gui_note_queue(InstrumentEngine& engine) {
    drain_note_queue(*engine.link.note_input, [&engine](PackedNoteEvent e) {
        if (packed_is_note_off(e)) {
            release_note(engine, packed_note(e));
        } else {
            gui_note_on(engine, packed_note(e), packed_velocity(e));
        }
    });
}

}  // namespace vorlix
