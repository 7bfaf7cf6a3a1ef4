// The saved-state format: exact round trips, and rejection of anything that is not this plug-in's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/params/param_map.h"
#include "framework/params/state.h"

namespace {

constexpr const char* kId = "com.example.synth";

// The map holds pointers to this object's own members, so a copy's map would still point into the
// original; the tests build each instance in place. The parameters are declared ahead of the map,
// so they exist when it is filled.
struct Params {
    plug::FloatParam level{"Level", 0.5f, plug::FloatRange::skewed(0.001f, 15.848932f, 0.14311345f)};
    plug::FloatParam tiny{"Tiny", 0.0f, plug::FloatRange::linear(-1.0f, 1.0f)};
    plug::IntParam octave{"Octave", 0, plug::IntRange{-2, 2}};
    plug::BoolParam on{"On", true};
    plug::EnumParam mode{"Mode", 0, {{"A", "A", "a"}, {"B", "B", "b"}}};
    plug::ParamMap map = {
        {"level", &level, ""}, {"tiny", &tiny, ""}, {"octave", &octave, ""}, {"on", &on, ""}, {"mode", &mode, ""}};
};

// The saved values all differ from the defaults, so a value that was not restored cannot pass
// unnoticed.
TEST(SavedState, RoundTripRestoresEveryValueAndFieldExactly) {
    Params saved;
    saved.level.set_plain(0.1f);
    // The smallest normal float, which is lost if numbers are written with a fixed count of
    // decimals.
    saved.tiny.set_plain(1.17549435e-38f);
    saved.octave.set_value(-2);
    saved.on.set_value(false);
    saved.mode.set_index(1);
    // Quotes and a backslash inside the text have to be escaped on writing and come back
    // unchanged.
    const plug::PersistedFields fields = {{"ui-zoom", "1.25"}, {"note", "\"text with \\\" quote\""}};
    const std::string bytes = plug::write_state(kId, saved.map, fields);

    const auto state = plug::read_state(kId, bytes);
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(state->fields, fields);
    Params restored;
    plug::apply_state_values(restored.map, *state);
    // Both maps come from the same struct, so equal positions mean the same parameter.
    for (size_t i = 0; i < saved.map.size(); ++i) {
        EXPECT_EQ(restored.map[i].param->plain_value(), saved.map[i].param->plain_value()) << saved.map[i].id;
    }
}

TEST(SavedState, UnknownIdsAreIgnoredAndMissingOnesKeepTheirValues) {
    const auto state = plug::read_state(
        kId, R"({"format":"plug-state","version":1,"plugin":"com.example.synth","params":{"octave":1,"gone":3},"fields":{}})");
    ASSERT_TRUE(state) << state.error();
    Params params;
    // Moved off its default of 0.5 first, to tell keeping the current value from resetting to the
    // default.
    params.level.set_plain(2.0f);
    plug::apply_state_values(params.map, *state);
    EXPECT_EQ(params.octave.value(), 1);
    EXPECT_EQ(params.level.plain_value(), 2.0f);
}

// The smoother is running and stands at 0.5 when the state arrives. A 100 ms ramp at 48 kHz has
// 4800 steps, so reading 8 at the very next one is possible only with a jump.
TEST(SavedState, RestoreAsksSmoothersToJump) {
    Params params;
    params.level.with_smoothing(plug::Smoothing::linear(100.0f));
    params.level.set_sample_rate(48000.0f);
    Params other;
    other.level.set_plain(8.0f);
    const auto state = plug::read_state(kId, plug::write_state(kId, other.map, {}));
    ASSERT_TRUE(state);
    plug::apply_state_values(params.map, *state);
    EXPECT_EQ(params.level.smoothed_next(), 8.0f);
}

TEST(SavedState, RejectsWhatIsNotThisPluginsStateWithAMessage) {
    Params params;
    const std::string good = plug::write_state(kId, params.map, {{"ui-zoom", "1.0"}});
    // Makes a damaged copy of a good state by replacing the first match. The check for a match
    // matters: if the written form changed, the case would otherwise run on an undamaged state and
    // fail for a misleading reason.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The replacements depend on the exact text written, such as the integer `octave` appearing as
    // `0.0`. The messages are fragments looked for in the error, so the rest of its wording is
    // free to change.
    const Case cases[] = {
        {"empty", "", "not a saved state"},
        {"truncated", good.substr(0, good.size() - 3), "not a saved state"},
        {"an array", "[1,2]", "not a saved state"},
        {"another format", with("plug-state", "other-state"), "not a saved state"},
        {"another plug-in", with(kId, "com.example.other"), "another plug-in"},
        {"a newer version", with("\"version\":1", "\"version\":2"), "unknown version"},
        {"a version as text", with("\"version\":1", "\"version\":\"1\""), "unknown version"},
        {"a value as text", with("\"octave\":0.0", "\"octave\":\"0\""), "octave is not a number"},
        {"a null value", with("\"octave\":0.0", "\"octave\":null"), "octave is not a number"},
        {"a field that is not text", with("\"ui-zoom\":\"1.0\"", "\"ui-zoom\":1.0"), "ui-zoom is not text"},
        {"no parameters", with("\"params\"", "\"parameters\""), "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto state = plug::read_state(kId, c.bytes);
        // Stops here on an unexpected success, because the error is read next and exists only for
        // a failed reading.
        ASSERT_FALSE(state);
        EXPECT_NE(state.error().find(c.message), std::string::npos) << state.error();
    }
}

}  // namespace
