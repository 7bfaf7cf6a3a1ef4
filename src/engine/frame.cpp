// One output frame: the frame-wide parameter and modulation values, the voices, the mix with its
// DC blocker, the effects and the output stage.
#include <bit>
#include <cmath>
#include <span>

#include "korvane/effects/frame_values.h"
#include "korvane/params/fx_lookup.h"
#include "src/engine/dsp_math.h"
#include "src/engine/instrument_plugin.h"

namespace vorlix {
namespace {

using korvane::params::LfoParams;
using korvane::params::LfoShape;
using korvane::params::ModSource;

constexpr float kVoiceMixScale = 0.35355338f;  // 2^-1.5
constexpr float kOutputScale = 1.798f;
constexpr float kOutputLimit = 4.0f;

// Steps smoothers one at a time and notes whether every one of them came to rest.
class SmoothedReads {
public:
    float operator()(plug::FloatParam& param) {
        const float value = param.smoothed_next();
        all_at_rest_ = all_at_rest_ && param.smoothing_at_rest();
        return value;
    }
    bool all_at_rest() const { return all_at_rest_; }

private:
    bool all_at_rest_ = true;
};

FormantFrame formant_frame(plug::BoolParam& on, plug::FloatParam& freq, plug::FloatParam& level,
                           plug::FloatParam& pan, SmoothedReads& read) {
    FormantFrame f;
    f.on = on.value();
    f.freq = read(freq);
    f.level = read(level);
    f.pan = read(pan);
    return f;
}

LfoFrame lfo_frame(LfoParams& lfo, float tempo, float sample_rate, LfoRateCache& cache, SmoothedReads& read) {
    LfoFrame f;
    float rate = read(*lfo.rate);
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
bool read_smoothed_slots(params::InstrumentParams& p, FrameCache& cache, SmoothedReads& read_amount) {
    ModSlots read;
    bool same = cache.slots_planned;
    for (size_t n = 0; n < read.size(); ++n) {
        const korvane::params::ModSlotParams& slot = p.mod.slots[n];
        read[n] = korvane::params::mod_slot_values(slot.src->index(), slot.dst->index(), read_amount(*slot.amt),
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

// One group's values into the frame: its smoothers step once, its choices and switches are read
// plain. True when the slots' routes were planned again.
bool read_group(ParamGroup group, InstrumentEngine& engine, const BlockContext& context, SmoothedReads& read) {
    params::InstrumentParams& p = *engine.params;
    const float sr = engine.sample_rate;
    FrameCache& cache = engine.frame_cache;
    VoiceFrame& f = cache.voice_frame;
    switch (group) {
        case ParamGroup::Slots: return read_smoothed_slots(p, cache, read);
        case ParamGroup::Lfos:
            f.lfos[0] = lfo_frame(p.lfo1, context.tempo, sr, cache.lfo_rates[0], read);
            f.lfos[1] = lfo_frame(p.lfo2, context.tempo, sr, cache.lfo_rates[1], read);
            break;
        case ParamGroup::Train: {
            const int wave = p.wave.index();
            const int window = p.window.index();
            f.wave = wave >= 0 && wave < 4 ? params::Wave(wave) : params::Wave::Sine;
            f.window = window >= 0 && window < 4 ? params::Window(window) : params::Window::Rect;
            f.cycles = read(p.cycles);
            f.skew = read(p.skew);
            f.jitter = read(p.jitter);
            f.spread = read(p.p_spread);
            const int fund = p.fund.index();
            f.fund = fund == 1 ? params::FundMode::Free : fund == 2 ? params::FundMode::Sync : params::FundMode::Key;
            f.free_rate = read(p.rate);
            f.sync_rate = params::division_rate_hz(context.tempo, p.sync_div.index());
            f.octave_factor = cache.octave(float(p.key_oct.value()));
            f.glide = read(p.glide);
            f.drift = read(p.drift);
            f.mask_mode = p.mask.index() == 1 ? params::MaskMode::Random : params::MaskMode::Burst;
            f.burst_pattern = uint16_t(p.mask_pat.value() & 0xFFFF);
            f.mask_prob = read(p.mask_prob);
            // Detune 1 spreads the trains by 20 cents.
            const float detune_cents = read(p.detune) * 10.0f;
            f.detune_up = cache.detune_up(detune_cents / 1200.0f);
            f.detune_down = cache.detune_down(-detune_cents / 1200.0f);
            break;
        }
        case ParamGroup::Formants:
            f.formants[0] = formant_frame(p.f1_on, p.f1_freq, p.f1_lvl, p.f1_pan, read);
            f.formants[1] = formant_frame(p.f2_on, p.f2_freq, p.f2_lvl, p.f2_pan, read);
            f.formants[2] = formant_frame(p.f3_on, p.f3_freq, p.f3_lvl, p.f3_pan, read);
            break;
        case ParamGroup::Filter:
            f.filter_mode = korvane::filter_mode_from_index(unsigned(p.f_mode.index()));
            f.cutoff = read(p.f_cut);
            f.resonance = read(p.f_res);
            f.key_track = read(p.f_kt);
            break;
        case ParamGroup::Envelopes:
            f.env1 = korvane::params::next_envelope_values(p.env1, read);
            f.env2 = korvane::params::next_envelope_values(p.env2, read);
            break;
        case ParamGroup::Levels:
            read(*p.vel.sens);  // read plain at note start; its smoother still keeps time
            cache.gain = read(p.gain);
            break;
    }
    return false;
}

// The groups not known to rest are read again, and what the voices derive from the values is
// brought up to date. True when the slots' routes were planned again.
bool read_parameter_frame(InstrumentEngine& engine, const BlockContext& context) {
    FrameCache& cache = engine.frame_cache;
    cache.voice_frame.sample_rate = engine.sample_rate;
    bool replanned = false;
    bool steady = true;
    for (size_t g = 0; g < kParamGroupCount; ++g) {
        if (!cache.group_at_rest[g]) {
            SmoothedReads read;
            replanned = read_group(ParamGroup(g), engine, context, read) || replanned;
            cache.group_at_rest[g] = read.all_at_rest();
        }
        steady = steady && cache.group_at_rest[g];
    }
    update_settings_generation(cache);
    update_voice_frame_steps(cache.voice_steps, cache.voice_frame);
    cache.steady = steady;
    return replanned;
}

// The sources that move every frame whatever the parameters do: the pedals' glides and the
// controllers, and the bend they give.
void read_shared_sources(InstrumentEngine& engine, bool replanned) {
    FrameCache& cache = engine.frame_cache;
    VoiceFrame& f = cache.voice_frame;
    engine.pedal_value = smooth_pedal(engine.pedal_value, engine.note_tracker.pedal_down, engine.pedal_coef);
    engine.latch_value = smooth_pedal(engine.latch_value, engine.note_tracker.pedal_latch, engine.pedal_coef);
    write_shared_sources(engine, f.shared_sources);
    update_held_generation(cache, replanned);
    f.bend_ratio = cache.bend(float(engine.params->bend.value()) * engine.note_tracker.pitch_bend / 12.0f);
}

// The frame's voice values. Parameter values change only between blocks (the adapters cut blocks
// at parameter events), so a group whose smoothers have all come to rest within a block keeps its
// values until the block ends. Once every group rests the block runs steady: only the shared
// sources are read again.
const VoiceFrame& read_voice_frame(InstrumentEngine& engine, const BlockContext& context) {
    FrameCache& cache = engine.frame_cache;
    const bool replanned = !cache.steady && read_parameter_frame(engine, context);
    read_shared_sources(engine, replanned);
    return cache.voice_frame;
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

StereoSample render_frame(InstrumentEngine& engine, BlockContext& context) {
    params::InstrumentParams& p = *engine.params;

    // 1. Parameters, slots, LFO rates, pedals and bend of this frame.
    const VoiceFrame& frame = read_voice_frame(engine, context);
    FrameCache& cache = engine.frame_cache;

    // 2. The effect values of this frame, tempo syncs applied; effects at rest keep theirs.
    const korvane::effects::FxFrameValues& fx_values =
        korvane::effects::next_fx_frame_values(p.fx, engine.fx_chain, context.tempo);

    // 3. Whether any slot moves an effect parameter.
    const bool fx_routed = cache.fx_routed;

    // 4. The voices.
    VoicePublish publish{context.has_newest != 0, context.newest_stamp, &context.sources, &context.mod_sums};
    // The effect modulation reads the newest voice's values every frame; otherwise they wait for
    // the block's end.
    publish.every_frame = cache.fx_routed;
    if (publish.every_frame) {
        flush_voice_publish(engine.voice_lanes, publish);
        publish.published = false;  // only this frame's values count as this frame's
    }
    const VoiceFrameSteps& steps = cache.voice_steps;
    const LaneOutput voices = engine.render_voices(engine.voice_lanes, engine.voice_states, frame, steps, publish);
    float left = korvane::lanes::sum(voices.left);
    float right = korvane::lanes::sum(voices.right);

    // 5. and 6. Fixed mix scaling and the DC blocker.
    left = block_dc(left * kVoiceMixScale, engine.dc_state[0], engine.dc_state[1], engine.dc_pole);
    right = block_dc(right * kVoiceMixScale, engine.dc_state[2], engine.dc_state[3], engine.dc_pole);

    // With every effect off and silent the rack would pass the frame as it is.
    if (!korvane::effects::fx_rack_idle(engine.fx_chain)) {
        // 7. Effect modulation by the newest voice, or by the block's sources when no voice published.
        const korvane::effects::FxFrameValues* rack_values = &fx_values;
        if (fx_routed) {
            const ModSums fx_sums =
                publish.published ? context.mod_sums : sum_mod_routes(frame.routes, context.sources);
            const std::span<const float> fx_dest_sums(fx_sums.data() + korvane::params::kFirstFxDest,
                                                      korvane::params::fx::kFxDestCount);
            cache.modulated_fx = fx_values;
            korvane::effects::apply_fx_modulation(p.fx, cache.modulated_fx, fx_dest_sums);
            rack_values = &cache.modulated_fx;
        }

        // 8. The effects rack.
        korvane::effects::run_fx_rack(engine.fx_chain, left, right, *rack_values);
    }

    // 9. and 10. Expression and output gain.
    engine.expression_gain += (engine.note_tracker.expression - engine.expression_gain) * context.smooth_5ms;
    const float g = cache.gain * kOutputScale * engine.expression_gain;
    left *= g;
    right *= g;

    // 11. Nothing but finite samples within -4..4 leaves.
    left = protect(left);
    right = protect(right);

    // 12. Scope feed.
    korvane::push_scope_sample(*engine.link.scope, (left + right) * 0.5f);
    return {left, right};
}

}  // namespace vorlix
