// One table per effect, one row per parameter: its host id and name, the preset key and snapshot
// field a sound carries it in, the member of the effect's group, and how it is built. The
// parameter map, the construction, the snapshot's capture and equality, the preset text and the
// loading of a sound are all made from these rows, so a parameter is added in one place.
// Rows stand in host order; the preset text follows the snapshot's field order instead.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "korvane/params/fx.h"
#include "korvane/params/lfo.h"

namespace korvane::params::fx {

// Whether a preset text must name the key; the others fall back to the default sound's value.
enum class Need : uint8_t { Optional, Required };

// A number's knob: its short label (the XY pad's axis names, the panels) and its place in the
// effect's knob list, which the stored pad axes index, so a place never changes.
struct Knob {
    // A null label marks a row that is no knob: knob_count, knob_places_valid and the knob list
    // all test it, and the place is then ignored.
    const char* label = nullptr;
    // Independent of the row's position in its table, so rows can be reordered for the host
    // without moving what a stored pad axis points at. Within one effect the places must run from
    // 0 without gaps or repeats.
    uint8_t place = 0;
};

// `Field` is the FxSnapshot member: float for numbers, uint8_t for choices and counts, bool for
// switches, or std::nullptr_t for parameters a sound does not carry (their default is 0). The
// "On" switches carry no key and take their default from the effect's mix (on when above 0).
template <class Group, class Param, class Field>
struct FxRow {
    // Joined to the table's prefix: "cutoff" under "filter_" becomes "filter_cutoff", before the
    // "fx_" of the enclosing set. It may differ from the preset key, as "lcut" does from
    // "dist_low_cut", so changing one does not change the other.
    const char* id;    // host id within the effect's group
    const char* name;  // host name
    const char* key;   // preset key; nullptr when a sound does not carry the parameter
    // Names the owning pointer inside the group rather than a parameter object, so the constexpr
    // row can serve any FxParams instance, both for storing a newly built parameter and for
    // reaching it later.
    std::unique_ptr<Param> Group::*member;
    Field field;
    // Range, unit and smoothing are fixed inside the function, and only the name and default come
    // from outside. Being a plain function pointer, it accepts only lambdas without captures, and
    // rows with different builders can still share one type.
    std::unique_ptr<Param> (*make)(std::string name, float default_value) = nullptr;  // numbers
    std::vector<plug::EnumVariant> (*variants)() = nullptr;                          // choices
    plug::IntRange range{};                                                          // counts
    // Applies to keyed rows only, since a row without a key has nothing a preset text could name.
    Need need = Need::Optional;
    Knob knob{};  // numbers only; every number is a knob

    using ParamType = Param;
    // Tells at compile time whether `field` can be applied to a snapshot. It is also true for the
    // On rows, whose field is the mix, so code that wants only what a sound carries must check
    // `key` at run time as well. Neither test replaces the other: the first makes the code compile
    // for null fields, the second leaves out the On switches.
    static constexpr bool kCarried = !std::is_same_v<Field, std::nullptr_t>;
};

// Builds the row of a knob. Field is deduced from the argument, so passing nullptr as the field,
// as the reverb pre-delay does, yields a row that is not carried without needing a separate
// builder.
template <class Group, class Field>
constexpr FxRow<Group, plug::FloatParam, Field> number_row(const char* id, const char* name, const char* key,
                                                           Knob knob,
                                                           std::unique_ptr<plug::FloatParam> Group::*member,
                                                           Field field,
                                                           std::unique_ptr<plug::FloatParam> (*make)(std::string, float),
                                                           Need need = Need::Optional) {
    // The braces fill FxRow by position. A member added to or moved within FxRow must be matched
    // here and in the other row builders, or values land in the wrong members.
    return {id, name, key, member, field, make, nullptr, {}, need, knob};
}

template <class Group, class Field>
constexpr FxRow<Group, plug::EnumParam, Field> choice_row(const char* id, const char* name, const char* key,
                                                          std::unique_ptr<plug::EnumParam> Group::*member, Field field,
                                                          std::vector<plug::EnumVariant> (*variants)()) {
    // The knob is left at its default, whose null label keeps choices out of the knob list and so
    // off the XY pad.
    return {id, name, key, member, field, nullptr, variants, {}, Need::Optional};
}

// The field type is fixed to a byte member instead of being deduced, so a count is always carried
// by a sound and its range has to fit a byte.
template <class Group>
constexpr FxRow<Group, plug::IntParam, uint8_t FxSnapshot::*> count_row(const char* id, const char* name,
                                                                         const char* key,
                                                                         std::unique_ptr<plug::IntParam> Group::*member,
                                                                         uint8_t FxSnapshot::*field,
                                                                         plug::IntRange range) {
    return {id, name, key, member, field, nullptr, nullptr, range, Need::Optional};
}

// Field stays open because two kinds of switch use this builder: one carried in its own bool, like
// the rotary brake, and the On switches, which pass a float mix.
template <class Group, class Field>
constexpr FxRow<Group, plug::BoolParam, Field> switch_row(const char* id, const char* name, const char* key,
                                                          std::unique_ptr<plug::BoolParam> Group::*member,
                                                          Field field) {
    return {id, name, key, member, field, nullptr, nullptr, {}, Need::Optional};
}

template <class Group>
constexpr FxRow<Group, plug::BoolParam, float FxSnapshot::*> on_row(const char* name,
                                                                    std::unique_ptr<plug::BoolParam> Group::*member,
                                                                    float FxSnapshot::*mix) {
    // The null key keeps the switch out of the preset text and out of snapshot equality, while the
    // mix field is still there for deriving the default. With a key here, the mix would be listed
    // twice in the sound rows.
    return switch_row("on", name, nullptr, member, mix);
}

// One effect: its group in FxParams, the host id prefix and group name, and its rows, the first
// of which is the effect's On switch.
template <class Group, class Rows>
struct FxTable {
    // Combined with a row's member, this reaches one parameter in two steps: first the group
    // within FxParams, then the owning pointer within the group.
    Group FxParams::*group;
    const char* prefix;
    const char* group_name;
    // A std::tuple, because the rows have different types depending on their parameter and field.
    // They can't be looped over with an index at run time, so walks go through std::apply and a
    // generic callable.
    Rows rows;
};

template <class Group, class Rows>
constexpr FxTable<Group, Rows> fx_table(Group FxParams::*group, const char* prefix, const char* group_name, Rows rows) {
    // The function exists so that Group and Rows are deduced; the row tuple's type would be
    // impractical to spell out in each table.
    return {group, prefix, group_name, rows};
}

// clang-format off
inline constexpr auto kFilterTable = fx_table(&FxParams::filter, "filter_", "Filter", std::make_tuple(
    on_row("Filter On", &FxFilterParams::on, &FxSnapshot::fxfilter_mix),
    choice_row("mode", "Filter Mode", "fxfilter_mode", &FxFilterParams::mode, &FxSnapshot::fxfilter_mode,
               fx_filter_mode_variants),
    number_row("cutoff", "Filter Cutoff", "fxfilter_cutoff", {"Cutoff", 0}, &FxFilterParams::cutoff, &FxSnapshot::fxfilter_cutoff,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 20.0f, 20000.0f); }),
    number_row("res", "Filter Resonance", "fxfilter_res", {"Resonance", 1}, &FxFilterParams::res, &FxSnapshot::fxfilter_res,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); }),
    number_row("mix", "Filter Mix", "fxfilter_mix", {"Mix", 2}, &FxFilterParams::mix, &FxSnapshot::fxfilter_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); })));

// Only drive, tone and mix must be named by a preset text. A text without the remaining keys still
// loads, and those parameters take the default sound's values, for example a crossover of 150 Hz.
inline constexpr auto kDistortionTable = fx_table(&FxParams::dist, "dist_", "Distortion", std::make_tuple(
    on_row("Dist On", &DistortionParams::on, &FxSnapshot::dist_mix),
    number_row("drive", "Dist Drive", "dist_drive", {"Drive", 0}, &DistortionParams::drive, &FxSnapshot::dist_drive,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::skewed(1.0f, 20.0f, 0.5f)); },
               Need::Required),
    number_row("tone", "Dist Tone", "dist_tone", {"Tone", 1}, &DistortionParams::tone, &FxSnapshot::dist_tone,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required),
    number_row("mix", "Dist Mix", "dist_mix", {"Mix", 2}, &DistortionParams::mix, &FxSnapshot::dist_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required),
    choice_row("shape", "Dist Shape", "dist_shape", &DistortionParams::shape, &FxSnapshot::dist_shape,
               dist_shape_variants),
    number_row("bias", "Dist Bias", "dist_bias", {"Bias", 3}, &DistortionParams::bias, &FxSnapshot::dist_bias,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(-1.0f, 1.0f)); }),
    number_row("lcut", "Dist Low Cut", "dist_low_cut", {"Low cut", 4}, &DistortionParams::lcut, &FxSnapshot::dist_low_cut,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 20.0f, 800.0f); }),
    number_row("pres", "Dist Presence", "dist_presence", {"Presence", 5}, &DistortionParams::pres, &FxSnapshot::dist_presence,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 12.0f), " dB"); }),
    number_row("xover", "Dist Crossover", "dist_xover", {"Crossover", 6}, &DistortionParams::xover, &FxSnapshot::dist_xover,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 60.0f, 500.0f); }),
    number_row("keep", "Dist Keep", "dist_keep", {"Low keep", 7}, &DistortionParams::keep, &FxSnapshot::dist_keep,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); })));

// The sync row has neither key nor field: a sound does not carry it, and its default is index 0,
// which stands for no division. The tone is built as a cut with its off value at the top of the
// range, so the default of 20000 Hz reads "Off".
inline constexpr auto kChorusTable = fx_table(&FxParams::chorus, "chorus_", "Chorus", std::make_tuple(
    on_row("Chorus On", &ChorusParams::on, &FxSnapshot::chorus_mix),
    number_row("rate", "Chorus Rate", "chorus_rate", {"Rate", 0}, &ChorusParams::rate, &FxSnapshot::chorus_rate,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::skewed(0.05f, 10.0f, kRateSkew), " Hz"); },
               Need::Required),
    choice_row("sync", "Chorus Sync", nullptr, &ChorusParams::sync, nullptr, sync_division_variants),
    number_row("depth", "Chorus Depth", "chorus_depth", {"Depth", 1}, &ChorusParams::depth, &FxSnapshot::chorus_depth,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 15.0f), " ms"); },
               Need::Required),
    number_row("delay", "Chorus Delay", "chorus_delay", {"Time", 2}, &ChorusParams::delay, &FxSnapshot::chorus_delay,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(1.0f, 25.0f), " ms"); },
               Need::Required),
    number_row("mix", "Chorus Mix", "chorus_mix", {"Mix", 3}, &ChorusParams::mix, &FxSnapshot::chorus_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required),
    count_row("voices", "Chorus Voices", "chorus_voices", &ChorusParams::voices, &FxSnapshot::chorus_voices, {1, 4}),
    number_row("spread", "Chorus Spread", "chorus_spread", {"Spread", 4}, &ChorusParams::spread, &FxSnapshot::chorus_spread,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); }),
    choice_row("shape", "Chorus Shape", "chorus_shape", &ChorusParams::shape, &FxSnapshot::chorus_shape,
               mod_wave_shape_variants),
    number_row("phase", "Chorus Phase", "chorus_phase", {"Phase", 5}, &ChorusParams::phase, &FxSnapshot::chorus_phase,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 180.0f), "°"); }),
    number_row("tone", "Chorus Tone", "chorus_tone", {"Tone", 6}, &ChorusParams::tone, &FxSnapshot::chorus_tone,
               +[](std::string n, float d) { return add_cut_param(std::move(n), d, 1000.0f, 20000.0f, 20000.0f); }),
    number_row("drift", "Chorus Drift", "chorus_drift", {"Drift", 7}, &ChorusParams::drift, &FxSnapshot::chorus_drift,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); })));

// The knob places differ from the row order here: the rows run rate, depth, delay, feedback, but
// their places are 2, 3, 0, 1. Renumbering the places to follow the rows would make stored pad
// axes point at other knobs. No key is required, so a text without any flanger keys gets the
// default flanger.
inline constexpr auto kFlangerTable = fx_table(&FxParams::flanger, "flanger_", "Flanger", std::make_tuple(
    on_row("Flanger On", &FlangerParams::on, &FxSnapshot::flanger_mix),
    number_row("rate", "Flanger Rate", "flanger_rate", {"Rate", 2}, &FlangerParams::rate, &FxSnapshot::flanger_rate,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::skewed(0.05f, 10.0f, kRateSkew), " Hz"); }),
    choice_row("sync", "Flanger Sync", nullptr, &FlangerParams::sync, nullptr, sync_division_variants),
    number_row("depth", "Flanger Depth", "flanger_depth", {"Depth", 3}, &FlangerParams::depth, &FxSnapshot::flanger_depth,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.1f, 7.0f), " ms"); }),
    number_row("delay", "Flanger Delay", "flanger_delay", {"Time", 0}, &FlangerParams::delay, &FxSnapshot::flanger_delay,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(1.0f, 15.0f), " ms"); }),
    number_row("fb", "Flanger Feedback", "flanger_feedback", {"Feedback", 1}, &FlangerParams::fb, &FxSnapshot::flanger_feedback,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(-0.95f, 0.95f)); }),
    number_row("mix", "Flanger Mix", "flanger_mix", {"Mix", 4}, &FlangerParams::mix, &FxSnapshot::flanger_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); }),
    choice_row("shape", "Flanger Shape", "flanger_shape", &FlangerParams::shape, &FxSnapshot::flanger_shape,
               mod_wave_shape_variants),
    number_row("phase", "Flanger Phase", "flanger_phase", {"Phase", 5}, &FlangerParams::phase, &FxSnapshot::flanger_phase,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 180.0f), "°"); }),
    number_row("damp", "Flanger Damp", "flanger_damp", {"Damp", 6}, &FlangerParams::damp, &FxSnapshot::flanger_damp,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 500.0f, 20000.0f); })));

// Both cuts are built as plain frequencies, unlike the EQ's, so their end positions show a
// frequency instead of "Off". As with the other sync rows, the division is not part of a sound,
// while the free time in seconds is, and is required.
inline constexpr auto kDelayTable = fx_table(&FxParams::delay, "delay_", "Delay", std::make_tuple(
    on_row("Delay On", &DelayParams::on, &FxSnapshot::delay_mix),
    choice_row("type", "Delay Type", "delay_type", &DelayParams::type, &FxSnapshot::delay_type, delay_type_variants),
    choice_row("sync", "Delay Sync", nullptr, &DelayParams::sync, nullptr, sync_division_variants),
    number_row("time", "Delay Time", "delay_time", {"Time", 0}, &DelayParams::time, &FxSnapshot::delay_time,
               +[](std::string n, float d) {
                   // Built directly because two_decimals would bring 20 ms of linear smoothing and
                   // only two decimals. Three decimals show the default as "0.300 s". No text
                   // parser is given, so that option keeps its empty default.
                   return float_param(std::move(n), d, plug::FloatRange::skewed(0.02f, 2.0f, 0.5f),
                                      float_options(plug::Smoothing::none(), " s", [](float x) { return format_fixed(x, 3); }));
               },
               Need::Required),
    number_row("fb", "Delay Feedback", "delay_feedback", {"Feedback", 1}, &DelayParams::fb, &FxSnapshot::delay_feedback,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 0.95f)); },
               Need::Required),
    number_row("lcut", "Delay Low Cut", "delay_low_cut", {"Low cut", 2}, &DelayParams::lcut, &FxSnapshot::delay_low_cut,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 20.0f, 2000.0f); }),
    number_row("hcut", "Delay High Cut", "delay_high_cut", {"High cut", 3}, &DelayParams::hcut, &FxSnapshot::delay_high_cut,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 500.0f, 20000.0f); }),
    number_row("mix", "Delay Mix", "delay_mix", {"Mix", 4}, &DelayParams::mix, &FxSnapshot::delay_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required)));

// Pre-delay stands last in host order but takes place 3, ahead of the mix at 4. It has no key and
// no snapshot field, so a sound does not carry it and it defaults to 0.
inline constexpr auto kReverbTable = fx_table(&FxParams::reverb, "reverb_", "Reverb", std::make_tuple(
    on_row("Reverb On", &ReverbParams::on, &FxSnapshot::reverb_mix),
    choice_row("type", "Reverb Type", "reverb_type", &ReverbParams::type, &FxSnapshot::reverb_type, reverb_type_variants),
    number_row("size", "Reverb Size", "reverb_size", {"Size", 0}, &ReverbParams::size, &FxSnapshot::reverb_size,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required),
    number_row("damp", "Reverb Damp", "reverb_damp", {"Damping", 1}, &ReverbParams::damp, &FxSnapshot::reverb_damp,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required),
    number_row("width", "Reverb Width", "reverb_width", {"Width", 2}, &ReverbParams::width, &FxSnapshot::reverb_width,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required),
    number_row("mix", "Reverb Mix", "reverb_mix", {"Mix", 4}, &ReverbParams::mix, &FxSnapshot::reverb_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); },
               Need::Required),
    number_row("pre", "Reverb Pre-delay", nullptr, {"Pre-delay", 3}, &ReverbParams::pre, nullptr,
               +[](std::string n, float d) {
                   // The stored value is in seconds while the text is in milliseconds, so both
                   // conversions must be given together: 0.012 shows as "12 ms", and typing "12
                   // ms" gives 0.012. With only one of them, an edited text would be off by a
                   // factor of 1000.
                   return float_param(std::move(n), d, plug::FloatRange::linear(0.0f, 0.25f),
                                      float_options(plug::Smoothing::none(), " ms", format_pre_delay, parse_pre_delay));
               })));

// The two cuts have their off value at opposite ends, 20 Hz for the low cut and 20000 Hz for the
// high cut, and both defaults sit there, so both read "Off". The gain rows pass add_gain_db_param
// itself, because its signature already matches what a row expects. The mid band takes the first
// two knob places, ahead of the low shelf that precedes it in host order.
inline constexpr auto kEqTable = fx_table(&FxParams::eq, "eq_", "EQ", std::make_tuple(
    on_row("EQ On", &EqParams::on, &FxSnapshot::eq_mix),
    number_row("lcut", "EQ Low Cut", "eq_low_cut", {"Low cut", 7}, &EqParams::lcut, &FxSnapshot::eq_low_cut,
               +[](std::string n, float d) { return add_cut_param(std::move(n), d, 20.0f, 1000.0f, 20.0f); }),
    number_row("lfreq", "EQ Low Freq", "eq_low_freq", {"Low", 2}, &EqParams::lfreq, &FxSnapshot::eq_low_freq,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 30.0f, 500.0f); }),
    number_row("lgain", "EQ Low Gain", "eq_low_gain", {"Low gain", 3}, &EqParams::lgain, &FxSnapshot::eq_low_gain, add_gain_db_param),
    number_row("mfreq", "EQ Mid Freq", "eq_mid_freq", {"Mid freq", 0}, &EqParams::mfreq, &FxSnapshot::eq_mid_freq,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 100.0f, 10000.0f); }),
    number_row("mgain", "EQ Mid Gain", "eq_mid_gain", {"Mid gain", 1}, &EqParams::mgain, &FxSnapshot::eq_mid_gain, add_gain_db_param),
    number_row("mq", "EQ Mid Q", "eq_mid_q", {"Q", 4}, &EqParams::mq, &FxSnapshot::eq_mid_q,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::skewed(0.3f, 8.0f, kRateSkew)); }),
    number_row("hfreq", "EQ High Freq", "eq_high_freq", {"High", 5}, &EqParams::hfreq, &FxSnapshot::eq_high_freq,
               +[](std::string n, float d) { return add_freq_param(std::move(n), d, 1000.0f, 16000.0f); }),
    number_row("hgain", "EQ High Gain", "eq_high_gain", {"High gain", 6}, &EqParams::hgain, &FxSnapshot::eq_high_gain, add_gain_db_param),
    number_row("hcut", "EQ High Cut", "eq_high_cut", {"High cut", 8}, &EqParams::hcut, &FxSnapshot::eq_high_cut,
               +[](std::string n, float d) { return add_cut_param(std::move(n), d, 1000.0f, 20000.0f, 20000.0f); }),
    number_row("mix", "EQ Mix", "eq_mix", {"Mix", 9}, &EqParams::mix, &FxSnapshot::eq_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); })));

// The cabinet geometry moves slowly, so that the Doppler delays glide instead of jumping.
inline constexpr auto kRotaryTable = fx_table(&FxParams::rotary, "rotary_", "Rotary", std::make_tuple(
    on_row("Rotary On", &RotaryParams::on, &FxSnapshot::rotary_mix),
    choice_row("speed", "Rotary Speed", "rotary_speed", &RotaryParams::speed, &FxSnapshot::rotary_speed,
               rotary_speed_variants),
    switch_row("brake", "Rotary Brake", "rotary_brake", &RotaryParams::brake, &FxSnapshot::rotary_brake),
    number_row("dist", "Rotary Distance", "rotary_distance", {"Distance", 1}, &RotaryParams::dist, &FxSnapshot::rotary_distance,
               +[](std::string n, float d) { return float_param(std::move(n), d, plug::FloatRange::linear(0.4f, 2.0f), decimals(2, " m", 200.0f)); }),
    number_row("spread", "Rotary Spread", "rotary_spread", {"Spread", 0}, &RotaryParams::spread, &FxSnapshot::rotary_spread,
               +[](std::string n, float d) { return float_param(std::move(n), d, plug::FloatRange::linear(0.0f, 180.0f), decimals(2, "°", 200.0f)); }),
    number_row("bal", "Rotary Balance", "rotary_balance", {"Balance", 2}, &RotaryParams::bal, &FxSnapshot::rotary_balance,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(-1.0f, 1.0f)); }),
    number_row("mix", "Rotary Mix", "rotary_mix", {"Mix", 3}, &RotaryParams::mix, &FxSnapshot::rotary_mix,
               +[](std::string n, float d) { return two_decimals(std::move(n), d, plug::FloatRange::linear(0.0f, 1.0f)); })));
// clang-format on

// The eight tables in host order.
inline constexpr auto kFxTables = std::make_tuple(kFilterTable, kDistortionTable, kChorusTable, kFlangerTable,
                                                  kDelayTable, kReverbTable, kEqTable, kRotaryTable);

// with_fx_table counts through this tuple up to a kind's number. With fewer tables than kinds, the
// last kind would match none and the callable would silently not run.
static_assert(std::tuple_size_v<decltype(kFxTables)> == size_t(kFxKindCount));
// Pins the first row of each table to a switch without a preset key, so that the On switch can be
// taken from position 0 without searching for its id.
static_assert(std::apply(
    [](const auto&... table) {
        return ((std::is_same_v<typename std::remove_cvref_t<decltype(std::get<0>(table.rows))>::ParamType,
                                plug::BoolParam> &&
                 std::get<0>(table.rows).key == nullptr) && ...);
    },
    kFxTables));

// Calls fn(table) for each effect in host order.
template <class Fn>
void for_each_fx_table(Fn&& fn) {
    // A fold over the comma operator runs strictly from left to right, which is what guarantees
    // the host order. The callable is instantiated once per table type, and anything it returns is
    // dropped.
    std::apply([&](const auto&... table) { (fn(table), ...); }, kFxTables);
}

// Calls fn(table) for the effect `kind`; a kind past the last is the last.
template <class Fn>
void with_fx_table(FxKind kind, Fn&& fn) {
    // With eight effects the highest index is 7, so a kind of 9 ends up at the rotary table. The
    // clamp ensures that exactly one table matches below.
    const size_t wanted = std::min(size_t(kind), size_t(kFxKindCount - 1));
    size_t index = 0;
    // The kind is known only at run time but each table has its own type, so the walk visits all
    // of them and compares a running index. The callable must therefore compile for all the
    // tables, although it runs for just one.
    for_each_fx_table([&](const auto& table) {
        if (index++ == wanted) fn(table);
    });
}

// The rows of a table that are knobs.
template <class Table>
constexpr uint32_t knob_count(const Table& table) {
    // Each row adds 1 or 0, and the trailing 0u makes an empty row list count as 0. Being
    // constexpr, the result can size the compile-time list of knob counts as well as the vector
    // that the knob list fills.
    return std::apply([](const auto&... row) { return (uint32_t(row.knob.label != nullptr) + ... + 0u); },
                      table.rows);
}

// Whether the knobs' places are 0..count-1, each once.
template <class Table>
constexpr bool knob_places_valid(const Table& table) {
    const uint32_t count = knob_count(table);
    uint32_t seen = 0;
    // The places seen are kept as bits of one 32-bit word, so more than 32 knobs could not be
    // tracked and are rejected outright.
    bool valid = count <= 32;
    // The range test comes before the shift and short-circuits it, so the shift never exceeds 31
    // bits. Setting the bit happens even after a failure, hence the mask on that side. For the
    // flanger's places 2, 3, 0, 1, 4, 5, 6, `seen` goes 4, 12, 13, 15, 31, 63, 127 and the result
    // stays true; a second 0 would find its bit already set and make it false.
    std::apply([&](const auto&... row) {
        ((row.knob.label != nullptr ? (valid = valid && row.knob.place < count && !(seen >> row.knob.place & 1u),
                                       seen |= 1u << (row.knob.place & 31u))
                                    : seen),
         ...);
    }, table.rows);
    return valid;
}
// The knob list is sized by knob_count and then written at each row's place without a bounds
// check. A place too high would write past its end, and a repeated one would leave another entry
// with a null parameter. This turns both into build errors.
static_assert(std::apply([](const auto&... table) { return (knob_places_valid(table) && ...); }, kFxTables));

// Calls fn(table, row) for every row, effects and rows in host order.
template <class Fn>
void for_each_fx_row(Fn&& fn) {
    // The row's type changes from call to call, so a callable that uses `field` or `make` has to
    // branch with if constexpr on the row's type. The table is passed along because a row alone
    // doesn't know its group or prefix.
    for_each_fx_table([&](const auto& table) {
        std::apply([&](const auto&... row) { (fn(table, row), ...); }, table.rows);
    });
}

// The byte offset of a snapshot field, which orders the preset text.
template <class T>
size_t snapshot_offset(T FxSnapshot::*field) {
    // Only its address matters, never its values. Each field type gets its own instantiation with
    // its own probe, which does no harm because the result is a distance within one object.
    static const FxSnapshot probe{};
    // A pointer to member can't be turned into a number directly, so it is applied to a real
    // object and the two addresses are subtracted. The first field, dist_drive, gives 0 and
    // dist_tone after it gives the size of a float, so offsets rise in declaration order.
    return size_t(reinterpret_cast<const char*>(&(probe.*field)) - reinterpret_cast<const char*>(&probe));
}

// Calls fn(table, row) for every row a sound carries, in FxSnapshot field order (the preset
// text's order).
template <class Fn>
void for_each_sound_row(Fn&& fn) {
    // Filled on the heap on each call, and followed by a full walk of the rows for each entry, so
    // this belongs to loading and saving rather than to the audio thread.
    std::vector<size_t> offsets;
    for_each_fx_row([&](const auto&, const auto& row) {
        if constexpr (std::remove_cvref_t<decltype(row)>::kCarried) {
            // Without the key test the On rows would add their mix's offset a second time, and
            // both rows would then be visited in both passes. For the same reason a snapshot field
            // may have only one keyed row.
            if (row.key != nullptr) offsets.push_back(snapshot_offset(row.field));
        }
    });
    // Sorting replaces host order by declaration order. The filter comes first in the tables, but
    // the first call is for the distortion drive, whose field is at offset 0; the filter's turn
    // comes after the flanger's. Moving a field within FxSnapshot therefore moves its line in the
    // preset text.
    std::sort(offsets.begin(), offsets.end());
    for (const size_t offset : offsets) {
        // The offset alone does not say which row it came from, and rows of different types can't
        // share one sortable list, so the matching row is found by walking the tables again.
        for_each_fx_row([&](const auto& table, const auto& row) {
            if constexpr (std::remove_cvref_t<decltype(row)>::kCarried) {
                if (row.key != nullptr && snapshot_offset(row.field) == offset) fn(table, row);
            }
        });
    }
}

// The parameter a row names in `fx`.
template <class Table, class Row>
auto& row_param(const FxParams& fx, const Table& table, const Row& row) {
    // The parameter must already be built, since the owning pointer is dereferenced without a
    // check. The reference is not const even though `fx` is, because a const unique_ptr still
    // gives access to a mutable object. Its type follows the row, which callers use to pick out
    // the float parameters.
    return *((fx.*table.group).*row.member);
}

// A choice index outside the variants stands for the first variant.
inline uint8_t choice_or_first(int index, size_t count) {
    // The sign is tested first, because a negative index converted to size_t would become huge.
    // With four variants, 3 stays 3, while 4 and -1 both give 0; with no variants the result is 0
    // too. An accepted index fits the byte only while a table has at most 256 variants.
    return index >= 0 && size_t(index) < count ? uint8_t(index) : 0;
}

}  // namespace korvane::params::fx
