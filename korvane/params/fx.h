// The effect parameters: one group per effect, the eight hidden chain-order slots, the eight hidden
// XY-pad axis pairs, and the rotor phases that the audio side publishes for the editor.
// Nested in the instrument's set under the id prefix "fx_" and the group "Effects".
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/params/param.h"
#include "framework/params/param_map.h"
#include "korvane/params/fx_snapshot.h"
#include "korvane/params/fx_types.h"

namespace korvane::params::fx {

// The log target of this module's warnings.
inline constexpr std::string_view kLogTarget = "korvane::params::fx";

struct FxFilterParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::EnumParam> mode;  // FilterMode
    std::unique_ptr<plug::FloatParam> cutoff;
    std::unique_ptr<plug::FloatParam> res;
    std::unique_ptr<plug::FloatParam> mix;
};

struct DistortionParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::FloatParam> drive;
    std::unique_ptr<plug::FloatParam> tone;
    std::unique_ptr<plug::FloatParam> mix;
    std::unique_ptr<plug::EnumParam> shape;  // DistShape
    std::unique_ptr<plug::FloatParam> bias;
    std::unique_ptr<plug::FloatParam> lcut;
    std::unique_ptr<plug::FloatParam> pres;  // dB
    std::unique_ptr<plug::FloatParam> xover;
    std::unique_ptr<plug::FloatParam> keep;
};

struct ChorusParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::FloatParam> rate;  // Hz
    std::unique_ptr<plug::EnumParam> sync;   // SyncDivision
    std::unique_ptr<plug::FloatParam> depth;  // ms
    std::unique_ptr<plug::FloatParam> delay;  // ms
    std::unique_ptr<plug::FloatParam> mix;
    std::unique_ptr<plug::IntParam> voices;  // 1..4
    std::unique_ptr<plug::FloatParam> spread;
    std::unique_ptr<plug::EnumParam> shape;  // ModWaveShape
    std::unique_ptr<plug::FloatParam> phase;  // degrees
    std::unique_ptr<plug::FloatParam> tone;   // Hz, 20000 = off
    std::unique_ptr<plug::FloatParam> drift;
};

struct FlangerParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::FloatParam> rate;
    std::unique_ptr<plug::EnumParam> sync;
    std::unique_ptr<plug::FloatParam> depth;
    std::unique_ptr<plug::FloatParam> delay;
    std::unique_ptr<plug::FloatParam> fb;
    std::unique_ptr<plug::FloatParam> mix;
    std::unique_ptr<plug::EnumParam> shape;
    std::unique_ptr<plug::FloatParam> phase;
    std::unique_ptr<plug::FloatParam> damp;
};

struct DelayParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::EnumParam> type;  // DelayType
    std::unique_ptr<plug::EnumParam> sync;  // SyncDivision
    std::unique_ptr<plug::FloatParam> time;  // seconds, not smoothed
    std::unique_ptr<plug::FloatParam> fb;
    std::unique_ptr<plug::FloatParam> lcut;
    std::unique_ptr<plug::FloatParam> hcut;
    std::unique_ptr<plug::FloatParam> mix;
};

struct ReverbParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::EnumParam> type;  // ReverbType
    std::unique_ptr<plug::FloatParam> size;
    std::unique_ptr<plug::FloatParam> damp;
    std::unique_ptr<plug::FloatParam> width;
    std::unique_ptr<plug::FloatParam> mix;
    std::unique_ptr<plug::FloatParam> pre;  // seconds, shown in ms
};

struct EqParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::FloatParam> lcut;
    std::unique_ptr<plug::FloatParam> lfreq;
    std::unique_ptr<plug::FloatParam> lgain;  // dB
    std::unique_ptr<plug::FloatParam> mfreq;
    std::unique_ptr<plug::FloatParam> mgain;  // dB
    std::unique_ptr<plug::FloatParam> mq;
    std::unique_ptr<plug::FloatParam> hfreq;
    std::unique_ptr<plug::FloatParam> hgain;  // dB
    std::unique_ptr<plug::FloatParam> hcut;
    std::unique_ptr<plug::FloatParam> mix;
};

struct RotaryParams {
    std::unique_ptr<plug::BoolParam> on;
    std::unique_ptr<plug::EnumParam> speed;  // RotarySpeed
    std::unique_ptr<plug::BoolParam> brake;
    std::unique_ptr<plug::FloatParam> dist;    // m
    std::unique_ptr<plug::FloatParam> spread;  // degrees
    std::unique_ptr<plug::FloatParam> bal;
    std::unique_ptr<plug::FloatParam> mix;
};

// Slot n's value names the effect in chain position n: 1..8 for FxKind 0..7, anything else empty.
struct FxOrderSlot {
    std::unique_ptr<plug::IntParam> kind;
    plug::ParamMap param_map() const;
};

// Indices into an effect's knob list for its XY pad.
struct FxPadAxes {
    std::unique_ptr<plug::IntParam> x;
    std::unique_ptr<plug::IntParam> y;
    plug::ParamMap param_map() const;
};

// The horn (0) and drum (1) rotor phases in turns, written by the audio thread once per block and
// read by the editor; each element is stored and loaded whole.
using RotorPhases = std::array<std::atomic<float>, 2>;

struct FxParams {
    FxFilterParams filter;
    DistortionParams dist;
    ChorusParams chorus;
    FlangerParams flanger;
    DelayParams delay;
    ReverbParams reverb;
    EqParams eq;
    RotaryParams rotary;
    std::array<FxOrderSlot, kFxKindCount> order;
    std::array<FxPadAxes, kFxKindCount> pads;  // element n for FxKind n
    std::shared_ptr<RotorPhases> rotor_phases;

    // Main thread. Ids without the "fx_" prefix, groups without "Effects/": the groups' parameters
    // in table order, then "kind_1".."kind_8", then "x_1", "y_1" .. "x_8", "y_8".
    plug::ParamMap param_map() const;
    // Main thread. Nothing here persists: every key is reported as unknown, and handed on to the
    // group or array element it would belong to, which reports it too.
    void deserialize_fields(const plug::PersistedFields& fields) const;

    // The "On" switches by FxKind; a kind past the last is the last.
    const plug::BoolParam& on_switch(FxKind kind) const;
};

// Builds every effect parameter with its defaults from `defaults` and the slot defaults from
// `order` (slot n defaults to (order[n - 1] + 1) mod 256).
FxParams new_fx_params(const FxSnapshot& defaults, const std::array<uint8_t, kFxKindCount>& order);
// The built-in defaults and the order 0..7.
FxParams default_fx_params();

// Builders shared by the effect groups (korvane/params/fx_table.h holds each parameter's).
// 2^-1.5: more travel for the slow rates and the low Q values.
inline constexpr float kRateSkew = 0.35355338f;
std::unique_ptr<plug::FloatParam> float_param(std::string name, float default_value, plug::FloatRange range,
                                              plug::FloatOptions options);
plug::FloatOptions float_options(plug::Smoothing smoothing, std::string unit, plug::ValueToText to_text,
                                 plug::TextToValue to_value = {});
// `digits` decimals, smoothed linearly over `smoothing_ms`.
plug::FloatOptions decimals(int digits, std::string unit = {}, float smoothing_ms = 20.0f);
std::unique_ptr<plug::FloatParam> two_decimals(std::string name, float default_value, plug::FloatRange range,
                                               std::string unit = {});
std::unique_ptr<plug::FloatParam> add_freq_param(std::string name, float default_value, float min, float max);
std::unique_ptr<plug::FloatParam> add_cut_param(std::string name, float default_value, float min, float max,
                                                float off_value);
std::unique_ptr<plug::FloatParam> add_gain_db_param(std::string name, float default_value);

// Text conversions of the effect parameters.
// `x` with exactly `digits` decimals, never "-0.00".
std::string format_fixed(float x, int digits);
// "440 Hz" below 1 kHz (after rounding), else "1.2 kHz".
std::string format_frequency(float hz);
// A number in Hz, optionally followed by "Hz" or "kHz" in any letter case, or a note name such as
// "A4", "C#3" or "A4 +50" (cents).
std::optional<float> parse_frequency(std::string_view text);
// "Off" at or past the off value (below it when the off value is the range's minimum), else as
// format_frequency. NaN is never "Off".
std::string format_cut(float hz, float off_value, float range_min);
// "off" in any letter case gives the off value; anything else goes to parse_frequency.
std::optional<float> parse_cut(std::string_view text, float off_value);
// Seconds shown as whole milliseconds ("12"; the parameter's unit adds " ms").
std::string format_pre_delay(float seconds);
// Milliseconds, with any trailing "ms" removed, to seconds.
std::optional<float> parse_pre_delay(std::string_view text);

// Variant tables of the effect enumerations (word, label, host id).
std::vector<plug::EnumVariant> fx_filter_mode_variants();
std::vector<plug::EnumVariant> dist_shape_variants();
std::vector<plug::EnumVariant> mod_wave_shape_variants();
std::vector<plug::EnumVariant> delay_type_variants();
std::vector<plug::EnumVariant> reverb_type_variants();
std::vector<plug::EnumVariant> rotary_speed_variants();

}  // namespace korvane::params::fx
