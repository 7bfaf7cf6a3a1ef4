/*
 * Checks, decodes and encodes UTF-8 one character at a time. `utf8_sequence_length` holds the
 * validity rules; `next_utf8` and `find_invalid_utf8` both step through text by its answer, and
 * `decode_utf8` relies on it having passed the bytes.
 */
#include "framework/params/utf8.h"

#include <cstdint>

namespace plug {

size_t utf8_sequence_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto byte = [&](size_t i) { return uint8_t(s[i]); };
    const uint8_t b0 = byte(0);
    if (b0 < 0x80) return 1;
    // Includes the bounds test, so the range checks on `byte(1)` further down run only once that
    // byte is known to exist.
    const auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode values below 0x80,
    // which take one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (b0 == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (b0 == 0xED && byte(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (b0 == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (b0 == 0xF4 && byte(1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

char32_t decode_utf8(std::string_view s, size_t length) {
    const auto byte = [&](size_t i) { return char32_t(uint8_t(s[i])); };
    switch (length) {
        case 1: return byte(0);
        case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
        case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        default:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

char32_t next_utf8(std::string_view text, size_t& pos) {
    // `pos` must be below `text.size()`: at the end this would still return a replacement and move
    // `pos` past the text.
    const std::string_view rest = text.substr(pos);
    if (const size_t length = utf8_sequence_length(rest); length > 0) {
        pos += length;
        return decode_utf8(rest, length);
    }
    // At least one byte is skipped, so a caller's loop always advances. For E2 82 41 two bytes go
    // and the 'A' is read next.
    size_t skipped = 1;
    while (skipped < 4 && skipped < rest.size() && (uint8_t(rest[skipped]) & 0xC0) == 0x80) ++skipped;
    pos += skipped;
    return kReplacementCharacter;
}

size_t find_invalid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const size_t length = utf8_sequence_length(s.substr(i));
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

// The size of `c` alone picks the length, so the caller must pass a valid code point. U+00E9
// becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace plug
