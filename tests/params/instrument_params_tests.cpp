/*
 * Checks an instrument's parameter set from outside: its defaults, the mapping between knob
 * position and value, texts in both directions, ids and their order, and the saved zoom. Tests
 * that need a set build a fresh one, so changes made in one do not reach the next. Some read the
 * fields directly, while others go through the parameter map, looking entries up by id as a host
 * would. The log sink lives outside the set, so the test that reads warnings swaps it for the
 * length of its scope.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/params/log.h"
#include "src/params/enums.h"
#include "src/params/instrument_params.h"

namespace {

using vorlix::params::InstrumentParams;

// Returns a reference to a parameter held by the set behind the map, so that set must stay alive
// while it is used. An unknown id throws, which fails the test with the id in the message.
const plug::Param& find(const plug::ParamMap& map, const std::string& id) {
    for (const auto& entry : map) {
        if (entry.id == id) return *entry.param;
    }
    throw std::runtime_error("no parameter " + id);
}

TEST(InstrumentParams, FreshSetHoldsTheDefaults) {
    auto params = vorlix::params::new_instrument_params();
    const InstrumentParams& p = *params;
    EXPECT_EQ(p.preset.index(), 0);
    EXPECT_EQ(p.window.index(), 1);
    EXPECT_FLOAT_EQ(p.cycles.value(), 3.0f);
    EXPECT_FLOAT_EQ(p.rate.value(), 8.0f);
    EXPECT_EQ(p.sync_div.index(), 5);
    EXPECT_TRUE(p.f1_on.value());
    EXPECT_TRUE(p.f2_on.value());
    EXPECT_FALSE(p.f3_on.value());
    // This is -6 dB as a linear gain: 10 to the power of -6/20.
    EXPECT_FLOAT_EQ(p.f2_lvl.value(), 0.5011872f);
    EXPECT_FLOAT_EQ(p.f3_pan.value(), -0.3f);
    // 65535 has all 16 bits set, so each step of the pattern starts switched on.
    EXPECT_EQ(p.mask_pat.value(), 65535);
    EXPECT_FLOAT_EQ(p.mask_prob.value(), 0.75f);
    EXPECT_FLOAT_EQ(p.f_cut.value(), 8000.0f);
    EXPECT_EQ(p.bend.value(), 2);
    EXPECT_FLOAT_EQ(p.detune.value(), 0.3f);
    EXPECT_FLOAT_EQ(p.gain.value(), 1.0f);
    EXPECT_FLOAT_EQ(p.ui_zoom->load(), 1.0f);
}

TEST(InstrumentParams, RangesAndSkewsMapAsDeclared) {
    auto params = vorlix::params::new_instrument_params();
    InstrumentParams& p = *params;
    // -18 dB sits at the Gain knob's centre; its floor is 0.001, not 0.
    EXPECT_NEAR(p.gain.normalized_to_plain(0.5f), std::pow(10.0f, -18.0f / 20.0f), 1e-4f);
    EXPECT_FLOAT_EQ(p.gain.normalized_to_plain(0.0f), 0.001f);
    // Unlike Gain, this level reaches true zero at the bottom.
    EXPECT_FLOAT_EQ(p.f1_lvl.normalized_to_plain(0.0f), 0.0f);
    // The knob is skewed: halfway covers a quarter of the 15.5 span above the 0.5 minimum. That
    // puts 4.375 at position 0.5.
    EXPECT_NEAR(p.cycles.plain_to_normalized(0.5f + 0.25f * 15.5f), 0.5f, 1e-6f);
    // Key Octave stops at 0.
    p.key_oct.set_plain(3.0f);
    EXPECT_EQ(p.key_oct.value(), 0);
    // The lower end clamps as well: -12 becomes -10.
    p.key_oct.set_plain(-12.0f);
    EXPECT_EQ(p.key_oct.value(), -10);
}

TEST(InstrumentParams, ParametersSpeakTheirTexts) {
    auto params = vorlix::params::new_instrument_params();
    const auto map = vorlix::params::param_map(*params);
    struct Case {
        const char* id;
        float plain;
        const char* text;
    };
    // Several texts use another unit than the stored value: a detune of 0.3 reads as 6 ct, a drift
    // of 0.5 as 25 ct and a glide of 0.25 as 250 ms.
    const Case cases[] = {
        {"cycles", 3.0f, "3.0"},       {"cycles", 0.5f, "0.5"},         {"f1_freq", 392.0f, "392 Hz"},
        {"f2_lvl", 0.5011872f, "-6 dB"}, {"f2_pan", -0.3f, "L 30"},      {"mask_pat", 65535.0f, "1111 1111 1111 1111"},
        {"fund", 0.0f, "Key"},         {"sync_div", 4.0f, "1/8T"},      {"window", 2.0f, "Expodec"},
        {"key_oct", -3.0f, "-3 oct"},  {"bend", 12.0f, "12 st"},        {"detune", 0.3f, "6 ct"},
        {"drift", 0.5f, "25 ct"},      {"skew", 0.5f, "+50%"},          {"gain", 1.0f, "0 dB"},
        {"f1_on", 1.0f, "On"},         {"preset", 3.0f, "Geiger Counter"}, {"glide", 0.25f, "250 ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(map, c.id).plain_to_text(c.plain), c.text) << c.id;
    }

    struct Typed {
        const char* id;
        const char* text;
        float plain;
    };
    // Typing is looser than display: outer spaces and units are accepted, "1.5k" means 1500 and
    // "geiger" is enough to find preset 3. Numbers beyond the range are clamped, so "5" octaves
    // becomes 0, and "off" gives Gain its 0.001 floor. In the mask the leftmost digit is the
    // lowest bit, which makes "1000 0000 0000 0000" equal to 1.
    const Typed typed[] = {
        {"cycles", "4", 4.0f},         {"f1_pan", "L 30", -0.3f},       {"f1_freq", "1.5k", 1500.0f},
        {"key_oct", "-3 oct", -3.0f},  {"key_oct", "5", 0.0f},          {"bend", " 7 st ", 7.0f},
        {"sync_div", "1/16T", 6.0f},   {"preset", "geiger", 3.0f},      {"gain", "off", 0.001f},
        {"mask_pat", "1000 0000 0000 0000", 1.0f},
    };
    for (const Typed& t : typed) {
        const auto plain = find(map, t.id).text_to_plain(t.text);
        ASSERT_TRUE(plain.has_value()) << t.id << " \"" << t.text << "\"";
        EXPECT_FLOAT_EQ(*plain, t.plain) << t.id;
    }
    // Text that cannot be read gives no value at all, not zero or the default. For the mask that
    // includes digits other than 0 and 1.
    EXPECT_FALSE(find(map, "cycles").text_to_plain("abc"));
    EXPECT_FALSE(find(map, "mask_pat").text_to_plain("2222 0000 1111 0000"));
}

TEST(InstrumentParams, MapListsParametersInDeclarationOrder) {
    auto params = vorlix::params::new_instrument_params();
    const auto map = vorlix::params::param_map(*params);
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(map.front().id, "preset");
    EXPECT_EQ(map.back().id, "gain");
    // Pins a position in the middle: adding or removing a parameter ahead of f_kt moves this
    // index.
    EXPECT_EQ(map[31].id, "f_kt");
    std::set<std::string> ids;
    // insert reports false for an id already in the set, so a duplicate fails here and is named.
    for (const auto& entry : map) EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
    EXPECT_EQ(plug::check_param_ids(map), "");
    EXPECT_FALSE(params->preset.automatable());
    EXPECT_TRUE(params->wave.automatable());
}

TEST(InstrumentParams, PresetHostIdsFollowTheLabelRule) {
    const auto variants = vorlix::params::factory_preset_variants();
    ASSERT_EQ(variants.size(), 150u);
    struct Case {
        int index;
        const char* host_id;
    };
    // The host id is not simply the shown name in lower case: preset 3 is displayed as "Geiger
    // Counter" but its id is "geiger".
    const Case cases[] = {{0, "init"}, {14, "sixty_fourth_roll"}, {3, "geiger"}, {31, "notch_bass"},
                          {69, "rack_pluck"}, {23, "sub_vorlix"}, {137, "rhythm_to_tone"}};
    for (const Case& c : cases) EXPECT_EQ(variants[size_t(c.index)].host_id, c.host_id) << c.index;
    std::set<std::string> ids;
    for (const auto& v : variants) EXPECT_TRUE(ids.insert(v.host_id).second) << v.host_id;
}

// Collects log lines as "target: message" while it is in scope, then puts the earlier sink back.
// The installed sink holds this object's address, so do not copy or move it, and end nested
// captures in reverse order.
class CapturedLog {
public:
    CapturedLog() {
        previous_ = plug::set_log_sink([this](plug::LogLevel, std::string_view target, std::string_view message) {
            lines.push_back(std::string(target) + ": " + std::string(message));
        });
    }
    ~CapturedLog() { plug::set_log_sink(previous_); }
    std::vector<std::string> lines;

private:
    plug::LogSink previous_;
};

TEST(InstrumentParams, ZoomIsThePersistedField) {
    auto params = vorlix::params::new_instrument_params();
    // Zoom is saved as short decimal text: a whole number keeps its ".0", and 1.1f is written as
    // "1.1" without float rounding digits.
    EXPECT_EQ(vorlix::params::serialize_fields(*params), (plug::PersistedFields{{"ui-zoom", "1.0"}}));

    params->ui_zoom->store(1.25f);
    EXPECT_EQ(vorlix::params::serialize_fields(*params).at("ui-zoom"), "1.25");
    params->ui_zoom->store(1.1f);
    EXPECT_EQ(vorlix::params::serialize_fields(*params).at("ui-zoom"), "1.1");

    struct Case {
        const char* text;
        float expected;
    };
    // The order matters, since each case starts from the zoom the previous one left. The first two
    // set 1.75 and then 1.5; the rest are rejected and must leave 1.5 alone, including the quoted
    // number and 1e400, which is too large for a float.
    const Case cases[] = {{" 1.75 ", 1.75f}, {"1.5", 1.5f}, {"null", 1.5f}, {"abc", 1.5f},
                          {"1.5x", 1.5f}, {"\"1.2\"", 1.5f}, {"1e400", 1.5f}};
    params->ui_zoom->store(1.0f);
    for (const Case& c : cases) {
        vorlix::params::deserialize_fields(*params, {{"ui-zoom", c.text}});
        EXPECT_FLOAT_EQ(params->ui_zoom->load(), c.expected) << c.text;
    }
}

TEST(InstrumentParams, UnknownFieldsAreWarnedAboutAndIgnored) {
    auto params = vorlix::params::new_instrument_params();
    CapturedLog log;
    vorlix::params::deserialize_fields(*params, {{"foo", "1"}});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "vorlix::params: Unknown serialized field name: foo (this may not be accurate when using nested "
              "param structs)");
    EXPECT_FLOAT_EQ(params->ui_zoom->load(), 1.0f);

    // Cleared so that the next count covers only the second call.
    log.lines.clear();
    vorlix::params::deserialize_fields(*params, {{"env1_x", "1"}});
    // A name with a prefix such as "env1_" is reported twice: once in full, then as the bare "x"
    // that remains without the prefix. The space after x in the search keeps longer names from
    // matching.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("env1_x"), std::string::npos);
    EXPECT_NE(log.lines[1].find("name: x "), std::string::npos);
}

}  // namespace
