/*
 * Turns parameter values into lines of preset text and reads such lines back. Writing ends in
 * write_word_line, which appends one line to the caller's string. Reading starts with
 * split_preset_lines, which checks the bytes and the header and fills a key map; the parse
 * functions that take the map then fetch a value from it and hand it to the grammar of its kind,
 * the optional ones with a fallback for a missing key. A problem comes back as a plug::Error, and
 * no state is kept between calls.
 */
#include "korvane/presets/preset_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "framework/params/utf8.h"

namespace korvane::presets {
namespace {

using plug::append_utf8;
using plug::decode_utf8;
using plug::equals_ignoring_case;
using plug::find_invalid_utf8;
using plug::utf8_sequence_length;

}  // namespace

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Works inward from both ends, one whole character at a time. The result is a view into the same
// bytes, so it must not outlive the text behind it.
std::string_view trim_white_space(std::string_view s) {
    while (!s.empty()) {
        const size_t length = utf8_sequence_length(s);
        if (length == 0 || !is_white_space(decode_utf8(s, length))) break;
        s.remove_prefix(length);
    }
    while (!s.empty()) {
        // The last character is found by stepping back over continuation bytes (10xxxxxx). U+3000,
        // stored as E3 80 80, takes two steps, and its three bytes are then removed together.
        size_t start = s.size() - 1;
        while (start > 0 && (uint8_t(s[start]) & 0xC0) == 0x80) --start;
        const std::string_view last = s.substr(start);
        const size_t length = utf8_sequence_length(last);
        if (length != last.size() || !is_white_space(decode_utf8(last, length))) break;
        s.remove_suffix(last.size());
    }
    return s;
}

namespace {

// Characters that a message shows as \u{...}: controls, separators other than the space,
// format characters, marks that combine with the character before, private use and
// non-characters.
bool shown_escaped(char32_t c) {
    // The test on c & 0xFFFE looks at the low 16 bits alone, so it finds the last two code points
    // of each plane, such as U+FFFF and U+1FFFE.
    return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x483 && c <= 0x489) || (c >= 0x591 && c <= 0x5BD) || (c >= 0x610 && c <= 0x61A) ||
           (c >= 0x64B && c <= 0x65F) || c == 0x1680 || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || (c >= 0x20D0 && c <= 0x20FF) || c == 0x3000 ||
           (c >= 0x302A && c <= 0x302F) || (c >= 0x3099 && c <= 0x309A) || (c >= 0xD800 && c <= 0xF8FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0xFEFF ||
           (c >= 0xFFF0 && c <= 0xFFFB) || (c & 0xFFFE) == 0xFFFE || (c >= 0xE0000 && c <= 0xE0FFF) ||
           c >= 0xF0000;
}

plug::Error key_error(std::string_view key, std::string_view reason) {
    std::string message(key);
    message += ": ";
    message += reason;
    return plug::Error{std::move(message)};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when `digits` (an unsigned decimal with an optional point and exponent, already checked)
// stands for a magnitude of at least 1; used to tell an overflow from an underflow.
bool magnitude_at_least_one(std::string_view digits) {
    // The answer is the power of ten of the first non-zero digit plus the written exponent,
    // compared with 0. For "1e39" that is 0 + 39, so true; for "0.001e-50" it is -3 - 50, so
    // false.
    int64_t exponent = 0;
    const size_t e = digits.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view text = digits.substr(e + 1);
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        // The exponent can have any number of digits. Holding it at 2^40 keeps the next step of
        // times ten plus a digit within 64 bits.
        for (char c : text) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t(1) << 40);
        if (negative) exponent = -exponent;
        digits = digits.substr(0, e);
    }
    // Position of the first non-zero digit relative to the point: the decimal order of magnitude.
    const size_t point = digits.find('.');
    const size_t integral = point == std::string_view::npos ? digits.size() : point;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] == '.' || digits[i] == '0') continue;
        // Right of the point, the point itself takes up one index, so the first decimal gets -1
        // without a correction. In "250" the 2 has order 2, in "0.04" the 4 has order -2.
        const int64_t order = i < integral ? int64_t(integral - i) - 1 : -int64_t(i - integral);
        return order + exponent >= 0;
    }
    return false;
}

}  // namespace

// ---- Writing

std::string preset_float_text(float x) {
    // NaN, and infinity below, must be gone before the digits are taken apart, since their text
    // has no exponent to cut at.
    if (std::isnan(x)) return "nan";
    // The comparison is also true for -0.0, so the sign of a negative zero is dropped.
    if (x == 0.0f) return "0";
    if (std::isinf(x)) return x < 0.0f ? "-inf" : "inf";
    // The shortest round-trip digits come in scientific form ("3.4028235e+38"); they are then laid
    // out positionally. (Fixed form would print every digit of large whole numbers.)
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    const std::string_view scientific(buffer, size_t(result.ptr - buffer));
    const size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (is_digit(c)) digits += c;
    }
    int exponent = 0;
    std::string_view exponent_text = scientific.substr(e + 1);
    // std::from_chars takes a leading minus but rejects a plus.
    if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    std::string text = x < 0.0f ? "-" : "";
    if (exponent >= 0) {
        // The exponent is the order of the first digit, so the whole part has one digit more. For
        // 2000 the digits are "2" and the exponent 3, so three zeros are appended. For 6.0206 the
        // exponent is 0 and "60206" is cut after the 6.
        const size_t integral = size_t(exponent) + 1;
        if (digits.size() <= integral) {
            text += digits;
            text.append(integral - digits.size(), '0');
        } else {
            text += digits.substr(0, integral);
            text += '.';
            text += digits.substr(integral);
        }
    } else {
        // For 0.00001 the digits are "1" and the exponent -5, which puts four zeros between the
        // point and the digit.
        text += "0.";
        text.append(size_t(-exponent - 1), '0');
        text += digits;
    }
    return text;
}

// Nothing is escaped. For the line to read back through split_preset_lines, the key must hold no
// "=" and neither part may hold "#" or a line feed.
std::string& write_word_line(std::string& text, std::string_view key, std::string_view word) {
    text += key;
    text += " = ";
    text += word;
    text += '\n';
    return text;
}

std::string& write_float_line(std::string& text, std::string_view key, float value) {
    return write_word_line(text, key, preset_float_text(value));
}

std::string& write_int_line(std::string& text, std::string_view key, int32_t value) {
    return write_word_line(text, key, std::to_string(value));
}

std::string& write_bool_line(std::string& text, std::string_view key, bool value) {
    return write_word_line(text, key, value ? "true" : "false");
}

// The lowest bit comes first, the reverse of usual binary notation: mask 0x0005 from 0 to 4 gives
// "1010". parse_mask_pattern reads back only the full range, 0 to 16.
std::string mask_pattern_text(uint16_t mask, int first, int end) {
    std::string text;
    for (int bit = first; bit < end; ++bit) text += (mask >> bit) & 1u ? '1' : '0';
    return text;
}

// ---- Reading

plug::Result<PresetKeyMap> split_preset_lines(std::string_view text, std::string_view header) {
    if (text.empty()) return plug::Error{"empty preset"};
    // Pasted text is outside input; refuse bytes that are not text before looking at them.
    if (const size_t bad = find_invalid_utf8(text); bad != std::string_view::npos) {
        return plug::Error{"not UTF-8 text: invalid byte at offset " + std::to_string(bad)};
    }

    PresetKeyMap map;
    size_t start = 0;
    int line_number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text. Text that ends in one
        // yields no extra empty line, because start then equals the size.
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = next;
        ++line_number;

        if (line_number == 1) {
            // The header is compared before comments are cut and blank lines skipped, so it must
            // stand alone on the very first line.
            const std::string_view first = trim_white_space(line);
            if (first != header) {
                std::string message = "bad header: expected ";
                message += header;
                message += ", got ";
                message += first;
                return plug::Error{std::move(message)};
            }
            continue;
        }
        // The comment is cut before the search for "=", so "# a = b" counts as a blank line, and a
        // value can never contain "#".
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim_white_space(line);
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return plug::Error{"line " + std::to_string(line_number) + ": expected `key = value`"};
        }
        // The cut is at the first "=", so "a = b = c" gives the key "a" and the value "b = c". A
        // line "a =" stores an empty value, which the number grammars later refuse.
        std::string key(trim_white_space(line.substr(0, equals)));
        map.insert_or_assign(std::move(key), std::string(trim_white_space(line.substr(equals + 1))));
    }
    return map;
}

bool has_preset_key(const PresetKeyMap& map, std::string_view key) { return map.find(std::string(key)) != map.end(); }

// The view returned points into the string held by the map, so it is valid only while the map
// lives and that entry is not changed.
plug::Result<std::string_view> require_preset_key(const PresetKeyMap& map, std::string_view key) {
    const auto found = map.find(std::string(key));
    if (found == map.end()) return plug::Error{"missing key: " + std::string(key)};
    return std::string_view(found->second);
}

// Strips the sign, settles the named values, checks the whole literal and only then converts it.
// The sign is applied last, so "-0" gives negative zero and "-1e39" negative infinity.
plug::Result<float> parse_preset_float(std::string_view key, std::string_view value) {
    if (value.empty()) return key_error(key, "cannot parse float from empty string");
    std::string_view body = value;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const float sign = negative ? -1.0f : 1.0f;
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
        return sign * std::numeric_limits<float>::infinity();
    }
    if (equals_ignoring_case(body, "nan")) return std::copysign(std::numeric_limits<float>::quiet_NaN(), sign);

    // digits [. digits] [e [sign] digits], with at least one digit around the point.
    size_t i = 0;
    size_t mantissa_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
    }
    // "5." and ".5" pass, a lone "." or sign does not. A second sign, as in "+-5", also ends here,
    // because the scan stops before any digit.
    if (mantissa_digits == 0) return key_error(key, "invalid float literal");
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        size_t exponent_digits = 0;
        while (i < body.size() && is_digit(body[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return key_error(key, "invalid float literal");
    }
    if (i != body.size()) return key_error(key, "invalid float literal");

    float parsed = 0.0f;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), parsed, std::chars_format::general);
    // from_chars reports both ends of the range with this one code and leaves parsed untouched, so
    // the text itself has to tell which end it was.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a float reads as infinity, too small as zero.
        parsed = magnitude_at_least_one(body) ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return key_error(key, "invalid float literal");
    }
    return sign * parsed;
}

plug::Result<int32_t> parse_preset_int(std::string_view key, std::string_view value) {
    if (value.empty()) return key_error(key, "cannot parse integer from empty string");
    std::string_view digits = value;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return key_error(key, "invalid digit found in string");
    // Accumulate towards the sign so that the most negative value fits; overflow is found at the
    // digit that causes it, before any later bad character.
    int64_t result = 0;
    for (char c : digits) {
        if (!is_digit(c)) return key_error(key, "invalid digit found in string");
        // The result is within the 32-bit range before each step, so the product cannot overflow
        // 64 bits. "2147483648" is refused at its last digit, while "-2147483648" is accepted.
        result = result * 10 + (negative ? -(c - '0') : (c - '0'));
        if (result > std::numeric_limits<int32_t>::max()) {
            return key_error(key, "number too large to fit in target type");
        }
        if (result < std::numeric_limits<int32_t>::min()) {
            return key_error(key, "number too small to fit in target type");
        }
    }
    return int32_t(result);
}

plug::Result<bool> parse_preset_bool(std::string_view key, std::string_view value) {
    // Case matters here, unlike in the names of infinity and NaN: "True" is refused, and so are
    // "1" and "0".
    if (value == "true") return true;
    if (value == "false") return false;
    return key_error(key, "expected true/false, got " + std::string(value));
}

plug::Result<uint8_t> parse_preset_enum(std::string_view key, std::string_view value,
                                        std::span<const plug::EnumVariant> variants) {
    std::string_view wanted = value;
    if (wanted == "RSaw") wanted = "ReverseSaw";
    if (wanted == "SampleHold") wanted = "SampleAndHold";
    for (size_t i = 0; i < variants.size(); ++i) {
        // The result is the position in variants, so reordering that table changes what a word
        // reads as. Positions above 255 would not fit in uint8_t.
        if (variants[i].label == wanted || variants[i].word == wanted) return uint8_t(i);
    }
    std::string message = "unknown ";
    message += key;
    message += ": ";
    message += value;
    return plug::Error{std::move(message)};
}

plug::Result<float> parse_f32_key(const PresetKeyMap& map, std::string_view key) {
    auto value = require_preset_key(map, key);
    if (!value) return plug::Error{value.error()};
    return parse_preset_float(key, *value);
}

plug::Result<int32_t> parse_i32_key(const PresetKeyMap& map, std::string_view key) {
    auto value = require_preset_key(map, key);
    if (!value) return plug::Error{value.error()};
    return parse_preset_int(key, *value);
}

plug::Result<bool> parse_bool_key(const PresetKeyMap& map, std::string_view key) {
    auto value = require_preset_key(map, key);
    if (!value) return plug::Error{value.error()};
    return parse_preset_bool(key, *value);
}

plug::Result<uint8_t> parse_enum_key(const PresetKeyMap& map, std::string_view key,
                                     std::span<const plug::EnumVariant> variants) {
    auto value = require_preset_key(map, key);
    if (!value) return plug::Error{value.error()};
    return parse_preset_enum(key, *value, variants);
}

// The fallback is for a missing key only and is returned unchecked. A key with an empty value is
// present, so it goes to the grammar and fails.
plug::Result<float> parse_optional_f32_key(const PresetKeyMap& map, std::string_view key, float fallback) {
    return has_preset_key(map, key) ? parse_f32_key(map, key) : plug::Result<float>(fallback);
}

plug::Result<int32_t> parse_optional_i32_key(const PresetKeyMap& map, std::string_view key, int32_t fallback) {
    return has_preset_key(map, key) ? parse_i32_key(map, key) : plug::Result<int32_t>(fallback);
}

plug::Result<bool> parse_optional_bool_key(const PresetKeyMap& map, std::string_view key, bool fallback) {
    return has_preset_key(map, key) ? parse_bool_key(map, key) : plug::Result<bool>(fallback);
}

plug::Result<uint8_t> parse_optional_enum_key(const PresetKeyMap& map, std::string_view key,
                                              std::span<const plug::EnumVariant> variants, uint8_t fallback) {
    return has_preset_key(map, key) ? parse_enum_key(map, key, variants) : plug::Result<uint8_t>(fallback);
}

plug::Result<uint16_t> parse_mask_pattern(std::string_view value) {
    // The size is in bytes. Each character takes at least one, so the loop below sets no bit above
    // 15.
    if (value.size() != 16) {
        return plug::Error{"mask_pattern: expected 16 binary digits, got " + std::string(value)};
    }
    uint16_t mask = 0;
    int bit = 0;
    size_t i = 0;
    while (i < value.size()) {
        const char32_t c = plug::next_utf8(value, i);
        if (c == '1') {
            mask = uint16_t(mask | (1u << bit));
        } else if (c != '0') {
            return plug::Error{"mask_pattern: bad digit " + quote_char(c)};
        }
        ++bit;
    }
    return mask;
}

std::string quote_char(char32_t c) {
    std::string text = "'";
    switch (c) {
        case '\t': text += "\\t"; break;
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\'': text += "\\'"; break;
        case '\\': text += "\\\\"; break;
        case 0: text += "\\0"; break;
        default:
            if (shown_escaped(c)) {
                char hex[16];
                const auto result = std::to_chars(hex, hex + sizeof hex, uint32_t(c), 16);
                text += "\\u{";
                text.append(hex, result.ptr);
                text += '}';
            } else {
                append_utf8(text, c);
            }
    }
    text += '\'';
    return text;
}

}  // namespace korvane::presets
