/*
 * Turns a table of effect rows and a snapshot of plain values into the live parameter set, and
 * converts parameter values to and from text. new_fx_params walks the rows and lets the type of
 * each member decide which parameter class to build; param_map walks the tables to list the rows'
 * parameters, then adds the order slots and pads. The builders attach the format and parse
 * functions to the float parameters. deserialize_fields restores no value and only passes fields
 * on to be warned about.
 */
#include "korvane/params/fx.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

#include "korvane/params/fx_table.h"
#include "korvane/params/group_util.h"
#include "korvane/params/lfo.h"

namespace korvane::params::fx {
namespace {

using plug::FloatRange;
using plug::Smoothing;

constexpr uint32_t kHiddenSlot = plug::kParamHidden | plug::kParamNotAutomatable;
constexpr const char* kFxOrderGroup = "FX order";
constexpr const char* kFxPadGroup = "FX pad";

using plug::equals_ignoring_case;
using plug::trim;

// A leading decimal number (an optional sign first); advances `text` past it.
std::optional<double> take_number(std::string_view& text) {
    // Works on a copy, so the caller's text is untouched on failure and can still be read another
    // way.
    std::string_view t = text;
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // from_chars takes a minus by itself but no plus, so the sign is read by hand above. Without
    // this check "+-5" would pass as -5.
    if (t.empty() || t.front() == '+' || t.front() == '-') return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars also reads "inf" and "nan" as numbers; the finite test turns them away.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    text = t.substr(size_t(end - t.data()));
    return negative ? -value : value;
}

// The octaves a typed note may name: MIDI's C-1 (8.2 Hz) up to beyond the highest frequency field.
constexpr int kLowestOctave = -1;
constexpr int kHighestOctave = 10;

// "A4", "c#3", "Bb2" is not accepted (sharps only), "A4 +50", "A4-12c".
std::optional<float> parse_note(std::string_view t) {
    // Semitones above C, indexed by letter from A. C starts the octave, so A and B hold the
    // highest values.
    static constexpr int kPitch[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (t.empty()) return std::nullopt;
    const char letter = t.front() >= 'A' && t.front() <= 'Z' ? char(t.front() - 'A' + 'a') : t.front();
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int pitch = kPitch[letter - 'a'];
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '#') {
        // B# gives 12, which the formula below carries into the next octave: B#3 is the same note
        // as C4.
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
    // A digit run too long for an int comes back as an error, so the comparison and the negation
    // only see values that fit.
    if (error != std::errc() || octave > kHighestOctave) return std::nullopt;
    if (negative) octave = -octave;
    if (octave < kLowestOctave) return std::nullopt;
    // Parsing of the octave stops at the first non-digit, so "A4-12c" leaves "-12c" here just as
    // "A4 +50" leaves "+50" once trimmed.
    t = trim(t.substr(size_t(end - t.data())));
    double cents = 0.0;
    if (!t.empty()) {
        // The cents need an explicit sign; "A4 50" is refused rather than guessed at.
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
    // Note numbers count from C-1 as 0, with A4 at 69. For "A4 +50", 12 * 5 + 9 = 69, so the first
    // power is 1 and the cents alone raise 440 to about 452.9 Hz.
    const int n = 12 * (octave + 1) + pitch;
    const double hz = 440.0 * std::pow(2.0, (double(n) - 69.0) / 12.0) * std::pow(2.0, cents / 1200.0);
    // The cents have no bound of their own, so a huge count can drive the power to infinity.
    if (!std::isfinite(hz)) return std::nullopt;
    return float(hz);
}

std::unique_ptr<plug::IntParam> hidden_index(std::string name, int default_value) {
    plug::IntOptions options;
    options.flags = kHiddenSlot;
    return std::make_unique<plug::IntParam>(std::move(name), default_value, plug::IntRange{0, 15}, options);
}

// Only reports the fields it is given; no parameter is changed.
void deserialize_group(const plug::PersistedFields& fields) { warn_unknown_fields(fields, kLogTarget); }

// The keys that end in "_n", with that ending removed.
plug::PersistedFields strip_key_suffix(const plug::PersistedFields& fields, int n) {
    // The underscore belongs to the match, so for n = 1 "kind_1" becomes "kind" while "kind_11" is
    // left out.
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
    // Drops the minus of a value that rounds to zero: -0.004 at two digits gives "0.00", not
    // "-0.00". The nan and inf tests are needed because those texts hold no digits either, and
    // "-inf" must keep its sign.
    if (!text.empty() && text.front() == '-' && text.find_first_of("123456789") == std::string::npos &&
        text.find("nan") == std::string::npos && text.find("inf") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string format_frequency(float hz) {
    // Tests the rounded value, so 999.6 reads "1.0 kHz" instead of "1000 Hz", while 999.4 stays
    // "999 Hz".
    if (std::round(hz) < 1000.0f) return format_fixed(hz, 0) + " Hz";
    return format_fixed(hz / 1000.0f, 1) + " kHz";
}

std::optional<float> parse_frequency(std::string_view text) {
    std::string_view t = trim(text);
    std::string_view rest = t;
    if (const auto number = take_number(rest)) {
        rest = trim(rest);
        // A bare number means hertz, so "2.5" is 2.5 Hz and "2.5 khz" is 2500. Once a number has
        // been read, an unknown unit fails outright.
        if (rest.empty() || equals_ignoring_case(rest, "hz")) return float(*number);
        if (equals_ignoring_case(rest, "khz")) return float(*number * 1000.0);
        return std::nullopt;
    }
    // Reached only when no number leads the text, and given the whole trimmed text.
    return parse_note(t);
}

std::string format_cut(float hz, float off_value, float range_min) {
    // The off position can sit at either end of the range. An off value at or below the minimum
    // switches off at the bottom; otherwise the top end does, so with 20000 in a range from 20,
    // values of 20000 and up read "Off".
    const bool off = off_value <= range_min ? hz <= off_value : hz >= off_value;
    return off ? "Off" : format_frequency(hz);
}

std::optional<float> parse_cut(std::string_view text, float off_value) {
    // Accepts the word format_cut writes, so displayed text can be typed back in.
    if (equals_ignoring_case(trim(text), "off")) return off_value;
    return parse_frequency(text);
}

// Gives milliseconds without a unit: 0.025 becomes "25".
std::string format_pre_delay(float seconds) { return format_fixed(seconds * 1000.0f, 0); }

std::optional<float> parse_pre_delay(std::string_view text) {
    std::string_view t = text;
    while (t.size() >= 2 && t.substr(t.size() - 2) == "ms") t.remove_suffix(2);
    // Trimming after the unit is removed lets "25ms" and "25 ms" both reach the parser as "25",
    // which returns 0.025 seconds.
    t = trim(t);
    std::string_view rest = t;
    const auto number = take_number(rest);
    // Unlike the frequency parser, this one allows nothing after the number.
    if (!number || !rest.empty()) return std::nullopt;
    return float(*number / 1000.0);
}

// ---- builders

std::unique_ptr<plug::FloatParam> float_param(std::string name, float default_value, FloatRange range,
                                              plug::FloatOptions options) {
    return std::make_unique<plug::FloatParam>(std::move(name), default_value, range, std::move(options));
}

plug::FloatOptions float_options(Smoothing smoothing, std::string unit, plug::ValueToText to_text,
                                 plug::TextToValue to_value) {
    plug::FloatOptions options;
    options.smoothing = smoothing;
    options.unit = std::move(unit);
    options.to_text = std::move(to_text);
    options.to_value = std::move(to_value);
    return options;
}

plug::FloatOptions decimals(int digits, std::string unit, float smoothing_ms) {
    // The formatter is kept in the options beyond this call, so it holds its own copy of the digit
    // count.
    return float_options(Smoothing::linear(smoothing_ms), std::move(unit),
                         [digits](float x) { return format_fixed(x, digits); });
}

std::unique_ptr<plug::FloatParam> two_decimals(std::string name, float default_value, FloatRange range,
                                               std::string unit) {
    return float_param(std::move(name), default_value, range, decimals(2, std::move(unit)));
}

std::unique_ptr<plug::FloatParam> add_freq_param(std::string name, float default_value, float min, float max) {
    return float_param(std::move(name), default_value, FloatRange::skewed(min, max, 0.25f),
                       float_options(Smoothing::linear(20.0f), {}, format_frequency, parse_frequency));
}

std::unique_ptr<plug::FloatParam> add_cut_param(std::string name, float default_value, float min, float max,
                                                float off_value) {
    auto param = add_freq_param(std::move(name), default_value, min, max);
    // Replaces the plain frequency conversions set by add_freq_param. Both must be replaced
    // together, or "Off" would be shown but not understood when typed.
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
    // A negative kind would become a huge index here, so the single upper bound catches both ends
    // and yields an empty name.
    const auto index = size_t(kind);
    return index < size_t(kFxKindCount) ? kNames[index] : "";
}

// ---- the set

FxParams new_fx_params(const FxSnapshot& s, const std::array<uint8_t, kFxKindCount>& order) {
    FxParams fx;
    // The lambda is instantiated per row, so the type tests below are settled at compile time and
    // each row compiles only the branch that fits its member.
    for_each_fx_row([&](const auto& table, const auto& row) {
        using Row = std::remove_cvref_t<decltype(row)>;
        float value = 0.0f;
        // Rows that carry no snapshot field start from 0, which means false for a switch. The test
        // must be constexpr so that such a row need not have a field to read.
        if constexpr (Row::kCarried) value = float(s.*row.field);
        // Two member pointers in turn: the table's picks the effect's group, the row's picks the
        // owning pointer inside it.
        auto& member = (fx.*table.group).*row.member;
        using Param = typename std::remove_cvref_t<decltype(member)>::element_type;
        if constexpr (std::is_same_v<Param, plug::FloatParam>) {
            member = row.make(row.name, value);
        } else if constexpr (std::is_same_v<Param, plug::EnumParam>) {
            auto variants = row.variants();
            // The number is a position in the row's variant list, so reordering a list changes
            // which entry a given snapshot selects. The size is read here, before the list is
            // moved away.
            const uint8_t index = choice_or_first(int(value), variants.size());
            member = std::make_unique<plug::EnumParam>(row.name, index, std::move(variants));
        } else if constexpr (std::is_same_v<Param, plug::IntParam>) {
            member = std::make_unique<plug::IntParam>(row.name, int(value), row.range);
        } else {
            member = std::make_unique<plug::BoolParam>(row.name, value > 0.0f);
        }
    });
    for (int n = 0; n < kFxKindCount; ++n) {
        // Slots hold the kind number plus one: the default order 0 to 7 is stored as 1 to 8, and
        // 255 wraps to 0.
        fx.order[size_t(n)].kind = hidden_index("FX Slot " + std::to_string(n + 1), (int(order[size_t(n)]) + 1) % 256);
    }
    for (FxPadAxes& pad : fx.pads) {
        pad.x = hidden_index("FX Pad X", 0);
        pad.y = hidden_index("FX Pad Y", 1);
    }
    fx.rotor_phases = std::make_shared<RotorPhases>();
    // Relaxed stores suffice because nothing else holds the phases yet. Copies of the shared
    // pointer refer to this same array.
    for (auto& phase : *fx.rotor_phases) phase.store(0.0f, std::memory_order_relaxed);
    return fx;
}

FxParams default_fx_params() { return new_fx_params(DEFAULT_FX_SNAPSHOT, {0, 1, 2, 3, 4, 5, 6, 7}); }

// ---- maps

plug::ParamMap FxOrderSlot::param_map() const { return {{"kind", kind.get(), {}}}; }

plug::ParamMap FxPadAxes::param_map() const { return {{"x", x.get(), {}}, {"y", y.get(), {}}}; }

plug::ParamMap FxParams::param_map() const {
    plug::ParamMap map;
    for_each_fx_table([&](const auto& table) {
        plug::ParamMap group;
        // The comma fold pushes the rows from left to right, so the group keeps the table's order.
        std::apply([&](const auto&... row) { (group.push_back({row.id, &row_param(*this, table, row), {}}), ...); },
                   table.rows);
        plug::append_group(map, group, table.prefix, table.group_name);
    });
    // Elements are numbered from 1, matching the suffixes that deserialize_fields strips.
    for (int n = 0; n < kFxKindCount; ++n) plug::append_array_element(map, order[size_t(n)].param_map(), n + 1, kFxOrderGroup);
    for (int n = 0; n < kFxKindCount; ++n) plug::append_array_element(map, pads[size_t(n)].param_map(), n + 1, kFxPadGroup);
    return map;
}

void FxParams::deserialize_fields(const plug::PersistedFields& fields) const {
    warn_unknown_fields(fields, kLogTarget);
    // Each table sees the fields under its own prefix, after the full set has been reported above.
    for_each_fx_table([&](const auto& table) { deserialize_group(plug::strip_key_prefix(fields, table.prefix)); });
    for (int n = 1; n <= kFxKindCount; ++n) {
        // Order slots and pads share the numbering, so one stripped set serves both.
        const plug::PersistedFields element = strip_key_suffix(fields, n);
        deserialize_group(element);  // the order slot n
        deserialize_group(element);  // the pad n
    }
}

const plug::BoolParam& FxParams::on_switch(FxKind kind) const {
    const plug::BoolParam* on = nullptr;
    // The kind must match a table: the pointer stays null until this lambda runs, and it is
    // dereferenced right after.
    with_fx_table(kind, [&](const auto& table) { on = (this->*table.group).on.get(); });
    return *on;
}

}  // namespace korvane::params::fx
