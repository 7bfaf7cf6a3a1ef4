// One output frame: the frame-wide parameter and modulation values, the voices, the mix with its
// DC blocker, the effects and the output stage.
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

LfoFrame lfo_frame(LfoParams& lfo, float tempo, float sample_rate) {
    LfoFrame f;
    float rate = lfo.rate->smoothed_next();
    if (lfo.sync_enabled) {
        const auto division = korvane::params::sync_division_from_index(lfo.sync->index());
        if (const auto synced = korvane::params::sync_division_hz(division, tempo)) rate = *synced;
    }
    f.increment = lfo_increment(rate, sample_rate);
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

// Every smoothed parameter of the main set steps once; choices and switches are read plain.
// `slots` receives the slot read-out with the amounts smoothed to this sample.
VoiceFrame read_voice_frame(InstrumentPlugin& plugin, const BlockContext& context, ModSlots& slots) {
    params::InstrumentParams& p = *plugin.params_;
    const float sr = plugin.sample_rate;
    VoiceFrame f;
    f.sample_rate = sr;

    for (size_t n = 0; n < slots.size(); ++n) {
        const korvane::params::ModSlotParams& slot = p.mod.slots[n];
        slots[n] = korvane::params::mod_slot_values(slot.src->index(), slot.dst->index(), slot.amt->smoothed_next(),
                                                    slot.via->index(), slot.flip->value(), slot.byp->value());
    }
    set_mod_slots(f, slots);
    f.lfos[0] = lfo_frame(p.lfo1, context.tempo, sr);
    f.lfos[1] = lfo_frame(p.lfo2, context.tempo, sr);

    plugin.pedal_value = smooth_pedal(plugin.pedal_value, plugin.note_tracker.pedal_down, plugin.pedal_coef);
    plugin.latch_value = smooth_pedal(plugin.latch_value, plugin.note_tracker.pedal_latch, plugin.pedal_coef);
    const NoteTracker& t = plugin.note_tracker;
    f.shared_sources[size_t(ModSource::ModWheel)] = t.mod_wheel;
    f.shared_sources[size_t(ModSource::PitchBend)] = t.pitch_bend;
    f.shared_sources[size_t(ModSource::Aftertouch)] = t.aftertouch;
    f.shared_sources[size_t(ModSource::Breath)] = t.breath;
    f.shared_sources[size_t(ModSource::Pedal)] = plugin.pedal_value;
    f.shared_sources[size_t(ModSource::PedalLatch)] = plugin.latch_value;
    FrameCache& cache = plugin.frame_cache;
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
    return f;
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
    ModSlots slots;
    const VoiceFrame frame = read_voice_frame(plugin, context, slots);

    // 2. The effect values of this frame: every effect smoother steps once, tempo syncs applied.
    korvane::effects::FxFrameValues fx_values = korvane::effects::next_fx_frame_values(p.fx, context.tempo);

    // 3. Whether any slot moves an effect parameter.
    const bool fx_routed = routes_to_effects(slots);

    // 4. The voices.
    VoicePublish publish{context.has_newest != 0, context.newest_stamp, &context.sources, &context.mod_sums};
    float left = 0.0f;
    float right = 0.0f;
    for (VoiceState& voice : plugin.voice_states) {
        if (!voice.active) continue;
        const StereoSample s = render_voice(voice, frame, publish);
        left += s.left;
        right += s.right;
    }

    // 5. and 6. Fixed mix scaling and the DC blocker.
    left = block_dc(left * kVoiceMixScale, plugin.dc_state[0], plugin.dc_state[1], plugin.dc_pole);
    right = block_dc(right * kVoiceMixScale, plugin.dc_state[2], plugin.dc_state[3], plugin.dc_pole);

    // 7. Effect modulation by the newest voice, or by the block's sources when no voice published.
    if (fx_routed) {
        const ModSums fx_sums = publish.published ? context.mod_sums : sum_modulation(slots, context.sources);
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
