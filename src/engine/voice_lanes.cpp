/*
 * Moves the voices between their own states and the lanes of a run, carries out the rare steps of
 * a single lane, and picks the kernel that renders the rest. A run begins with load_voice_lanes,
 * renders frame by frame through the function that voice_lane_renderer returns, and ends with
 * store_voice_lanes. In between, the lanes hold the current values and a voice's own copy is
 * stale, so the steps that start a note or a pulse store the lane first, call the one-voice
 * function and load the result back. The generators behind drift and the held LFO values stay in
 * the voices throughout.
 */
#include "src/engine/voice_lanes.h"

#include <cmath>
#include <limits>

#include "src/engine/random.h"

namespace vorlix {

using korvane::params::EnvStage;
using korvane::params::ModSource;

namespace lanes_baseline {
LaneOutput render_poly(VoiceLanes&, Voices&, const VoiceFrame&, const VoiceFrameSteps&, VoicePublish&);
}  // namespace lanes_baseline
#if defined(__x86_64__)
namespace lanes_avx2 {
LaneOutput render_poly(VoiceLanes&, Voices&, const VoiceFrame&, const VoiceFrameSteps&, VoicePublish&);
}  // namespace lanes_avx2
#endif

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// True is all bits set, as in the result of a lane comparison, so that ~ and & work on it: ~(-1)
// is 0, while ~1 is -2.
int32_t mask(bool b) { return b ? -1 : 0; }

bool glide_settled(const VoiceState& v) { return v.glide_ready && v.glide_log2 == v.glide_target_log2; }

// The hot fields of a train that live in lanes during a run.
void store_train(const TrainLanes& t, PulseTrain& train, int k) {
    train.phase = t.phase[k];
    train.period_scale = t.period_scale[k];
    for (int f = 0; f < kFormantCount; ++f) train.formant_phase[size_t(f)] = t.formant_phase[size_t(f)][k];
    train.walk_value = t.walk[k];
    train.pulse_seed = t.pulse_seed[k];
    train.sounding = t.sounding[k] != 0;
    train.wave = params::Wave(t.wave[k]);
    train.window = params::Window(t.window[k]);
    train.started = t.started[k] != 0;
}

void load_train(TrainLanes& t, const PulseTrain& train, int k) {
    t.phase[k] = train.phase;
    t.period_scale[k] = train.period_scale;
    for (int f = 0; f < kFormantCount; ++f) t.formant_phase[size_t(f)][k] = train.formant_phase[size_t(f)];
    t.walk[k] = train.walk_value;
    t.pulse_seed[k] = train.pulse_seed;
    t.sounding[k] = mask(train.sounding);
    t.wave[k] = int32_t(train.wave);
    t.window[k] = int32_t(train.window);
    t.started[k] = mask(train.started);
}

// The settings of lane k, as the train functions take them.
TrainSettings lane_settings(const VoiceLanes& lanes, int train, int k, const VoiceFrame& frame) {
    const SettingsLanes& s = lanes.settings;
    TrainSettings out;
    out.mask_mode = frame.mask_mode;
    out.burst_pattern = frame.burst_pattern;
    out.mask_probability = s.mask_probability[k];
    out.shape.cycles = s.cycles[k];
    out.shape.skew = s.skew[k];
    // The frame's wave and window go in, not the ones latched in the lane: these settings are for
    // a pulse that is about to begin.
    out.shape.wave = frame.wave;
    out.shape.window = frame.window;
    out.rate_hz = s.rate[size_t(train)][k];
    for (int f = 0; f < kFormantCount; ++f) out.formant_hz[size_t(f)] = s.formant_hz[size_t(f)][k];
    out.jitter = s.jitter[k];
    out.spread = s.spread[k];
    return out;
}

}  // namespace

void store_voice_lane(const VoiceLanes& lanes, VoiceState& v, int k) {
    v.active = lanes.active[k] != 0;
    // An inactive lane hands back only its flag. The kernel steps envelopes, phases and time in
    // inactive lanes too, and those values must not reach the voice.
    if (!v.active) return;
    v.released = lanes.released[k] != 0;
    v.choked = lanes.choked[k] != 0;
    v.steal_fade = lanes.steal_fade[k];
    v.choke_gain = lanes.choke_gain[k];
    v.env1 = {lanes.env1_level[k], EnvStage(lanes.env1_stage[k])};
    v.env2 = {lanes.env2_level[k], EnvStage(lanes.env2_stage[k])};
    v.time = lanes.time[k];
    v.base_hz = lanes.base_hz[k];
    v.drift_phase = lanes.drift_phase[k];
    v.drift_from = lanes.drift_from[k];
    v.drift_to = lanes.drift_to[k];
    v.rate_hz = lanes.rate_hz[k];
    v.lfo1.phase = lanes.lfo_phase[0][k];
    v.lfo2.phase = lanes.lfo_phase[1][k];
    v.lfo1.held = lanes.lfo_held[0][k];
    v.lfo2.held = lanes.lfo_held[1][k];
    for (int t = 0; t < 2; ++t) store_train(lanes.trains[size_t(t)], v.trains[size_t(t)], k);
    const FilterLanes& f = lanes.filter;
    v.filter_l.ic1 = f.ic1_l[k];
    v.filter_l.ic2 = f.ic2_l[k];
    v.filter_r.ic1 = f.ic1_r[k];
    v.filter_r.ic2 = f.ic2_r[k];
    // Both channels share one design, which the lanes keep once. It goes back to the left filter,
    // and load_voice_lane reads it from there.
    v.filter_l.cached_cutoff = f.cutoff[k];
    v.filter_l.cached_rate = f.rate[k];
    v.filter_l.g = f.g[k];
    v.filter_l.cached_resonance = f.resonance[k];
    v.filter_l.k = f.k[k];
    v.filter_l.a1 = f.a1[k];
    v.filter_l.a2 = f.a2[k];
    v.filter_l.a3 = f.a3[k];
}

void load_voice_lane(VoiceLanes& lanes, const VoiceState& v, int k) {
    // Generation 0 matches no held frame, so the kernel's next frame rebuilds the held sums and
    // shared sources instead of using what they kept for this lane's previous content.
    lanes.held_generation = 0;
    lanes.sources_generation = 0;
    lanes.active[k] = mask(v.active);
    lanes.released[k] = mask(v.released);
    lanes.choked[k] = mask(v.choked);
    lanes.parked[k] = mask(v.parked_start.has_value());
    lanes.steal_fade[k] = v.steal_fade;
    lanes.choke_gain[k] = v.choke_gain;
    lanes.env1_level[k] = v.env1.level;
    lanes.env1_stage[k] = int32_t(v.env1.stage);
    lanes.env2_level[k] = v.env2.level;
    lanes.env2_stage[k] = int32_t(v.env2.stage);
    lanes.time[k] = v.time;
    lanes.velocity[k] = v.velocity;
    lanes.curved_velocity[k] = v.curved_velocity;
    lanes.random[k] = v.random;
    lanes.key_track[k] = v.cache.key_track;
    // Note 72 gives 12, which the kernel divides by 12: one octave of cutoff at full key tracking.
    lanes.note_offset[k] = float(v.note) - 60.0f;
    lanes.note_hz[k] = v.note_hz;
    lanes.base_hz[k] = v.base_hz;
    lanes.glide_target_hz[k] = v.glide_target_hz;
    lanes.glide_settled[k] = mask(glide_settled(v));
    lanes.drift_phase[k] = v.drift_phase;
    lanes.drift_from[k] = v.drift_from;
    lanes.drift_to[k] = v.drift_to;
    lanes.rate_hz[k] = v.rate_hz;
    lanes.lfo_phase[0][k] = v.lfo1.phase;
    lanes.lfo_phase[1][k] = v.lfo2.phase;
    lanes.lfo_offset[0][k] = v.cache.lfo_offset_turns[0];
    lanes.lfo_offset[1][k] = v.cache.lfo_offset_turns[1];
    lanes.lfo_held[0][k] = v.lfo1.held;
    lanes.lfo_held[1][k] = v.lfo2.held;
    for (int t = 0; t < 2; ++t) load_train(lanes.trains[size_t(t)], v.trains[size_t(t)], k);
    FilterLanes& f = lanes.filter;
    f.ic1_l[k] = v.filter_l.ic1;
    f.ic2_l[k] = v.filter_l.ic2;
    f.ic1_r[k] = v.filter_r.ic1;
    f.ic2_r[k] = v.filter_r.ic2;
    f.cutoff[k] = v.filter_l.cached_cutoff;
    f.rate[k] = v.filter_l.cached_rate;
    f.g[k] = v.filter_l.g;
    f.resonance[k] = v.filter_l.cached_resonance;
    f.k[k] = v.filter_l.k;
    f.a1[k] = v.filter_l.a1;
    f.a2[k] = v.filter_l.a2;
    f.a3[k] = v.filter_l.a3;
    // The pan gains are worked out again on the first sample.
    for (int n = 0; n < kFormantCount; ++n) {
        lanes.pan_position_l[size_t(n)][k] = kNaN;
        lanes.pan_position_r[size_t(n)][k] = kNaN;
    }
}

void flush_voice_publish(VoiceLanes& lanes, VoicePublish& publish) {
    PendingPublish& p = lanes.publish;
    if (!p.pending) return;
    p.pending = false;
    ModSources sources;
    VoiceSums sums;
    for (size_t s = 0; s < sources.size(); ++s) sources[s] = p.sources[s][p.lane];
    for (size_t d = 0; d < sums.size(); ++d) sums[d] = p.sums[d][p.lane];
    for (int n = 0; n < 2; ++n) {
        // An LFO that no slot reads was left at 0 in the sources. Its value is worked out now from
        // the phase, held value and time saved with the frame, because the lanes may have moved on
        // since.
        if (!p.lfo_unread[size_t(n)]) continue;
        LfoState state;
        state.held = p.lfo_held[size_t(n)];
        sources[size_t(n == 0 ? ModSource::Lfo1 : ModSource::Lfo2)] =
            lfo_output(state, p.lfo[size_t(n)], p.lfo_phase[size_t(n)], p.time);
    }
    publish_voice(publish, p.plan, sources, sums);
}

void load_voice_lanes(VoiceLanes& lanes, const Voices& voices) {
    for (int k = 0; k < kVoiceCount; ++k) load_voice_lane(lanes, voices[size_t(k)], k);
    // A lane number from the last run may now belong to another note, so the next frame has to
    // look the newest voice up again.
    lanes.newest = -2;
}

void store_voice_lanes(const VoiceLanes& lanes, Voices& voices) {
    for (int k = 0; k < kVoiceCount; ++k) store_voice_lane(lanes, voices[size_t(k)], k);
}

namespace lane_steps {

// Ends the old note and starts the parked one in the same voice. The lane is stored first so that
// start_voice finds the voice as it sounds now; the release mark and the start are copied out
// before the call because it works on the voice that holds them. A note let go while still parked
// begins already released, so it cannot hang.
void start_parked(VoiceLanes& lanes, Voices& voices, int k) {
    VoiceState& voice = voices[size_t(k)];
    store_voice_lane(lanes, voice, k);
    const bool release = voice.pending_release;
    const NoteStart start = *voice.parked_start;
    start_voice(voice, start);
    if (release) voice.released = true;
    load_voice_lane(lanes, voice, k);
    lanes.newest = -2;
}

float glide(VoiceLanes& lanes, Voices& voices, int k, float base, float glide_seconds, float sample_rate) {
    VoiceState& voice = voices[size_t(k)];
    // glide_pitch moves the glide kept in the voice. The lane gets only the target and the settled
    // flag, by which the kernel decides whether the next frame needs this step again.
    const float freq = glide_pitch(voice, base, glide_seconds, sample_rate);
    lanes.glide_target_hz[k] = voice.glide_target_hz;
    lanes.glide_settled[k] = mask(glide_settled(voice));
    return freq;
}

float next_drift_target(Voices& voices, int k) { return signed_draw(voices[size_t(k)].drift_rng); }

float next_held_value(Voices& voices, int k, int lfo) {
    LfoState& state = lfo == 0 ? voices[size_t(k)].lfo1 : voices[size_t(k)].lfo2;
    // The 32 random bits, read as a signed integer and scaled by 2^-31, give -1 to 1: 0x40000000
    // becomes 0.5. The caller writes the value into the lane.
    state.rng = xorshift32(state.rng);
    state.held = float(int32_t(state.rng)) * 0x1p-31f;
    return state.held;
}

float lfo_value(float held, uint64_t effective_phase, float time, const LfoFrame& frame) {
    LfoState state;
    state.held = held;
    return lfo_output(state, frame, effective_phase, time);
}

void first_pulse(VoiceLanes& lanes, Voices& voices, int train, int k, const VoiceFrame& frame) {
    PulseTrain& t = voices[size_t(k)].trains[size_t(train)];
    TrainLanes& tl = lanes.trains[size_t(train)];
    // begin_pulse works on the voice's copy, which is stale until the lane is stored. The started
    // flag must be set here, or the kernel would start a first pulse again in the next frame.
    store_train(tl, t, k);
    t.started = true;
    t.phase = 0.0;
    begin_pulse(t, lane_settings(lanes, train, k, frame));
    t.formant_phase = {0.0f, 0.0f, 0.0f};
    load_train(tl, t, k);
}

void next_pulse(VoiceLanes& lanes, Voices& voices, int train, int k, const VoiceFrame& frame, double increment) {
    PulseTrain& t = voices[size_t(k)].trains[size_t(train)];
    TrainLanes& tl = lanes.trains[size_t(train)];
    store_train(tl, t, k);
    const TrainSettings settings = lane_settings(lanes, train, k, frame);
    // Start the new pulse's formants at the boundary's exact sub-sample position.
    t.phase -= std::floor(t.phase);
    // Samples since the boundary. With an increment of 0.04, a phase of 1.03 leaves 0.03 after the
    // floor, so the boundary lies 0.75 samples back, and a 480 Hz formant at 48 kHz starts at 0.75
    // * 480 / 48000 = 0.0075. The increment must be the one that crossed the boundary.
    const float past = float(t.phase / increment);
    begin_pulse(t, settings);
    // Read after begin_pulse, so that the formants start with the period scale the new pulse has.
    const float period_rate = train_detail::bounded_rate(settings.rate_hz) * t.period_scale;
    const float sample_rate = frame.sample_rate;
    for (int f = 0; f < kFormantCount; ++f) {
        t.formant_phase[size_t(f)] =
            past * train_detail::effective_formant_hz(settings.formant_hz[size_t(f)], period_rate) / sample_rate;
    }
    load_train(tl, t, k);
}

float pulsaret(const VoiceLanes& lanes, int train, int k, int formant, float formant_hz, float sample_rate) {
    // One lane with the waveform and window latched in its train, for when they differ from the
    // frame's and the kernel's shared evaluation does not fit. The seed is mixed with the formant
    // index as it is there.
    const TrainLanes& t = lanes.trains[size_t(train)];
    PulsaretShape shape;
    shape.cycles = lanes.settings.cycles[k];
    shape.skew = lanes.settings.skew[k];
    shape.wave = params::Wave(t.wave[k]);
    shape.window = params::Window(t.window[k]);
    return evaluate_pulsaret(shape, t.formant_phase[size_t(formant)][k], formant_hz,
                             pulsaret_fade(formant_hz * shape.cycles, sample_rate),
                             t.pulse_seed[k] ^ uint32_t(formant));
}

}  // namespace lane_steps

bool lane_kernel_available(LaneKernel kernel) {
    switch (kernel) {
        case LaneKernel::Baseline:
            return true;
        case LaneKernel::Avx2:
#if defined(__x86_64__)
            // Both are needed: the kernel is built with AVX2 and FMA enabled, and a processor
            // lacking one of them would stop at an illegal instruction.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
            return false;
#endif
    }
    return false;
}

LaneKernel best_lane_kernel() {
    return lane_kernel_available(LaneKernel::Avx2) ? LaneKernel::Avx2 : LaneKernel::Baseline;
}

// Does not ask the processor, so the caller must pass a kernel that lane_kernel_available accepts.
// In a build for another architecture Avx2 falls to the baseline kernel.
VoiceLaneRenderer voice_lane_renderer(LaneKernel kernel) {
    switch (kernel) {
#if defined(__x86_64__)
        case LaneKernel::Avx2: return lanes_avx2::render_poly;
#endif
        case LaneKernel::Baseline:
        default: return lanes_baseline::render_poly;
    }
}

}  // namespace vorlix
