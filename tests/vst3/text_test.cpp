// Text in VST3's shapes: fixed 8-bit fields and UTF-16 strings, cut only at whole characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/vst3/text.h"

namespace {

using plug::vst3::copy_utf16;
using plug::vst3::copy_utf8;
using plug::vst3::from_utf16;

TEST(Vst3Text, Utf8FieldsAreCutAtWholeCharacters) {
    struct Case {
        std::string text;
        size_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"Vorlix", 64, "Vorlix"},
        {"Vorlix", 4, "Vor"},
        {"Grö\xC3\x9F" "e", 5, "Gr\xC3\xB6"},  // "Größe": ö and ß are two bytes each
        {"Grö\xC3\x9F" "e", 4, "Gr"},
        {"\xE2\x80\x94", 3, ""},                 // an em dash does not fit in two bytes
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> field(c.size, 'x');
        copy_utf8(field.data(), field.size(), c.text);
        EXPECT_EQ(std::string(field.data()), c.expected) << c.text << " into " << c.size;
    }
}

TEST(Vst3Text, Utf16RoundTripsAndIsCutAtWholeCharacters) {
    struct Case {
        std::string text;
        size_t units;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"Hz", 128, {'H', 'z'}},
        {"\xC2\xB5s", 128, {0xB5, 's'}},                          // µs
        {"a\xF0\x9F\x8E\xB5", 128, {'a', 0xD83C, 0xDFB5}},        // a surrogate pair
        {"a\xF0\x9F\x8E\xB5", 3, {'a'}},                          // the pair does not fit: dropped whole
        {"abc", 3, {'a', 'b'}},
        {"a\xFF" "b", 128, {'a', 0xFFFD, 'b'}},                   // broken UTF-8 reads as U+FFFD
    };
    for (const Case& c : cases) {
        std::vector<int16_t> field(c.units, 0x55);
        copy_utf16(field.data(), field.size(), c.text);
        std::vector<uint16_t> got;
        for (size_t i = 0; i < field.size() && field[i] != 0; ++i) got.push_back(uint16_t(field[i]));
        EXPECT_EQ(got, c.expected) << c.text;
    }
    int16_t units[128];
    copy_utf16(units, 128, "\xC2\xB5s \xE2\x80\x94 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(from_utf16(units, 128), "\xC2\xB5s \xE2\x80\x94 \xF0\x9F\x8E\xB5");
}

TEST(Vst3Text, BrokenUtf16ReadsAsReplacementCharacters) {
    const int16_t lone_high[] = {'a', int16_t(0xD83C), 'b', 0};
    const int16_t lone_low[] = {int16_t(0xDFB5), 0};
    const int16_t unterminated[] = {'a', 'b', 'c'};
    EXPECT_EQ(from_utf16(lone_high, 128), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(from_utf16(lone_low, 128), "\xEF\xBF\xBD");
    EXPECT_EQ(from_utf16(unterminated, 2), "ab");
    EXPECT_EQ(from_utf16(nullptr, 8), "");
}

}  // namespace
