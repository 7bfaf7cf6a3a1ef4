/*
 * Decides which voice plays a note and marks voices when notes end. make_note_start gathers what a
 * voice needs, and assign_note either starts an idle voice at once or parks the note on a stolen
 * one, which keeps its old note for now. A voice can therefore hold two notes, so release_voices
 * and choke_voices check the sounding one and the parked one separately.
 */
#include "src/engine/voice_allocation.h"

#include <bit>
#include <cmath>

#include "korvane/params/velocity.h"

namespace vorlix {
namespace {

// A total order on 32-bit floats (as their bit patterns, negatives flipped).
int32_t total_order_key(float x) {
    const auto bits = std::bit_cast<int32_t>(x);
    // Flipping the lower bits makes larger negative magnitudes sort lower and puts -0 (key -1)
    // just below +0 (key 0). NaN gets a fixed place too, so comparisons stay consistent.
    return bits < 0 ? int32_t(bits ^ 0x7FFFFFFF) : bits;
}

// Whether voice b is a better candidate to steal than voice a.
bool better_to_steal(const VoiceState& a, const VoiceState& b) {
    const bool a_parked = a.parked_start.has_value();
    const bool b_parked = b.parked_start.has_value();
    // The tests run in order of weight: no parked note, then released, then the lower env1 level,
    // then the older stamp.
    if (a_parked != b_parked) return !b_parked;
    if (a.released != b.released) return b.released;
    if (a.released) {
        const int32_t la = total_order_key(a.env1.level);
        const int32_t lb = total_order_key(b.env1.level);
        if (la != lb) return lb < la;
    }
    return b.stamp < a.stamp;
}

}  // namespace

NoteStart make_note_start(NoteHistory history, uint8_t note, float velocity, const NoteOnSettings& settings) {
    NoteStart start;
    start.stamp = ++history.note_counter;
    const float freq = note_frequency(note);
    if (settings.key_mode && settings.glide > 0.0f && history.has_prev_note) {
        start.glide = true;
        // The octave factor is applied as voice_base_hz does in Key mode, so start and target are
        // on the same scale.
        start.glide_from_hz = history.prev_note_hz * settings.octave_factor;
    }
    history.has_prev_note = true;
    history.prev_note_hz = freq;
    start.velocity = velocity;
    start.curved_velocity = korvane::params::velocity_curve(settings.vel_sens, settings.vel_curve, velocity);
    start.note = note;
    return start;
}

int pick_voice_to_steal(const Voices& voices) {
    int best = 0;
    for (int i = 1; i < kVoiceCount; ++i) {
        // A full tie keeps the lower index.
        if (better_to_steal(voices[size_t(best)], voices[size_t(i)])) best = i;
    }
    return best;
}

int assign_note(Voices& voices, const NoteStart& start) {
    for (int i = 0; i < kVoiceCount; ++i) {
        if (!voices[size_t(i)].active) {
            start_voice(voices[size_t(i)], start);
            return i;
        }
    }
    const int index = pick_voice_to_steal(voices);
    VoiceState& voice = voices[size_t(index)];
    // A fade already running continues from where it is.
    if (!voice.parked_start) voice.steal_fade = 1.0f;
    // This replaces any note already parked here, which then never sounds.
    voice.parked_start = start;
    // A release meant for the replaced note must not end the new one.
    voice.pending_release = false;
    return index;
}

void release_voices(Voices& voices, int note) {
    for (VoiceState& voice : voices) {
        if (voice.active && !voice.released && voice.note == note) voice.released = true;
        if (voice.parked_start && voice.parked_start->note == note) voice.pending_release = true;
    }
}

void choke_voices(Voices& voices, int note) {
    for (VoiceState& voice : voices) {
        if (voice.active && voice.note == note) {
            voice.released = true;
            voice.choked = true;
        }
        // A parked note has not sounded yet, so it is only flagged for release, not choked.
        if (voice.parked_start && voice.parked_start->note == note) voice.pending_release = true;
    }
}

}  // namespace vorlix
