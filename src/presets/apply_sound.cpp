/*
 * Turns a sound into a list of normalized parameter updates, then sends such a list to the host.
 * sound_param_updates builds the list in a fixed order through UpdateList, leaving the effects to
 * fx_param_updates and the modulation slots to mod_slot_updates. current_sound_updates uses that
 * list as a template and swaps in the live values, so both name the same parameters in the same
 * order. No parameter changes until set_params_with_gestures plays a list back.
 */
#include "src/presets/apply_sound.h"

#include <array>
#include <cmath>
#include <tuple>
#include <type_traits>

#include "korvane/params/fx_lookup.h"
#include "korvane/params/fx_table.h"
#include "korvane/params/fx_updates.h"
#include "korvane/params/matrix.h"
#include "src/params/instrument_params.h"

namespace vorlix::presets {
namespace {

using korvane::params::fx::float_param_update;
using korvane::params::fx::FxKind;
using korvane::params::fx::FxParams;

// Levels at or below -96 dB are silence; gains at or below -100 dB the range's bottom.
constexpr float kSilentLevelDb = -96.0f;
// Used for p.gain; the formant levels use the -96 dB floor above.
constexpr float kSilentGainDb = -100.0f;

// Appends to a vector owned by the caller, which must outlive this object. The typed helpers
// normalize a value and end in push, so the finite check there covers them all.
class UpdateList {
public:
    explicit UpdateList(std::vector<ParamUpdate>& out) : out_(out) {}

    void number(plug::FloatParam& param, float value) { push(float_param_update(param, value)); }
    void choice(plug::EnumParam& param, unsigned index) { push({&param, param.plain_to_normalized(float(index))}); }
    void integer(plug::IntParam& param, int64_t value) { push({&param, param.plain_to_normalized(float(value))}); }
    void boolean(plug::BoolParam& param, bool on) { push({&param, on ? 1.0f : 0.0f}); }
    // A level in dB sent as the linear gain the parameter holds.
    void decibels(plug::FloatParam& param, float db, float silent_db) {
        // NaN is tested by name because every ordered comparison with it is false; a NaN level
        // thus becomes silence here and never reaches the default in push. As an example, -6 dB
        // gives 10^(-0.3), about 0.501.
        const float linear = std::isnan(db) || db <= silent_db ? 0.0f : std::pow(10.0f, db / 20.0f);
        number(param, linear);
    }
    void push(ParamUpdate update) {
        // Nothing that is not a number reaches the host: fall back to the parameter's default.
        if (!std::isfinite(update.normalized)) update.normalized = update.target->default_normalized();
        out_.push_back(update);
    }

private:
    std::vector<ParamUpdate>& out_;
};

// Whether a route moves the row's parameter.
template <class Table, class Row>
bool routes_to_row(const FxParams& fx, const ModRoutes& routes, const Table& table, const Row& row) {
    // The destination number is found from the parameter's address, so the row has to resolve to
    // an object inside this same fx.
    const korvane::params::fx::FxDest dest = korvane::params::fx::fx_dest_of(fx, &korvane::params::fx::row_param(fx, table, row));
    if (dest == korvane::params::fx::kNoFxDest) return false;
    for (const ModRoute& r : routes) {
        // Only the destination counts: a route with an amount of 0 still switches its effect on.
        if (r.dst == korvane::params::fx::kFirstFxModDest + dest) return true;
    }
    return false;
}

}  // namespace

std::vector<ParamUpdate> fx_param_updates(FxParams& fx, const FxSnapshot& s, const ModRoutes& routes) {
    std::vector<ParamUpdate> updates;
    // A size hint only; a longer list would reallocate and still be complete.
    updates.reserve(78);
    UpdateList add(updates);
    korvane::params::fx::for_each_sound_row([&](const auto& table, const auto& row) {
        auto& param = korvane::params::fx::row_param(fx, table, row);
        using Param = std::remove_cvref_t<decltype(param)>;
        // Each row holds a pointer to the FxSnapshot member it loads. The parameter's type, known
        // while compiling, then picks the conversion below.
        const auto value = s.*row.field;
        if constexpr (std::is_same_v<Param, plug::FloatParam>) {
            add.number(param, value);
        } else if constexpr (std::is_same_v<Param, plug::EnumParam>) {
            // Modes outside the four (two factory sounds store one) load as Lowpass.
            add.choice(param, korvane::params::fx::choice_or_first(value, param.variants().size()));
        } else if constexpr (std::is_same_v<Param, plug::IntParam>) {
            add.integer(param, value);
        } else {
            // Whatever type is left lands here, so a row with some new parameter type fails to
            // compile unless it is a BoolParam.
            add.boolean(param, value);
        }
    });

    // An effect is on when the sound mixes it in or a slot modulates one of its parameters (the
    // Rotary has none a slot can reach, so its mix alone).
    korvane::params::fx::for_each_fx_table([&](const auto& table) {
        bool modulated = false;
        // The fold walks the rows in order, and the || skips the route search once one row has
        // matched.
        std::apply([&](const auto&... row) { ((modulated = modulated || routes_to_row(fx, routes, table, row)), ...); },
                   table.rows);
        // The first row of a table pairs the On switch with the field whose value above zero turns
        // it on, so that row must stay first. A NaN in the field compares false and leaves the
        // decision to the routes.
        const auto& on = std::get<0>(table.rows);
        add.boolean(korvane::params::fx::row_param(fx, table, on), s.*on.field > 0.0f || modulated);
    });

    for (const ParamUpdate& update : korvane::params::fx::fx_extra_updates(fx)) add.push(update);
    return updates;
}

std::vector<ParamUpdate> sound_param_updates(params::InstrumentParams& p, const SoundSnapshot& s, uint8_t preset) {
    std::vector<ParamUpdate> updates;
    updates.reserve(180);
    UpdateList add(updates);
    add.choice(p.wave, s.wave);
    add.choice(p.window, s.window);
    add.number(p.cycles, s.cycles);
    add.number(p.skew, s.skew);
    add.number(p.jitter, s.jitter);
    add.number(p.p_spread, s.pan_spread);
    add.choice(p.fund, s.fund_mode);
    add.number(p.rate, s.rate);
    add.choice(p.sync_div, s.sync_div);
    add.integer(p.key_oct, s.key_octave);
    add.number(p.glide, s.glide);
    add.number(p.drift, s.drift);
    add.choice(p.mask, s.mask_mode);
    add.integer(p.mask_pat, s.mask_pattern);
    add.number(p.mask_prob, s.mask_prob);
    add.number(*p.env1.atk, s.amp_env.attack);
    add.number(*p.env1.dec, s.amp_env.decay);
    add.number(*p.env1.sus, s.amp_env.sustain);
    add.number(*p.env1.rel, s.amp_env.release);
    add.choice(p.f_mode, s.filter_mode);
    add.number(p.f_cut, s.filter_cutoff);
    add.number(p.f_res, s.filter_reso);
    add.number(p.f_kt, s.filter_keytrack);
    add.number(*p.env2.atk, s.mod_env.attack);
    add.number(*p.env2.dec, s.mod_env.decay);
    add.number(*p.env2.sus, s.mod_env.sustain);
    add.number(*p.env2.rel, s.mod_env.release);
    add.number(*p.lfo1.rate, s.lfo_rate[0]);
    add.choice(*p.lfo1.shape, s.lfo_shape[0]);
    add.number(*p.lfo2.rate, s.lfo_rate[1]);
    add.choice(*p.lfo2.shape, s.lfo_shape[1]);
    add.choice(*p.lfo1.sync, s.lfo_sync[0]);
    add.choice(*p.lfo2.sync, s.lfo_sync[1]);
    add.number(*p.lfo1.delay, s.lfo_delay[0]);
    add.number(*p.lfo2.delay, s.lfo_delay[1]);
    add.number(p.detune, s.detune);
    add.decibels(p.gain, s.gain_db, kSilentGainDb);

    // std::array cannot hold references, hence the pointers. Index k must mean the same formant in
    // all four arrays and in s.formants.
    const std::array<plug::BoolParam*, 3> on = {&p.f1_on, &p.f2_on, &p.f3_on};
    const std::array<plug::FloatParam*, 3> freq = {&p.f1_freq, &p.f2_freq, &p.f3_freq};
    const std::array<plug::FloatParam*, 3> level = {&p.f1_lvl, &p.f2_lvl, &p.f3_lvl};
    const std::array<plug::FloatParam*, 3> pan = {&p.f1_pan, &p.f2_pan, &p.f3_pan};
    for (size_t k = 0; k < 3; ++k) {
        const FormantSnapshot& f = s.formants[k];
        add.boolean(*on[k], f.on);
        add.number(*freq[k], f.freq);
        add.decibels(*level[k], f.level_db, kSilentLevelDb);
        add.number(*pan[k], f.pan);
    }

    // These updates pass through push a second time, which leaves a finite value as it is.
    for (const ParamUpdate& update : fx_param_updates(p.fx, s.fx, s.routes)) add.push(update);
    // The slot updates are built outside UpdateList, so this push is where they get the finite
    // check.
    for (const ParamUpdate& update : korvane::params::mod_slot_updates(p.mod, s.routes)) add.push(update);
    if (preset != 255) add.choice(p.preset, preset);
    return updates;
}

std::vector<ParamUpdate> current_sound_updates(params::InstrumentParams& p) {
    // The 0 is a placeholder: any number but 255 brings the Preset parameter into the list. The
    // captured values only serve to build it and are overwritten on the next line.
    std::vector<ParamUpdate> updates = sound_param_updates(p, capture_sound(p), 0);
    for (ParamUpdate& update : updates) update.normalized = update.target->normalized_value();
    return updates;
}

void set_params_with_gestures(plug::GuiContext& context, std::vector<ParamUpdate> updates) {
    // Lives until the function returns, so its scope encloses every gesture in the list.
    const plug::GestureBatch batch(context);
    for (const ParamUpdate& update : updates) {
        context.begin_gesture(*update.target);
        context.set_normalized(*update.target, update.normalized);
        context.end_gesture(*update.target);
    }
}

}  // namespace vorlix::presets
