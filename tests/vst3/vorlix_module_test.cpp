// The built Vorlix VST3 module, loaded from its bundle as a host loads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"
#include "tests/vst3/module_suite.h"

namespace {

using namespace vst3_test;

// Checks the built module from outside, through the VST3 C interfaces alone: class metadata comes
// from the fixture's factory_, while buses, parameters, sound and saved state come from instances
// that make() builds on a local HostContext. The instances put component and controller in one
// object or in two, and the state test runs both arrangements because two separate objects must
// each be given the state. Tests share no instance, and those that make one finish by expecting
// close() to succeed. ASSERT guards most results that later lines depend on, EXPECT the
// independent comparisons.
constexpr int kMidiParams = 8;

using Vst3Vorlix = ModuleSuite<VorlixModule>;

TEST_F(Vst3Vorlix, PublishesItsIdentity) {
    v3_factory_info factory_info{};
    ASSERT_EQ(api(factory_)->get_factory_info(factory_, &factory_info), kOk);
    EXPECT_STREQ(factory_info.vendor, "Molvaneth");

    v3_class_info info{};
    ASSERT_EQ(api(factory_)->get_class_info(factory_, 0, &info), kOk);
    // The class id is 16 raw bytes with no terminator, and the literal is exactly 16 characters
    // long, so memcmp compares it where a string comparison could run past the end.
    EXPECT_EQ(std::memcmp(info.class_id, "zuvimdaro_vorlix", 16), 0);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Vorlix");

    // The query yields a counted reference, so it is paired with a release once the strings have
    // been read.
    auto factory2 = query<v3_plugin_factory_2>(factory_, v3_plugin_factory_2_iid);
    ASSERT_NE(factory2, nullptr);
    v3_class_info_2 info2{};
    ASSERT_EQ(v3_cpp_obj(factory2)->get_class_info_2(factory2, 0, &info2), kOk);
    EXPECT_STREQ(info2.sub_categories, "Instrument|Synth");
    EXPECT_STREQ(info2.vendor, "Molvaneth");
    EXPECT_STREQ(info2.version, "0.1.0");
    EXPECT_STREQ(info2.sdk_version, "VST 3.6.14");
    release(factory2);

    auto factory3 = query<v3_plugin_factory_3>(factory_, v3_plugin_factory_3_iid);
    ASSERT_NE(factory3, nullptr);
    v3_class_info_3 info3{};
    ASSERT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, 0, &info3), kOk);
    // This record holds UTF-16 text in arrays of 64 units, so each field is converted before it is
    // compared with the same texts as in the narrow record.
    EXPECT_EQ(utf8(info3.name, 64), "Vorlix");
    EXPECT_EQ(utf8(info3.vendor, 64), "Molvaneth");
    EXPECT_EQ(utf8(info3.version, 64), "0.1.0");
    EXPECT_EQ(utf8(info3.sdk_version, 64), "VST 3.6.14");
    release(factory3);
}

TEST_F(Vst3Vorlix, HasOneStereoOutputAndTheNoteInput) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    v3_component** c = instance->component;
    EXPECT_EQ(api(c)->get_bus_count(c, V3_AUDIO, V3_INPUT), 0);
    EXPECT_EQ(api(c)->get_bus_count(c, V3_AUDIO, V3_OUTPUT), 1);
    EXPECT_EQ(api(c)->get_bus_count(c, V3_EVENT, V3_INPUT), 1);
    v3_bus_info bus{};
    ASSERT_EQ(api(c)->get_bus_info(c, V3_EVENT, V3_INPUT, 0, &bus), kOk);
    EXPECT_EQ(utf8(bus.bus_name), "Note Input");
    ASSERT_EQ(api(c)->get_bus_info(c, V3_AUDIO, V3_OUTPUT, 0, &bus), kOk);
    // Buses and channels are counted separately: stereo is one output bus with two channels.
    EXPECT_EQ(bus.channel_count, 2);
    EXPECT_TRUE(instance->close());
}

TEST_F(Vst3Vorlix, EveryParameterHasAUnitAndTextsThatReadBack) {
    HostContext host(false);
    auto instance = make(ControllerMode::Separate, host);
    v3_edit_controller** c = instance->controller;
    const int32_t count = api(c)->get_parameter_count(c);
    ASSERT_GT(count, kMidiParams);

    std::set<int32_t> unit_ids;
    // Unit ids are gathered first, so that a parameter pointing at a unit the plug-in doesn't list
    // fails the lookup below.
    for (int32_t i = 0; i < v3_cpp_obj(instance->units)->get_unit_count(instance->units); ++i) {
        v3_unit_info unit{};
        ASSERT_EQ(v3_cpp_obj(instance->units)->get_unit_info(instance->units, i, &unit), kOk);
        unit_ids.insert(unit.id);
    }
    std::set<v3_param_id> ids;
    // The last kMidiParams entries are left out: a count of 20 would check indices 0 to 11. The
    // assertion on count keeps this range from being empty.
    for (int32_t i = 0; i < count - kMidiParams; ++i) {
        v3_param_info info{};
        ASSERT_EQ(api(c)->get_parameter_info(c, i, &info), kOk);
        const std::string title = utf8(info.title);
        SCOPED_TRACE(title);
        EXPECT_FALSE(title.empty());
        EXPECT_TRUE(ids.insert(info.param_id).second) << "ids are unique";
        EXPECT_LT(info.param_id, 0x80000000u) << "ids above 2^31 are the host's";
        EXPECT_TRUE(unit_ids.count(info.unit_id));

        // The text of the default reads back to a value with the same text.
        v3_str_128 text{};
        ASSERT_EQ(api(c)->get_parameter_string_for_value(c, info.param_id, info.default_normalised_value, text), kOk);
        // Starts outside the normalised range of 0 to 1, so an output left unwritten can't pass
        // for a real value.
        double back = -1.0;
        ASSERT_EQ(api(c)->get_parameter_value_for_string(c, info.param_id, text, &back), kOk) << utf8(text);
        v3_str_128 again{};
        api(c)->get_parameter_string_for_value(c, info.param_id, back, again);
        // Texts are compared, not values, because a text may be rounded: 0.3333 shown as "33 %"
        // may read back as 0.33, which still gives the same text.
        EXPECT_EQ(utf8(again), utf8(text));
    }
    EXPECT_TRUE(instance->close());
}

TEST_F(Vst3Vorlix, NoteOnSoundsFromItsSampleOffset) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    instance->activate(48000.0, 256);
    EventList events;
    events.note_on(100, 60, 0.9f);
    Block first(256);
    ASSERT_EQ(instance->process(first, nullptr, &events), kOk);
    // Samples 0 to 99 must be exactly zero. Sample 100, where the note starts, isn't checked,
    // since a sound may begin at zero.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(first.channel(0)[size_t(i)], 0.0f) << "silence before the note, sample " << i;
    }
    double energy = 0.0;
    // No further events are sent, so these 20 blocks (5120 samples, about 107 ms) hear only the
    // note held since the first one.
    for (int block = 0; block < 20; ++block) {
        Block next(256);
        ASSERT_EQ(instance->process(next), kOk);
        for (size_t c = 0; c < 2; ++c) {
            for (float sample : next.channel(c)) {
                // An infinite sample would satisfy the energy check, so each one is tested.
                // Squaring keeps positive and negative samples from cancelling out.
                ASSERT_TRUE(std::isfinite(sample));
                energy += double(sample) * double(sample);
            }
        }
    }
    EXPECT_GT(energy, 0.0) << "the note sounds";
    EXPECT_TRUE(instance->close());
}

TEST_F(Vst3Vorlix, StateRoundTripsIntoANewInstanceAndItsController) {
    HostContext host(false);
    std::string saved;
    std::vector<std::pair<v3_param_id, double>> set_values;
    {
        // The source is closed before a target exists, so the values can travel only in the saved
        // string.
        auto source = make(ControllerMode::SameObject, host);
        source->activate();
        ParamChanges changes;
        // A few automatable parameters moved away from their defaults.
        for (int32_t i = 0; i < api(source->controller)->get_parameter_count(source->controller) &&
                            set_values.size() < 6;
             ++i) {
            v3_param_info info{};
            api(source->controller)->get_parameter_info(source->controller, i, &info);
            // Stepped parameters are skipped because they could snap to a step and not read back
            // as 0.25 or 0.75.
            if (!(info.flags & V3_PARAM_CAN_AUTOMATE) || info.step_count != 0) continue;
            // Lands at least 0.25 from the default: 0.5 goes to 0.75, and 0.6 goes to 0.25.
            const double value = info.default_normalised_value > 0.5 ? 0.25 : 0.75;
            changes.add(info.param_id, {{0, value}});
            set_values.emplace_back(info.param_id, value);
        }
        ASSERT_FALSE(set_values.empty());
        Block block(32);
        // Parameter changes reach the processor with a block, so one must run before the state is
        // read.
        source->process(block, &changes);
        saved = source->component_state();
        EXPECT_TRUE(source->close());
    }
    for (ControllerMode mode : {ControllerMode::SameObject, ControllerMode::Separate}) {
        SCOPED_TRACE(mode_name(mode));
        auto target = make(mode, host);
        MemoryStream in(saved);
        ASSERT_EQ(api(target->component)->set_state(target->component, in.stream()), kOk);
        EXPECT_EQ(target->component_state(), saved);
        // Reading moves a stream's position, so the controller gets a fresh stream over the same
        // bytes.
        MemoryStream for_controller(saved);
        ASSERT_EQ(api(target->controller)->set_component_state(target->controller, for_controller.stream()), kOk);
        for (const auto& [id, value] : set_values) {
            EXPECT_NEAR(api(target->controller)->get_parameter_normalised(target->controller, id), value, 1e-6);
        }
        // Dropping the last three bytes leaves a truncated state, which must be refused. The state
        // read afterwards must still be the earlier load, so a partial load or a reset to defaults
        // would show.
        MemoryStream foreign(saved.substr(0, saved.size() - 3));
        EXPECT_EQ(api(target->component)->set_state(target->component, foreign.stream()), kFalse);
        EXPECT_EQ(target->component_state(), saved);
        EXPECT_TRUE(target->close());
    }
}

}  // namespace
