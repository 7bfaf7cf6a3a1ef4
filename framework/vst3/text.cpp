/*
 * Converts between the framework's UTF-8 text and the fixed char and UTF-16 fields of VST3
 * structs. The two copy functions step through whole characters and stop before the one that would
 * leave no room for the terminator.
 */
#include "framework/vst3/text.h"

#include <cstring>

#include "framework/params/utf8.h"

namespace plug::vst3 {

void copy_utf8(char* field, size_t size, std::string_view text) {
    if (size == 0) return;
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        next_utf8(text, pos);
        // `end` trails at the last character that fits. With size 4, "abé" stops at "ab": the é
        // would end at byte 4, and only 3 are free for text.
        if (pos > size - 1) break;
        end = pos;
    }
    std::memcpy(field, text.data(), end);
    field[end] = '\0';
}

void copy_utf16(int16_t* field, size_t size, std::string_view text) {
    if (size == 0) return;
    size_t used = 0;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t c = next_utf8(text, pos);
        const size_t units = c >= 0x10000 ? 2 : 1;
        if (used + units > size - 1) break;
        // A surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
        if (units == 2) {
            const char32_t v = c - 0x10000;
            field[used++] = int16_t(uint16_t(0xD800 + (v >> 10)));
            field[used++] = int16_t(uint16_t(0xDC00 + (v & 0x3FF)));
        } else {
            field[used++] = int16_t(uint16_t(c));
        }
    }
    field[used] = 0;
}

std::string from_utf16(const int16_t* text, size_t max_units) {
    std::string out;
    if (!text) return out;
    for (size_t i = 0; i < max_units && text[i] != 0; ++i) {
        const char32_t unit = uint16_t(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const char32_t low = i + 1 < max_units ? uint16_t(text[i + 1]) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            } else {
                // Only the lone high half is used up; the unit after it is read on its own in the
                // next round.
                append_utf8(out, kReplacementCharacter);
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            append_utf8(out, kReplacementCharacter);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace plug::vst3
