/*
 * Reads the plain values of the parameters into a SoundSnapshot, the reverse of
 * sound_param_updates. Choice indices outside their known range fall back to 0, linear levels
 * become dB, and each modulation slot is reduced to an amount, a destination and a source. The
 * parameters are only read.
 */
#include <cstdint>

#include "korvane/params/fx_updates.h"
#include "korvane/params/matrix.h"
#include "src/params/instrument_params.h"
#include "src/presets/sound.h"

namespace vorlix::presets {
namespace {

// A variant index kept when below `count`, else the first variant.
uint8_t valid_index(int index, int count) { return index >= 0 && index < count ? uint8_t(index) : 0; }

// A sound holds the values as set: host modulation on top of them is the host's, and a paste
// would have the host add it a second time.
int plain_index(const plug::EnumParam& param) { return int(param.plain_value()); }

FormantSnapshot capture_formant(const plug::BoolParam& on, const plug::FloatParam& freq,
                                const plug::FloatParam& level, const plug::FloatParam& pan) {
    // The values follow FormantSnapshot's field order and not the argument order: the on flag goes
    // last.
    return {freq.plain_value(), level_to_db(level.plain_value()), pan.plain_value(), on.plain_value() != 0.0f};
}

EnvelopeSnapshot capture_envelope(const korvane::params::EnvParams& env) {
    return {env.atk->plain_value(), env.dec->plain_value(), env.sus->plain_value(), env.rel->plain_value()};
}

LfoSnapshot capture_lfo(const korvane::params::LfoParams& lfo) {
    const int sync = plain_index(*lfo.sync);
    // Divisions 1 to 12 are kept and anything else, such as 13, becomes 0. The fields are rate,
    // delay, sync and shape, in that order.
    return {lfo.rate->plain_value(), lfo.delay->plain_value(), uint8_t(sync >= 1 && sync <= 12 ? sync : 0),
            valid_index(plain_index(*lfo.shape), 6)};
}

}  // namespace

SoundSnapshot capture_sound(const params::InstrumentParams& p) {
    SoundSnapshot s;
    s.wave = valid_index(plain_index(p.wave), 4);
    s.window = valid_index(plain_index(p.window), 4);
    s.cycles = p.cycles.plain_value();
    s.skew = p.skew.plain_value();
    s.jitter = p.jitter.plain_value();
    s.pan_spread = p.p_spread.plain_value();
    const int fund = plain_index(p.fund);
    s.fund_mode = fund == 1 || fund == 2 ? uint8_t(fund) : 0;
    s.rate = p.rate.plain_value();
    const int division = plain_index(p.sync_div);
    // The upper limit is 9 here against 12 for the LFOs: division 9 is kept, 10 becomes 0.
    s.sync_div = division >= 1 && division <= 9 ? uint8_t(division) : 0;
    s.key_octave = int32_t(p.key_oct.plain_value());
    s.glide = p.glide.plain_value();
    s.drift = p.drift.plain_value();
    s.formants = {capture_formant(p.f1_on, p.f1_freq, p.f1_lvl, p.f1_pan),
                  capture_formant(p.f2_on, p.f2_freq, p.f2_lvl, p.f2_pan),
                  capture_formant(p.f3_on, p.f3_freq, p.f3_lvl, p.f3_pan)};
    s.mask_mode = plain_index(p.mask) == 1 ? 1 : 0;
    // Keeps the low sixteen bits, so 65535 stays as it is and 65536 wraps to 0.
    s.mask_pattern = uint16_t(uint32_t(p.mask_pat.plain_value()) % 65536u);
    s.mask_prob = p.mask_prob.plain_value();
    s.filter_mode = valid_index(plain_index(p.f_mode), 4);
    s.filter_cutoff = p.f_cut.plain_value();
    s.filter_reso = p.f_res.plain_value();
    s.filter_keytrack = p.f_kt.plain_value();
    s.amp_env = capture_envelope(p.env1);
    s.mod_env = capture_envelope(p.env2);
    s.set_lfo(0, capture_lfo(p.lfo1));
    s.set_lfo(1, capture_lfo(p.lfo2));
    for (size_t i = 0; i < s.routes.size(); ++i) {
        const korvane::params::ModSlotParams& slot = p.mod.slots[i];
        // A stored route has room for three fields only, so the slot's via, flip and bypass
        // settings go into this call and are not kept on their own.
        const auto values = korvane::params::mod_slot_values(plain_index(*slot.src), plain_index(*slot.dst),
                                                             slot.amt->plain_value(), plain_index(*slot.via),
                                                             slot.flip->plain_value() != 0.0f,
                                                             slot.byp->plain_value() != 0.0f);
        s.routes[i] = {values.amount, values.destination, values.source};
    }
    s.detune = p.detune.plain_value();
    // The parameter holds a linear gain while the sound stores dB; UpdateList::decibels converts
    // the other way on loading.
    s.gain_db = gain_to_db(p.gain.plain_value());
    s.fx = korvane::params::fx::snapshot_fx_values(p.fx);
    return s;
}

}  // namespace vorlix::presets
