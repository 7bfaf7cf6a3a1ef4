#include "tests/engine/reference_voice.h"

#include <cmath>
#include <cstring>

#include "src/engine/dsp_math.h"
#include "src/engine/random.h"

namespace vorlix {
namespace {

using korvane::params::EnvStage;
using korvane::params::ModDest;
using korvane::params::ModSource;

float sum_at(const VoiceSums& sums, ModDest d) { return sums[size_t(d)]; }

// 2^x, skipping the power when the exponent is exactly 0.
float pow2_unless_zero(float x) { return x == 0.0f ? 1.0f : power_of_two(x); }

// The equal-power gains of a position -1..1: sqrt(2)·cos and sqrt(2)·sin of (p + 1)·pi/4, 1 at the centre.
float left_gain(CachedPanGain& c, float position) {
    if (position != c.position) {
        c.position = position;
        c.gain = kSqrt2 * cosine((position + 1.0f) * kPi / 4.0f);
    }
    return c.gain;
}

float right_gain(CachedPanGain& c, float position) {
    if (position != c.position) {
        c.position = position;
        c.gain = kSqrt2 * sine((position + 1.0f) * kPi / 4.0f);
    }
    return c.gain;
}

// Starts the parked note now; a release that came while it waited applies at once.
void start_parked(VoiceState& voice) {
    const bool release = voice.pending_release;
    const NoteStart start = *voice.parked_start;
    start_voice(voice, start);
    if (release) voice.released = true;
}

float pitch_chain(VoiceState& voice, const VoiceFrame& frame, const VoiceFrameSteps& steps, const VoiceSums& sums) {
    const float base = voice_base_hz(voice, frame);
    // Not a number or infinite: keep the previous frequency; the glide state stays.
    float freq = std::isfinite(base) ? glide_pitch(voice, base, frame.glide, frame.sample_rate) : voice.base_hz;

    if (frame.drift > 0.0f) {
        voice.drift_phase += steps.drift_step;
        if (voice.drift_phase >= 1.0f) {
            voice.drift_phase -= 1.0f;
            voice.drift_from = voice.drift_to;
            voice.drift_to = signed_draw(voice.drift_rng);
        }
        const float shape = 0.5f - 0.5f * cosine(kPi * voice.drift_phase);
        const float cents = (voice.drift_from + (voice.drift_to - voice.drift_from) * shape) * frame.drift * kDriftCents;
        freq *= pow2_unless_zero(cents / 1200.0f);
    }
    freq *= voice.cache.pitch(sum_at(sums, ModDest::Pitch));
    freq *= voice.cache.rate(4.0f * sum_at(sums, ModDest::Rate));
    freq *= frame.bend_ratio;
    return clamp_finite(freq, 0.05f, steps.max_rate_hz);
}

TrainSettings compute_train_settings(VoiceCache& cache, const VoiceFrame& frame, const VoiceFrameSteps& steps,
                                     const VoiceSums& sums) {
    TrainSettings s;
    const float all = sum_at(sums, ModDest::Formants);
    for (int k = 0; k < kFormantCount; ++k) {
        const float own = sums[size_t(ModDest::Formant1) + size_t(k)];
        s.formant_hz[k] =
            clamp_finite(frame.formants[k].freq * cache.formant[k](4.0f * (all + own)), 1.0f, steps.max_formant_hz);
    }
    s.mask_mode = frame.mask_mode;
    s.burst_pattern = frame.burst_pattern;
    if (frame.mask_mode == params::MaskMode::Random) {
        s.mask_probability = clamp_finite(frame.mask_prob + sum_at(sums, ModDest::MaskProb), 0.0f, 1.0f);
    }
    s.shape.cycles = clamp_finite(frame.cycles * cache.cycles(4.0f * sum_at(sums, ModDest::Cycles)), 0.5f, 16.0f);
    s.shape.skew = clamp_finite(frame.skew + sum_at(sums, ModDest::Skew), -1.0f, 1.0f);
    s.shape.wave = frame.wave;
    s.shape.window = frame.window;
    // The voice mixes only formants that are on and above level 0; the others need no pulsarets.
    s.formant_mask = steps.formant_mask;
    s.jitter = clamp_finite(frame.jitter + sum_at(sums, ModDest::Jitter), 0.0f, 1.0f);
    s.spread = clamp_finite(frame.spread + sum_at(sums, ModDest::Spread), 0.0f, 1.0f);
    return s;
}

// The train settings, kept while the frame values they read and the voice's sums for the
// destinations Formants to MaskProb stay the same. The caller sets the rate.
TrainSettings& train_settings(VoiceCache& cache, const VoiceFrame& frame, const VoiceFrameSteps& steps,
                             const VoiceSums& sums) {
    static_assert(size_t(ModDest::MaskProb) - size_t(ModDest::Formants) + 1 == kSettingsSumCount);
    const float* settings_sums = sums.data() + size_t(ModDest::Formants);
    const size_t bytes = kSettingsSumCount * sizeof(float);
    if (frame.settings_generation != 0 && cache.settings_generation == frame.settings_generation &&
        std::memcmp(settings_sums, cache.settings_sums.data(), bytes) == 0) {
        return cache.settings;
    }
    cache.settings = compute_train_settings(cache, frame, steps, sums);
    cache.settings_generation = frame.settings_generation;
    std::memcpy(cache.settings_sums.data(), settings_sums, bytes);
    return cache.settings;
}

// (Key Track)·(note - 60)/12, recomputed only when the key track or the note changes.
float cutoff_key_term(VoiceCache& cache, float key_track, uint8_t note) {
    if (!(key_track == cache.cutoff_key_track) || note != cache.cutoff_note) {
        cache.cutoff_key_track = key_track;
        cache.cutoff_note = note;
        cache.cutoff_key_term = key_track * (float(note) - 60.0f) / 12.0f;
    }
    return cache.cutoff_key_term;
}

}  // namespace

StereoSample render_voice(VoiceState& voice, const VoiceFrame& frame, const VoiceFrameSteps& steps,
                          VoicePublish& publish) {
    if (!voice.active) return {};
    const float sr = frame.sample_rate;

    // 1. Steal fade: the old note fades out with a smooth curve, then the parked note starts.
    float gain = 1.0f;
    if (voice.parked_start) {
        if (steps.rate_ok) voice.steal_fade -= steps.steal_step;
        if (voice.steal_fade > 0.0f && steps.rate_ok) {
            const float f = voice.steal_fade;
            gain = f * f * (3.0f - 2.0f * f);
        } else {
            start_parked(voice);
        }
    }

    // 2. Choke fade: linear over 3 ms.
    if (voice.choked) voice.choke_gain = std::fmax(voice.choke_gain - steps.choke_step, 0.0f);

    // 3. and 4. The amplitude envelope, and the end of the voice.
    korvane::params::advance_envelope(voice.env1, voice.released, steps.env1);
    if (voice.choke_gain <= 0.0f || (voice.released && voice.env1.stage == EnvStage::Idle)) {
        if (!voice.parked_start) {
            voice.active = false;
            return {};
        }
        start_parked(voice);
        gain = 1.0f;
    }

    // 5. and 6. Modulation.
    korvane::params::advance_envelope(voice.env2, voice.released, steps.env2);
    ModSources sources = frame.shared_sources;
    sources[size_t(ModSource::Env1)] = voice.env1.level;
    sources[size_t(ModSource::Env2)] = voice.env2.level;
    // Both LFOs run on; their values are computed when a slot reads them or the editor shows them.
    const bool newest = publish.has_newest && voice.stamp == publish.newest_stamp;
    const uint64_t lfo1_phase = advance_lfo(voice.lfo1, frame.lfos[0], voice.cache.lfo_offset_turns[0]);
    const uint64_t lfo2_phase = advance_lfo(voice.lfo2, frame.lfos[1], voice.cache.lfo_offset_turns[1]);
    sources[size_t(ModSource::Lfo1)] =
        frame.lfo_read[0] || newest ? lfo_output(voice.lfo1, frame.lfos[0], lfo1_phase, voice.time) : 0.0f;
    sources[size_t(ModSource::Lfo2)] =
        frame.lfo_read[1] || newest ? lfo_output(voice.lfo2, frame.lfos[1], lfo2_phase, voice.time) : 0.0f;
    voice.time += steps.time_step;
    sources[size_t(ModSource::Velocity)] = voice.velocity;
    sources[size_t(ModSource::KeyTrack)] = voice.cache.key_track;
    sources[size_t(ModSource::Random)] = voice.random;
    VoiceSums sums;
    if (frame.held_generation != 0 && voice.cache.held_generation == frame.held_generation) {
        sums = voice.cache.held_sums;
    } else {
        sums = sum_held_routes(frame.routes, sources);
        voice.cache.held_generation = frame.held_generation;
        voice.cache.held_sums = sums;
    }
    add_moving_routes(frame.routes, sources, sums);
    if (newest) publish_voice(publish, frame.routes, sources, sums);

    // 7. Pitch.
    voice.rate_hz = pitch_chain(voice, frame, steps, sums);

    // 8. The two trains, detuned against each other.
    TrainSettings& settings = train_settings(voice.cache, frame, steps, sums);
    settings.rate_hz = voice.rate_hz * frame.detune_up;
    const TrainOutput out1 = tick_train(voice.trains[0], voice.cache.trains[0], settings, sr);
    settings.rate_hz = voice.rate_hz * frame.detune_down;
    const TrainOutput out2 = tick_train(voice.trains[1], voice.cache.trains[1], settings, sr);

    // 9. Formants, each panned between the two trains' channels.
    float left = 0.0f;
    float right = 0.0f;
    const float pan_mod = sum_at(sums, ModDest::Pan);
    for (int k = 0; k < kFormantCount; ++k) {
        if (((steps.formant_mask >> k) & 1u) == 0) continue;
        const FormantFrame& f = frame.formants[k];
        const float pan = f.pan + pan_mod;
        const float pan_l = clamp_finite(pan + out1.walk, -1.0f, 1.0f);
        const float pan_r = clamp_finite(pan + out2.walk, -1.0f, 1.0f);
        left += out1.samples[k] * f.level * left_gain(voice.cache.pan_left[k], pan_l);
        right += out2.samples[k] * f.level * right_gain(voice.cache.pan_right[k], pan_r);
    }

    // 10. Amplitude from the matrix, then the filter.
    const float amp = clamp_finite(sum_at(sums, ModDest::Amp), 0.0f, 4.0f) * voice.curved_velocity;
    voice.filter_l.mode = frame.filter_mode;
    voice.filter_r.mode = frame.filter_mode;
    const float cutoff_exp =
        4.0f * sum_at(sums, ModDest::FilterCutoff) + cutoff_key_term(voice.cache, frame.key_track, voice.note);
    const float cutoff = clamp_finite(frame.cutoff * voice.cache.cutoff(cutoff_exp), 20.0f, steps.max_cutoff_hz);
    const float resonance = clamp_finite(frame.resonance + sum_at(sums, ModDest::FilterReso), 0.0f, 0.99f);
    float y_l = left * amp;
    float y_r = right * amp;
    korvane::effects::process_svf_stereo(voice.filter_l, voice.filter_r, y_l, y_r, cutoff, resonance, sr, tangent);

    const float g = gain * voice.choke_gain;
    return {y_l * g, y_r * g};
}

}  // namespace vorlix
