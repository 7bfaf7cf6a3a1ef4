#pragma once
// The pieces of preset text that every section shares: number text, "key = value" lines, the
// key map of a read, and the value grammars with their error messages. Pure; editor thread.
//
// A read is strict: the first problem ends it with one message for the user, built as the key,
// ": " and the reason.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/params/param.h"
#include "framework/params/result.h"

namespace korvane::presets {

inline constexpr std::string_view kPresetHeader = "vorlix-preset v1";

// ---- Writing

// The shortest decimal text that reads back to exactly `x`, never with an exponent:
// "0.00001", "2000", "-6.0206", "0" for both zeros, "nan", "inf", "-inf".
std::string preset_float_text(float x);

// Each appends "key = value\n" and returns the text for chaining.
std::string& write_float_line(std::string& text, std::string_view key, float value);
std::string& write_int_line(std::string& text, std::string_view key, int32_t value);
std::string& write_bool_line(std::string& text, std::string_view key, bool value);
std::string& write_word_line(std::string& text, std::string_view key, std::string_view word);

// "1" or "0" for each bit position from `first` to `end - 1`, position 0 being the lowest bit.
std::string mask_pattern_text(uint16_t mask, int first, int end);

// ---- Reading

// Key text -> value text, the last of duplicate keys kept. Keys compare byte for byte.
using PresetKeyMap = std::unordered_map<std::string, std::string>;

// Checks the header line and cuts the rest into pairs: comments after "#", blank lines,
// white space around keys and values and carriage returns before a line feed are dropped.
plug::Result<PresetKeyMap> split_preset_lines(std::string_view text, std::string_view header);

bool has_preset_key(const PresetKeyMap& map, std::string_view key);
// The value, or "missing key: " and the key.
plug::Result<std::string_view> require_preset_key(const PresetKeyMap& map, std::string_view key);

// The value grammars: on failure the message is the key, ": " and the reason.
plug::Result<float> parse_preset_float(std::string_view key, std::string_view value);
plug::Result<int32_t> parse_preset_int(std::string_view key, std::string_view value);
plug::Result<bool> parse_preset_bool(std::string_view key, std::string_view value);
// Aliases first ("RSaw", "SampleHold"), then the first variant whose label or word equals the
// value; else "unknown ", the key, ": " and the value as written.
plug::Result<uint8_t> parse_preset_enum(std::string_view key, std::string_view value,
                                        std::span<const plug::EnumVariant> variants);

// Required keys: "missing key: " when absent, else the grammar of the kind.
plug::Result<float> parse_f32_key(const PresetKeyMap& map, std::string_view key);
plug::Result<int32_t> parse_i32_key(const PresetKeyMap& map, std::string_view key);
plug::Result<bool> parse_bool_key(const PresetKeyMap& map, std::string_view key);
plug::Result<uint8_t> parse_enum_key(const PresetKeyMap& map, std::string_view key,
                                     std::span<const plug::EnumVariant> variants);

// Optional keys: the fallback when absent; a present value must still be well formed.
plug::Result<float> parse_optional_f32_key(const PresetKeyMap& map, std::string_view key, float fallback);
plug::Result<int32_t> parse_optional_i32_key(const PresetKeyMap& map, std::string_view key, int32_t fallback);
plug::Result<bool> parse_optional_bool_key(const PresetKeyMap& map, std::string_view key, bool fallback);
plug::Result<uint8_t> parse_optional_enum_key(const PresetKeyMap& map, std::string_view key,
                                              std::span<const plug::EnumVariant> variants, uint8_t fallback);

// Exactly 16 characters "0" or "1", the first being bit 0.
plug::Result<uint16_t> parse_mask_pattern(std::string_view value);

// Reads keys in the order of the calls into the fields given; the first error is kept and every
// later call does nothing, so a section reads as a list of its keys.
class KeyReader {
public:
    using Words = std::span<const plug::EnumVariant>;

    explicit KeyReader(const PresetKeyMap& map) : map_(map) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string message) {
        if (!failed()) error_ = std::move(message);
    }

    void number(std::string_view key, float& out) { take(parse_f32_key(map_, key), out); }
    void optional_number(std::string_view key, float& out, float fallback) {
        take(parse_optional_f32_key(map_, key, fallback), out);
    }
    void optional_integer(std::string_view key, int32_t& out, int32_t fallback) {
        take(parse_optional_i32_key(map_, key, fallback), out);
    }
    void boolean(std::string_view key, bool& out) { take(parse_bool_key(map_, key), out); }
    void optional_boolean(std::string_view key, bool& out, bool fallback) {
        take(parse_optional_bool_key(map_, key, fallback), out);
    }
    void word(std::string_view key, Words words, uint8_t& out) { take(parse_enum_key(map_, key, words), out); }
    void optional_word(std::string_view key, Words words, uint8_t& out, uint8_t fallback) {
        take(parse_optional_enum_key(map_, key, words, fallback), out);
    }
    void pattern(std::string_view key, uint16_t& out) {
        if (failed()) return;
        const auto value = require_preset_key(map_, key);
        if (!value) return fail(value.error());
        take(parse_mask_pattern(*value), out);
    }

    // A whole section read by its own reader.
    template <class T>
    void take(const plug::Result<T>& result, T& out) {
        if (failed()) return;
        if (result.ok()) {
            out = *result;
        } else {
            fail(result.error());
        }
    }

private:
    const PresetKeyMap& map_;
    std::string error_;
};

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` (valid UTF-8) without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// A character as a quoted literal for messages: 'x', '\t', '\'', '\u{301}'.
std::string quote_char(char32_t c);

}  // namespace korvane::presets
