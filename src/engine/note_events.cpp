// Notes and controllers on the plug-in object: host events through the note tracker, editor notes
// directly.
#include <cmath>

#include "instrument_plugin.h"

namespace vorlix {
namespace {

NoteOnSettings note_on_settings(const params::InstrumentParams& p) {
    NoteOnSettings s;
    s.key_mode = params::FundMode(p.fund.index()) == params::FundMode::Key;
    s.glide = p.glide.value();
    s.octave_factor = std::exp2(float(p.key_oct.value()));
    s.vel_sens = p.vel.sens->value();
    s.vel_curve = p.vel.curve->value();
    return s;
}

void start_note(InstrumentPlugin& plugin, uint8_t note, float velocity) {
    const NoteStart start = make_note_start({plugin.note_counter, plugin.has_prev_note, plugin.prev_note_hz}, note,
                                            velocity, note_on_settings(*plugin.params_));
    assign_note(plugin.voice_states, start);
    plugin.note_input->held.set(note);
}

}  // namespace

void gui_note_on(InstrumentPlugin& plugin, uint8_t note, float velocity) { start_note(plugin, note, velocity); }

void release_note(InstrumentPlugin& plugin, int note) {
    release_voices(plugin.voice_states, note);
    plugin.note_input->held.clear(note);
}

void choke_note(InstrumentPlugin& plugin, int note) {
    choke_voices(plugin.voice_states, note);
    plugin.note_input->held.clear(note);
}

void apply_note_event(InstrumentPlugin& plugin, const plug::NoteEvent& event) {
    NoteActions actions = interpret_note_event(plugin.note_tracker, event);
    for (NoteAction a = next_note_action(actions); a.type != NoteActionType::End; a = next_note_action(actions)) {
        switch (a.type) {
            case NoteActionType::NoteOn: start_note(plugin, a.note, a.velocity); break;
            case NoteActionType::NoteOff: release_note(plugin, a.note); break;
            case NoteActionType::Choke: choke_note(plugin, a.note); break;
            // The pedal acts on the sound through its modulation sources only.
            case NoteActionType::PedalChange:
            case NoteActionType::End: break;
        }
    }
}

void drain_gui_note_queue(InstrumentPlugin& plugin) {
    drain_note_queue(*plugin.note_input, [&plugin](PackedNoteEvent e) {
        if (packed_is_note_off(e)) {
            release_note(plugin, packed_note(e));
        } else {
            gui_note_on(plugin, packed_note(e), packed_velocity(e));
        }
    });
}

}  // namespace vorlix
