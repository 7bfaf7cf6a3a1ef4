// Parameter kinds: text hooks, the framework's default reading, clamping and host modulation.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "params/param.h"

namespace {

using plug::BoolParam;
using plug::EnumParam;
using plug::FloatParam;
using plug::FloatRange;
using plug::IntParam;
using plug::IntRange;

TEST(DefaultNumberReading, TrimsDropsTheUnitAndReadsADecimal) {
    struct Case {
        const char* text;
        const char* unit;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"12.5", "", 12.5f},     {"  12.5 Hz ", " Hz", 12.5f}, {"12.5Hz", " Hz", 12.5f}, {"+3", "", 3.0f},
        {"-0.25 s", " s", -0.25f}, {"1e3", "", 1000.0f},      {"", "", std::nullopt},    {"Hz", " Hz", std::nullopt},
        {"abc", "", std::nullopt}, {"12 dB", " Hz", std::nullopt}, {"inf", "", std::nullopt}, {"nan", "", std::nullopt},
        {"1.5.2", "", std::nullopt}, {"0x10", "", std::nullopt}, {"+-6", "", std::nullopt}, {"-+6", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" unit \"" + c.unit + "\"");
        EXPECT_EQ(plug::parse_default_number(c.text, c.unit), c.value);
    }
}

TEST(FloatParamText, DefaultTextAndReadingWithAUnit) {
    FloatParam param("Time", 0.3f, FloatRange::linear(0.0f, 2.0f));
    param.with_unit(" s");
    struct Case {
        float plain;
        const char* text;
    };
    for (const Case& c : {Case{0.3f, "0.3 s"}, Case{1.0f, "1 s"}, Case{0.126f, "0.13 s"}, Case{-0.001f, "0 s"}}) {
        EXPECT_EQ(param.plain_to_text(c.plain), c.text);
    }
    EXPECT_EQ(param.text_to_plain(" 1.5 s"), 1.5f);
    EXPECT_EQ(param.text_to_plain("7"), 2.0f) << "clamped into the range";
    EXPECT_EQ(param.text_to_plain("slow"), std::nullopt);
}

TEST(FloatParamText, HooksReplaceTheDefaultsAndSeeTrimmedText) {
    FloatParam param("Freq", 440.0f, FloatRange::skewed(20.0f, 20000.0f, 0.25f));
    std::string seen;
    param.with_value_to_text([](float hz) { return std::to_string(int(hz)) + " Hz"; })
        .with_text_to_value([&seen](std::string_view text) -> std::optional<float> {
            seen = std::string(text);
            if (text == "A4") return 440.0f;
            if (text == "huge") return 1e9f;
            if (text == "nan") return std::nanf("");
            return std::nullopt;
        });
    EXPECT_EQ(param.plain_to_text(440.0f), "440 Hz");
    EXPECT_EQ(param.text_to_plain("  A4\t"), 440.0f);
    EXPECT_EQ(seen, "A4");
    EXPECT_EQ(param.text_to_plain("huge"), 20000.0f);
    EXPECT_EQ(param.text_to_plain("nan"), std::nullopt);
    EXPECT_EQ(param.text_to_plain("B4"), std::nullopt);
    EXPECT_NEAR(*param.text_to_normalized("A4"), param.plain_to_normalized(440.0f), 1e-7f);
}

TEST(IntParamText, RoundsAndClamps) {
    IntParam param("Octave", 0, IntRange{-2, 2});
    EXPECT_EQ(param.plain_to_text(1.0f), "1");
    EXPECT_EQ(param.text_to_plain("1.6"), 2.0f);
    EXPECT_EQ(param.text_to_plain("-9"), -2.0f);
    EXPECT_EQ(param.text_to_plain("two"), std::nullopt);
    param.set_plain(1.4f);
    EXPECT_EQ(param.value(), 1);
    param.set_plain(std::nanf(""));
    EXPECT_EQ(param.value(), 1) << "NaN changes nothing";
}

TEST(BoolParamText, OnOffWordsInAnyCase) {
    BoolParam param("On", false);
    EXPECT_EQ(param.plain_to_text(1.0f), "On");
    EXPECT_EQ(param.plain_to_text(0.0f), "Off");
    for (const char* yes : {"on", "ON", "true", "Yes", "1", " on "}) EXPECT_EQ(param.text_to_plain(yes), 1.0f) << yes;
    for (const char* no : {"off", "False", "no", "0"}) EXPECT_EQ(param.text_to_plain(no), 0.0f) << no;
    EXPECT_EQ(param.text_to_plain("maybe"), std::nullopt);
}

TEST(EnumParamText, LabelsOrHostIdsInAnyCase) {
    EnumParam param("Shape", 0, {{"SampleAndHold", "S&H", "sh"}, {"Sine", "Sine", "sine"}, {"Saw", "Saw", "saw"}});
    EXPECT_EQ(param.plain_to_text(0.0f), "S&H");
    EXPECT_EQ(param.plain_to_text(7.0f), "Saw");
    EXPECT_EQ(param.text_to_plain("s&h"), 0.0f);
    EXPECT_EQ(param.text_to_plain("SH"), 0.0f);
    EXPECT_EQ(param.text_to_plain(" saw "), 2.0f);
    EXPECT_EQ(param.text_to_plain("SampleAndHold"), std::nullopt) << "the preset word is not a host text";
    EXPECT_EQ(param.normalized_to_plain(0.5f), 1.0f);
    EXPECT_EQ(param.plain_to_normalized(2.0f), 1.0f);
}

TEST(HostModulation, AddsToTheValueTheAudioThreadReadsButNotToTheHostValue) {
    FloatParam level("Level", 0.5f, FloatRange::linear(0.0f, 1.0f));
    level.set_modulation(0.25f);
    EXPECT_FLOAT_EQ(level.value(), 0.75f);
    EXPECT_FLOAT_EQ(level.plain_value(), 0.5f);
    EXPECT_FLOAT_EQ(level.normalized_value(), 0.5f);
    EXPECT_FLOAT_EQ(level.modulated_normalized_value(), 0.75f);
    level.set_plain(0.9f);
    EXPECT_FLOAT_EQ(level.value(), 1.0f) << "clamped into the range";
    level.set_modulation(std::nanf(""));
    EXPECT_FLOAT_EQ(level.value(), 0.9f) << "a non-finite offset counts as none";

    IntParam steps("Steps", 2, IntRange{0, 4});
    steps.set_modulation(0.5f);
    EXPECT_EQ(steps.value(), 4);
    EXPECT_EQ(steps.plain_value(), 2.0f);

    BoolParam on("On", false);
    on.set_modulation(0.6f);
    EXPECT_TRUE(on.value());
    EXPECT_EQ(on.normalized_value(), 0.0f);

    EnumParam mode("Mode", 0, {{"A", "A", "a"}, {"B", "B", "b"}, {"C", "C", "c"}});
    mode.set_modulation(1.0f);
    EXPECT_EQ(mode.index(), 2);
    mode.set_index(1);
    EXPECT_EQ(mode.index(), 2);
    EXPECT_EQ(mode.plain_value(), 1.0f);
    mode.set_modulation(0.0f);
    EXPECT_EQ(mode.index(), 1);
}

}  // namespace
