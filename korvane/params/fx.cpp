#include "korvane/params/fx.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "korvane/params/group_util.h"
#include "korvane/params/lfo.h"

namespace korvane::params::fx {
namespace {

using plug::FloatRange;
using plug::Smoothing;

constexpr uint32_t kHiddenSlot = plug::kParamHidden | plug::kParamNotAutomatable;
// 2^-1.5: more travel for the slow rates and the low Q values.
constexpr float kRateSkew = 0.35355338f;
constexpr const char* kFxOrderGroup = "FX order";
constexpr const char* kFxPadGroup = "FX pad";

using plug::equals_ignoring_case;
using plug::trim;

// A leading decimal number (an optional sign first); advances `text` past it.
std::optional<double> take_number(std::string_view& text) {
    std::string_view t = text;
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || t.front() == '+' || t.front() == '-') return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    text = t.substr(size_t(end - t.data()));
    return negative ? -value : value;
}

// The octaves a typed note may name: MIDI's C-1 (8.2 Hz) up to beyond the highest frequency field.
constexpr int kLowestOctave = -1;
constexpr int kHighestOctave = 10;

// "A4", "c#3", "Bb2" is not accepted (sharps only), "A4 +50", "A4-12c".
std::optional<float> parse_note(std::string_view t) {
    static constexpr int kPitch[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (t.empty()) return std::nullopt;
    const char letter = t.front() >= 'A' && t.front() <= 'Z' ? char(t.front() - 'A' + 'a') : t.front();
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int pitch = kPitch[letter - 'a'];
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '#') {
        ++pitch;
        t.remove_prefix(1);
    }
    // The octave is bounded before any arithmetic, and takes one sign at most ("C--5" is no note).
    bool negative = false;
    if (!t.empty() && t.front() == '-') {
        negative = true;
        t.remove_prefix(1);
    }
    if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
    int octave = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), octave);
    if (error != std::errc() || octave > kHighestOctave) return std::nullopt;
    if (negative) octave = -octave;
    if (octave < kLowestOctave) return std::nullopt;
    t = trim(t.substr(size_t(end - t.data())));
    double cents = 0.0;
    if (!t.empty()) {
        if (t.front() != '+' && t.front() != '-') return std::nullopt;
        const auto c = take_number(t);
        if (!c) return std::nullopt;
        cents = *c;
        t = trim(t);
        if (!t.empty() && !equals_ignoring_case(t, "c") && !equals_ignoring_case(t, "ct") &&
            !equals_ignoring_case(t, "cents")) {
            return std::nullopt;
        }
    }
    const int n = 12 * (octave + 1) + pitch;
    const double hz = 440.0 * std::pow(2.0, (double(n) - 69.0) / 12.0) * std::pow(2.0, cents / 1200.0);
    if (!std::isfinite(hz)) return std::nullopt;
    return float(hz);
}

std::unique_ptr<plug::FloatParam> float_param(std::string name, float default_value, FloatRange range,
                                              plug::FloatOptions options) {
    return std::make_unique<plug::FloatParam>(std::move(name), default_value, range, std::move(options));
}

plug::FloatOptions float_options(Smoothing smoothing, std::string unit, plug::ValueToText to_text,
                                 plug::TextToValue to_value = {}) {
    plug::FloatOptions options;
    options.smoothing = smoothing;
    options.unit = std::move(unit);
    options.to_text = std::move(to_text);
    options.to_value = std::move(to_value);
    return options;
}

plug::FloatOptions decimals(int digits, std::string unit = {}, float smoothing_ms = 20.0f) {
    return float_options(Smoothing::linear(smoothing_ms), std::move(unit),
                         [digits](float x) { return format_fixed(x, digits); });
}

std::unique_ptr<plug::FloatParam> two_decimals(std::string name, float default_value, FloatRange range,
                                               std::string unit = {}) {
    return float_param(std::move(name), default_value, range, decimals(2, std::move(unit)));
}

std::unique_ptr<plug::BoolParam> on_param(std::string name, float mix_default) {
    return std::make_unique<plug::BoolParam>(std::move(name), mix_default > 0.0f);
}

std::unique_ptr<plug::EnumParam> enum_param(std::string name, int index, std::vector<plug::EnumVariant> variants) {
    return std::make_unique<plug::EnumParam>(std::move(name), index, std::move(variants));
}

std::unique_ptr<plug::IntParam> hidden_index(std::string name, int default_value) {
    plug::IntOptions options;
    options.flags = kHiddenSlot;
    return std::make_unique<plug::IntParam>(std::move(name), default_value, plug::IntRange{0, 15}, options);
}

void deserialize_group(const plug::PersistedFields& fields) { warn_unknown_fields(fields, kLogTarget); }

// The keys that end in "_n", with that ending removed.
plug::PersistedFields strip_key_suffix(const plug::PersistedFields& fields, int n) {
    std::string suffix(1, '_');
    suffix += std::to_string(n);
    plug::PersistedFields result;
    for (const auto& [key, value] : fields) {
        if (key.size() >= suffix.size() && std::string_view(key).substr(key.size() - suffix.size()) == suffix) {
            result.emplace(key.substr(0, key.size() - suffix.size()), value);
        }
    }
    return result;
}

}  // namespace

// ---- text

std::string format_fixed(float x, int digits) {
    std::string text = fixed_decimals(x, digits);
    if (!text.empty() && text.front() == '-' && text.find_first_of("123456789") == std::string::npos &&
        text.find("nan") == std::string::npos && text.find("inf") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string format_frequency(float hz) {
    if (std::round(hz) < 1000.0f) return format_fixed(hz, 0) + " Hz";
    return format_fixed(hz / 1000.0f, 1) + " kHz";
}

std::optional<float> parse_frequency(std::string_view text) {
    std::string_view t = trim(text);
    std::string_view rest = t;
    if (const auto number = take_number(rest)) {
        rest = trim(rest);
        if (rest.empty() || equals_ignoring_case(rest, "hz")) return float(*number);
        if (equals_ignoring_case(rest, "khz")) return float(*number * 1000.0);
        return std::nullopt;
    }
    return parse_note(t);
}

std::string format_cut(float hz, float off_value, float range_min) {
    const bool off = off_value <= range_min ? hz <= off_value : hz >= off_value;
    return off ? "Off" : format_frequency(hz);
}

std::optional<float> parse_cut(std::string_view text, float off_value) {
    if (equals_ignoring_case(trim(text), "off")) return off_value;
    return parse_frequency(text);
}

std::string format_pre_delay(float seconds) { return format_fixed(seconds * 1000.0f, 0); }

std::optional<float> parse_pre_delay(std::string_view text) {
    std::string_view t = text;
    while (t.size() >= 2 && t.substr(t.size() - 2) == "ms") t.remove_suffix(2);
    t = trim(t);
    std::string_view rest = t;
    const auto number = take_number(rest);
    if (!number || !rest.empty()) return std::nullopt;
    return float(*number / 1000.0);
}

// ---- builders

std::unique_ptr<plug::FloatParam> add_freq_param(std::string name, float default_value, float min, float max) {
    return float_param(std::move(name), default_value, FloatRange::skewed(min, max, 0.25f),
                       float_options(Smoothing::linear(20.0f), {}, format_frequency, parse_frequency));
}

std::unique_ptr<plug::FloatParam> add_cut_param(std::string name, float default_value, float min, float max,
                                                float off_value) {
    auto param = add_freq_param(std::move(name), default_value, min, max);
    param->with_value_to_text([off_value, min](float x) { return format_cut(x, off_value, min); });
    param->with_text_to_value([off_value](std::string_view t) { return parse_cut(t, off_value); });
    return param;
}

std::unique_ptr<plug::FloatParam> add_gain_db_param(std::string name, float default_value) {
    return two_decimals(std::move(name), default_value, FloatRange::linear(-18.0f, 18.0f), " dB");
}

// ---- variants

std::vector<plug::EnumVariant> fx_filter_mode_variants() {
    return {{"Lowpass", "Lowpass", "lp"}, {"Highpass", "Highpass", "hp"}, {"Bandpass", "Bandpass", "bp"},
            {"Notch", "Notch", "notch"}};
}
std::vector<plug::EnumVariant> dist_shape_variants() {
    return {{"Soft", "Soft", "soft"}, {"Hard", "Hard", "hard"}, {"Fold", "Fold", "fold"}};
}
std::vector<plug::EnumVariant> mod_wave_shape_variants() {
    return {{"Sine", "Sine", "sine"}, {"Triangle", "Triangle", "tri"}};
}
std::vector<plug::EnumVariant> delay_type_variants() {
    return {{"Digital", "Digital", "digital"}, {"PingPong", "Ping-Pong", "pingpong"}, {"Tape", "Tape", "tape"},
            {"Bbd", "BBD", "bbd"}};
}
std::vector<plug::EnumVariant> reverb_type_variants() {
    return {{"Room", "Room", "room"}, {"Hall", "Hall", "hall"}, {"Plate", "Plate", "plate"}};
}
std::vector<plug::EnumVariant> rotary_speed_variants() {
    return {{"Stop", "Stop", "stop"}, {"Slow", "Slow", "slow"}, {"Fast", "Fast", "fast"}};
}

const char* fx_kind_name(FxKind kind) {
    static constexpr const char* kNames[kFxKindCount] = {"Filter", "Distortion", "Chorus", "Flanger",
                                                         "Delay",  "Reverb",     "EQ",     "Rotary"};
    const auto index = size_t(kind);
    return index < size_t(kFxKindCount) ? kNames[index] : "";
}

// ---- the set

FxParams new_fx_params(const FxSnapshot& s, const std::array<uint8_t, kFxKindCount>& order) {
    FxParams fx;

    FxFilterParams& f = fx.filter;
    f.on = on_param("Filter On", s.fxfilter_mix);
    f.mode = enum_param("Filter Mode", s.fxfilter_mode <= 3 ? s.fxfilter_mode : 0, fx_filter_mode_variants());
    f.cutoff = add_freq_param("Filter Cutoff", s.fxfilter_cutoff, 20.0f, 20000.0f);
    f.res = two_decimals("Filter Resonance", s.fxfilter_res, FloatRange::linear(0.0f, 1.0f));
    f.mix = two_decimals("Filter Mix", s.fxfilter_mix, FloatRange::linear(0.0f, 1.0f));

    DistortionParams& d = fx.dist;
    d.on = on_param("Dist On", s.dist_mix);
    d.drive = two_decimals("Dist Drive", s.dist_drive, FloatRange::skewed(1.0f, 20.0f, 0.5f));
    d.tone = two_decimals("Dist Tone", s.dist_tone, FloatRange::linear(0.0f, 1.0f));
    d.mix = two_decimals("Dist Mix", s.dist_mix, FloatRange::linear(0.0f, 1.0f));
    d.shape = enum_param("Dist Shape", s.dist_shape, dist_shape_variants());
    d.bias = two_decimals("Dist Bias", s.dist_bias, FloatRange::linear(-1.0f, 1.0f));
    d.lcut = add_freq_param("Dist Low Cut", s.dist_low_cut, 20.0f, 800.0f);
    d.pres = two_decimals("Dist Presence", s.dist_presence, FloatRange::linear(0.0f, 12.0f), " dB");
    d.xover = add_freq_param("Dist Crossover", s.dist_xover, 60.0f, 500.0f);
    d.keep = two_decimals("Dist Keep", s.dist_keep, FloatRange::linear(0.0f, 1.0f));

    ChorusParams& c = fx.chorus;
    c.on = on_param("Chorus On", s.chorus_mix);
    c.sync = enum_param("Chorus Sync", 0, sync_division_variants());
    c.rate = two_decimals("Chorus Rate", s.chorus_rate, FloatRange::skewed(0.05f, 10.0f, kRateSkew), " Hz");
    c.depth = two_decimals("Chorus Depth", s.chorus_depth, FloatRange::linear(0.0f, 15.0f), " ms");
    c.delay = two_decimals("Chorus Delay", s.chorus_delay, FloatRange::linear(1.0f, 25.0f), " ms");
    c.mix = two_decimals("Chorus Mix", s.chorus_mix, FloatRange::linear(0.0f, 1.0f));
    c.voices = std::make_unique<plug::IntParam>("Chorus Voices", int(s.chorus_voices), plug::IntRange{1, 4});
    c.spread = two_decimals("Chorus Spread", s.chorus_spread, FloatRange::linear(0.0f, 1.0f));
    c.shape = enum_param("Chorus Shape", s.chorus_shape, mod_wave_shape_variants());
    c.phase = two_decimals("Chorus Phase", s.chorus_phase, FloatRange::linear(0.0f, 180.0f), "°");
    c.tone = add_cut_param("Chorus Tone", s.chorus_tone, 1000.0f, 20000.0f, 20000.0f);
    c.drift = two_decimals("Chorus Drift", s.chorus_drift, FloatRange::linear(0.0f, 1.0f));

    FlangerParams& fl = fx.flanger;
    fl.on = on_param("Flanger On", s.flanger_mix);
    fl.sync = enum_param("Flanger Sync", 0, sync_division_variants());
    fl.rate = two_decimals("Flanger Rate", s.flanger_rate, FloatRange::skewed(0.05f, 10.0f, kRateSkew), " Hz");
    fl.depth = two_decimals("Flanger Depth", s.flanger_depth, FloatRange::linear(0.1f, 7.0f), " ms");
    fl.delay = two_decimals("Flanger Delay", s.flanger_delay, FloatRange::linear(1.0f, 15.0f), " ms");
    fl.fb = two_decimals("Flanger Feedback", s.flanger_feedback, FloatRange::linear(-0.95f, 0.95f));
    fl.mix = two_decimals("Flanger Mix", s.flanger_mix, FloatRange::linear(0.0f, 1.0f));
    fl.shape = enum_param("Flanger Shape", s.flanger_shape, mod_wave_shape_variants());
    fl.phase = two_decimals("Flanger Phase", s.flanger_phase, FloatRange::linear(0.0f, 180.0f), "°");
    fl.damp = add_freq_param("Flanger Damp", s.flanger_damp, 500.0f, 20000.0f);

    DelayParams& dl = fx.delay;
    dl.on = on_param("Delay On", s.delay_mix);
    dl.type = enum_param("Delay Type", s.delay_type, delay_type_variants());
    dl.sync = enum_param("Delay Sync", 0, sync_division_variants());
    dl.time = float_param("Delay Time", s.delay_time, FloatRange::skewed(0.02f, 2.0f, 0.5f),
                          float_options(Smoothing::none(), " s", [](float x) { return format_fixed(x, 3); }));
    dl.fb = two_decimals("Delay Feedback", s.delay_feedback, FloatRange::linear(0.0f, 0.95f));
    dl.lcut = add_freq_param("Delay Low Cut", s.delay_low_cut, 20.0f, 2000.0f);
    dl.hcut = add_freq_param("Delay High Cut", s.delay_high_cut, 500.0f, 20000.0f);
    dl.mix = two_decimals("Delay Mix", s.delay_mix, FloatRange::linear(0.0f, 1.0f));

    ReverbParams& r = fx.reverb;
    r.on = on_param("Reverb On", s.reverb_mix);
    r.type = enum_param("Reverb Type", s.reverb_type, reverb_type_variants());
    r.size = two_decimals("Reverb Size", s.reverb_size, FloatRange::linear(0.0f, 1.0f));
    r.damp = two_decimals("Reverb Damp", s.reverb_damp, FloatRange::linear(0.0f, 1.0f));
    r.width = two_decimals("Reverb Width", s.reverb_width, FloatRange::linear(0.0f, 1.0f));
    r.mix = two_decimals("Reverb Mix", s.reverb_mix, FloatRange::linear(0.0f, 1.0f));
    r.pre = float_param("Reverb Pre-delay", 0.0f, FloatRange::linear(0.0f, 0.25f),
                        float_options(Smoothing::none(), " ms", format_pre_delay, parse_pre_delay));

    EqParams& e = fx.eq;
    e.on = on_param("EQ On", s.eq_mix);
    e.lcut = add_cut_param("EQ Low Cut", s.eq_low_cut, 20.0f, 1000.0f, 20.0f);
    e.lfreq = add_freq_param("EQ Low Freq", s.eq_low_freq, 30.0f, 500.0f);
    e.lgain = add_gain_db_param("EQ Low Gain", s.eq_low_gain);
    e.mfreq = add_freq_param("EQ Mid Freq", s.eq_mid_freq, 100.0f, 10000.0f);
    e.mgain = add_gain_db_param("EQ Mid Gain", s.eq_mid_gain);
    e.mq = two_decimals("EQ Mid Q", s.eq_mid_q, FloatRange::skewed(0.3f, 8.0f, kRateSkew));
    e.hfreq = add_freq_param("EQ High Freq", s.eq_high_freq, 1000.0f, 16000.0f);
    e.hgain = add_gain_db_param("EQ High Gain", s.eq_high_gain);
    e.hcut = add_cut_param("EQ High Cut", s.eq_high_cut, 1000.0f, 20000.0f, 20000.0f);
    e.mix = two_decimals("EQ Mix", s.eq_mix, FloatRange::linear(0.0f, 1.0f));

    RotaryParams& ro = fx.rotary;
    ro.on = on_param("Rotary On", s.rotary_mix);
    ro.speed = enum_param("Rotary Speed", s.rotary_speed, rotary_speed_variants());
    ro.brake = std::make_unique<plug::BoolParam>("Rotary Brake", s.rotary_brake);
    // The cabinet geometry moves slowly, so that the Doppler delays glide instead of jumping.
    ro.dist = float_param("Rotary Distance", s.rotary_distance, FloatRange::linear(0.4f, 2.0f), decimals(2, " m", 200.0f));
    ro.spread = float_param("Rotary Spread", s.rotary_spread, FloatRange::linear(0.0f, 180.0f), decimals(2, "°", 200.0f));
    ro.bal = two_decimals("Rotary Balance", s.rotary_balance, FloatRange::linear(-1.0f, 1.0f));
    ro.mix = two_decimals("Rotary Mix", s.rotary_mix, FloatRange::linear(0.0f, 1.0f));

    for (int n = 0; n < kFxKindCount; ++n) {
        fx.order[size_t(n)].kind = hidden_index("FX Slot " + std::to_string(n + 1), (int(order[size_t(n)]) + 1) % 256);
    }
    for (FxPadAxes& pad : fx.pads) {
        pad.x = hidden_index("FX Pad X", 0);
        pad.y = hidden_index("FX Pad Y", 1);
    }
    fx.rotor_phases = std::make_shared<RotorPhases>();
    for (auto& phase : *fx.rotor_phases) phase.store(0.0f, std::memory_order_relaxed);
    return fx;
}

FxParams default_fx_params() { return new_fx_params(DEFAULT_FX_SNAPSHOT, {0, 1, 2, 3, 4, 5, 6, 7}); }

// ---- maps

plug::ParamMap FxFilterParams::param_map() const {
    return {{"on", on.get(), {}}, {"mode", mode.get(), {}}, {"cutoff", cutoff.get(), {}}, {"res", res.get(), {}},
            {"mix", mix.get(), {}}};
}

plug::ParamMap DistortionParams::param_map() const {
    return {{"on", on.get(), {}},     {"drive", drive.get(), {}}, {"tone", tone.get(), {}},
            {"mix", mix.get(), {}},   {"shape", shape.get(), {}}, {"bias", bias.get(), {}},
            {"lcut", lcut.get(), {}}, {"pres", pres.get(), {}},   {"xover", xover.get(), {}},
            {"keep", keep.get(), {}}};
}

plug::ParamMap ChorusParams::param_map() const {
    return {{"on", on.get(), {}},         {"rate", rate.get(), {}},     {"sync", sync.get(), {}},
            {"depth", depth.get(), {}},   {"delay", delay.get(), {}},   {"mix", mix.get(), {}},
            {"voices", voices.get(), {}}, {"spread", spread.get(), {}}, {"shape", shape.get(), {}},
            {"phase", phase.get(), {}},   {"tone", tone.get(), {}},     {"drift", drift.get(), {}}};
}

plug::ParamMap FlangerParams::param_map() const {
    return {{"on", on.get(), {}},       {"rate", rate.get(), {}},   {"sync", sync.get(), {}},
            {"depth", depth.get(), {}}, {"delay", delay.get(), {}}, {"fb", fb.get(), {}},
            {"mix", mix.get(), {}},     {"shape", shape.get(), {}}, {"phase", phase.get(), {}},
            {"damp", damp.get(), {}}};
}

plug::ParamMap DelayParams::param_map() const {
    return {{"on", on.get(), {}}, {"type", type.get(), {}}, {"sync", sync.get(), {}}, {"time", time.get(), {}},
            {"fb", fb.get(), {}}, {"lcut", lcut.get(), {}}, {"hcut", hcut.get(), {}}, {"mix", mix.get(), {}}};
}

plug::ParamMap ReverbParams::param_map() const {
    return {{"on", on.get(), {}},       {"type", type.get(), {}}, {"size", size.get(), {}},
            {"damp", damp.get(), {}},   {"width", width.get(), {}}, {"mix", mix.get(), {}},
            {"pre", pre.get(), {}}};
}

plug::ParamMap EqParams::param_map() const {
    return {{"on", on.get(), {}},       {"lcut", lcut.get(), {}},   {"lfreq", lfreq.get(), {}},
            {"lgain", lgain.get(), {}}, {"mfreq", mfreq.get(), {}}, {"mgain", mgain.get(), {}},
            {"mq", mq.get(), {}},       {"hfreq", hfreq.get(), {}}, {"hgain", hgain.get(), {}},
            {"hcut", hcut.get(), {}},   {"mix", mix.get(), {}}};
}

plug::ParamMap RotaryParams::param_map() const {
    return {{"on", on.get(), {}},         {"speed", speed.get(), {}}, {"brake", brake.get(), {}},
            {"dist", dist.get(), {}},     {"spread", spread.get(), {}}, {"bal", bal.get(), {}},
            {"mix", mix.get(), {}}};
}

plug::ParamMap FxOrderSlot::param_map() const { return {{"kind", kind.get(), {}}}; }

plug::ParamMap FxPadAxes::param_map() const { return {{"x", x.get(), {}}, {"y", y.get(), {}}}; }

plug::ParamMap FxParams::param_map() const {
    plug::ParamMap map;
    plug::append_group(map, filter.param_map(), "filter_", "Filter");
    plug::append_group(map, dist.param_map(), "dist_", "Distortion");
    plug::append_group(map, chorus.param_map(), "chorus_", "Chorus");
    plug::append_group(map, flanger.param_map(), "flanger_", "Flanger");
    plug::append_group(map, delay.param_map(), "delay_", "Delay");
    plug::append_group(map, reverb.param_map(), "reverb_", "Reverb");
    plug::append_group(map, eq.param_map(), "eq_", "EQ");
    plug::append_group(map, rotary.param_map(), "rotary_", "Rotary");
    for (int n = 0; n < kFxKindCount; ++n) plug::append_array_element(map, order[size_t(n)].param_map(), n + 1, kFxOrderGroup);
    for (int n = 0; n < kFxKindCount; ++n) plug::append_array_element(map, pads[size_t(n)].param_map(), n + 1, kFxPadGroup);
    return map;
}

void FxParams::deserialize_fields(const plug::PersistedFields& fields) const {
    warn_unknown_fields(fields, kLogTarget);
    for (const char* prefix : {"filter_", "dist_", "chorus_", "flanger_", "delay_", "reverb_", "eq_", "rotary_"}) {
        deserialize_group(plug::strip_key_prefix(fields, prefix));
    }
    for (int n = 1; n <= kFxKindCount; ++n) {
        const plug::PersistedFields element = strip_key_suffix(fields, n);
        deserialize_group(element);  // the order slot n
        deserialize_group(element);  // the pad n
    }
}

const plug::BoolParam& FxParams::on_switch(FxKind kind) const {
    switch (kind) {
        case FxKind::Filter: return *filter.on;
        case FxKind::Distortion: return *dist.on;
        case FxKind::Chorus: return *chorus.on;
        case FxKind::Flanger: return *flanger.on;
        case FxKind::Delay: return *delay.on;
        case FxKind::Reverb: return *reverb.on;
        case FxKind::Eq: return *eq.on;
        default: return *rotary.on;
    }
}

}  // namespace korvane::params::fx
