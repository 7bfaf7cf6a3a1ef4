// The shared pieces of preset text: number text, value grammars and their messages, line splitting.
#include "korvane/presets/preset_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace korvane::presets;

// Pins down the exact text and error wording of the preset text functions, from single numbers up
// to splitting a whole preset into keys and values. Most tests walk a table of inputs in which a
// row holds either the expected value or the full message, so rewording a message breaks them.
// Results are examined through ok(), then dereferenced for the value or asked for error(). The
// value parsers work on text that is already isolated, while the splitter does the trimming and
// comment removal before them. No state is shared between tests, so they can run in any order.
TEST(PresetFloatText, IsShortestRoundTripWithoutExponent) {
    struct Case {
        float value;
        const char* text;
    };
    // Zero loses its sign and so does NaN, while infinity keeps it. Shortest means the fewest
    // digits that still read back: the largest float needs only 34028235 before its padding zeros,
    // and the smallest denormal, about 1.4e-45, needs just a 1 in the 45th decimal place.
    const Case cases[] = {
        {0.1f, "0.1"},
        {0.00001f, "0.00001"},
        {2000.0f, "2000"},
        {0.005f, "0.005"},
        {-6.0206f, "-6.0206"},
        {0.3f, "0.3"},
        {1.9952624f, "1.9952624"},
        {-0.0f, "0"},
        {0.0f, "0"},
        {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {-std::numeric_limits<float>::quiet_NaN(), "nan"},
        {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
        {12.4f, "12.4"},
        {392.0f, "392"},
    };
    for (const Case& c : cases) EXPECT_EQ(preset_float_text(c.value), c.text) << c.text;
}

// Starts at bit pattern 1 because zero cannot pass in both signs: -0.0 is written as "0", which
// drops the sign bit. The upper bound 0x7F800000 is the pattern of infinity, and the step gives
// about 28,700 magnitudes, each tried with both signs.
TEST(PresetFloatText, ReadsBackToTheSameBitsForManyValues) {
    // A spread of bit patterns across the whole finite range, denormals included.
    for (uint32_t bits = 1; bits < 0x7F800000u; bits += 0x00012345u) {
        for (float sign : {1.0f, -1.0f}) {
            const float value = sign * std::bit_cast<float>(bits);
            const std::string text = preset_float_text(value);
            // ASSERT rather than EXPECT ends the test at the first bad value; a broken writer
            // would otherwise report tens of thousands of failures.
            ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
            const auto back = parse_preset_float("x", text);
            ASSERT_TRUE(back.ok()) << text;
            ASSERT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(value)) << text;
        }
    }
}

TEST(PresetNumberGrammar, AcceptsTheNumberForms) {
    struct Case {
        const char* text;
        float value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Magnitudes out of range are accepted, not refused: 1e39 becomes infinity and 1e-50 becomes
    // zero, even when the exponent itself is too large for a 32-bit integer. The 39-digit number
    // is 2^128 - 2^103, exactly halfway between the largest float and 2^128, so rounding to even
    // carries it to infinity.
    const Case cases[] = {
        {"3", 3.0f},         {"+3", 3.0f},          {"-3", -3.0f},       {"3.", 3.0f},
        {".5", 0.5f},        {"-.5", -0.5f},        {"1e3", 1000.0f},    {"1E+3", 1000.0f},
        {"2.5e-1", 0.25f},   {"inf", inf},          {"-inf", -inf},      {"+Infinity", inf},
        {"INF", inf},        {"1e39", inf},         {"-1e400", -inf},    {"1e-50", 0.0f},
        {"0.1", 0.1f},       {"000.25", 0.25f},     {"340282356779733661637539395458142568448", inf},
        {"1e99999999999999999999", inf},             {"1e-99999999999999999999", 0.0f},
    };
    for (const Case& c : cases) {
        const auto result = parse_preset_float("cycles", c.text);
        ASSERT_TRUE(result.ok()) << c.text << ": " << result.error();
        EXPECT_EQ(*result, c.value) << c.text;
    }
    // NaN compares unequal to itself, so these spellings cannot sit in the table above, whose
    // check is EXPECT_EQ. The sign of the resulting NaN is not checked.
    for (const char* text : {"nan", "NaN", "-nan", "+NAN"}) {
        const auto result = parse_preset_float("cycles", text);
        ASSERT_TRUE(result.ok()) << text;
        EXPECT_TRUE(std::isnan(*result)) << text;
    }
    // Ties go to even: 16777217 lies halfway between two floats.
    EXPECT_EQ(*parse_preset_float("x", "16777217"), 16777216.0f);
}

TEST(PresetNumberGrammar, RefusesMalformedNumbersWithTheirReason) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The whole text must be a number, not just its beginning: "1e", "1.2.3" and "infinit" all
    // start with something valid. "0x10" and "nan(1)" are forms that strtof would take, so
    // swapping it in for the parser would break these rows. Empty text has a message of its own.
    const Case cases[] = {
        {"", "cycles: cannot parse float from empty string"},
        {"1e", "cycles: invalid float literal"},
        {"3,5", "cycles: invalid float literal"},
        {"+", "cycles: invalid float literal"},
        {"-", "cycles: invalid float literal"},
        {".", "cycles: invalid float literal"},
        {"e5", "cycles: invalid float literal"},
        {"1e+", "cycles: invalid float literal"},
        {"--1", "cycles: invalid float literal"},
        {"+-1", "cycles: invalid float literal"},
        {"0x10", "cycles: invalid float literal"},
        {"1 2", "cycles: invalid float literal"},
        {"infinit", "cycles: invalid float literal"},
        {"nan(1)", "cycles: invalid float literal"},
        {"1.2.3", "cycles: invalid float literal"},
        {"three", "cycles: invalid float literal"},
    };
    for (const Case& c : cases) {
        const auto result = parse_preset_float("cycles", c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error(), c.message) << c.text;
    }
}

TEST(PresetIntegerGrammar, ReadsSigned32BitIntegersOrNamesTheReason) {
    struct Case {
        const char* text;
        int32_t value;
        // A row with a message is a refusal, and its value of 0 is only a filler that the loop
        // does not read.
        const char* message;  // nullptr when the text is accepted
    };
    // The minimum is written as a subtraction because 2147483648 on its own does not fit a 32-bit
    // int. " 1" is refused since trimming belongs to the line splitter. "99999999999x" has two
    // faults, and the overflow is the one reported: the digits already exceed the range before the
    // x is reached.
    const Case cases[] = {
        {"0", 0, nullptr},
        {"-3", -3, nullptr},
        {"+7", 7, nullptr},
        {"007", 7, nullptr},
        {"2147483647", 2147483647, nullptr},
        {"-2147483648", -2147483647 - 1, nullptr},
        {"", 0, "key_octave: cannot parse integer from empty string"},
        {"-", 0, "key_octave: invalid digit found in string"},
        {"+", 0, "key_octave: invalid digit found in string"},
        {"1.5", 0, "key_octave: invalid digit found in string"},
        {"1e3", 0, "key_octave: invalid digit found in string"},
        {" 1", 0, "key_octave: invalid digit found in string"},
        {"2147483648", 0, "key_octave: number too large to fit in target type"},
        {"-2147483649", 0, "key_octave: number too small to fit in target type"},
        {"99999999999x", 0, "key_octave: number too large to fit in target type"},
    };
    for (const Case& c : cases) {
        const auto result = parse_preset_int("key_octave", c.text);
        if (c.message == nullptr) {
            ASSERT_TRUE(result.ok()) << c.text << ": " << result.error();
            EXPECT_EQ(*result, c.value) << c.text;
        } else {
            ASSERT_FALSE(result.ok()) << c.text;
            EXPECT_EQ(result.error(), c.message) << c.text;
        }
    }
}

TEST(PresetBooleanGrammar, AcceptsOnlyLowerCaseWords) {
    EXPECT_TRUE(*parse_preset_bool("f1.on", "true"));
    EXPECT_FALSE(*parse_preset_bool("f1.on", "false"));
    for (const char* text : {"True", "1", "yes", "", "FALSE"}) {
        const auto result = parse_preset_bool("f1.on", text);
        ASSERT_FALSE(result.ok());
        // The rejected text is repeated as it stands, so the empty input expects a message that
        // ends in a space. The std::string is needed because two character pointers cannot be
        // added.
        EXPECT_EQ(result.error(), std::string("f1.on: expected true/false, got ") + text);
    }
}

TEST(PresetEnumGrammar, MatchesLabelOrWordAfterTheAliases) {
    // The result is a position in this list, so the order of the entries matters to the indices
    // below. The first two strings of an entry are accepted as preset text; the third is not,
    // which is why "sine" and "tri" are refused.
    const std::vector<plug::EnumVariant> shapes = {
        {"Sine", "Sine", "sine"}, {"Triangle", "Tri", "tri"},     {"Saw", "Saw", "saw"},
        {"ReverseSaw", "Rsaw", "rsaw"}, {"Square", "Square", "sq"}, {"SampleAndHold", "S&H", "sh"},
    };
    struct Case {
        const char* text;
        int index;  // -1: refused
    };
    // "RSaw" and "SampleHold" match no string in the list above, so they can only come from
    // aliases inside parse_preset_enum. Matching is case-sensitive.
    const Case cases[] = {
        {"RSaw", 3},  {"Rsaw", 3},         {"ReverseSaw", 3}, {"SampleHold", 5}, {"S&H", 5},
        {"SampleAndHold", 5}, {"Tri", 1},  {"Triangle", 1},   {"Ramp", -1},      {"sine", -1},
        {"tri", -1},  {"", -1},
    };
    for (const Case& c : cases) {
        const auto result = parse_preset_enum("lfo1_shape", c.text, shapes);
        if (c.index < 0) {
            ASSERT_FALSE(result.ok()) << c.text;
            EXPECT_EQ(result.error(), std::string("unknown lfo1_shape: ") + c.text);
        } else {
            ASSERT_TRUE(result.ok()) << c.text;
            EXPECT_EQ(*result, c.index) << c.text;
        }
    }
}

TEST(PresetMaskPattern, WritesAndReadsBitZeroFirst) {
    EXPECT_EQ(mask_pattern_text(0x0001, 0, 16), "1000000000000000");
    EXPECT_EQ(mask_pattern_text(0x8000, 0, 16), "0000000000000001");
    EXPECT_EQ(mask_pattern_text(0, 0, 16), "0000000000000000");
    EXPECT_EQ(mask_pattern_text(0xFFFF, 0, 16), "1111111111111111");
    // The last two arguments are a half-open bit range: bits 2 to 5 of 0x000F are 1, 1, 0, 0,
    // which gives four digits.
    EXPECT_EQ(mask_pattern_text(0x000F, 2, 6), "1100");
    // The round trip alone would pass if writer and reader both reversed the bits; the fixed texts
    // above rule that out.
    for (uint32_t mask : {0u, 1u, 0x8000u, 0x5555u, 0xFFFFu, 0x1234u}) {
        EXPECT_EQ(*parse_mask_pattern(mask_pattern_text(uint16_t(mask), 0, 16)), mask);
    }
}

TEST(PresetMaskPattern, RefusesWrongLengthsAndQuotesTheBadCharacter) {
    struct Case {
        // Holds std::string because one row has a zero byte in the middle, where a plain character
        // pointer would appear to end.
        std::string text;
        std::string message;
    };
    // The length is counted in bytes but the quoted character is a whole code point: 14 digits
    // plus the two bytes of é make 16, so the row passes the length check and fails on the digit.
    // Single quotes, backslashes and control characters are escaped, double quotes are not.
    // Literals are split after \0 and \x81 because a following 0 would otherwise be read as part
    // of the escape.
    const Case cases[] = {
        {"1010", "mask_pattern: expected 16 binary digits, got 1010"},
        {"", "mask_pattern: expected 16 binary digits, got "},
        {"10101010101010101", "mask_pattern: expected 16 binary digits, got 10101010101010101"},
        {"101010101010101x", "mask_pattern: bad digit 'x'"},
        {"2000000000000000", "mask_pattern: bad digit '2'"},
        {"100000000000000'", "mask_pattern: bad digit '\\''"},
        {"100000000000000\\", "mask_pattern: bad digit '\\\\'"},
        {"1000000000\t00000", "mask_pattern: bad digit '\\t'"},
        {std::string("10000000\0" "0000000", 16), "mask_pattern: bad digit '\\0'"},
        {"10000000000000\xC3\xA9", "mask_pattern: bad digit '\xC3\xA9'"},           // é, two bytes
        {"1000000000000\xCC\x81" "0", "mask_pattern: bad digit '\\u{301}'"},        // combining acute
        {"100000000000000\x01", "mask_pattern: bad digit '\\u{1}'"},
        {"100000000000000\"", "mask_pattern: bad digit '\"'"},
    };
    for (const Case& c : cases) {
        const auto result = parse_mask_pattern(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error(), c.message);
    }
}

TEST(SplitPresetLines, KeepsTheLastOfDuplicatesAndDropsCommentsAndWhiteSpace) {
    // Covers both line endings, tabs, and a last line without a newline. Only the first equals
    // sign separates, so the value of name keeps its own. An empty key and an empty value are both
    // stored, not treated as errors.
    const std::string text =
        "  vorlix-preset v1 \r\n"
        "cycles = 3 # three\r\n"
        "# a whole-line comment\n"
        "\n"
        "\t skew\t=\t-0.5  \n"
        "cycles = 4\n"
        " = 5\n"
        "name = a = b\n"
        "empty =\n"
        "lone = x\r";
    const auto map = split_preset_lines(text, kPresetHeader);
    ASSERT_TRUE(map.ok()) << map.error();
    EXPECT_EQ(map->at("cycles"), "4");
    EXPECT_EQ(map->at("skew"), "-0.5");
    EXPECT_EQ(map->at(""), "5");
    EXPECT_EQ(map->at("name"), "a = b");
    EXPECT_EQ(map->at("empty"), "");
    EXPECT_EQ(map->at("lone"), "x");  // a lone carriage return goes with the trimming
    // The header, the comment and the blank line add no entry, and the second cycles replaces the
    // first, which leaves six.
    EXPECT_EQ(map->size(), 6u);
}

TEST(SplitPresetLines, TrimsUnicodeWhiteSpaceAroundKeysAndValues) {
    // U+00A0 no-break space and U+3000 ideographic space are white space; U+FEFF is not.
    const auto map = split_preset_lines("vorlix-preset v1\n\xC2\xA0wave\xE3\x80\x80= Sine\xC2\xA0\n", kPresetHeader);
    ASSERT_TRUE(map.ok()) << map.error();
    EXPECT_EQ(map->at("wave"), "Sine");
}

TEST(SplitPresetLines, ReportsTheFirstProblem) {
    struct Case {
        std::string text;
        std::string message;
    };
    // An empty text has no header at all, while "\n" has an empty one, hence the different
    // messages. Comments are not stripped from the header line. Line numbers start at 1 and count
    // comments and blank lines. Byte offsets start at 0: the header takes 17 bytes and "wave =
    // Sine\n" 12, so the bad byte is at 29. That line also lacks an equals sign, which shows that
    // the encoding error takes precedence.
    const Case cases[] = {
        {"", "empty preset"},
        {"\n", "bad header: expected vorlix-preset v1, got "},
        {"vorlix-preset v1 # note\n", "bad header: expected vorlix-preset v1, got vorlix-preset v1 # note"},
        {"\xEF\xBB\xBFvorlix-preset v1\n", "bad header: expected vorlix-preset v1, got \xEF\xBB\xBFvorlix-preset v1"},
        {"vorlix-preset v2\nwave = Sine\n", "bad header: expected vorlix-preset v1, got vorlix-preset v2"},
        {"hello world", "bad header: expected vorlix-preset v1, got hello world"},
        {"vorlix-preset v1\n# c\n\nwave = Sine\ncycles\n", "line 5: expected `key = value`"},
        {"vorlix-preset v1\nwave = Sine\n\xFF\n", "not UTF-8 text: invalid byte at offset 29"},
        {"vorlix-preset v1\nwave = \xC0\x80\n", "not UTF-8 text: invalid byte at offset 24"},
        {"vorlix-preset v1\nwave = \xED\xA0\x80\n", "not UTF-8 text: invalid byte at offset 24"},
    };
    for (const Case& c : cases) {
        const auto result = split_preset_lines(c.text, kPresetHeader);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error(), c.message);
    }
}

TEST(SplitPresetLines, AcceptsTheHeaderWithSurroundingWhiteSpace) {
    EXPECT_TRUE(split_preset_lines("   vorlix-preset v1   \r\n", kPresetHeader).ok());
    // A header alone, even without a newline, is enough for the splitter; absent keys are reported
    // later, by the functions that look them up.
    EXPECT_TRUE(split_preset_lines("vorlix-preset v1", kPresetHeader).ok());
}

TEST(SplitPresetLines, ReadsSeveralMegabytesOfText) {
    std::string text = "vorlix-preset v1\n";
    // Each line is 215 bytes, so about 39,000 of them are needed to pass 8 MiB. They all repeat
    // one key, so the map stays tiny while the text is large.
    const std::string line = "comment_key = " + std::string(200, 'x') + "\n";
    while (text.size() < 8u * 1024u * 1024u) text += line;
    // Placed last so that finding it proves the splitter got through everything before it.
    text += "wave = Pulse\n";
    const auto map = split_preset_lines(text, kPresetHeader);
    ASSERT_TRUE(map.ok());
    EXPECT_EQ(map->at("wave"), "Pulse");

    // The opposite shape: a single value of 6 MiB. Code that recursed once per character could run
    // out of stack here.
    std::string one_line = "vorlix-preset v1\nwave = " + std::string(6u * 1024u * 1024u, '1') + "\n";
    EXPECT_TRUE(split_preset_lines(one_line, kPresetHeader).ok());
}

TEST(RequiredPresetKeys, NameTheMissingKey) {
    const auto map = *split_preset_lines("vorlix-preset v1\ncycles = 3\n", kPresetHeader);
    EXPECT_EQ(parse_f32_key(map, "skew").error(), "missing key: skew");
    EXPECT_EQ(parse_i32_key(map, "key_octave").error(), "missing key: key_octave");
    EXPECT_EQ(parse_bool_key(map, "f1.on").error(), "missing key: f1.on");
    EXPECT_EQ(*parse_f32_key(map, "cycles"), 3.0f);
    // The key is absent, so the fallback passed as the third argument comes back as a successful
    // result, where the required lookup above reports an error.
    EXPECT_EQ(*parse_optional_i32_key(map, "key_octave", 0), 0);
    // A nonzero fallback tells the caller's default apart from a value that was merely zeroed.
    EXPECT_EQ(*parse_optional_f32_key(map, "skew", 0.25f), 0.25f);
}

}  // namespace
