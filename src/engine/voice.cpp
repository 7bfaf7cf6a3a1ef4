#include "voice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp_math.h"
#include "random.h"

namespace vorlix {
namespace {

using korvane::params::EnvStage;
using korvane::params::ModDest;
using korvane::params::ModSource;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFadeSeconds = 0.003f;  // steal and choke fades
constexpr float kDriftPointsPerSecond = 0.6f;
constexpr float kMaxGlideSeconds = 600.0f;
constexpr float kMinPitchHz = 0.000001f;
constexpr float kMinGlideSeconds = 0.000001f;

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

float glide_pitch(VoiceState& voice, float base, float glide, float sample_rate) {
    if (base != voice.glide_target_hz) {
        voice.glide_target_hz = base;
        voice.glide_target_log2 = std::log2(std::fmax(double(base), double(kMinPitchHz)));
    }
    float freq;
    if (!voice.glide_ready) {
        voice.glide_log2 = voice.glide_target_log2;
        voice.glide_ready = true;
        freq = base;
    } else if (!(glide >= kMinGlideSeconds) || std::fabs(voice.glide_target_log2 - voice.glide_log2) < 0.000001) {
        voice.glide_log2 = voice.glide_target_log2;
        freq = base;
    } else {
        // An exponential approach in log frequency: equal intervals take equal times.
        const float t = std::fmin(glide, kMaxGlideSeconds);
        if (t != voice.glide_time || sample_rate != voice.glide_rate) {
            voice.glide_time = t;
            voice.glide_rate = sample_rate;
            voice.glide_coef = 1.0 - std::exp(-1.0 / (double(t) * double(sample_rate)));
        }
        voice.glide_log2 += voice.glide_coef * (voice.glide_target_log2 - voice.glide_log2);
        freq = std::exp2(float(voice.glide_log2));
    }
    voice.base_hz = freq;
    return freq;
}

void publish_voice(VoicePublish& publish, const ModRoutePlan& plan, const ModSources& sources,
                   const VoiceSums& sums) {
    if (publish.sources) *publish.sources = sources;
    if (publish.sums) {
        ModSums& out = *publish.sums;
        std::copy(sums.begin(), sums.end(), out.begin());
        std::fill(out.begin() + sums.size(), out.end(), 0.0f);
        for (int i = plan.voice_count; i < plan.count; ++i) add_mod_route(plan.routes[size_t(i)], sources, out.data());
        out[0] = 0.0f;
    }
    publish.published = true;
}

VoiceState idle_voice() { return VoiceState{}; }

void update_voice_frame_steps(VoiceFrameSteps& s, const VoiceFrame& frame) {
    const float sr = frame.sample_rate;
    const uint32_t rate_key = std::bit_cast<uint32_t>(sr);
    const bool rate_changed = !s.derived || rate_key != s.rate_key;
    if (rate_changed) {
        s.rate_ok = std::isfinite(sr) && sr > 0.0f;
        s.time_step = 1.0f / sr;
        s.steal_step = 1.0f / std::fmax(kFadeSeconds * sr, 1.0f);
        s.choke_step = 1.0f / (kFadeSeconds * sr);
        s.drift_step = kDriftPointsPerSecond / sr;
        s.max_rate_hz = 0.25f * sr;
        s.max_formant_hz = 0.49f * sr;
        s.max_cutoff_hz = 0.45f * sr;
    }
    const korvane::params::EnvelopeValues& e1 = frame.env1;
    const korvane::params::EnvelopeValues& e2 = frame.env2;
    const std::array<uint32_t, 8> envelope_key = {
        std::bit_cast<uint32_t>(e1.attack), std::bit_cast<uint32_t>(e1.decay), std::bit_cast<uint32_t>(e1.sustain),
        std::bit_cast<uint32_t>(e1.release), std::bit_cast<uint32_t>(e2.attack), std::bit_cast<uint32_t>(e2.decay),
        std::bit_cast<uint32_t>(e2.sustain), std::bit_cast<uint32_t>(e2.release)};
    if (rate_changed || envelope_key != s.envelope_key) {
        s.env1 = korvane::params::envelope_steps(e1, sr);
        s.env2 = korvane::params::envelope_steps(e2, sr);
        s.envelope_key = envelope_key;
    }
    s.rate_key = rate_key;
    s.derived = true;
    s.formant_mask = 0;
    for (int k = 0; k < kFormantCount; ++k) {
        if (frame.formants[k].on && frame.formants[k].level > 0.0f) s.formant_mask |= uint8_t(1u << k);
    }
}

void set_mod_slots(VoiceFrame& frame, const ModSlots& slots) {
    frame.routes = plan_mod_routes(slots);
    for (int k = 0; k < 2; ++k) {
        const auto lfo = uint8_t(k == 0 ? ModSource::Lfo1 : ModSource::Lfo2);
        frame.lfo_read[size_t(k)] = false;
        for (int i = 0; i < frame.routes.count; ++i) {
            const auto& r = frame.routes.routes[size_t(i)];
            if (r.source == lfo || r.via == lfo) frame.lfo_read[size_t(k)] = true;
        }
    }
}

float voice_base_hz(const VoiceState& voice, const VoiceFrame& frame) {
    switch (frame.fund) {
        case params::FundMode::Free:
            return frame.free_rate;
        case params::FundMode::Sync:
            return frame.sync_rate;
        case params::FundMode::Key:
        default:
            return voice.note_hz * frame.octave_factor;
    }
}

void start_voice(VoiceState& voice, const NoteStart& start) {
    voice.parked_start.reset();
    voice.steal_fade = 1.0f;
    voice.pending_release = false;
    voice.choke_gain = 1.0f;
    voice.active = true;
    voice.released = false;
    voice.choked = false;
    voice.note = start.note;

    voice.note_hz = note_frequency(start.note);
    voice.velocity = start.velocity;
    voice.curved_velocity = start.curved_velocity;
    voice.stamp = start.stamp;
    voice.time = 0.0f;

    voice.random = 2.0f * unit24(start.stamp * 0x94D049BB133111EBull) - 1.0f;

    const uint32_t h = high32(start.stamp ^ 0xA0761D6478BD642Full);
    reset_train(voice.trains[0], h);
    reset_train(voice.trains[1], h);

    voice.glide_log2 = 0.0;
    voice.glide_target_hz = kNaN;
    voice.glide_target_log2 = 0.0;
    voice.glide_time = kNaN;
    voice.glide_rate = kNaN;
    voice.glide_coef = 0.0;
    voice.base_hz = 0.0f;
    voice.glide_ready = false;
    if (start.glide) {
        voice.glide_log2 = std::log2(std::fmax(double(start.glide_from_hz), double(kMinPitchHz)));
        voice.glide_ready = true;
        voice.base_hz = start.glide_from_hz;
    }

    const uint32_t a = xorshift32(h | 1u);
    const uint32_t b = xorshift32(a);
    voice.drift_from = signed_value(a);
    voice.drift_to = signed_value(b);
    voice.drift_rng = b;
    voice.drift_phase = 0.0f;

    voice.env1 = {0.0f, EnvStage::Attack};
    voice.env2 = {0.0f, EnvStage::Attack};

    korvane::effects::reset_svf(voice.filter_l);
    korvane::effects::reset_svf(voice.filter_r);

    reset_lfo(voice.lfo1, start.stamp, kLfo1Key);
    reset_lfo(voice.lfo2, start.stamp, kLfo2Key);
    voice.lfo1_offset = lfo1_offset(start.stamp);
    voice.lfo2_offset = lfo2_offset(start.stamp);
    voice.cache.lfo_offset_turns = {lfo_offset_turns(voice.lfo1_offset), lfo_offset_turns(voice.lfo2_offset)};
    voice.cache.key_track = clamp_finite((float(voice.note) - 60.0f) / 60.0f, -1.0f, 1.0f);
    voice.cache.held_generation = 0;  // the note's sources changed
    voice.cache.settings_generation = 0;
}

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
