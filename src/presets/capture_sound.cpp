#include <cstdint>

#include "korvane/params/fx_updates.h"
#include "korvane/params/matrix.h"
#include "src/params/instrument_params.h"
#include "src/presets/sound.h"

namespace vorlix::presets {
namespace {

// A variant index kept when below `count`, else the first variant.
uint8_t valid_index(int index, int count) { return index >= 0 && index < count ? uint8_t(index) : 0; }

FormantSnapshot capture_formant(const plug::BoolParam& on, const plug::FloatParam& freq,
                                const plug::FloatParam& level, const plug::FloatParam& pan) {
    return {freq.value(), level_to_db(level.value()), pan.value(), on.value()};
}

EnvelopeSnapshot capture_envelope(const korvane::params::EnvParams& env) {
    return {env.atk->value(), env.dec->value(), env.sus->value(), env.rel->value()};
}

LfoSnapshot capture_lfo(const korvane::params::LfoParams& lfo) {
    const int sync = lfo.sync->index();
    return {lfo.rate->value(), lfo.delay->value(), uint8_t(sync >= 1 && sync <= 12 ? sync : 0),
            valid_index(lfo.shape->index(), 6)};
}

}  // namespace

SoundSnapshot capture_sound(const params::InstrumentParams& p) {
    SoundSnapshot s;
    s.wave = valid_index(p.wave.index(), 4);
    s.window = valid_index(p.window.index(), 4);
    s.cycles = p.cycles.value();
    s.skew = p.skew.value();
    s.jitter = p.jitter.value();
    s.pan_spread = p.p_spread.value();
    const int fund = p.fund.index();
    s.fund_mode = fund == 1 || fund == 2 ? uint8_t(fund) : 0;
    s.rate = p.rate.value();
    const int division = p.sync_div.index();
    s.sync_div = division >= 1 && division <= 9 ? uint8_t(division) : 0;
    s.key_octave = p.key_oct.value();
    s.glide = p.glide.value();
    s.drift = p.drift.value();
    s.formants = {capture_formant(p.f1_on, p.f1_freq, p.f1_lvl, p.f1_pan),
                  capture_formant(p.f2_on, p.f2_freq, p.f2_lvl, p.f2_pan),
                  capture_formant(p.f3_on, p.f3_freq, p.f3_lvl, p.f3_pan)};
    s.mask_mode = p.mask.index() == 1 ? 1 : 0;
    s.mask_pattern = uint16_t(uint32_t(p.mask_pat.value()) % 65536u);
    s.mask_prob = p.mask_prob.value();
    s.filter_mode = valid_index(p.f_mode.index(), 4);
    s.filter_cutoff = p.f_cut.value();
    s.filter_reso = p.f_res.value();
    s.filter_keytrack = p.f_kt.value();
    s.amp_env = capture_envelope(p.env1);
    s.mod_env = capture_envelope(p.env2);
    s.set_lfo(0, capture_lfo(p.lfo1));
    s.set_lfo(1, capture_lfo(p.lfo2));
    const auto slots = korvane::params::read_mod_slots(p.mod);
    for (size_t i = 0; i < slots.size(); ++i) {
        s.routes[i] = {slots[i].amount, slots[i].destination, slots[i].source};
    }
    s.detune = p.detune.value();
    s.gain_db = gain_to_db(p.gain.value());
    s.fx = korvane::params::fx::snapshot_fx_values(p.fx);
    return s;
}

}  // namespace vorlix::presets
