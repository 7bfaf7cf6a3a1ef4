#pragma once
// Which voice a new note takes, stealing one when all eight sound, and the release and choke of
// the voices that play a note.
#include <array>
#include <cstdint>

#include "src/engine/voice.h"

namespace vorlix {

inline constexpr int kVoiceCount = 8;
using Voices = std::array<VoiceState, kVoiceCount>;

// What a new note needs of the parameters, read when the note starts.
struct NoteOnSettings {
    bool key_mode = true;      // "Fundamental" is Key
    float glide = 0.0f;        // plain "Glide"
    float octave_factor = 1.0f;  // 2^(Key Octave)
    float vel_sens = 0.6f;     // plain "Vel Sens"
    float vel_curve = 0.0f;    // plain "Vel Curve"
};

// The glide memory and note counter of the plug-in object.
struct NoteHistory {
    uint64_t& note_counter;
    bool& has_prev_note;
    float& prev_note_hz;
};

// Takes the next stamp, the glide start and the curved velocity, and remembers the note's frequency.
NoteStart make_note_start(NoteHistory history, uint8_t note, float velocity, const NoteOnSettings& settings);

// The voice to take when all eight sound: one without a parked start before one with; then a
// released one before a held one; among released the lower Env 1 level, then the older; among
// held the older. On a complete tie the earlier voice.
int pick_voice_to_steal(const Voices& voices);

// Starts the note in the first inactive voice, or parks it in a stolen voice that fades out first.
// Returns the voice's index.
int assign_note(Voices& voices, const NoteStart& start);

// Releases every active voice that plays `note` and marks a parked start of it for release.
void release_voices(Voices& voices, int note);
// Chokes every active voice that plays `note` (a 3 ms fade) and marks a parked start for release.
void choke_voices(Voices& voices, int note);

}  // namespace vorlix
