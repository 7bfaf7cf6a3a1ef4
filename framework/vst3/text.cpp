#include "text.h"

#include <cstring>

namespace plug::vst3 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `pos` and moves past it; broken sequences read as U+FFFD.
char32_t next_utf8(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + length > text.size()) {
        pos = text.size();
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            pos += i;
            return kReplacement;
        }
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    const bool overlong = (length == 2 && c < 0x80) || (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    return c;
}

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

}  // namespace

void copy_utf8(char* field, size_t size, std::string_view text) {
    if (size == 0) return;
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        next_utf8(text, pos);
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
                append_utf8(out, kReplacement);
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace plug::vst3
