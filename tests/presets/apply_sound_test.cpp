// Capturing a sound from the parameters, turning a sound into parameter updates, and sending them.
#include "src/presets/apply_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korvane/params/fx_table.h"
#include "src/params/instrument_params.h"
#include "src/presets/factory_bank.h"
#include "src/presets/preset_format.h"
#include "src/presets/sound_builder.h"

namespace {

using namespace vorlix::presets;
using vorlix::params::InstrumentParams;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The host ids of the parameters, to name the targets of a list.
std::unordered_map<const plug::Param*, std::string> ids_of(InstrumentParams& params) {
    // The map is keyed by address, so it fits only the InstrumentParams object it was built from.
    std::unordered_map<const plug::Param*, std::string> ids;
    for (const plug::ParamEntry& entry : vorlix::params::param_map(params)) ids[entry.param] = entry.id;
    return ids;
}

std::vector<std::string> target_ids(InstrumentParams& params, const std::vector<ParamUpdate>& updates) {
    const auto ids = ids_of(params);
    std::vector<std::string> out;
    // at() throws when a target is not a parameter of this object, so a list built from another
    // instance cannot pass unnoticed.
    for (const ParamUpdate& u : updates) out.push_back(ids.at(u.target));
    return out;
}

// Returns the first update with this id. A missing id records a failure and yields -1, which lies
// outside the normalised range 0 to 1 and so does not pass for a real value.
float value_of(InstrumentParams& params, const std::vector<ParamUpdate>& updates, const std::string& id) {
    const auto ids = ids_of(params);
    for (const ParamUpdate& u : updates) {
        if (ids.at(u.target) == id) return u.normalized;
    }
    ADD_FAILURE() << "no update for " << id;
    return -1.0f;
}

// Applies a list the way the host would: each parameter takes the normalised value sent.
void apply(const std::vector<ParamUpdate>& updates) {
    // The updates hold pointers, so this writes into the InstrumentParams object from which the
    // list was built.
    for (const ParamUpdate& u : updates) u.target->set_normalized(u.normalized);
}

// Fixes the order as well as the content of the list. The sum is 176: 37 voice values, 12 formant
// values, 58 effect values, 8 effect switches, 12 further effect settings, 48 modulation values
// and the preset.
TEST(SoundParamUpdates, ListsEveryParameterOfTheSoundInOrder) {
    InstrumentParams params;
    const auto updates = sound_param_updates(params, factory_sound(factory_preset(12)), 12);
    const std::vector<std::string> ids = target_ids(params, updates);
    // Has to stop the test on a wrong size, because the loops below index ids without a bounds
    // check.
    ASSERT_EQ(ids.size(), 37u + 12u + 58u + 8u + 12u + 48u + 1u);

    const std::vector<std::string> voice = {
        "wave",      "window",    "cycles",    "skew",      "jitter",    "p_spread",  "fund",       "rate",
        "sync_div",  "key_oct",   "glide",     "drift",     "mask",      "mask_pat",  "mask_prob",  "env1_atk",
        "env1_dec",  "env1_sus",  "env1_rel",  "f_mode",    "f_cut",     "f_res",     "f_kt",       "env2_atk",
        "env2_dec",  "env2_sus",  "env2_rel",  "lfo1_rate", "lfo1_shape", "lfo2_rate", "lfo2_shape", "lfo1_sync",
        "lfo2_sync", "lfo1_delay", "lfo2_delay", "detune",  "gain",
        "f1_on",     "f1_freq",   "f1_lvl",    "f1_pan",    "f2_on",     "f2_freq",   "f2_lvl",     "f2_pan",
        "f3_on",     "f3_freq",   "f3_lvl",    "f3_pan"};
    for (size_t i = 0; i < voice.size(); ++i) EXPECT_EQ(ids[i], voice[i]) << i;

    const std::vector<std::string> fx = {
        "fx_dist_drive",    "fx_dist_tone",     "fx_dist_mix",      "fx_dist_shape",    "fx_dist_bias",
        "fx_dist_lcut",     "fx_dist_pres",     "fx_dist_xover",    "fx_dist_keep",     "fx_chorus_rate",
        "fx_chorus_depth",  "fx_chorus_delay",  "fx_chorus_mix",    "fx_chorus_voices", "fx_chorus_spread",
        "fx_chorus_shape",  "fx_chorus_phase",  "fx_chorus_tone",   "fx_chorus_drift",  "fx_delay_time",
        "fx_delay_fb",      "fx_delay_mix",     "fx_delay_type",    "fx_delay_lcut",    "fx_delay_hcut",
        "fx_reverb_size",   "fx_reverb_damp",   "fx_reverb_width",  "fx_reverb_mix",    "fx_reverb_type",
        "fx_flanger_rate",  "fx_flanger_depth", "fx_flanger_delay", "fx_flanger_fb",    "fx_flanger_mix",
        "fx_flanger_shape", "fx_flanger_phase", "fx_flanger_damp",  "fx_filter_mode",   "fx_filter_cutoff",
        "fx_filter_res",    "fx_filter_mix",    "fx_eq_lcut",       "fx_eq_lfreq",      "fx_eq_lgain",
        "fx_eq_mfreq",      "fx_eq_mgain",      "fx_eq_mq",         "fx_eq_hfreq",      "fx_eq_hgain",
        "fx_eq_hcut",       "fx_eq_mix",        "fx_rotary_speed",  "fx_rotary_brake",  "fx_rotary_dist",
        "fx_rotary_spread", "fx_rotary_bal",    "fx_rotary_mix",
        "fx_filter_on",     "fx_dist_on",       "fx_chorus_on",     "fx_flanger_on",    "fx_delay_on",
        "fx_reverb_on",     "fx_eq_on",         "fx_rotary_on",
        "fx_kind_1",        "fx_kind_2",        "fx_kind_3",        "fx_kind_4",        "fx_kind_5",
        "fx_kind_6",        "fx_kind_7",        "fx_kind_8",        "fx_chorus_sync",   "fx_flanger_sync",
        "fx_delay_sync",    "fx_reverb_pre"};
    // The effects start at 49, after the 37 voice and 12 formant entries.
    for (size_t i = 0; i < fx.size(); ++i) EXPECT_EQ(ids[49 + i], fx[i]) << i;

    for (int n = 1; n <= 8; ++n) {
        // Modulation comes in two runs of three entries per slot. With 78 effect ids the first run
        // starts at 127, so slot 8 has its source at 148; the second run starts at 151 and ends at
        // 174, just before the preset at 175.
        const size_t first = 49 + fx.size() + size_t(n - 1) * 3;
        EXPECT_EQ(ids[first], "mod_src_" + std::to_string(n));
        EXPECT_EQ(ids[first + 1], "mod_dst_" + std::to_string(n));
        EXPECT_EQ(ids[first + 2], "mod_amt_" + std::to_string(n));
        const size_t second = 49 + fx.size() + 24 + size_t(n - 1) * 3;
        EXPECT_EQ(ids[second], "mod_via_" + std::to_string(n));
        EXPECT_EQ(ids[second + 1], "mod_flip_" + std::to_string(n));
        EXPECT_EQ(ids[second + 2], "mod_byp_" + std::to_string(n));
    }
    EXPECT_EQ(ids.back(), "preset");
    // The preset is sent last, as its index divided by 149.
    EXPECT_FLOAT_EQ(updates.back().normalized, 12.0f / 149.0f);
}

TEST(SoundParamUpdates, LeavesThePresetAloneForAPastedSound) {
    InstrumentParams params;
    const auto updates = sound_param_updates(params, factory_sound(FactoryPreset::Init), kNoFactoryPreset);
    // One less than the 176 of a factory sound, since no preset entry is sent.
    EXPECT_EQ(updates.size(), 175u);
    for (const ParamUpdate& u : updates) EXPECT_NE(u.target, &params.preset);
}

// Feeds in values that a sound can hold but a parameter cannot, and checks that what comes out is
// finite and between 0 and 1.
TEST(SoundParamUpdates, ConvertsLevelsGainsAndSpecialNumbers) {
    InstrumentParams params;
    SoundSnapshot s = factory_sound(FactoryPreset::Init);
    // -96 dB is the point where a level becomes exactly silent. As plain arithmetic it would still
    // be about 0.000016, so the zero comes from a rule, and -95 dB beside it must stay above zero.
    s.formants[0].level_db = -96.0f;
    s.formants[1].level_db = -95.0f;
    s.formants[2].level_db = kNan;
    s.gain_db = -100.0f;
    s.cycles = kNan;    // a pasted "nan" is the parameter's default
    s.skew = kInf;      // an infinity is the range's end
    s.jitter = -kInf;
    // -11 is below the range of the parameter, so the expected normalised value is 0, its lower
    // end.
    s.key_octave = -11;  // stored as read; the range clamps
    s.detune = 0.5f;
    const auto updates = sound_param_updates(params, s, kNoFactoryPreset);
    EXPECT_EQ(value_of(params, updates, "f1_lvl"), 0.0f);
    // The expectation goes through the range's own normalize, so the test does not depend on the
    // shape of that mapping.
    EXPECT_FLOAT_EQ(value_of(params, updates, "f2_lvl"), params.f2_lvl.range().normalize(std::pow(10.0f, -95.0f / 20.0f)));
    EXPECT_GT(value_of(params, updates, "f2_lvl"), 0.0f);
    EXPECT_EQ(value_of(params, updates, "f3_lvl"), 0.0f);
    EXPECT_EQ(value_of(params, updates, "gain"), 0.0f);
    // NaN is handled by kind: here it gives the default, while a NaN level or gain gives 0.
    EXPECT_FLOAT_EQ(value_of(params, updates, "cycles"), params.cycles.default_normalized());
    EXPECT_EQ(value_of(params, updates, "skew"), 1.0f);
    EXPECT_EQ(value_of(params, updates, "jitter"), 0.0f);
    EXPECT_EQ(value_of(params, updates, "key_oct"), 0.0f);
    EXPECT_FLOAT_EQ(value_of(params, updates, "detune"), 0.5f);
    for (const ParamUpdate& u : updates) {
        EXPECT_TRUE(std::isfinite(u.normalized));
        EXPECT_GE(u.normalized, 0.0f);
        EXPECT_LE(u.normalized, 1.0f);
    }

    s.gain_db = 0.0f;
    // 0 dB is a linear gain of 1, and it is this linear value that gets normalised, not the
    // decibels.
    EXPECT_FLOAT_EQ(value_of(params, sound_param_updates(params, s, kNoFactoryPreset), "gain"),
                    params.gain.range().normalize(1.0f));
    // A gain that is not a number goes to the bottom of the range and not to its default, so it
    // ends up quiet.
    s.gain_db = kNan;
    EXPECT_EQ(value_of(params, sound_param_updates(params, s, kNoFactoryPreset), "gain"), 0.0f);
}

TEST(SoundParamUpdates, SwitchesEffectsByMixOrRouting) {
    InstrumentParams params;
    // Gives one character per effect in the order filter, dist, chorus, flanger, delay, reverb,
    // eq, rotary. "00100100" therefore means that chorus and reverb are on.
    const auto switches = [&](const SoundSnapshot& s) {
        const auto updates = sound_param_updates(params, s, kNoFactoryPreset);
        std::string on;
        for (const char* id : {"fx_filter_on", "fx_dist_on", "fx_chorus_on", "fx_flanger_on", "fx_delay_on",
                               "fx_reverb_on", "fx_eq_on", "fx_rotary_on"}) {
            on += value_of(params, updates, id) == 1.0f ? '1' : '0';
        }
        return on;
    };
    using namespace design;
    EXPECT_EQ(switches(Sound()), "00000000");
    EXPECT_EQ(switches(Sound().reverb(0.2f).chorus(0.1f)), "00100100");
    // The mix is left alone here: a route into one of the effect's parameters is enough to switch
    // the effect on, since otherwise the route could not be heard.
    EXPECT_EQ(switches(Sound().route(Lfo2, FxReverbSize, 0.1f)), "00000100");
    EXPECT_EQ(switches(Sound().route(Lfo2, FxEqMidFreq, 0)), "00000010");  // whatever the amount
    // Two routes into different effects set two switches, here dist in second place and flanger in
    // fourth.
    EXPECT_EQ(switches(Sound().route(Env2, FxFlangerFeedback, 0.3f).route(Vel, FxDrive, 0.3f)), "01010000");
    EXPECT_EQ(switches(Sound().route(Env2, FxCutoff, 0.3f).route(Vel, FxDelayMix, 0.3f)), "10001000");
    EXPECT_EQ(switches(Sound().rotary(0.5f)), "00000001");
    EXPECT_EQ(switches(Sound().eq(0, 1000, 0, 0, 0)), "00000000");
    // A free slot switches nothing, and nothing switches the Rotary but its mix.
    SoundSnapshot none = Sound();
    // The amount is full but one of the slot's two indices is 0, so the amount alone must not make
    // the slot count as a route.
    none.routes[1] = {1.0f, 0, 2};
    EXPECT_EQ(switches(none), "00000000");
}

TEST(SoundParamUpdates, LoadsTheMorphFilterModeAsLowpass) {
    InstrumentParams params;
    for (int n : {70, 125}) {
        const SoundSnapshot s = factory_sound(factory_preset(n));
        // Guards the premise: if these presets stopped using a mode above 3, the check below would
        // no longer test the fallback.
        ASSERT_GT(s.fx.fxfilter_mode, 3);
        EXPECT_EQ(value_of(params, sound_param_updates(params, s, uint8_t(n)), "fx_filter_mode"), 0.0f);
    }
    SoundSnapshot notch = factory_sound(FactoryPreset::Init);
    notch.fx.fxfilter_mode = 3;
    // Mode 3 lands on 1.0, the top of the parameter, so a higher mode has no place of its own and
    // falls back to 0.
    EXPECT_EQ(value_of(params, sound_param_updates(params, notch, kNoFactoryPreset), "fx_filter_mode"), 1.0f);
}

TEST(SoundParamUpdates, SetsTheOutOfSoundEffectSettingsToTheirDefaults) {
    InstrumentParams params;
    // Moves three settings off the values expected below, so a list that copied the current
    // parameters instead of the defaults would fail.
    params.fx.delay.sync->set_plain(8);
    params.fx.reverb.pre->set_plain(0.04f);
    params.fx.order[0].kind->set_plain(5);
    const auto updates = sound_param_updates(params, factory_sound(FactoryPreset::Init), kNoFactoryPreset);
    for (int n = 1; n <= 8; ++n) {
        // Position n holds kind n by default, sent as n / 15. The first position was set to 5
        // above, so a leaked value would show as 5/15 in place of 1/15.
        EXPECT_FLOAT_EQ(value_of(params, updates, "fx_kind_" + std::to_string(n)), float(n) / 15.0f);
    }
    EXPECT_EQ(value_of(params, updates, "fx_delay_sync"), 0.0f);
    EXPECT_EQ(value_of(params, updates, "fx_reverb_pre"), 0.0f);
}

TEST(SoundParamUpdates, DependOnTheSoundAloneAndClearViaFlipAndBypass) {
    InstrumentParams fresh;
    InstrumentParams used;
    // Loads another preset first, so that the two parameter objects differ widely before the same
    // target is listed for both.
    apply(sound_param_updates(used, factory_sound(factory_preset(111)), 111));
    // Flip and via are set by hand after the load; loading the next sound has to clear them, or
    // they would alter its routes.
    used.mod.slots[2].flip->set_value(true);
    used.mod.slots[5].via->set_index(3);
    const SoundSnapshot target = factory_sound(factory_preset(23));
    const auto a = sound_param_updates(fresh, target, 23);
    const auto b = sound_param_updates(used, target, 23);
    ASSERT_EQ(a.size(), b.size());
    // Exact equality is right here, since both lists are computed from the same sound and must not
    // read the parameters' state.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].normalized, b[i].normalized) << i;
    // Applies b because its targets belong to used; the targets of a belong to fresh.
    apply(b);
    EXPECT_FALSE(used.mod.slots[2].flip->value());
    EXPECT_EQ(used.mod.slots[5].via->index(), 0);
}

TEST(CaptureSound, ReadsTheDefaultsAsLoadedInit) {
    InstrumentParams params;
    // An exact comparison: the defaults of the parameters and the stored Init sound must agree in
    // each compared value, so changing one of them means changing the other.
    EXPECT_EQ(capture_sound(params), factory_sound(FactoryPreset::Init));
    EXPECT_EQ(capture_sound(params), capture_sound(params));
}

// Levels are held as linear factors and captured in decibels, 20 * log10(level).
TEST(CaptureSound, ConvertsLevelsToDecibels) {
    struct Case {
        float level;
        float db;
    };
    // Compared exactly, so the small error of a float logarithm must not show: 0.5011872 has to
    // give -6 itself. A level of 0 becomes minus infinity, while 0.00001 is an ordinary -100 dB.
    const Case cases[] = {{0.0f, -kInf}, {0.00001f, -100.0f}, {0.5011872f, -6.0f}, {1.0f, 0.0f},
                          {0.5f, -6.0206f}, {1.9952624f, 6.0f}, {0.001f, -60.0f}};
    InstrumentParams params;
    for (const Case& c : cases) {
        params.f2_lvl.set_plain(c.level);
        // The sound counts formants from 0, so f2 is formants[1].
        EXPECT_EQ(capture_sound(params).formants[1].level_db, c.db) << c.level;
    }
    params.gain.set_plain(1.0f);
    EXPECT_EQ(capture_sound(params).gain_db, 0.0f);
    params.gain.set_plain(0.001f);
    EXPECT_EQ(capture_sound(params).gain_db, -60.0f);
    // Unlike a formant level, a silent gain gives a finite -100 dB. Loading -100 dB sets the gain
    // to 0 again, so silence survives the round trip.
    EXPECT_EQ(gain_to_db(0.0f), -100.0f);
}

// A host's modulation rides on the values set; a copy keeps the values set, or a paste would have
// the host add its offset a second time.
TEST(CaptureSound, LeavesOutHostModulation) {
    InstrumentParams params;
    const SoundSnapshot unmodulated = capture_sound(params);
    // One parameter of each sort, because each may be read by different code in the capture.
    const std::pair<plug::Param*, float> offsets[] = {
        {&params.cycles, 0.4f},                       // a float
        {&params.wave, 0.4f},                         // an enumeration
        {params.fx.chorus.mix.get(), 0.4f},           // effect parameters
        {params.fx.delay.type.get(), 0.4f},
        {params.mod.slots[0].amt.get(), -0.4f},       // a route
    };
    for (const auto& [param, offset] : offsets) {
        param->set_modulation(offset);
        // Makes sure the offset really moved the modulated value; if it were clamped away, the
        // final comparison would prove nothing.
        ASSERT_NE(param->modulated_normalized_value(), param->normalized_value()) << param->name();
    }
    EXPECT_EQ(capture_sound(params), unmodulated);
}

TEST(CaptureSound, ReadsBackWhatALoadedSoundSet) {
    // Every stored sound through the parameters: choices exactly, numbers to float precision.
    for (int n : {1, 3, 23, 70, 97, 137, 144}) {
        // A new object for each preset, so nothing left from the previous one can hide a value
        // that was not loaded.
        InstrumentParams params;
        const SoundSnapshot sound = factory_sound(factory_preset(n));
        apply(sound_param_updates(params, sound, uint8_t(n)));
        const SoundSnapshot captured = capture_sound(params);
        for (size_t i = 0; i < sound.routes.size(); ++i) {
            EXPECT_EQ(captured.routes[i].src, sound.routes[i].src) << n;
            EXPECT_EQ(captured.routes[i].dst, sound.routes[i].dst) << n;
            // Amounts pass through the normalised form and back, which costs some float precision;
            // source and destination are whole indices and must match exactly.
            EXPECT_NEAR(captured.routes[i].amt, sound.routes[i].amt, 1e-6f) << n;
        }
        EXPECT_EQ(captured.wave, sound.wave);
        EXPECT_EQ(captured.window, sound.window);
        EXPECT_EQ(captured.fund_mode, sound.fund_mode);
        EXPECT_EQ(captured.mask_mode, sound.mask_mode);
        EXPECT_EQ(captured.mask_pattern, sound.mask_pattern);
        EXPECT_EQ(captured.lfo_sync, sound.lfo_sync);
        EXPECT_EQ(captured.lfo_shape, sound.lfo_shape);
        // The tolerance grows with the frequency: at 1000 Hz it allows 0.1 Hz.
        EXPECT_NEAR(captured.formants[0].freq, sound.formants[0].freq, sound.formants[0].freq * 1e-4f);
        EXPECT_NEAR(captured.formants[1].level_db, sound.formants[1].level_db, 1e-3f);
        EXPECT_NEAR(captured.gain_db, sound.gain_db, 1e-3f);
        EXPECT_NEAR(captured.fx.reverb_mix, sound.fx.reverb_mix, 1e-5f);
        EXPECT_EQ(params.preset.index(), n);
    }
}

// Each effect value a sound carries, changed alone, makes another sound, and that sound survives
// its preset text and a load and capture through the parameters: a row's field that one of them
// left out would fail here, whichever row it is.
TEST(FxRows, EachEffectValueChangedAloneSurvivesTextLoadAndCapture) {
    const SoundSnapshot init = factory_sound(FactoryPreset::Init);
    // Init through the parameters, against which a loaded change must show.
    InstrumentParams loaded_init;
    // Init is loaded once so that its captured form carries the same rounding as the captures in
    // the loop.
    apply(sound_param_updates(loaded_init, init, kNoFactoryPreset));
    const FxSnapshot init_loaded = capture_sound(loaded_init).fx;
    int rows = 0;
    // The lambda is generic and is instantiated for the types of each row, which is why the
    // choices below use if constexpr. An ASSERT in it leaves only the current row, and the
    // remaining rows still run.
    korvane::params::fx::for_each_sound_row([&](const auto& table, const auto& row) {
        ++rows;
        InstrumentParams params;
        auto& param = korvane::params::fx::row_param(params.fx, table, row);
        using Param = std::remove_cvref_t<decltype(param)>;
        SoundSnapshot sound = init;
        // The row names its field by a pointer to member, so the same code can reach that field in
        // any FxSnapshot.
        auto& field = sound.fx.*row.field;
        // The end of the parameter's range away from the default.
        if constexpr (std::is_same_v<Param, plug::FloatParam>) {
            // Normally picks the top of the range; a field already there goes to the bottom, so
            // the value changes either way.
            const float top = param.range().unnormalize(1.0f);
            field = field == top ? param.range().unnormalize(0.0f) : top;
        } else if constexpr (std::is_same_v<Param, plug::EnumParam>) {
            // Indices start at 0, so an enumeration with four variants has 3 as its last one.
            const auto last = uint8_t(param.variants().size() - 1);
            field = field == last ? 0 : last;
        } else if constexpr (std::is_same_v<Param, plug::IntParam>) {
            field = uint8_t(field == param.range().max ? param.range().min : param.range().max);
        } else {
            field = !field;
        }
        SCOPED_TRACE(row.key);
        // Checks that the change took effect before testing that it survives.
        EXPECT_FALSE(sound.fx == init.fx);

        const auto read = parse_preset_text(write_preset_text(sound));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->fx, sound.fx);
        // Comparing with Init as well catches a field that takes no part in the comparison above.
        EXPECT_FALSE(read->fx == init.fx);

        apply(sound_param_updates(params, sound, kNoFactoryPreset));
        const SoundSnapshot captured = capture_sound(params);
        // A field missed by the load or the capture would come out as in a loaded Init, and the
        // two would be equal.
        EXPECT_FALSE(captured.fx == init_loaded);
        using Field = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, float>) {
            // A relative tolerance, so a field of 0 must come back as exactly 0.
            EXPECT_NEAR(captured.fx.*row.field, field, std::abs(field) * 1e-5f);
        } else {
            EXPECT_EQ(captured.fx.*row.field, field);
        }
    });
    // Matches the 58 effect values counted in the order test and catches a loop that visits too
    // few rows, or none.
    EXPECT_EQ(rows, 58);
}

// Records what reaches the host.
class RecordingContext : public plug::GuiContext {
public:
    void begin_gesture(const plug::Param& p) override { calls.push_back("begin " + name(p)); }
    // std::to_string writes six decimals, hence "0.250000" in the expected calls.
    void set_normalized(const plug::Param& p, float v) override { calls.push_back("set " + name(p) + " " + std::to_string(v)); }
    void end_gesture(const plug::Param& p) override { calls.push_back("end " + name(p)); }
    void begin_batch() override { calls.push_back("batch {"); }
    void end_batch() override { calls.push_back("}"); }
    std::string name(const plug::Param& p) const { return p.name(); }
    std::vector<std::string> calls;
};

// One batch around them all: the audio thread takes a sound in one block.
TEST(SetParamsWithGestures, SendsEachUpdateAsOneWholeGestureInOrderInOneBatch) {
    InstrumentParams params;
    RecordingContext context;
    // Cycles appears twice on purpose: repeated targets must be sent one after the other and not
    // merged, so the later value wins.
    set_params_with_gestures(context, {{&params.cycles, 0.25f}, {&params.wave, 1.0f}, {&params.cycles, 0.5f}});
    const std::vector<std::string> expected = {
        "batch {",    "begin Cycles", "set Cycles 0.250000", "end Cycles", "begin Wave", "set Wave 1.000000",
        "end Wave",   "begin Cycles", "set Cycles 0.500000", "end Cycles", "}"};
    EXPECT_EQ(context.calls, expected);

    RecordingContext whole;
    const auto updates = sound_param_updates(params, factory_sound(factory_preset(40)), 40);
    set_params_with_gestures(whole, updates);
    // Three calls per update plus the two batch marks; for a factory sound that is 176 * 3 + 2 =
    // 530. The ASSERT also ensures that front and back have something to return.
    ASSERT_EQ(whole.calls.size(), updates.size() * 3 + 2);
    EXPECT_EQ(whole.calls.front(), "batch {");
    EXPECT_EQ(whole.calls.back(), "}");
}

}  // namespace
