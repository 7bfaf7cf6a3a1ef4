/*
 * Sets a voice up for a note, glides its base pitch and derives the per-frame values that voices
 * share. voice_base_hz gives the pitch before glide, and glide_pitch relies on start_voice having
 * cleared the glide fields or seeded them with the previous pitch. update_voice_frame_steps and
 * set_mod_slots work on a frame rather than on one voice, while publish_voice copies one voice's
 * modulation out to its readers.
 */
#include "src/engine/voice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "src/engine/dsp_math.h"
#include "src/engine/random.h"

namespace vorlix {
namespace {

using korvane::params::EnvStage;
using korvane::params::ModSource;

// NaN compares unequal to everything, so a remembered input set to it forces a recomputation on
// the next use.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFadeSeconds = 0.003f;  // steal and choke fades
constexpr float kDriftPointsPerSecond = 0.6f;
constexpr float kMaxGlideSeconds = 600.0f;
constexpr float kMinPitchHz = 0.000001f;
constexpr float kMinGlideSeconds = 0.000001f;

}  // namespace

float glide_pitch(VoiceState& voice, float base, float glide, float sample_rate) {
    if (base != voice.glide_target_hz) {
        voice.glide_target_hz = base;
        // The floor keeps the logarithm finite when the base is 0 or negative.
        voice.glide_target_log2 = std::log2(std::fmax(double(base), double(kMinPitchHz)));
    }
    float freq;
    // Without a glide from an earlier note, the first call jumps straight to the target.
    if (!voice.glide_ready) {
        voice.glide_log2 = voice.glide_target_log2;
        voice.glide_ready = true;
        // Written as a negated comparison so that a NaN glide time also jumps. Returning base
        // itself, not exp2 of its logarithm, keeps a settled pitch free of rounding error.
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
            // After t seconds about 37% (1/e) of the distance remains. For 0.1 s at 48000 Hz the
            // coefficient is 1 - exp(-1/4800), about 0.00021 per sample.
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
        // The entries beyond the voice's own sums must be zeroed before the routes from
        // voice_count onward are added into them.
        std::fill(out.begin() + sums.size(), out.end(), 0.0f);
        for (int i = plan.voice_count; i < plan.count; ++i) add_mod_route(plan.routes[size_t(i)], sources, out.data());
        // Entry 0 is cleared last, so nothing copied or added there reaches a reader.
        out[0] = 0.0f;
    }
    publish.published = true;
}

VoiceState idle_voice() { return VoiceState{}; }

void update_voice_frame_steps(VoiceFrameSteps& s, const VoiceFrame& frame) {
    const float sr = frame.sample_rate;
    // Comparing bits rather than floats lets an unchanged NaN rate match itself instead of being
    // derived again every frame.
    const uint32_t rate_key = std::bit_cast<uint32_t>(sr);
    const bool rate_changed = !s.derived || rate_key != s.rate_key;
    if (rate_changed) {
        s.rate_ok = std::isfinite(sr) && sr > 0.0f;
        s.time_step = 1.0f / sr;
        // At 48000 Hz the fade lasts 144 samples, a step of 1/144. The lower bound of one sample
        // keeps the step from exceeding 1 at very low rates.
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
    // The envelope steps depend on the sample rate too, so a rate change refreshes them even when
    // the envelope values are the same.
    if (rate_changed || envelope_key != s.envelope_key) {
        s.env1 = korvane::params::envelope_steps(e1, sr);
        s.env2 = korvane::params::envelope_steps(e2, sr);
        s.envelope_key = envelope_key;
    }
    s.rate_key = rate_key;
    s.derived = true;
    // The mask is rebuilt on every call because neither key covers the formants' switches and
    // levels.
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
            // An LFO counts as read whether a route uses it as its source or only as its via.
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
        // Any other value is treated as Key, the one mode in which the pitch follows the note.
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

    // The value depends on the stamp alone, so the same stamp gives the same number in [-1, 1).
    voice.random = 2.0f * unit24(start.stamp * 0x94D049BB133111EBull) - 1.0f;

    const uint32_t h = high32(start.stamp ^ 0xA0761D6478BD642Full);
    // Both trains share a seed, so the nth pulse of each gets the same mask and jitter draws even
    // when detuning moves them apart in time.
    reset_train(voice.trains[0], h);
    reset_train(voice.trains[1], h);

    voice.glide_log2 = 0.0;
    // NaN makes the first glide_pitch call compute the target's logarithm, even if the voice last
    // played the same pitch.
    voice.glide_target_hz = kNaN;
    voice.glide_target_log2 = 0.0;
    voice.glide_time = kNaN;
    voice.glide_rate = kNaN;
    voice.glide_coef = 0.0;
    voice.base_hz = 0.0f;
    voice.glide_ready = false;
    if (start.glide) {
        voice.glide_log2 = std::log2(std::fmax(double(start.glide_from_hz), double(kMinPitchHz)));
        // Marking the glide ready makes glide_pitch approach the target from the previous pitch
        // instead of jumping. From 220 Hz to 440 Hz, glide_log2 climbs by exactly 1.
        voice.glide_ready = true;
        voice.base_hz = start.glide_from_hz;
    }

    // Setting bit 0 avoids the all-zero state. The generator then continues from b, so later drift
    // points follow on from these two.
    const uint32_t a = xorshift32(h | 1u);
    const uint32_t b = xorshift32(a);
    voice.drift_from = signed_value(a);
    voice.drift_to = signed_value(b);
    voice.drift_rng = b;
    voice.drift_phase = 0.0f;

    voice.env1 = {0.0f, EnvStage::Attack};
    voice.env2 = {0.0f, EnvStage::Attack};

    // The filters are reset so that a reused voice does not carry the last note's ringing into
    // this one.
    korvane::effects::reset_svf(voice.filter_l);
    korvane::effects::reset_svf(voice.filter_r);

    reset_lfo(voice.lfo1, start.stamp, kLfo1Key);
    reset_lfo(voice.lfo2, start.stamp, kLfo2Key);
    voice.lfo1_offset = lfo1_offset(start.stamp);
    voice.lfo2_offset = lfo2_offset(start.stamp);
    voice.cache.lfo_offset_turns = {lfo_offset_turns(voice.lfo1_offset), lfo_offset_turns(voice.lfo2_offset)};
    // Note 60 gives 0 and note 90 gives 0.5; note 127 would give about 1.12 and is held at 1.
    voice.cache.key_track = clamp_finite((float(voice.note) - 60.0f) / 60.0f, -1.0f, 1.0f);
    voice.cache.held_generation = 0;  // the note's sources changed
    voice.cache.settings_generation = 0;
}

}  // namespace vorlix
