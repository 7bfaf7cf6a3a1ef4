// One output frame: the frame-wide parameter and modulation values, the voices, the mix with its
// DC blocker, the effects and the output stage.
#include <bit>
#include <cmath>
#include <span>

#include "dsp_math.h"
#include "korvane/effects/frame_values.h"
#include "korvane/params/fx_lookup.h"
#include "instrument_plugin.h"

namespace vorlix {
namespace {

using korvane::params::LfoParams;
using korvane::params::LfoShape;
using korvane::params::ModSource;

constexpr float kVoiceMixScale = 0.35355338f;  // 2^-1.5
constexpr float kOutputScale = 1.798f;
constexpr float kOutputLimit = 4.0f;

FormantFrame formant_frame(plug::BoolParam& on, plug::FloatParam& freq, plug::FloatParam& level,
                           plug::FloatParam& pan) {
    FormantFrame f;
    f.on = on.value();
    f.freq = freq.smoothed_next();
    f.level = level.smoothed_next();
    f.pan = pan.smoothed_next();
    return f;
}

LfoFrame lfo_frame(LfoParams& lfo, float tempo, float sample_rate, LfoRateCache& cache) {
    LfoFrame f;
    float rate = lfo.rate->smoothed_next();
    if (lfo.sync_enabled) {
        const int sync = lfo.sync->index();
        const uint32_t tempo_key = std::bit_cast<uint32_t>(tempo);
        if (!cache.valid || sync != cache.sync || tempo_key != cache.tempo) {
            cache.sync = sync;
            cache.tempo = tempo_key;
            cache.synced_hz =
                korvane::params::sync_division_hz(korvane::params::sync_division_from_index(sync), tempo);
        }
        if (cache.synced_hz) rate = *cache.synced_hz;
    }
    const uint32_t rate_key = std::bit_cast<uint32_t>(rate);
    const uint32_t sample_rate_key = std::bit_cast<uint32_t>(sample_rate);
    if (!cache.valid || rate_key != cache.rate || sample_rate_key != cache.sample_rate) {
        cache.rate = rate_key;
        cache.sample_rate = sample_rate_key;
        cache.increment = lfo_increment(rate, sample_rate);
    }
    cache.valid = true;
    f.increment = cache.increment;
    const int shape = lfo.shape->index();
    f.shape = shape >= 0 && shape < korvane::params::kLfoShapeCount ? LfoShape(shape) : LfoShape::Sine;
    f.delay = lfo.delay_enabled && lfo.delay->value() > 0.0f ? lfo.delay->value() : 0.0f;
    return f;
}

// The pedal sources glide to their state with a 5 ms time constant.
float smooth_pedal(float value, bool down, float coef) {
    const float target = down ? 1.0f : 0.0f;
    value += coef * (target - value);
    if (std::fabs(target - value) < 0.00001f || !std::isfinite(value)) value = target;
    return value;
}

bool routes_to_effects(const ModSlots& slots) {
    for (const auto& slot : slots) {
        if (!slot.bypass && slot.destination >= korvane::params::kFirstFxDest && std::isfinite(slot.amount) &&
            slot.amount != 0.0f) {
            return true;
        }
    }
    return false;
}

// One slot of the read-out as a number, so that an unchanged read-out is found by comparing eight.
uint64_t slot_key(const korvane::params::ModSlotValues& v) {
    return uint64_t(std::bit_cast<uint32_t>(v.amount)) | uint64_t(v.destination) << 32 | uint64_t(v.via) << 40 |
           uint64_t(v.source) << 48 | uint64_t(v.flip) << 56 | uint64_t(v.bypass) << 57;
}

// The slot read-out with the amounts smoothed to this sample; the routes are planned again only
// when it differs from the previous frame's. True when they were.
bool read_smoothed_slots(params::InstrumentParams& p, FrameCache& cache) {
    ModSlots read;
    bool same = cache.slots_planned;
    for (size_t n = 0; n < read.size(); ++n) {
        const korvane::params::ModSlotParams& slot = p.mod.slots[n];
        read[n] = korvane::params::mod_slot_values(slot.src->index(), slot.dst->index(), slot.amt->smoothed_next(),
                                                   slot.via->index(), slot.flip->value(), slot.byp->value());
        const uint64_t key = slot_key(read[n]);
        same = same && key == cache.slot_keys[n];
        cache.slot_keys[n] = key;
    }
    if (same) return false;
    set_mod_slots(cache.voice_frame, read);
    cache.fx_routed = routes_to_effects(read);
    cache.slots_planned = true;
    return true;
}

// The sources that every voice shares; the others stay 0 in the frame.
constexpr std::array<ModSource, 6> kSharedSources = {ModSource::ModWheel, ModSource::PitchBend,
                                                     ModSource::Aftertouch, ModSource::Breath,
                                                     ModSource::Pedal, ModSource::PedalLatch};

// A new held generation when the routes or the shared sources differ from the previous frame's.
void update_held_generation(FrameCache& cache, bool replanned) {
    VoiceFrame& f = cache.voice_frame;
    bool changed = replanned || cache.held_generation == 0;
    for (size_t n = 0; n < kSharedSources.size(); ++n) {
        const uint32_t bits = std::bit_cast<uint32_t>(f.shared_sources[size_t(kSharedSources[n])]);
        changed = changed || bits != cache.shared_source_bits[n];
        cache.shared_source_bits[n] = bits;
    }
    if (changed) ++cache.held_generation;
    f.held_generation = cache.held_generation;
}

// A new settings generation when a value the train settings read differs from the previous frame's.
void update_settings_generation(FrameCache& cache) {
    VoiceFrame& f = cache.voice_frame;
    const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    const std::array<uint32_t, 17> key = {bits(f.sample_rate),
                                          bits(f.formants[0].freq),
                                          bits(f.formants[1].freq),
                                          bits(f.formants[2].freq),
                                          bits(f.formants[0].level),
                                          bits(f.formants[1].level),
                                          bits(f.formants[2].level),
                                          uint32_t(f.formants[0].on) | uint32_t(f.formants[1].on) << 1 |
                                              uint32_t(f.formants[2].on) << 2,
                                          bits(f.cycles),
                                          bits(f.skew),
                                          bits(f.jitter),
                                          bits(f.spread),
                                          bits(f.mask_prob),
                                          uint32_t(f.wave),
                                          uint32_t(f.window),
                                          uint32_t(f.mask_mode),
                                          uint32_t(f.burst_pattern)};
    if (cache.settings_generation == 0 || key != cache.settings_bits) {
        cache.settings_bits = key;
        ++cache.settings_generation;
    }
    f.settings_generation = cache.settings_generation;
}

// Every smoothed parameter of the main set steps once; choices and switches are read plain. The
// frame values are written in place into the plug-in's frame cache.
const VoiceFrame& read_voice_frame(InstrumentPlugin& plugin, const BlockContext& context) {
    params::InstrumentParams& p = *plugin.params_;
    const float sr = plugin.sample_rate;
    FrameCache& cache = plugin.frame_cache;
    VoiceFrame& f = cache.voice_frame;
    f.sample_rate = sr;

    const bool replanned = read_smoothed_slots(p, cache);
    f.lfos[0] = lfo_frame(p.lfo1, context.tempo, sr, cache.lfo_rates[0]);
    f.lfos[1] = lfo_frame(p.lfo2, context.tempo, sr, cache.lfo_rates[1]);

    plugin.pedal_value = smooth_pedal(plugin.pedal_value, plugin.note_tracker.pedal_down, plugin.pedal_coef);
    plugin.latch_value = smooth_pedal(plugin.latch_value, plugin.note_tracker.pedal_latch, plugin.pedal_coef);
    const NoteTracker& t = plugin.note_tracker;
    f.shared_sources[size_t(ModSource::ModWheel)] = t.mod_wheel;
    f.shared_sources[size_t(ModSource::PitchBend)] = t.pitch_bend;
    f.shared_sources[size_t(ModSource::Aftertouch)] = t.aftertouch;
    f.shared_sources[size_t(ModSource::Breath)] = t.breath;
    f.shared_sources[size_t(ModSource::Pedal)] = plugin.pedal_value;
    f.shared_sources[size_t(ModSource::PedalLatch)] = plugin.latch_value;
    update_held_generation(cache, replanned);
    f.bend_ratio = cache.bend(float(p.bend.value()) * t.pitch_bend / 12.0f);

    const int wave = p.wave.index();
    const int window = p.window.index();
    f.wave = wave >= 0 && wave < 4 ? params::Wave(wave) : params::Wave::Sine;
    f.window = window >= 0 && window < 4 ? params::Window(window) : params::Window::Rect;
    f.cycles = p.cycles.smoothed_next();
    f.skew = p.skew.smoothed_next();
    f.jitter = p.jitter.smoothed_next();
    f.spread = p.p_spread.smoothed_next();
    const int fund = p.fund.index();
    f.fund = fund == 1 ? params::FundMode::Free : fund == 2 ? params::FundMode::Sync : params::FundMode::Key;
    f.free_rate = p.rate.smoothed_next();
    f.sync_rate = params::division_rate_hz(context.tempo, p.sync_div.index());
    f.octave_factor = cache.octave(float(p.key_oct.value()));
    f.glide = p.glide.smoothed_next();
    f.drift = p.drift.smoothed_next();
    f.formants[0] = formant_frame(p.f1_on, p.f1_freq, p.f1_lvl, p.f1_pan);
    f.formants[1] = formant_frame(p.f2_on, p.f2_freq, p.f2_lvl, p.f2_pan);
    f.formants[2] = formant_frame(p.f3_on, p.f3_freq, p.f3_lvl, p.f3_pan);
    f.mask_mode = p.mask.index() == 1 ? params::MaskMode::Random : params::MaskMode::Burst;
    f.burst_pattern = uint16_t(p.mask_pat.value() & 0xFFFF);
    f.mask_prob = p.mask_prob.smoothed_next();
    f.filter_mode = korvane::filter_mode_from_index(unsigned(p.f_mode.index()));
    f.cutoff = p.f_cut.smoothed_next();
    f.resonance = p.f_res.smoothed_next();
    f.key_track = p.f_kt.smoothed_next();
    f.env1 = korvane::params::next_envelope_values(p.env1);
    f.env2 = korvane::params::next_envelope_values(p.env2);
    p.vel.sens->smoothed_next();  // read plain at note start; its smoother still keeps time
    // Detune 1 spreads the trains by 20 cents.
    const float detune_cents = p.detune.smoothed_next() * 10.0f;
    f.detune_up = cache.detune_up(detune_cents / 1200.0f);
    f.detune_down = cache.detune_down(-detune_cents / 1200.0f);
    update_settings_generation(cache);
    return f;
}

// y = x - x_prev + pole * y_prev: a first-order high-pass at 15 Hz.
float block_dc(float x, float& x_prev, float& y_prev, float pole) {
    const float y = x - x_prev + pole * y_prev;
    x_prev = x;
    y_prev = y;
    return y;
}

float protect(float x) { return std::isfinite(x) ? clamp_finite(x, -kOutputLimit, kOutputLimit) : 0.0f; }

}  // namespace

StereoSample render_frame(InstrumentPlugin& plugin, BlockContext& context) {
    params::InstrumentParams& p = *plugin.params_;

    // 1. Parameters, slots, LFO rates, pedals and bend of this frame.
    const VoiceFrame& frame = read_voice_frame(plugin, context);
    FrameCache& cache = plugin.frame_cache;

    // 2. The effect values of this frame: every effect smoother steps once, tempo syncs applied.
    korvane::effects::FxFrameValues fx_values =
        korvane::effects::next_fx_frame_values(p.fx, plugin.fx_chain, context.tempo);

    // 3. Whether any slot moves an effect parameter.
    const bool fx_routed = cache.fx_routed;

    // 4. The voices.
    VoicePublish publish{context.has_newest != 0, context.newest_stamp, &context.sources, &context.mod_sums};
    // The effect modulation reads the newest voice's values every frame; otherwise they wait for
    // the block's end.
    publish.every_frame = cache.fx_routed;
    if (publish.every_frame) {
        flush_voice_publish(plugin.voice_lanes, publish);
        publish.published = false;  // only this frame's values count as this frame's
    }
    update_voice_frame_steps(cache.voice_steps, frame);
    const VoiceFrameSteps& steps = cache.voice_steps;
    const LaneOutput voices = plugin.render_voices(plugin.voice_lanes, plugin.voice_states, frame, steps, publish);
    float left = korvane::lanes::sum(voices.left);
    float right = korvane::lanes::sum(voices.right);

    // 5. and 6. Fixed mix scaling and the DC blocker.
    left = block_dc(left * kVoiceMixScale, plugin.dc_state[0], plugin.dc_state[1], plugin.dc_pole);
    right = block_dc(right * kVoiceMixScale, plugin.dc_state[2], plugin.dc_state[3], plugin.dc_pole);

    // 7. Effect modulation by the newest voice, or by the block's sources when no voice published.
    if (fx_routed) {
        const ModSums fx_sums = publish.published ? context.mod_sums : sum_mod_routes(frame.routes, context.sources);
        const std::span<const float> fx_dest_sums(fx_sums.data() + korvane::params::kFirstFxDest,
                                                  korvane::params::fx::kFxDestCount);
        korvane::effects::apply_fx_modulation(p.fx, fx_values, fx_dest_sums);
    }

    // 8. The effects rack.
    korvane::effects::run_fx_rack(plugin.fx_chain, left, right, fx_values);

    // 9. and 10. Expression and output gain.
    plugin.expression_gain += (plugin.note_tracker.expression - plugin.expression_gain) * context.smooth_5ms;
    const float g = p.gain.smoothed_next() * kOutputScale * plugin.expression_gain;
    left *= g;
    right *= g;

    // 11. Nothing but finite samples within -4..4 leaves.
    left = protect(left);
    right = protect(right);

    // 12. Scope feed.
    korvane::push_scope_sample(*plugin.scope, (left + right) * 0.5f);
    return {left, right};
}

}  // namespace vorlix
