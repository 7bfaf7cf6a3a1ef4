/*
 * Builds the instrument's parameter set, lists it for the host and converts its persisted fields
 * to and from JSON text. Small helpers pair each kind of value with its smoothing and text
 * functions, and the constructor combines them with ranges and defaults. param_map then points
 * into the finished set, adding each nested group under a prefix that deserialize_fields uses
 * again to hand fields to the same group. The editor zoom takes a separate path: it is absent from
 * the host list and travels only through serialize_fields and deserialize_fields.
 */
#include "src/params/instrument_params.h"

#include <charconv>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/params/log.h"
#include "korvane/params/text.h"
#include "src/params/enums.h"
#include "src/presets/factory_routing.h"

namespace vorlix::params {
namespace {

using plug::FloatOptions;
using plug::FloatRange;
using plug::IntOptions;
using plug::IntRange;
using plug::Smoothing;
namespace text = korvane::params;

// Linear gain of +6 dB: 10^(6/20) = 1.9952624.
constexpr float kPlus6Db = 1.9952624f;
constexpr float kLevelSkew = 0.21989389f;
constexpr float kFreqSkew = 0.25f;
// 2^-2.6 and 2^-1.5: more knob travel for the low rates and cutoffs.
constexpr float kRateSkew = 0.16493849f;
constexpr float kCutoffSkew = 0.35355338f;
// Puts -18 dB, the middle of -60..+24 dB, at the knob's centre.
constexpr float kGainSkew = 0.14311345f;

FloatOptions smooth_linear(plug::ValueToText to_text, plug::TextToValue to_value) {
    return {.smoothing = Smoothing::linear(20.0f), .to_text = std::move(to_text), .to_value = std::move(to_value)};
}

FloatOptions percent() { return smooth_linear(text::format_percent, text::parse_percent); }
FloatOptions pan() { return smooth_linear(text::format_pan, text::parse_pan); }
// Linear smoothing suits levels because their range starts at 0, which a logarithmic ramp cannot
// reach.
FloatOptions level() { return smooth_linear(text::format_gain, text::parse_gain); }
// A logarithmic ramp moves by equal ratios, which fits pitch, but needs values above zero: use it
// only with ranges such as 20..12000 or 0.1..2000. Cutoff takes the same text functions with
// linear smoothing instead.
FloatOptions frequency() {
    return {.smoothing = Smoothing::logarithmic(30.0f), .to_text = text::format_hz, .to_value = text::parse_hz};
}
// Both lambdas hold their own copy of the factor, so text is written and read on the same scale.
// Drift passes 50 and Detune 20.
FloatOptions cents(float factor) {
    return smooth_linear([factor](float x) { return text::format_cents(x, factor); },
                         [factor](std::string_view t) { return text::parse_cents(t, factor); });
}

std::string one_decimal(float x) {
    std::string t = text::format_decimals(x, 1);
    // A small negative value can round to minus zero; the sign is dropped so that the display
    // shows "0.0".
    if (t == "-0.0" || t == "-0") t = "0.0";
    // format_decimals drops ".0"; this parameter always shows one decimal.
    if (t.find('.') == std::string::npos) t += ".0";
    return t;
}

// Both LFOs have their tempo sync and delay.
korvane::params::LfoParams new_lfo(std::string_view name, float rate, korvane::params::LfoShape shape) {
    using namespace korvane::params;
    return with_lfo_delay(with_lfo_sync(new_lfo_params(name, rate, shape)));
}

// F1, F2 and F3 share these three ranges, so a change here moves all of them together.
FloatRange freq_range() { return FloatRange::skewed(20.0f, 12000.0f, kFreqSkew); }
FloatRange level_range() { return FloatRange::skewed(0.0f, kPlus6Db, kLevelSkew); }
FloatRange pan_range() { return FloatRange::linear(-1.0f, 1.0f); }

}  // namespace

// Enum defaults are indices into the variant lists: Window 1 is Gauss and Division 5 is 1/16.
// Levels are linear gains, so 0.5011872 is -6 dB and 0.3548134 is -9 dB. Burst Pattern starts at
// 65535, all 16 bits set. Reordering a variant list silently changes what these defaults select.
InstrumentParams::InstrumentParams()
    : preset("Preset", 0, factory_preset_variants(), plug::kParamNotAutomatable),
      wave("Wave", 0, wave_variants()),
      window("Window", 1, window_variants()),
      cycles("Cycles", 3.0f, FloatRange::skewed(0.5f, 16.0f, 0.5f),
             {.smoothing = Smoothing::linear(20.0f), .to_text = one_decimal}),
      skew("Skew", 0.0f, FloatRange::linear(-1.0f, 1.0f),
           smooth_linear(text::format_signed_percent, text::parse_percent)),
      jitter("Jitter", 0.0f, FloatRange::linear(0.0f, 1.0f), percent()),
      p_spread("Spread", 0.0f, FloatRange::linear(0.0f, 1.0f), percent()),
      fund("Fundamental", 0, fund_mode_variants()),
      rate("Rate", 8.0f, FloatRange::skewed(0.1f, 2000.0f, kRateSkew), frequency()),
      sync_div("Division", 5, rate_division_variants()),
      key_oct("Key Octave", 0, IntRange{-10, 0}, IntOptions{.unit = " oct"}),
      glide("Glide", 0.0f, FloatRange::skewed(0.0f, 2.0f, 0.25f), smooth_linear(text::format_time, text::parse_time)),
      drift("Drift", 0.0f, FloatRange::linear(0.0f, 1.0f), cents(50.0f)),
      f1_on("F1 On", true),
      f1_freq("F1 Freq", 392.0f, freq_range(), frequency()),
      f1_lvl("F1 Level", 1.0f, level_range(), level()),
      f1_pan("F1 Pan", 0.0f, pan_range(), pan()),
      f2_on("F2 On", true),
      f2_freq("F2 Freq", 640.0f, freq_range(), frequency()),
      f2_lvl("F2 Level", 0.5011872f, level_range(), level()),
      f2_pan("F2 Pan", 0.3f, pan_range(), pan()),
      f3_on("F3 On", false),
      f3_freq("F3 Freq", 1180.0f, freq_range(), frequency()),
      f3_lvl("F3 Level", 0.3548134f, level_range(), level()),
      f3_pan("F3 Pan", -0.3f, pan_range(), pan()),
      mask("Masking", 0, mask_mode_variants()),
      mask_pat("Burst Pattern", 65535, IntRange{0, 65535},
               IntOptions{.to_text = text::format_burst_pattern, .to_value = text::parse_burst_pattern}),
      mask_prob("Probability", 0.75f, FloatRange::linear(0.0f, 1.0f), percent()),
      f_mode("Filter Mode", 0, filter_mode_variants()),
      f_cut("Cutoff", 8000.0f, FloatRange::skewed(40.0f, 18000.0f, kCutoffSkew),
            smooth_linear(text::format_hz, text::parse_hz)),
      f_res("Resonance", 0.1f, FloatRange::linear(0.0f, 1.0f), percent()),
      f_kt("Key Track", 0.0f, FloatRange::linear(0.0f, 1.0f), percent()),
      env1(korvane::params::new_env_params("Env 1", {0.01f, 0.4f, 0.6f, 0.6f})),
      env2(korvane::params::new_env_params("Env 2", {0.005f, 0.2f, 0.0f, 0.2f})),
      lfo1(new_lfo("LFO 1", 0.5f, korvane::params::LfoShape::Sine)),
      lfo2(new_lfo("LFO 2", 2.0f, korvane::params::LfoShape::Triangle)),
      mod(korvane::params::new_mod_matrix_params(presets::init_sound_routes())),
      bend("Bend Range", 2, IntRange{0, 24}, IntOptions{.unit = " st"}),
      vel(korvane::params::new_velocity_params(0.6f)),
      fx(korvane::params::fx::default_fx_params()),
      detune("Detune", 0.3f, FloatRange::linear(0.0f, 1.0f), cents(20.0f)),
      gain("Gain", 1.0f, FloatRange::skewed(0.001f, 15.848932f, kGainSkew),
           {.smoothing = Smoothing::logarithmic(50.0f), .to_text = text::format_gain, .to_value = text::parse_gain}) {}

std::shared_ptr<InstrumentParams> new_instrument_params() { return std::make_shared<InstrumentParams>(); }

// The map holds raw pointers and does not keep the set alive, so the set must outlive it. Hosts
// see the entries in this order, which makes the sequence of the calls below part of the result:
// bend sits between the mod matrix and velocity, with detune and gain last.
plug::ParamMap param_map(InstrumentParams& p) {
    plug::ParamMap map = {
        {"preset", &p.preset, {}},     {"wave", &p.wave, {}},           {"window", &p.window, {}},
        {"cycles", &p.cycles, {}},     {"skew", &p.skew, {}},           {"jitter", &p.jitter, {}},
        {"p_spread", &p.p_spread, {}}, {"fund", &p.fund, {}},           {"rate", &p.rate, {}},
        {"sync_div", &p.sync_div, {}}, {"key_oct", &p.key_oct, {}},     {"glide", &p.glide, {}},
        {"drift", &p.drift, {}},       {"f1_on", &p.f1_on, {}},         {"f1_freq", &p.f1_freq, {}},
        {"f1_lvl", &p.f1_lvl, {}},     {"f1_pan", &p.f1_pan, {}},       {"f2_on", &p.f2_on, {}},
        {"f2_freq", &p.f2_freq, {}},   {"f2_lvl", &p.f2_lvl, {}},       {"f2_pan", &p.f2_pan, {}},
        {"f3_on", &p.f3_on, {}},       {"f3_freq", &p.f3_freq, {}},     {"f3_lvl", &p.f3_lvl, {}},
        {"f3_pan", &p.f3_pan, {}},     {"mask", &p.mask, {}},           {"mask_pat", &p.mask_pat, {}},
        {"mask_prob", &p.mask_prob, {}}, {"f_mode", &p.f_mode, {}},     {"f_cut", &p.f_cut, {}},
        {"f_res", &p.f_res, {}},       {"f_kt", &p.f_kt, {}},
    };
    // The prefix keeps members of like groups apart, since env1 and env2 are the same type. It
    // must match the prefix that deserialize_fields strips for that group.
    plug::append_group(map, p.env1.param_map(), "env1_", "Env 1");
    plug::append_group(map, p.env2.param_map(), "env2_", "Env 2");
    plug::append_group(map, p.lfo1.param_map(), "lfo1_", "LFO 1");
    plug::append_group(map, p.lfo2.param_map(), "lfo2_", "LFO 2");
    plug::append_group(map, p.mod.param_map(), "mod_", "Mod matrix");
    map.push_back({"bend", &p.bend, {}});
    plug::append_group(map, p.vel.param_map(), "vel_", "Velocity");
    plug::append_group(map, p.fx.param_map(), "fx_", "Effects");
    map.push_back({"detune", &p.detune, {}});
    map.push_back({"gain", &p.gain, {}});
    return map;
}

std::string shortest_float_text(float value) {
    // JSON has no infinity or NaN. On reading, "null" is not a number, so read_json_number rejects
    // it and the zoom keeps its current value.
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest digits that read back to the
    // same float, independent of the locale. It adds no terminator, so the string is built from
    // the end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // 1 becomes "1.0", while "0.5" and "1e+20" already read as floating point and stay unchanged.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// The key must equal the one deserialize_fields tests. An untouched zoom of 1 is written as "1.0".
plug::PersistedFields serialize_fields(const InstrumentParams& params) {
    // No nested group of this set persists fields of its own.
    return {{"ui-zoom", shortest_float_text(params.ui_zoom->load())}};
}

namespace {

constexpr const char* kUnknownField =
    "Unknown serialized field name: {} (this may not be accurate when using nested param structs)";

// Fills the key into a copy of the template. The template must keep its "{}": without it, find
// returns npos and replace throws.
void warn_unknown_field(std::string_view target, const std::string& key) {
    std::string message = kUnknownField;
    message.replace(message.find("{}"), 2, key);
    plug::log_warning(target, message);
}

std::optional<float> read_json_number(const std::string& text) {
    // The false argument turns off exceptions, so malformed text yields a discarded value and ends
    // as nullopt.
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_number()) return std::nullopt;
    const auto number = float(value.get<double>());
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace

// Fields that are missing or unreadable leave the current value alone, so loading an empty set
// does not reset the zoom.
void deserialize_fields(InstrumentParams& params, const plug::PersistedFields& fields) {
    for (const auto& [key, json] : fields) {
        if (key == "ui-zoom") {
            if (const auto zoom = read_json_number(json)) params.ui_zoom->store(*zoom);
        } else {
            // Keys with a group prefix, such as "env1_", land here as well and are logged before
            // the groups below receive them; the bracketed part of the message allows for that.
            warn_unknown_field("vorlix::params", key);
        }
    }
    // Each group gets the fields under its own prefix, with the prefix removed, and handles them
    // itself. These calls run even when no field carries the prefix.
    params.env1.deserialize_fields(plug::strip_key_prefix(fields, "env1_"));
    params.env2.deserialize_fields(plug::strip_key_prefix(fields, "env2_"));
    params.lfo1.deserialize_fields(plug::strip_key_prefix(fields, "lfo1_"));
    params.lfo2.deserialize_fields(plug::strip_key_prefix(fields, "lfo2_"));
    params.mod.deserialize_fields(plug::strip_key_prefix(fields, "mod_"));
    params.vel.deserialize_fields(plug::strip_key_prefix(fields, "vel_"));
    params.fx.deserialize_fields(plug::strip_key_prefix(fields, "fx_"));
}

}  // namespace vorlix::params
