#include "fx_text.h"

#include <algorithm>
#include <vector>

#include "korvane/params/fx.h"

namespace korvane::presets {
namespace {

using params::fx::FxSnapshot;
using Words = std::span<const plug::EnumVariant>;

Words keep(const std::vector<plug::EnumVariant>& variants) { return Words(variants.data(), variants.size()); }

Words filter_mode_words() {
    static const auto variants = params::fx::fx_filter_mode_variants();
    return keep(variants);
}
Words dist_shape_words() {
    static const auto variants = params::fx::dist_shape_variants();
    return keep(variants);
}
Words mod_wave_shape_words() {
    static const auto variants = params::fx::mod_wave_shape_variants();
    return keep(variants);
}
Words delay_type_words() {
    static const auto variants = params::fx::delay_type_variants();
    return keep(variants);
}
Words reverb_type_words() {
    static const auto variants = params::fx::reverb_type_variants();
    return keep(variants);
}
Words rotary_speed_words() {
    static const auto variants = params::fx::rotary_speed_variants();
    return keep(variants);
}

Words words_of_key(std::string_view key) {
    if (key == "dist_shape") return dist_shape_words();
    if (key == "chorus_shape" || key == "flanger_shape") return mod_wave_shape_words();
    if (key == "delay_type") return delay_type_words();
    if (key == "reverb_type") return reverb_type_words();
    if (key == "fxfilter_mode") return filter_mode_words();
    if (key == "rotary_speed") return rotary_speed_words();
    return {};
}

std::string& write_enum_line(std::string& text, std::string_view key, Words words, uint8_t index) {
    return write_word_line(text, key, index < words.size() ? words[index].word : words[0].word);
}

}  // namespace

std::string& write_mod_shape_line(std::string& text, std::string_view key, uint8_t shape) {
    return write_enum_line(text, key, mod_wave_shape_words(), shape);
}

plug::Result<uint8_t> parse_fx_enum_key(const PresetKeyMap& map, std::string_view key, uint8_t fallback) {
    return parse_optional_enum_key(map, key, words_of_key(key), fallback);
}

std::string& write_fx_text(std::string& text, const FxSnapshot& fx) {
    write_float_line(text, "dist_drive", fx.dist_drive);
    write_float_line(text, "dist_tone", fx.dist_tone);
    write_float_line(text, "dist_mix", fx.dist_mix);
    write_enum_line(text, "dist_shape", dist_shape_words(), fx.dist_shape);
    write_float_line(text, "dist_bias", fx.dist_bias);
    write_float_line(text, "dist_low_cut", fx.dist_low_cut);
    write_float_line(text, "dist_presence", fx.dist_presence);
    write_float_line(text, "dist_xover", fx.dist_xover);
    write_float_line(text, "dist_keep", fx.dist_keep);
    write_float_line(text, "chorus_rate", fx.chorus_rate);
    write_float_line(text, "chorus_depth", fx.chorus_depth);
    write_float_line(text, "chorus_delay", fx.chorus_delay);
    write_float_line(text, "chorus_mix", fx.chorus_mix);
    write_int_line(text, "chorus_voices", fx.chorus_voices);
    write_float_line(text, "chorus_spread", fx.chorus_spread);
    write_mod_shape_line(text, "chorus_shape", fx.chorus_shape);
    write_float_line(text, "chorus_phase", fx.chorus_phase);
    write_float_line(text, "chorus_tone", fx.chorus_tone);
    write_float_line(text, "chorus_drift", fx.chorus_drift);
    write_float_line(text, "delay_time", fx.delay_time);
    write_float_line(text, "delay_feedback", fx.delay_feedback);
    write_float_line(text, "delay_mix", fx.delay_mix);
    write_enum_line(text, "delay_type", delay_type_words(), fx.delay_type);
    write_float_line(text, "delay_low_cut", fx.delay_low_cut);
    write_float_line(text, "delay_high_cut", fx.delay_high_cut);
    write_float_line(text, "reverb_size", fx.reverb_size);
    write_float_line(text, "reverb_damp", fx.reverb_damp);
    write_float_line(text, "reverb_width", fx.reverb_width);
    write_float_line(text, "reverb_mix", fx.reverb_mix);
    write_enum_line(text, "reverb_type", reverb_type_words(), fx.reverb_type);
    write_float_line(text, "flanger_rate", fx.flanger_rate);
    write_float_line(text, "flanger_depth", fx.flanger_depth);
    write_float_line(text, "flanger_delay", fx.flanger_delay);
    write_float_line(text, "flanger_feedback", fx.flanger_feedback);
    write_float_line(text, "flanger_mix", fx.flanger_mix);
    write_mod_shape_line(text, "flanger_shape", fx.flanger_shape);
    write_float_line(text, "flanger_phase", fx.flanger_phase);
    write_float_line(text, "flanger_damp", fx.flanger_damp);
    // Modes outside the four (two factory sounds store one) are the Lowpass.
    write_enum_line(text, "fxfilter_mode", filter_mode_words(), fx.fxfilter_mode <= 3 ? fx.fxfilter_mode : 0);
    write_float_line(text, "fxfilter_cutoff", fx.fxfilter_cutoff);
    write_float_line(text, "fxfilter_res", fx.fxfilter_res);
    write_float_line(text, "fxfilter_mix", fx.fxfilter_mix);
    write_float_line(text, "eq_low_cut", fx.eq_low_cut);
    write_float_line(text, "eq_low_freq", fx.eq_low_freq);
    write_float_line(text, "eq_low_gain", fx.eq_low_gain);
    write_float_line(text, "eq_mid_freq", fx.eq_mid_freq);
    write_float_line(text, "eq_mid_gain", fx.eq_mid_gain);
    write_float_line(text, "eq_mid_q", fx.eq_mid_q);
    write_float_line(text, "eq_high_freq", fx.eq_high_freq);
    write_float_line(text, "eq_high_gain", fx.eq_high_gain);
    write_float_line(text, "eq_high_cut", fx.eq_high_cut);
    write_float_line(text, "eq_mix", fx.eq_mix);
    write_enum_line(text, "rotary_speed", rotary_speed_words(), fx.rotary_speed);
    write_bool_line(text, "rotary_brake", fx.rotary_brake);
    write_float_line(text, "rotary_distance", fx.rotary_distance);
    write_float_line(text, "rotary_spread", fx.rotary_spread);
    write_float_line(text, "rotary_balance", fx.rotary_balance);
    return write_float_line(text, "rotary_mix", fx.rotary_mix);
}

plug::Result<FxSnapshot> parse_fx_text(const PresetKeyMap& map) {
    const FxSnapshot& d = params::fx::DEFAULT_FX_SNAPSHOT;
    FxSnapshot fx = d;
    KeyReader read(map);
    read.number("dist_drive", fx.dist_drive);
    read.number("dist_tone", fx.dist_tone);
    read.number("dist_mix", fx.dist_mix);
    read.optional_word("dist_shape", dist_shape_words(), fx.dist_shape, d.dist_shape);
    read.optional_number("dist_bias", fx.dist_bias, d.dist_bias);
    read.optional_number("dist_low_cut", fx.dist_low_cut, d.dist_low_cut);
    read.optional_number("dist_presence", fx.dist_presence, d.dist_presence);
    read.optional_number("dist_xover", fx.dist_xover, d.dist_xover);
    read.optional_number("dist_keep", fx.dist_keep, d.dist_keep);
    read.number("chorus_rate", fx.chorus_rate);
    read.number("chorus_depth", fx.chorus_depth);
    read.number("chorus_delay", fx.chorus_delay);
    read.number("chorus_mix", fx.chorus_mix);
    int32_t voices = d.chorus_voices;
    read.optional_integer("chorus_voices", voices, d.chorus_voices);
    fx.chorus_voices = uint8_t(std::clamp(voices, 1, 4));
    read.optional_number("chorus_spread", fx.chorus_spread, d.chorus_spread);
    read.optional_word("chorus_shape", mod_wave_shape_words(), fx.chorus_shape, d.chorus_shape);
    read.optional_number("chorus_phase", fx.chorus_phase, d.chorus_phase);
    read.optional_number("chorus_tone", fx.chorus_tone, d.chorus_tone);
    read.optional_number("chorus_drift", fx.chorus_drift, d.chorus_drift);
    read.number("delay_time", fx.delay_time);
    read.number("delay_feedback", fx.delay_feedback);
    read.number("delay_mix", fx.delay_mix);
    read.optional_word("delay_type", delay_type_words(), fx.delay_type, d.delay_type);
    read.optional_number("delay_low_cut", fx.delay_low_cut, d.delay_low_cut);
    read.optional_number("delay_high_cut", fx.delay_high_cut, d.delay_high_cut);
    read.number("reverb_size", fx.reverb_size);
    read.number("reverb_damp", fx.reverb_damp);
    read.number("reverb_width", fx.reverb_width);
    read.number("reverb_mix", fx.reverb_mix);
    read.optional_word("reverb_type", reverb_type_words(), fx.reverb_type, d.reverb_type);
    read.optional_number("flanger_rate", fx.flanger_rate, d.flanger_rate);
    read.optional_number("flanger_depth", fx.flanger_depth, d.flanger_depth);
    read.optional_number("flanger_delay", fx.flanger_delay, d.flanger_delay);
    read.optional_number("flanger_feedback", fx.flanger_feedback, d.flanger_feedback);
    read.optional_number("flanger_mix", fx.flanger_mix, d.flanger_mix);
    read.optional_word("flanger_shape", mod_wave_shape_words(), fx.flanger_shape, d.flanger_shape);
    read.optional_number("flanger_phase", fx.flanger_phase, d.flanger_phase);
    read.optional_number("flanger_damp", fx.flanger_damp, d.flanger_damp);
    read.optional_word("fxfilter_mode", filter_mode_words(), fx.fxfilter_mode, d.fxfilter_mode);
    read.optional_number("fxfilter_cutoff", fx.fxfilter_cutoff, d.fxfilter_cutoff);
    read.optional_number("fxfilter_res", fx.fxfilter_res, d.fxfilter_res);
    read.optional_number("fxfilter_mix", fx.fxfilter_mix, d.fxfilter_mix);
    read.optional_number("eq_low_cut", fx.eq_low_cut, d.eq_low_cut);
    read.optional_number("eq_low_freq", fx.eq_low_freq, d.eq_low_freq);
    read.optional_number("eq_low_gain", fx.eq_low_gain, d.eq_low_gain);
    read.optional_number("eq_mid_freq", fx.eq_mid_freq, d.eq_mid_freq);
    read.optional_number("eq_mid_gain", fx.eq_mid_gain, d.eq_mid_gain);
    read.optional_number("eq_mid_q", fx.eq_mid_q, d.eq_mid_q);
    read.optional_number("eq_high_freq", fx.eq_high_freq, d.eq_high_freq);
    read.optional_number("eq_high_gain", fx.eq_high_gain, d.eq_high_gain);
    read.optional_number("eq_high_cut", fx.eq_high_cut, d.eq_high_cut);
    read.optional_number("eq_mix", fx.eq_mix, d.eq_mix);
    read.optional_word("rotary_speed", rotary_speed_words(), fx.rotary_speed, d.rotary_speed);
    read.optional_boolean("rotary_brake", fx.rotary_brake, d.rotary_brake);
    read.optional_number("rotary_distance", fx.rotary_distance, d.rotary_distance);
    read.optional_number("rotary_spread", fx.rotary_spread, d.rotary_spread);
    read.optional_number("rotary_balance", fx.rotary_balance, d.rotary_balance);
    read.optional_number("rotary_mix", fx.rotary_mix, d.rotary_mix);
    if (read.failed()) return plug::Error{read.error()};
    return fx;
}

}  // namespace korvane::presets
