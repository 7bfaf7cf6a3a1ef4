#pragma once
// One voice: two detuned pulse trains of pulsarets, panned per formant, scaled by the Amp
// modulation and filtered; with its envelopes, LFOs, glide, drift and the steal and choke fades.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "korvane/effects/svf.h"
#include "korvane/params/env.h"
#include "src/engine/dsp_math.h"
#include "src/engine/modulation.h"
#include "src/engine/pulse_train.h"
#include "src/params/enums.h"

namespace vorlix {

// The drift's reach either side of the pitch at Drift 1.
inline constexpr float kDriftCents = 50.0f;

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
// The destinations Formants to MaskProb, which the train settings read.
inline constexpr size_t kSettingsSumCount = 9;

struct VoiceCache {
    std::array<CachedPanGain, 3> pan_left;
    std::array<CachedPanGain, 3> pan_right;
    std::array<CachedPow2, 3> formant;
    CachedPow2 cutoff;
    CachedPow2 cycles;
    CachedPow2 pitch;
    CachedPow2 rate;
    std::array<TrainCache, 2> trains;
    // The filter's key tracking, (Key Track)·(note - 60)/12, for the key track and note it was
    // computed for.
    float cutoff_key_track = std::numeric_limits<float>::quiet_NaN();
    int cutoff_note = -1;
    float cutoff_key_term = 0.0f;
    std::array<uint64_t, 2> lfo_offset_turns{};  // the LFO offsets of the note, in 2^-64 turns
    float key_track = 0.0f;  // the Key track source of the note
    // The held routes' sums (see ModRoutePlan) for the frame's held_generation; 0: none kept.
    uint64_t held_generation = 0;
    VoiceSums held_sums{};
    // The train settings for the frame's settings_generation and the sums of the destinations
    // Formants to MaskProb they were made with; 0: none kept.
    uint64_t settings_generation = 0;
    std::array<float, kSettingsSumCount> settings_sums{};
    TrainSettings settings;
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
    // Changes whenever the routes or the shared sources change, so that a voice may keep its held
    // routes' sums while it stays the same; 0 when the frame does not track it.
    uint64_t held_generation = 0;
    // Changes whenever a value the train settings read changes (sample rate, formants, shape,
    // masking, jitter, spread); 0 when the frame does not track it.
    uint64_t settings_generation = 0;
};

// Prepares the frame's routes from the slot read-out.
void set_mod_slots(VoiceFrame& frame, const ModSlots& slots);

// What every voice would derive in the same way from a frame's values, worked out once per frame.
struct VoiceFrameSteps {
    bool rate_ok = true;           // the sample rate is finite and above 0
    float time_step = 0.0f;        // 1 / sample rate: the voice's time per sample
    float steal_step = 0.0f;       // the steal fade per sample
    float choke_step = 0.0f;       // the choke fade per sample
    float drift_step = 0.0f;       // drift segments per sample
    float max_rate_hz = 0.0f;      // 0.25 × sample rate
    float max_formant_hz = 0.0f;   // 0.49 × sample rate
    float max_cutoff_hz = 0.0f;    // 0.45 × sample rate
    korvane::params::EnvelopeSteps env1{};
    korvane::params::EnvelopeSteps env2{};
    uint8_t formant_mask = 0;      // bit k: formant k is on and above level 0
    // The bits of the sample rate and of the two envelopes' values the steps were derived from.
    bool derived = false;
    uint32_t rate_key = 0;
    std::array<uint32_t, 8> envelope_key{};
};

// Brings `steps` up to date with `frame`, recomputing only what depends on values that changed.
void update_voice_frame_steps(VoiceFrameSteps& steps, const VoiceFrame& frame);

// Where the newest voice leaves its sources and sums.
struct VoicePublish {
    bool has_newest = false;
    uint64_t newest_stamp = 0;
    ModSources* sources = nullptr;
    ModSums* sums = nullptr;
    bool published = false;  // set when the newest voice wrote in this frame
    // False when nobody reads the values before the block ends: the lanes may then keep the newest
    // voice's values and hand them over once (flush_voice_publish).
    bool every_frame = true;
};

struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

// The idle state of a voice at construction and after a re-initialisation.
VoiceState idle_voice();

// Starts a note in the voice at once.
void start_voice(VoiceState& voice, const NoteStart& start);

// The glide of the pitch chain from a finite base: the base after glide, kept as the voice's base_hz.
float glide_pitch(VoiceState& voice, float base, float glide_seconds, float sample_rate);

// Hands the newest voice's sources and all its sums (the effect destinations' too) to `publish`.
void publish_voice(VoicePublish& publish, const ModRoutePlan& plan, const ModSources& sources,
                   const VoiceSums& sums);

// The pitch chain's base: the frequency of the train before glide, drift and modulation.
float voice_base_hz(const VoiceState& voice, const VoiceFrame& frame);

inline float note_frequency(int note) { return 440.0f * std::exp2(float(note - 69) / 12.0f); }

}  // namespace vorlix
