#pragma once
// The eight voices side by side, one per lane: what changes from sample to sample lives here in
// lanes while a run of frames without note events plays; between runs the voices' own states
// (VoiceState) hold everything. The lanes compute exactly what the tests' voice-at-a-time reference
// (render_voice, tests/engine/reference_voice) computes (the SSE2 kernel to the bit, the AVX2 kernel
// with fused multiply-adds); the rare steps (a voice starting or ending, a new pulse, a changed
// waveform) run per voice through the functions of voice.h.
#include <array>
#include <cstdint>

#include "korvane/lanes.h"
#include "src/engine/voice.h"
#include "src/engine/voice_allocation.h"

namespace vorlix {

static_assert(kVoiceCount == korvane::lanes::kWidth, "one lane per voice");

using LaneF = korvane::lanes::F;
using LaneI = korvane::lanes::I;
using LaneU = korvane::lanes::U;
using LaneD = korvane::lanes::D;

struct TrainLanes {
    LaneD phase{};
    LaneF period_scale{};
    std::array<LaneF, kFormantCount> formant_phase{};
    LaneF walk{};
    LaneU pulse_seed{};
    LaneI sounding{};
    LaneI wave{};    // latched per pulse
    LaneI window{};  // latched per pulse
    LaneI started{};
};

// The train settings of the frame, lane by lane (the rate per train, after detune).
struct SettingsLanes {
    std::array<LaneF, kFormantCount> formant_hz{};
    LaneF cycles{}, skew{}, jitter{}, spread{}, mask_probability{};
    std::array<LaneF, 2> rate{};
};

// A power of two with the exponent it was computed for: a power that holds from sample to sample
// (a held route, key tracking) is not evaluated again.
struct Pow2Lanes {
    static constexpr float kNone = __builtin_nanf("");  // equals no exponent
    LaneF exponent{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    LaneF power{};
};

struct FilterLanes {
    LaneF ic1_l{}, ic2_l{}, ic1_r{}, ic2_r{};
    LaneF cutoff{}, rate{}, g{}, resonance{}, k{}, a1{}, a2{}, a3{};  // the design and what it was made for
};

// Every lane's modulation sources and sums of the last frame; when `pending`, those of lane `lane`
// (the newest voice) still wait to be handed over.
struct PendingPublish {
    bool pending = false;
    int lane = 0;
    std::array<LaneF, korvane::params::kModSourceCount> sources{};
    std::array<LaneF, korvane::params::kFirstFxDest> sums{};
    uint32_t sum_destinations = 0;  // the destinations whose sums were written; the others hold 0
    ModRoutePlan plan;
    // The LFOs that no slot reads are evaluated for the newest voice only when handed over.
    std::array<bool, 2> lfo_unread{};
    std::array<uint64_t, 2> lfo_phase{};
    std::array<float, 2> lfo_held{};
    std::array<LfoFrame, 2> lfo{};
    float time = 0.0f;
};

struct VoiceLanes {
    LaneI active{};
    LaneI released{};
    LaneI choked{};
    LaneI parked{};
    LaneF steal_fade{};
    LaneF choke_gain{};
    LaneF env1_level{}, env2_level{};
    LaneI env1_stage{}, env2_stage{};
    LaneF time{};
    LaneF velocity{}, curved_velocity{}, random{}, key_track{};
    LaneF note_offset{};  // note - 60, for the filter's key tracking
    LaneF note_hz{};
    LaneF base_hz{};
    LaneF glide_target_hz{};
    LaneI glide_settled{};  // the glide sits on its target: the pitch is the base
    LaneF drift_phase{}, drift_from{}, drift_to{};
    LaneF rate_hz{};
    std::array<korvane::lanes::U64, 2> lfo_phase{};
    std::array<korvane::lanes::U64, 2> lfo_offset{};  // the note's LFO offsets in 2^-64 turns
    std::array<LaneF, 2> lfo_held{};
    std::array<TrainLanes, 2> trains{};
    FilterLanes filter{};
    std::array<LaneF, kFormantCount> pan_position_l{}, pan_position_r{};  // what the gains were made for
    std::array<LaneF, kFormantCount> pan_gain_l{}, pan_gain_r{};
    SettingsLanes settings{};  // this frame's
    // The held routes' sums (see ModRoutePlan) for the frame's held_generation, and the generation
    // whose shared sources the publish record's sources hold; 0: none kept. A lane loaded anew
    // clears both.
    uint64_t held_generation = 0;
    std::array<LaneF, korvane::params::kFirstFxDest> held_sums{};
    uint64_t sources_generation = 0;
    std::array<Pow2Lanes, kFormantCount> formant_scale{};
    Pow2Lanes cycles_scale{}, cutoff_scale{}, pitch_scale{}, rate_scale{};
    int newest = -2;           // the lane of the newest voice; -2: not looked up since the lanes changed
    PendingPublish publish{};
};

struct LaneOutput {
    LaneF left{};
    LaneF right{};
};

// Loads every voice into its lane, and stores the lanes back.
void load_voice_lanes(VoiceLanes& lanes, const Voices& voices);
void store_voice_lanes(const VoiceLanes& lanes, Voices& voices);

// Lane k of the lanes to its voice and back.
void store_voice_lane(const VoiceLanes& lanes, VoiceState& voice, int k);
void load_voice_lane(VoiceLanes& lanes, const VoiceState& voice, int k);

// Hands over the newest voice's values that the lanes kept, if any.
void flush_voice_publish(VoiceLanes& lanes, VoicePublish& publish);

// The rare steps of one lane, through the functions of voice.h.
namespace lane_steps {
void start_parked(VoiceLanes& lanes, Voices& voices, int k);
float glide(VoiceLanes& lanes, Voices& voices, int k, float base, float glide_seconds, float sample_rate);
float next_drift_target(Voices& voices, int k);
float next_held_value(Voices& voices, int k, int lfo);
float lfo_value(float held, uint64_t effective_phase, float time, const LfoFrame& frame);
void first_pulse(VoiceLanes& lanes, Voices& voices, int train, int k, const VoiceFrame& frame);
// A period boundary: the train's phase already past 1.
void next_pulse(VoiceLanes& lanes, Voices& voices, int train, int k, const VoiceFrame& frame, double increment);
float pulsaret(const VoiceLanes& lanes, int train, int k, int formant, float formant_hz, float sample_rate);
}  // namespace lane_steps

// One frame of all voices: each lane's output, 0 for an inactive voice. The voices' own states
// are current again only after store_voice_lanes.
using VoiceLaneRenderer = LaneOutput (*)(VoiceLanes& lanes, Voices& voices, const VoiceFrame& frame,
                                         const VoiceFrameSteps& steps, VoicePublish& publish);

enum class LaneKernel : uint8_t { Baseline, Avx2 };

// The fastest kernel this processor runs. Call once, off the audio thread.
LaneKernel best_lane_kernel();
bool lane_kernel_available(LaneKernel kernel);
VoiceLaneRenderer voice_lane_renderer(LaneKernel kernel);

}  // namespace vorlix
