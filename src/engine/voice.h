#pragma once
// One voice: two detuned pulse trains of pulsarets, panned per formant, scaled by the Amp
// modulation and filtered; with its envelopes, LFOs, glide, drift and the steal and choke fades.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "korvane/effects/svf.h"
#include "dsp_math.h"
#include "korvane/params/env.h"
#include "modulation.h"
#include "pulse_train.h"
#include "src/params/enums.h"

namespace vorlix {

// What starts a voice.
struct NoteStart {
    bool glide = false;
    float glide_from_hz = 0.0f;  // meaningful when `glide`
    uint64_t stamp = 0;          // a larger stamp is a newer note
    float velocity = 0.0f;       // raw, as received
    float curved_velocity = 1.0f;
    uint8_t note = 0;
};

// A pan gain for a position that rarely changes: recomputed only when it does.
struct CachedPanGain {
    float position = std::numeric_limits<float>::quiet_NaN();
    float gain = 0.0f;
};

// Values a voice derives from slowly changing inputs, kept so that they are not recomputed every
// sample. The powers and gains are pure functions of their inputs and never need resetting; the
// LFO offsets are set when a note starts.
struct VoiceCache {
    std::array<CachedPanGain, 3> pan_left;
    std::array<CachedPanGain, 3> pan_right;
    std::array<CachedPow2, 3> formant;
    CachedPow2 cutoff;
    CachedPow2 cycles;
    CachedPow2 pitch;
    CachedPow2 rate;
    std::array<uint64_t, 2> lfo_offset_turns{};  // the LFO offsets of the note, in 2^-64 turns
};

struct VoiceState {
    std::optional<NoteStart> parked_start;  // a note waiting for this stolen voice to fade out
    float steal_fade = 1.0f;
    bool pending_release = false;  // the parked note was released before it could start
    double glide_log2 = 0.0;       // the current base pitch as log2 of hertz
    float glide_target_hz = 0.0f;
    double glide_target_log2 = 0.0;
    float glide_time = 0.0f;
    float glide_rate = 0.0f;
    double glide_coef = 0.0;
    float base_hz = 0.0f;
    bool glide_ready = false;
    std::array<PulseTrain, 2> trains;  // left (tuned up), right (tuned down)
    korvane::params::EnvelopeStage env1;
    korvane::params::EnvelopeStage env2;
    korvane::effects::Svf filter_l;
    korvane::effects::Svf filter_r;
    uint64_t stamp = 0;
    LfoState lfo1;
    LfoState lfo2;
    float note_hz = 0.0f;
    float velocity = 0.0f;
    float curved_velocity = 1.0f;
    float random = 0.0f;
    float drift_phase = 0.0f;
    float drift_from = 0.0f;
    float drift_to = 0.0f;
    uint32_t drift_rng = 0;
    float lfo1_offset = 0.0f;
    float lfo2_offset = 0.0f;
    float time = 0.0f;
    float rate_hz = 0.0f;
    float choke_gain = 1.0f;
    bool active = false;
    bool released = false;
    bool choked = false;
    uint8_t note = 0;
    VoiceCache cache;
};

struct FormantFrame {
    bool on = false;
    float freq = 0.0f;
    float level = 0.0f;
    float pan = 0.0f;
};

// Every value a voice reads in one frame, gathered once for all voices.
struct VoiceFrame {
    float sample_rate = 44100.0f;

    params::FundMode fund = params::FundMode::Key;
    float octave_factor = 1.0f;  // 2^(Key Octave)
    float free_rate = 8.0f;      // smoothed "Rate"
    float sync_rate = 8.0f;      // tempo / 60 * pulses per beat of "Division"
    float glide = 0.0f;          // smoothed seconds
    float drift = 0.0f;
    float bend_ratio = 1.0f;

    params::Wave wave = params::Wave::Sine;
    params::Window window = params::Window::Gauss;
    float cycles = 3.0f;
    float skew = 0.0f;
    float jitter = 0.0f;
    float spread = 0.0f;
    params::MaskMode mask_mode = params::MaskMode::Burst;
    uint16_t burst_pattern = 0xFFFF;
    float mask_prob = 0.75f;
    std::array<FormantFrame, kFormantCount> formants;
    float detune_up = 1.0f;
    float detune_down = 1.0f;

    korvane::FilterMode filter_mode = korvane::FilterMode::Lowpass;
    float cutoff = 8000.0f;
    float resonance = 0.1f;
    float key_track = 0.0f;

    korvane::params::EnvelopeValues env1{0.01f, 0.4f, 0.6f, 0.6f};
    korvane::params::EnvelopeValues env2{0.005f, 0.2f, 0.0f, 0.2f};

    ModRoutePlan routes;  // the contributing slots; set with `set_mod_slots`
    std::array<LfoFrame, 2> lfos{};
    // Whether a slot reads LFO 1 or LFO 2; otherwise only the newest voice needs their values.
    std::array<bool, 2> lfo_read{false, false};
    // The sources that are the same for every voice: mod wheel, bend, aftertouch, breath, pedals.
    ModSources shared_sources{};
};

// Prepares the frame's routes from the slot read-out.
void set_mod_slots(VoiceFrame& frame, const ModSlots& slots);

// Where the newest voice leaves its sources and sums.
struct VoicePublish {
    bool has_newest = false;
    uint64_t newest_stamp = 0;
    ModSources* sources = nullptr;
    ModSums* sums = nullptr;
    bool published = false;  // set when the newest voice wrote in this frame
};

struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

// The idle state of a voice at construction and after a re-initialisation.
VoiceState idle_voice();

// Starts a note in the voice at once.
void start_voice(VoiceState& voice, const NoteStart& start);

// One frame of an active voice; nothing for an inactive one. The voice may end here.
StereoSample render_voice(VoiceState& voice, const VoiceFrame& frame, VoicePublish& publish);

// The pitch chain's base: the frequency of the train before glide, drift and modulation.
float voice_base_hz(const VoiceState& voice, const VoiceFrame& frame);

inline float note_frequency(int note) { return 440.0f * std::exp2(float(note - 69) / 12.0f); }

}  // namespace vorlix
