// The VST3 adapter driven as a host drives it, over a test plug-in that records what reaches it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixture/fixture_record.h"
#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"
#include "tests/vst3/module_suite.h"

namespace {

using namespace vst3_test;
using fixture::Record;

// Calls the VST3 adapter through its C interfaces and compares its answers with the output samples
// and with what the test plug-in recorded. The test class fetches the record and its reset
// function from the module by symbol and clears the record before each test. A typical test then
// makes an instance, activates it, processes a block with changes and events, and reads the
// results. Many tests repeat for both controller modes, where the controller is either the
// component's own object or a separate one. Reference counts are checked as well: the results of
// close() and release() show whether the adapter let go of the interfaces it was given.
constexpr ControllerMode kModes[] = {ControllerMode::SameObject, ControllerMode::Separate};
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;

// Event types as the plug-in contract numbers them.
enum : uint8_t { kNoteOn, kNoteOff, kChoke, kPressure, kBend, kController };

// The host id of a string id: FNV-1a, cut to 31 bits.
v3_param_id host_id(const std::string& id) {
    uint32_t hash = 2166136261u;
    for (char c : id) {
        // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended
        // and flip the upper bits of the hash.
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    if (hash == 0xFFFFFFFFu) hash = 0x7FFFFFFFu;
    // VST3 leaves parameter ids with the top bit set to the host, so that bit is cleared.
    return hash & 0x7FFFFFFFu;
}

// Holds the factory reference that the base class obtained, and a pointer to the record inside the
// module. A test that releases the factory itself must set factory_ to null, or TearDown would
// release it a second time.
class Vst3Fixture : public ModuleSuite<FixtureModule> {
protected:
    void SetUp() override {
        ModuleSuite::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // noticed here before module_ is used.
        if (HasFatalFailure()) return;
        auto record_fn = reinterpret_cast<fixture::RecordFn>(module_->symbol("fixture_record"));
        reset_ = reinterpret_cast<fixture::ResetFn>(module_->symbol("fixture_reset"));
        ASSERT_NE(record_fn, nullptr);
        ASSERT_NE(reset_, nullptr);
        record_ = record_fn();
        // The record belongs to the module and not to an instance, so counts would otherwise carry
        // over from an earlier test.
        reset_();
    }
    void TearDown() override {
        if (factory_) {
            // release() returns the references left, so anything but 0 means that a test kept one.
            EXPECT_EQ(release(factory_), 0u) << "the test kept a factory reference";
        }
    }

    const Record& record() const { return *record_; }
    // Returns a copy, which stays as it is when later blocks add to the log.
    std::vector<fixture::LoggedEvent> logged() const {
        return {record_->events, record_->events + record_->event_count};
    }

    // Points into the loaded module's memory: not owned here, and valid as long as the module
    // stays loaded.
    Record* record_ = nullptr;
    fixture::ResetFn reset_ = nullptr;
};

// ---- factory and objects

TEST_F(Vst3Fixture, FactoryPublishesTheComponentAndItsControllerFromPluginInfo) {
    v3_factory_info factory_info{};
    ASSERT_EQ(api(factory_)->get_factory_info(factory_, &factory_info), kOk);
    EXPECT_STREQ(factory_info.vendor, "Molvaneth");
    EXPECT_STREQ(factory_info.url, "https://example.org/fixture");
    EXPECT_STREQ(factory_info.email, "fixture@example.org");
    EXPECT_EQ(factory_info.flags, 0x10);
    ASSERT_EQ(api(factory_)->num_classes(factory_), 2);

    // Each query() adds a reference that the test has to give back, which it does before it counts
    // the factory's own.
    auto factory2 = query<v3_plugin_factory_2>(factory_, v3_plugin_factory_2_iid);
    auto factory3 = query<v3_plugin_factory_3>(factory_, v3_plugin_factory_3_iid);
    ASSERT_TRUE(factory2 && factory3);

    struct Expected {
        const char* category;
        const char* subcategories;
    };
    const Expected expected[] = {{"Audio Module Class", "Instrument|Synth"}, {"Component Controller Class", ""}};
    // Keeps both class ids past the loop, to compare the first with the expected bytes and the two
    // with each other.
    uint8_t ids[2][16];
    for (int32_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        v3_class_info info{};
        ASSERT_EQ(api(factory_)->get_class_info(factory_, index, &info), kOk);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, expected[index].category);
        EXPECT_STREQ(info.name, "Fixture");
        std::memcpy(ids[index], info.class_id, 16);

        v3_class_info_2 info2{};
        ASSERT_EQ(v3_cpp_obj(factory2)->get_class_info_2(factory2, index, &info2), kOk);
        EXPECT_TRUE(same_iid(info2.class_id, info.class_id));
        EXPECT_STREQ(info2.category, expected[index].category);
        EXPECT_STREQ(info2.name, "Fixture");
        EXPECT_STREQ(info2.sub_categories, expected[index].subcategories);
        EXPECT_STREQ(info2.vendor, "Molvaneth");
        EXPECT_STREQ(info2.version, "0.0.1");
        EXPECT_STREQ(info2.sdk_version, "VST 3.6.14");

        v3_class_info_3 info3{};
        ASSERT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, index, &info3), kOk);
        // The three generations of class info have to describe the same class at the same index,
        // so each newer one is compared with the oldest.
        EXPECT_TRUE(same_iid(info3.class_id, info.class_id));
        EXPECT_STREQ(info3.category, expected[index].category);
        EXPECT_EQ(utf8(info3.name, 64), "Fixture");
        EXPECT_STREQ(info3.sub_categories, expected[index].subcategories);
        EXPECT_EQ(utf8(info3.vendor, 64), "Molvaneth");
        EXPECT_EQ(utf8(info3.version, 64), "0.0.1");
        EXPECT_EQ(utf8(info3.sdk_version, 64), "VST 3.6.14");
    }
    EXPECT_EQ(std::memcmp(ids[0], kFixtureClassId, 16), 0) << "the class id is the 16 bytes in order";
    EXPECT_NE(std::memcmp(ids[0], ids[1], 16), 0);

    v3_class_info beyond{};
    // One past the end and a negative index must both be refused.
    EXPECT_NE(api(factory_)->get_class_info(factory_, 2, &beyond), kOk);
    EXPECT_NE(api(factory_)->get_class_info(factory_, -1, &beyond), kOk);

    HostContext host(false);
    EXPECT_EQ(v3_cpp_obj(factory3)->set_host_context(factory3, host.context()), kOk);
    release(factory2);
    release(factory3);
    // The module hands out one factory; the context it holds goes when the factory goes.
    v3_plugin_factory** again = module_->factory();
    EXPECT_EQ(again, factory_);
    release(again);
    // The host context is a local of this test and is gone before TearDown, so the factory that
    // refers to it has to be released here. The reference fetched again went back just before,
    // which makes this the last.
    EXPECT_EQ(release(factory_), 0u);
    factory_ = nullptr;
    EXPECT_EQ(host.refs(), 0);
}

TEST_F(Vst3Fixture, TerminatingWithoutDisconnectingLeavesNothingBehind) {
    HostContext host(true);
    ComponentHandler handler;
    auto instance = make(ControllerMode::Separate, host);
    api(instance->controller)->set_component_handler(instance->controller, handler.handler());
    instance->activate();
    // Passing false skips the disconnect step, so the adapter has to break the link between
    // component and controller while it terminates.
    EXPECT_TRUE(instance->close(false)) << "the component and the controller still hold each other";
    EXPECT_EQ(handler.refs(), 0);
    EXPECT_EQ(host.refs(), 0);
}

TEST_F(Vst3Fixture, ComponentNamesItsControllerClass) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    v3_tuid controller_id{};
    // A host finds the controller by the id the component names, so that id must match the class
    // the factory lists at index 1.
    ASSERT_EQ(api(instance->component)->get_controller_class_id(instance->component, controller_id), kOk);
    v3_class_info info{};
    api(factory_)->get_class_info(factory_, 1, &info);
    EXPECT_TRUE(same_iid(controller_id, info.class_id));
}

TEST_F(Vst3Fixture, UnknownClassesAndInterfacesAreRefused) {
    const v3_tuid unknown = V3_ID(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    v3_tuid cid = V3_ID_COPY(unknown);
    v3_tuid iid = V3_ID_COPY(v3_component_iid);
    // Points at itself merely to be non-null, so that a null afterwards proves that the callee
    // cleared it.
    void* out = &out;
    EXPECT_NE(api(factory_)->create_instance(factory_, cid, iid, &out), kOk);
    EXPECT_EQ(out, nullptr);

    std::memcpy(cid, kFixtureClassId, 16);
    v3_tuid bad_iid = V3_ID_COPY(unknown);
    out = &out;
    // Here the class is known and just the interface is not, so the exact code is demanded and not
    // merely a failure.
    EXPECT_EQ(api(factory_)->create_instance(factory_, cid, bad_iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);

    HostContext host(false);
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        auto instance = make(mode, host);
        const auto refuses = [&](auto** object) {
            void* result = &result;
            // VST3 interfaces begin with the three FUnknown methods, so a pointer to one can be
            // called as FUnknown whatever its type. One lambda therefore serves the five kinds of
            // object below.
            const v3_result code = static_cast<v3_funknown*>(static_cast<void*>(*object))
                                       ->query_interface(object, unknown, &result);
            return code == kNoInterface && result == nullptr;
        };
        EXPECT_TRUE(refuses(instance->component));
        EXPECT_TRUE(refuses(instance->processor));
        EXPECT_TRUE(refuses(instance->controller));
        EXPECT_TRUE(refuses(instance->units));
        EXPECT_TRUE(refuses(factory_));
        EXPECT_TRUE(instance->close());
    }
}

TEST_F(Vst3Fixture, EveryInterfaceOfTheComponentSharesOneObject) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    // The list names the interfaces a host may ask a single-object component for, FUnknown itself
    // among them.
    const v3_tuid* iids[] = {&v3_funknown_iid,          &v3_plugin_base_iid,   &v3_component_iid,
                             &v3_audio_processor_iid,   &v3_edit_controller_iid, &v3_unit_information_iid,
                             &v3_midi_mapping_iid,      &v3_connection_point_iid,
                             &v3_process_context_requirements_iid};
    auto* unknown = query<v3_funknown>(instance->component, v3_funknown_iid);
    for (const v3_tuid* iid : iids) {
        auto* face = query<v3_funknown>(instance->component, *iid);
        ASSERT_NE(face, nullptr);
        // Asking any interface for FUnknown leads back to the same object.
        auto* back = query<v3_funknown>(face, v3_funknown_iid);
        // Comparing FUnknown pointers is how COM-style code tells whether two interfaces belong to
        // one object, so the pointer has to be identical each time.
        EXPECT_EQ(back, unknown);
        release(back);
        release(face);
    }
    release(unknown);
    auto requirements = query<v3_process_context_requirements>(instance->component,
                                                               v3_process_context_requirements_iid);
    // Announces that the adapter wants the tempo, since a host may leave out context fields that
    // nobody asked for.
    EXPECT_TRUE(v3_cpp_obj(requirements)->get_process_context_requirements(requirements) &
                V3_PROCESS_CTX_NEED_TEMPO);
    release(requirements);
    EXPECT_TRUE(instance->close()) << "a reference was kept";
}

// ---- buses and setup

TEST_F(Vst3Fixture, BusesAreOneStereoOutputAndOneEventInput) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    v3_component** c = instance->component;
    // An instrument takes events and gives audio, so the two opposite directions have no bus.
    EXPECT_EQ(api(c)->get_bus_count(c, V3_AUDIO, V3_INPUT), 0);
    EXPECT_EQ(api(c)->get_bus_count(c, V3_AUDIO, V3_OUTPUT), 1);
    EXPECT_EQ(api(c)->get_bus_count(c, V3_EVENT, V3_INPUT), 1);
    EXPECT_EQ(api(c)->get_bus_count(c, V3_EVENT, V3_OUTPUT), 0);

    v3_bus_info info{};
    ASSERT_EQ(api(c)->get_bus_info(c, V3_AUDIO, V3_OUTPUT, 0, &info), kOk);
    EXPECT_EQ(info.channel_count, 2);
    EXPECT_EQ(info.bus_type, V3_MAIN);
    EXPECT_TRUE(info.flags & V3_DEFAULT_ACTIVE);
    ASSERT_EQ(api(c)->get_bus_info(c, V3_EVENT, V3_INPUT, 0, &info), kOk);
    EXPECT_EQ(utf8(info.bus_name), "Note Input");
    // Neither an audio input nor a second output exists, so asking about them has to fail, as does
    // activating the input.
    EXPECT_NE(api(c)->get_bus_info(c, V3_AUDIO, V3_INPUT, 0, &info), kOk);
    EXPECT_NE(api(c)->get_bus_info(c, V3_AUDIO, V3_OUTPUT, 1, &info), kOk);
    EXPECT_NE(api(c)->activate_bus(c, V3_AUDIO, V3_INPUT, 0, true), kOk);
    EXPECT_EQ(api(c)->activate_bus(c, V3_EVENT, V3_INPUT, 0, true), kOk);

    // One proposal of a host: the speaker sets for its inputs and outputs, and the answer the
    // adapter owes.
    struct Arrangement {
        std::vector<v3_speaker_arrangement> inputs, outputs;
        v3_result expected;
    };
    const Arrangement arrangements[] = {
        {{}, {kStereo}, kOk},
        {{}, {V3_SPEAKER_M}, kFalse},
        {{}, {0x3F}, kFalse},
        {{kStereo}, {kStereo}, kFalse},
        {{}, {kStereo, kStereo}, kFalse},
        {{}, {}, kFalse},
    };
    v3_audio_processor** p = instance->processor;
    for (const Arrangement& a : arrangements) {
        // Copied because the call takes pointers to non-const data and the table is const.
        auto inputs = a.inputs;
        auto outputs = a.outputs;
        // An empty list goes over as a null pointer with a count of 0, so the adapter must go by
        // the count before it reads.
        EXPECT_EQ(api(p)->set_bus_arrangements(p, inputs.empty() ? nullptr : inputs.data(), int32_t(inputs.size()),
                                               outputs.empty() ? nullptr : outputs.data(), int32_t(outputs.size())),
                  a.expected)
            << inputs.size() << " inputs, " << outputs.size() << " outputs";
    }
    v3_speaker_arrangement arrangement = 0;
    EXPECT_EQ(api(p)->get_bus_arrangement(p, V3_OUTPUT, 0, &arrangement), kOk);
    // The refused proposals came after the accepted one, so this also shows that they left stereo
    // in place.
    EXPECT_EQ(arrangement, kStereo);
    EXPECT_NE(api(p)->get_bus_arrangement(p, V3_INPUT, 0, &arrangement), kOk);
}

TEST_F(Vst3Fixture, OnlyThirtyTwoBitProcessingIsAccepted) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    v3_audio_processor** p = instance->processor;
    EXPECT_EQ(api(p)->can_process_sample_size(p, V3_SAMPLE_32), kTrue);
    EXPECT_EQ(api(p)->can_process_sample_size(p, V3_SAMPLE_64), kFalse);

    struct Setup {
        int32_t sample_size;
        double rate;
        v3_result expected;
    };
    // The one acceptable setup stands first, and the refused ones follow it to show that they do
    // not replace it. NaN and infinity need checks of their own, since infinity passes a plain
    // test for a positive rate.
    const Setup setups[] = {
        {V3_SAMPLE_32, 48000.0, kOk},       {V3_SAMPLE_64, 48000.0, kFalse}, {V3_SAMPLE_32, 0.0, kFalse},
        {V3_SAMPLE_32, -44100.0, kFalse},   {V3_SAMPLE_32, NAN, kFalse},     {V3_SAMPLE_32, INFINITY, kFalse},
    };
    for (const Setup& s : setups) {
        v3_process_setup setup{V3_REALTIME, s.sample_size, 512, s.rate};
        EXPECT_EQ(api(p)->setup_processing(p, &setup), s.expected) << s.sample_size << " bits at " << s.rate;
    }
    // The last accepted setup holds.
    ASSERT_EQ(api(instance->component)->set_active(instance->component, true), kOk);
    // The rate of the first row reaches the plug-in at activation, and the single initialize shows
    // that the setups themselves did not start it.
    EXPECT_EQ(record().sample_rate, 48000.0f);
    EXPECT_EQ(record().initializes, 1u);

    api(p)->set_processing(p, true);
    EXPECT_EQ(record().resets, 1u) << "starting to process resets the plug-in";
    Block block(64);
    // Contradicts the accepted 32-bit setup for this one block. The adapter has to refuse it
    // without calling the plug-in, which would read the buffers as the wrong type.
    block.data()->symbolic_sample_size = V3_SAMPLE_64;
    EXPECT_EQ(instance->process(block), kFalse);
    EXPECT_EQ(record().process_calls, 0u);
}

// ---- parameters

TEST_F(Vst3Fixture, ParametersAreTheMapInOrderThenHiddenMidiParameters) {
    // One row of the parameter list as the host sees it. The step count is one less than the
    // number of values, and 0 means continuous.
    struct Expected {
        const char* id;
        const char* title;
        const char* units;
        int32_t steps;
        double default_value;
        int32_t flags;
        const char* unit_path;
    };
    // The skewed range maps a value to the fourth root of its linear position: 980 / 19980 is
    // about 0.049, and its fourth root about 0.4706.
    const double cutoff_default = std::pow((1000.0 - 20.0) / 19980.0, 0.25);
    // The position in this table is the index the host uses. Voices runs from 1 to 8, which gives
    // 7 steps, and its default of 4 lies three steps up, at 3/7.
    const Expected expected[] = {
        {"gain", "Gain", " x", 0, 0.5, V3_PARAM_CAN_AUTOMATE, ""},
        {"mode", "Mode", "", 2, 0.5, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST, ""},
        {"steps", "Steps", "", 15, 3.0 / 15.0, V3_PARAM_CAN_AUTOMATE, ""},
        {"on", "On", "", 1, 1.0, V3_PARAM_CAN_AUTOMATE, ""},
        {"filt_cutoff", "Cutoff", "", 0, cutoff_default, V3_PARAM_CAN_AUTOMATE, "Filter"},
        {"mod_amt_1", "Amount", "", 0, 0.5, V3_PARAM_CAN_AUTOMATE, "Mod/Slot 1"},
        {"mod_amt_2", "Amount", "", 0, 0.75, V3_PARAM_CAN_AUTOMATE, "Mod/Slot 2"},
        {"latency", "Latency", "", 64, 0.0, V3_PARAM_IS_HIDDEN, ""},
        {"preset", "Preset", "", 9, 0.0, 0, ""},
        {"level", "Level", "", 0, 0.5, V3_PARAM_CAN_AUTOMATE, ""},
        {"tone", "Tone", " Hz", 0, cutoff_default, V3_PARAM_CAN_AUTOMATE, "Filter"},
        {"voices", "Voices", "", 7, 3.0 / 7.0, V3_PARAM_CAN_AUTOMATE, "Engine"},
        {"drive", "Drive", "", 1, 0.0, V3_PARAM_CAN_AUTOMATE, "Effects/Distortion"},
        {"shape", "Shape", "", 2, 0.5, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST, "Effects/Distortion"},
        {"order", "Order", "", 7, 0.0, V3_PARAM_IS_HIDDEN, "Effects"},
        {"midi_cc_1", "Mod Wheel", "", 0, 0.0, V3_PARAM_IS_HIDDEN, ""},
        {"midi_cc_2", "Breath", "", 0, 0.0, V3_PARAM_IS_HIDDEN, ""},
        {"midi_cc_11", "Expression", "", 0, 1.0, V3_PARAM_IS_HIDDEN, ""},
        {"midi_cc_64", "Sustain Pedal", "", 0, 0.0, V3_PARAM_IS_HIDDEN, ""},
        {"midi_cc_120", "All Sound Off", "", 0, 0.0, V3_PARAM_IS_HIDDEN, ""},
        {"midi_cc_123", "All Notes Off", "", 0, 0.0, V3_PARAM_IS_HIDDEN, ""},
        {"midi_channel_pressure", "Channel Pressure", "", 0, 0.0, V3_PARAM_IS_HIDDEN, ""},
        {"midi_pitch_bend", "Pitch Bend", "", 0, 0.5, V3_PARAM_IS_HIDDEN, ""},
    };

    HostContext host(false);
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        auto instance = make(mode, host);
        v3_edit_controller** c = instance->controller;
        v3_unit_information** u = instance->units;
        ASSERT_EQ(api(c)->get_parameter_count(c), int32_t(std::size(expected)));

        // Unit paths by walking up the unit tree.
        const int32_t unit_count = v3_cpp_obj(u)->get_unit_count(u);
        std::vector<v3_unit_info> units(static_cast<size_t>(unit_count), v3_unit_info{});
        for (int32_t i = 0; i < unit_count; ++i) ASSERT_EQ(v3_cpp_obj(u)->get_unit_info(u, i, &units[size_t(i)]), kOk);
        ASSERT_GE(unit_count, 1);
        EXPECT_EQ(units[0].id, 0);
        // The root is unit 0 and has no parent, and path_of relies on that as its end condition.
        EXPECT_EQ(units[0].parent_unit_id, -1);
        // Climbs from a unit to the root and puts each name in front of what it has so far: first
        // "Distortion", then "Effects/Distortion". The root adds nothing, so a parameter outside
        // the groups gets an empty path.
        const auto path_of = [&](int32_t id) {
            std::string path;
            // The guard ends the walk after 16 levels, so a unit tree that loops fails the
            // comparison instead of hanging the test.
            for (int guard = 0; id != 0 && guard < 16; ++guard) {
                const v3_unit_info* unit = nullptr;
                for (const auto& candidate : units) {
                    if (candidate.id == id) unit = &candidate;
                }
                // A parent id without a unit gives a text that no expected path equals, and the
                // failure message then names the id.
                if (!unit) return std::string("<no unit ") + std::to_string(id) + ">";
                path = utf8(unit->name) + (path.empty() ? "" : "/" + path);
                id = unit->parent_unit_id;
            }
            return path;
        };
        // Mod counts as a unit although no parameter sits directly in it: a group on the way to a
        // deeper one needs its own entry.
        EXPECT_EQ(unit_count, 8) << "root, Filter, Mod, Mod/Slot 1, Mod/Slot 2, Engine, Effects, Effects/Distortion";

        for (int32_t i = 0; i < int32_t(std::size(expected)); ++i) {
            const Expected& e = expected[i];
            SCOPED_TRACE(e.id);
            v3_param_info info{};
            ASSERT_EQ(api(c)->get_parameter_info(c, i, &info), kOk);
            EXPECT_EQ(info.param_id, host_id(e.id));
            EXPECT_EQ(utf8(info.title), e.title);
            EXPECT_EQ(utf8(info.units), e.units);
            EXPECT_EQ(info.step_count, e.steps);
            EXPECT_NEAR(info.default_normalised_value, e.default_value, 1e-6);
            EXPECT_EQ(info.flags, e.flags);
            EXPECT_EQ(path_of(info.unit_id), e.unit_path);
            // A fresh controller has to report the default as its current value too, before a host
            // has set anything.
            EXPECT_NEAR(api(c)->get_parameter_normalised(c, info.param_id), e.default_value, 1e-6);
        }
        v3_param_info info{};
        // The index just past the list must be refused.
        EXPECT_NE(api(c)->get_parameter_info(c, int32_t(std::size(expected)), &info), kOk);
        EXPECT_TRUE(instance->close());
    }
}

TEST_F(Vst3Fixture, ParameterTextsGoBothWays) {
    // A value and the exact text it is shown as. Each row is checked in both directions.
    struct Text {
        const char* id;
        double normalized;
        const char* text;
    };
    const double n1000 = std::pow((1000.0 - 20.0) / 19980.0, 0.25);
    const Text texts[] = {
        {"level", 0.25, "0.25"}, {"tone", n1000, "1000 Hz"}, {"tone", 1.0, "20000 Hz"}, {"voices", 1.0, "8"},
        {"voices", 0.0, "1"},   {"drive", 1.0, "On"},         {"drive", 0.0, "Off"},       {"shape", 0.0, "Alpha"},
        {"shape", 0.5, "Beta"},  {"shape", 1.0, "Gamma"},
    };
    // Texts that a user might type but the plug-in would not write itself: other letter case,
    // surrounding spaces, a missing unit, or a number out of range. "9" for Voices is held at its
    // top value of 8, which is 1.0.
    struct Reading {
        const char* id;
        const char* text;
        double normalized;
    };
    const Reading readings[] = {
        {"shape", "gamma", 1.0}, {"shape", " BETA ", 0.5}, {"drive", "on", 1.0}, {"voices", "9", 1.0},
        {"tone", "20", 0.0},
    };
    // These have no reading as a value, and the adapter must say so instead of falling back to
    // some default.
    const char* refused[][2] = {{"tone", "loud"}, {"shape", "Delta"}, {"voices", ""}, {"drive", "maybe"}};

    HostContext host(false);
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        auto instance = make(mode, host);
        v3_edit_controller** c = instance->controller;
        for (const Text& t : texts) {
            SCOPED_TRACE(std::string(t.id) + " " + t.text);
            v3_str_128 out{};
            ASSERT_EQ(api(c)->get_parameter_string_for_value(c, host_id(t.id), t.normalized, out), kOk);
            EXPECT_EQ(utf8(out), t.text);
            auto in = utf16(t.text);
            // Starts outside the normalized range, so an output that was not written fails the
            // comparison below.
            double back = -1.0;
            ASSERT_EQ(api(c)->get_parameter_value_for_string(c, host_id(t.id), in.data(), &back), kOk);
            EXPECT_NEAR(back, t.normalized, 1e-5);
        }
        for (const Reading& r : readings) {
            auto in = utf16(r.text);
            double value = -1.0;
            EXPECT_EQ(api(c)->get_parameter_value_for_string(c, host_id(r.id), in.data(), &value), kOk) << r.text;
            EXPECT_NEAR(value, r.normalized, 1e-6) << r.text;
        }
        for (const auto& r : refused) {
            auto in = utf16(r[1]);
            double value = -1.0;
            EXPECT_EQ(api(c)->get_parameter_value_for_string(c, host_id(r[0]), in.data(), &value), kFalse) << r[1];
        }
        v3_str_128 out{};
        // The number 12345 belongs to none of the parameters, and an unknown id has to be an
        // error.
        EXPECT_NE(api(c)->get_parameter_string_for_value(c, 12345, 0.5, out), kOk);
        EXPECT_NEAR(api(c)->normalised_parameter_to_plain(c, host_id("tone"), n1000), 1000.0, 0.01);
        EXPECT_NEAR(api(c)->plain_parameter_to_normalised(c, host_id("voices"), 8.0), 1.0, 1e-9);
        // The plain value of a list is the index of its entry: 0.5 of two steps is entry 1, Beta.
        EXPECT_NEAR(api(c)->normalised_parameter_to_plain(c, host_id("shape"), 0.5), 1.0, 1e-9);

        EXPECT_EQ(api(c)->set_parameter_normalised(c, host_id("voices"), 0.5), kOk);
        // Half of seven steps is 3.5, which rounds up to step 4, so the value read back is 4/7 and
        // not the 0.5 that was set.
        EXPECT_NEAR(api(c)->get_parameter_normalised(c, host_id("voices")), 4.0 / 7.0, 1e-6) << "snapped to a step";
        // NaN is refused at the door, since it would survive clamping and rounding and reach the
        // audio.
        EXPECT_NE(api(c)->set_parameter_normalised(c, host_id("voices"), NAN), kOk);
        EXPECT_NE(api(c)->set_parameter_normalised(c, 12345, 0.5), kOk);
        EXPECT_TRUE(instance->close());
    }
}

// ---- processing

TEST_F(Vst3Fixture, NotesArriveAtTheirSampleOffsets) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    instance->activate();
    EventList events;
    events.note_on(100, 60, 0.8f);
    events.note_off(200, 60, 0.3f);
    // MIDI notes run from 0 to 127. This one and the -1 below lie just outside at either end, so
    // two of the four events are logged.
    events.note_on(10, 128, 1.0f);  // not a MIDI note: dropped
    events.note_on(20, -1, 1.0f);
    Block block(256);
    ASSERT_EQ(instance->process(block, nullptr, &events), kOk);

    const auto got = logged();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].at, 100u);
    EXPECT_EQ(uint8_t(got[0].event.type), kNoteOn);
    EXPECT_EQ(got[0].event.note, 60);
    EXPECT_FLOAT_EQ(got[0].event.value, 0.8f);
    EXPECT_EQ(got[1].at, 200u);
    EXPECT_EQ(uint8_t(got[1].event.type), kNoteOff);
    EXPECT_FLOAT_EQ(got[1].event.value, 0.3f);
    for (int i = 0; i < 256; ++i) {
        // Channel 1 carries the held-note count, so it is 1 from sample 100 up to and including
        // 199. The note-off at 200 already shows on its own sample.
        EXPECT_EQ(block.channel(1)[size_t(i)], i >= 100 && i < 200 ? 1.0f : 0.0f) << "sample " << i;
    }
    // No channel is flagged as silent, although parts of channel 1 are zero.
    EXPECT_EQ(block.bus.channel_silence_bitset, 0u);
}

TEST_F(Vst3Fixture, ParameterChangesApplyAtTheirSampleOffsets) {
    HostContext host(false);
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        // The modes share the module's record, and the call count below has to start from zero for
        // each.
        reset_();
        auto instance = make(mode, host);
        instance->activate();
        ParamChanges changes;
        changes.add(host_id("level"), {{0, 0.25}, {128, 0.75}, {200, 0.5}});
        // Falls on the same sample as a Level change, and one cut serves both.
        changes.add(host_id("voices"), {{128, 1.0}});
        changes.add(999, {{64, 1.0}});  // not ours: ignored
        Block block(256);
        ASSERT_EQ(instance->process(block, &changes), kOk);
        for (int i = 0; i < 256; ++i) {
            // A value holds from its offset up to the next one, with no ramp in between, hence the
            // exact comparison.
            const float expected = i < 128 ? 0.25f : i < 200 ? 0.75f : 0.5f;
            ASSERT_EQ(block.channel(0)[size_t(i)], expected) << "sample " << i;
        }
        // The pieces are 0 to 127, 128 to 199 and 200 to 255. The unknown parameter at 64 makes no
        // cut.
        EXPECT_EQ(record().process_calls, 3u) << "cut at 128 and 200";
        // The component's values are what the host saved; the controller learns them from the host.
        EXPECT_NE(instance->component_state().find("\"level\":0.5"), std::string::npos) << instance->component_state();
        EXPECT_TRUE(instance->close());
    }
}

TEST_F(Vst3Fixture, BlocksLongerThanTheSetUpMaximumArriveInPieces) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    // Promises the plug-in at most 64 frames per call, and the block below deliberately exceeds
    // that.
    instance->activate(44100.0, 64);
    EventList events;
    events.note_on(130, 60, 1.0f);
    Block block(200);
    ASSERT_EQ(instance->process(block, nullptr, &events), kOk);
    EXPECT_EQ(record().process_calls, 4u) << "64 + 64 + 64 + 8";
    ASSERT_EQ(record().event_count, 1u);
    // The note falls in the third piece at offset 2. Its logged position is 128 + 2, so the
    // adapter has to make event times relative to each piece.
    EXPECT_EQ(record().events[0].at, 130u);
    EXPECT_EQ(block.channel(1)[129], 0.0f);
    EXPECT_EQ(block.channel(1)[130], 1.0f);
}

TEST_F(Vst3Fixture, AnInactiveComponentOutputsSilence) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    Block block(32);
    // A host may process before it activates. The call succeeds with zeros, and the plug-in, which
    // has not been initialized, is not called.
    EXPECT_EQ(instance->process(block), kOk);
    EXPECT_EQ(record().process_calls, 0u);
    for (float sample : block.channel(0)) EXPECT_EQ(sample, 0.0f);
    instance->activate();
    api(instance->component)->set_active(instance->component, false);
    EXPECT_EQ(instance->process(block), kOk);
    // The count is still 0 after activating and deactivating, so the state at the time of the call
    // decides and not whether the component was once active.
    EXPECT_EQ(record().process_calls, 0u);
}

TEST_F(Vst3Fixture, MidiMappedControllersBecomeEventsMergedWithNotesInTimeOrder) {
    HostContext host(false);
    auto instance = make(ControllerMode::Separate, host);
    v3_midi_mapping** midi = instance->midi;

    struct Mapping {
        int16_t number;
        const char* id;
    };
    // Numbers up to 127 are MIDI controllers. VST3 adds 128 for channel pressure and 129 for pitch
    // bend.
    const Mapping mappings[] = {{1, "midi_cc_1"},     {2, "midi_cc_2"},     {11, "midi_cc_11"},
                                {64, "midi_cc_64"},   {120, "midi_cc_120"}, {123, "midi_cc_123"},
                                {128, "midi_channel_pressure"}, {129, "midi_pitch_bend"}};
    for (const Mapping& m : mappings) {
        // The first, a middle and the last MIDI channel lead to the same parameter, as the adapter
        // does not tell channels apart.
        for (int16_t channel : {0, 9, 15}) {
            v3_param_id id = 0;
            ASSERT_EQ(v3_cpp_obj(midi)->get_midi_controller_assignment(midi, 0, channel, m.number, &id), kOk);
            EXPECT_EQ(id, host_id(m.id)) << m.number;
        }
    }
    v3_param_id id = 0;
    // Controller 7 is not among the mapped ones, bus 1 does not exist, and channel 16 is one past
    // the last.
    EXPECT_EQ(v3_cpp_obj(midi)->get_midi_controller_assignment(midi, 0, 0, 7, &id), kFalse);
    EXPECT_EQ(v3_cpp_obj(midi)->get_midi_controller_assignment(midi, 1, 0, 1, &id), kFalse);
    EXPECT_EQ(v3_cpp_obj(midi)->get_midi_controller_assignment(midi, 0, 16, 1, &id), kFalse);

    instance->activate();
    ParamChanges changes;
    // Hosts map a MIDI bend to bend / 16383: 12287 and the centre 8192.
    changes.add(host_id("midi_pitch_bend"), {{10, 12287.0 / 16383.0}, {50, 8192.0 / 16383.0}});
    changes.add(host_id("midi_cc_64"), {{50, 1.0}});
    changes.add(host_id("midi_channel_pressure"), {{70, 0.4}});
    changes.add(host_id("midi_cc_123"), {{90, 1.0}});
    EventList events;
    events.note_on(40, 60, 1.0f);
    events.note_on(50, 64, 0.5f);
    events.note_off(60, 60);
    Block block(128);
    ASSERT_EQ(instance->process(block, &changes, &events), kOk);

    // One logged event in the order the plug-in should see it. Events that concern no single key
    // carry note -1.
    struct Expected {
        uint64_t at;
        uint8_t type;
        uint8_t controller;
        int16_t note;
        float value;
    };
    // Three things happen at sample 50, and the bend and the pedal come before the note, so the
    // note starts with the controllers already in place.
    const Expected expected[] = {
        {10, kBend, 0, -1, 0.5f + 0.5f * 4095.0f / 8191.0f}, {40, kNoteOn, 0, 60, 1.0f}, {50, kBend, 0, -1, 0.5f},
        {50, kController, 64, -1, 1.0f}, {50, kNoteOn, 0, 64, 0.5f},      {60, kNoteOff, 0, 60, 0.0f},
        {70, kPressure, 0, -1, 0.4f},   {90, kController, 123, -1, 1.0f},
    };
    const auto got = logged();
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].at, expected[i].at);
        EXPECT_EQ(uint8_t(got[i].event.type), expected[i].type);
        EXPECT_EQ(got[i].event.controller, expected[i].controller);
        EXPECT_EQ(got[i].event.note, expected[i].note);
        EXPECT_FLOAT_EQ(got[i].event.value, expected[i].value);
    }
    EXPECT_EQ(got[2].event.value, 0.5f) << "the bend's centre is no bend at all";
    // A parameter change would split the block, as a test above shows. Controllers travel in the
    // event queue with their own times and need no cut.
    EXPECT_EQ(record().process_calls, 1u) << "controllers do not cut the block";
    EXPECT_EQ(instance->component_state().find("midi_"), std::string::npos) << "controllers are not saved";
}

TEST_F(Vst3Fixture, TempoComesFromTheProcessContext) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    instance->activate();
    Block block(32);
    v3_process_context context{};
    context.bpm = 140.0;
    context.state = V3_PROCESS_CTX_TEMPO_VALID;
    instance->process(block, nullptr, nullptr, &context);
    EXPECT_TRUE(record().has_tempo);
    EXPECT_EQ(record().tempo, 140.0);

    // The struct still holds 140 from the first block, so the adapter has to go by the flag and
    // not by the number.
    context.state = V3_PROCESS_CTX_PLAYING;  // a tempo without its flag is not one
    instance->process(block, nullptr, nullptr, &context);
    EXPECT_FALSE(record().has_tempo);
    // No context at all counts as no tempo, and the earlier one is not remembered.
    instance->process(block);
    EXPECT_FALSE(record().has_tempo);
}

TEST_F(Vst3Fixture, BlocksWithoutSamplesOrBuffersAreHandled) {
    HostContext host(false);
    auto instance = make(ControllerMode::SameObject, host);
    instance->activate();

    // A block of no samples and no buffers: values are taken, events wait for the next block.
    Block empty(0);
    // Hosts send blocks like this to pass on parameter changes while no audio runs.
    empty.data()->num_output_buses = 0;
    empty.data()->outputs = nullptr;
    ParamChanges changes;
    changes.add(host_id("level"), {{0, 0.9}});
    EventList events;
    events.note_on(0, 61, 1.0f);
    EXPECT_EQ(instance->process(empty, &changes, &events), kOk);
    EXPECT_EQ(record().process_calls, 0u);

    Block block(16);
    EXPECT_EQ(instance->process(block), kOk);
    // The value arrived with the empty block, which did not call the plug-in, and holds from the
    // first sample of the next one.
    EXPECT_EQ(block.channel(0)[0], 0.9f);
    ASSERT_EQ(record().event_count, 1u);
    EXPECT_EQ(record().events[0].event.note, 61);
    // The waiting note lands at the start of the next block, and it is logged once.
    EXPECT_EQ(record().events[0].at, 0u);

    // Samples but no buffers: the plug-in still runs, without channels.
    Block unbuffered(64);
    unbuffered.data()->outputs = nullptr;
    EventList more;
    more.note_off(5, 61);
    // The event must be consumed although there is nowhere to write, or the note would hang.
    EXPECT_EQ(instance->process(unbuffered, nullptr, &more), kOk);
    EXPECT_EQ(record().last_channels, 0u);
    EXPECT_EQ(record().event_count, 2u);

    Block null_channels(64);
    // Here the bus is present and its channel list is missing, which is a different null from the
    // one above and needs its own check.
    null_channels.bus.channel_buffers_32 = nullptr;
    EXPECT_EQ(instance->process(null_channels), kOk);
    EXPECT_EQ(record().last_channels, 0u);

    Block mono(64, 1);
    EXPECT_EQ(instance->process(mono), kOk);
    // A host may offer fewer channels than the stereo bus has, and the plug-in is told how many
    // there are.
    EXPECT_EQ(record().last_channels, 1u);

    Block negative(-5);
    // A negative length is accepted without an error, whereas missing process data is refused.
    EXPECT_EQ(instance->process(negative), kOk);
    EXPECT_NE(api(instance->processor)->process(instance->processor, nullptr), kOk);
}

// ---- state

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // Goes on searching behind the inserted text, so a replacement that contains the searched text
    // is not replaced again. The searched text must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_F(Vst3Fixture, StateRoundTripsThroughTheComponentAndIntoTheController) {
    HostContext host(false);
    std::string saved;
    {
        auto source = make(ControllerMode::SameObject, host);
        source->activate();
        ParamChanges changes;
        changes.add(host_id("level"), {{0, 0.25}});
        changes.add(host_id("shape"), {{0, 1.0}});
        changes.add(host_id("tone"), {{0, 0.123}});
        Block block(8);
        // One short block is enough for the component to take over the three values before it is
        // saved.
        source->process(block, &changes);
        saved = source->component_state();
        EXPECT_TRUE(source->close());
    }
    ASSERT_NE(saved.find("\"plugin\":\"com.molvaneth.test-fixture\""), std::string::npos) << saved;
    ASSERT_NE(saved.find("\"ui-zoom\""), std::string::npos) << saved;

    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        auto target = make(mode, host);
        MemoryStream in(saved);
        in.chunk_limit = 7;  // streams may hand out a few bytes at a time
        ASSERT_EQ(api(target->component)->set_state(target->component, in.stream()), kOk);
        // Saving straight after loading has to give identical bytes, which covers the persisted
        // fields as well as the parameters.
        EXPECT_EQ(target->component_state(), saved) << "the same values give the same bytes";

        // The first stream has been read to its end, so the controller gets a fresh one over the
        // same bytes. A host passes the component's state on like this so that both halves show
        // the same values.
        MemoryStream for_controller(saved);
        ASSERT_EQ(api(target->controller)->set_component_state(target->controller, for_controller.stream()), kOk);
        EXPECT_DOUBLE_EQ(target->value("Level"), 0.25);
        EXPECT_DOUBLE_EQ(target->value("Shape"), 1.0);
        // Tone is stored as a frequency and passes through the skewed range twice, so it comes
        // back close to 0.123 but not to the last bit.
        EXPECT_NEAR(target->value("Tone"), 0.123, 1e-6);

        // The controller's own state is empty and accepted back.
        MemoryStream controller_state;
        EXPECT_EQ(api(target->controller)->get_state(target->controller, controller_state.stream()), kOk);
        EXPECT_EQ(api(target->controller)->set_state(target->controller, controller_state.stream()), kOk);
        EXPECT_TRUE(target->close());
        // The adapter may use a stream during the call but must not keep a reference to it.
        EXPECT_EQ(in.refs(), 0);
        EXPECT_EQ(for_controller.refs(), 0);
    }
}

TEST_F(Vst3Fixture, BadStateStreamsAreRefusedAndChangeNothing) {
    HostContext host(false);
    auto source = make(ControllerMode::SameObject, host);
    // 0.125 is exact in binary and is written as those digits, which the altered text further down
    // has to find in order to replace it.
    api(source->controller)->set_parameter_normalised(source->controller, host_id("level"), 0.125);
    const std::string good = source->component_state();
    source->close();

    struct Bad {
        const char* what;
        std::string bytes;
        bool fail_reads;
    };
    // Each row spoils a valid state in one respect. Where the replacement found nothing to change,
    // the state would still be valid and load, and the test would fail instead of passing by
    // accident.
    const Bad bad[] = {
        {"empty", "", false},
        {"cut short", good.substr(0, good.size() / 2), false},
        {"not JSON", "\x01\x02garbage", false},
        {"another plug-in's", replace_all(good, "com.molvaneth.test-fixture", "org.example.other"), false},
        {"unknown version", replace_all(good, "\"version\":1", "\"version\":99"), false},
        {"a value that is not a number", replace_all(good, "\"level\":0.125", "\"level\":\"loud\""), false},
        {"unreadable", good, true},
    };
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        auto target = make(mode, host);
        // Differs from the 0.125 in the saved state, so even a partial load would show.
        api(target->controller)->set_parameter_normalised(target->controller, host_id("level"), 0.75);
        const std::string before = target->component_state();
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.what);
            MemoryStream stream(b.bytes);
            stream.fail_reads = b.fail_reads;
            EXPECT_EQ(api(target->component)->set_state(target->component, stream.stream()), kFalse);
            MemoryStream again(b.bytes);
            again.fail_reads = b.fail_reads;
            EXPECT_EQ(api(target->controller)->set_component_state(target->controller, again.stream()), kFalse);
            // Compares the whole state, so a parameter changed before the error was found is
            // noticed as well.
            EXPECT_EQ(target->component_state(), before);
            EXPECT_DOUBLE_EQ(target->value("Level"), 0.75);
        }
        EXPECT_EQ(api(target->component)->set_state(target->component, nullptr), kFalse);
        EXPECT_TRUE(target->close());
    }
}

// ---- editor

#ifdef _WIN32
constexpr const char* kNativeWindow = "HWND";
#else
constexpr const char* kNativeWindow = "X11EmbedWindowID";
#endif

TEST_F(Vst3Fixture, TheEditorOpensInTheHostWindowAsAView) {
    auto gesture = reinterpret_cast<fixture::GestureFn>(module_->symbol("fixture_editor_gesture"));
    auto resize = reinterpret_cast<fixture::ResizeFn>(module_->symbol("fixture_editor_resize"));
    ASSERT_TRUE(gesture && resize);
    HostContext host(false);
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        reset_();
        ComponentHandler handler;
        PlugFrame frame;
        {
            auto instance = make(mode, host);
            v3_edit_controller** c = instance->controller;
            api(c)->set_component_handler(c, handler.handler());
            EXPECT_EQ(api(c)->create_view(c, "settings"), nullptr);
            v3_plugin_view** view = api(c)->create_view(c, "editor");
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(record().editor_api, 2) << "the editor is told it runs in VST3";

            EXPECT_EQ(api(view)->is_platform_type_supported(view, kNativeWindow), kTrue);
            EXPECT_EQ(api(view)->is_platform_type_supported(view, "NSView"), kFalse);
            v3_view_rect rect{};
            ASSERT_EQ(api(view)->get_size(view, &rect), kOk);
            EXPECT_EQ(rect.right - rect.left, 640);
            EXPECT_EQ(rect.bottom - rect.top, 480);

            // An invented handle. It must merely arrive unchanged, as the test editor records the
            // parent and opens no window.
            void* parent = reinterpret_cast<void*>(uintptr_t(0x5A5A));
            EXPECT_EQ(api(view)->attached(view, parent, "NSView"), kFalse);
            // The frame comes before attached(), because the editor takes its timer from the
            // frame's run loop when it opens.
            ASSERT_EQ(api(view)->set_frame(view, frame.frame()), kOk);
            ASSERT_EQ(api(view)->attached(view, parent, kNativeWindow), kOk);
            EXPECT_EQ(record().editor_parent, 0x5A5Au);
            EXPECT_TRUE(record().editor_visible);
            ASSERT_EQ(frame.timer_count(), 1u) << "the editor runs on the frame's run loop";
            frame.run_timers();
            frame.run_timers();
            EXPECT_EQ(record().editor_idles, 2);

            // Sizes: the host's proposals are adjusted, its new sizes taken.
            EXPECT_EQ(api(view)->can_resize(view), kTrue);
            // A proposal of 50 by 50 grows to the editor's minimum of 200 by 100. Asking for the
            // constraint changes the rectangle and not the editor.
            v3_view_rect small{10, 10, 60, 60};
            ASSERT_EQ(api(view)->check_size_constraint(view, &small), kOk);
            EXPECT_EQ(small.right - small.left, 200);
            EXPECT_EQ(small.bottom - small.top, 100);
            v3_view_rect large{0, 0, 800, 600};
            ASSERT_EQ(api(view)->on_size(view, &large), kOk);
            EXPECT_EQ(record().editor_width, 800u);

            auto scale = query<v3_plugin_view_content_scale>(view, v3_plugin_view_content_scale_iid);
            ASSERT_NE(scale, nullptr);
            EXPECT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, 2.0f), kOk);
            EXPECT_EQ(record().editor_scale, 2.0);
            // A factor of zero is turned down.
            EXPECT_NE(v3_cpp_obj(scale)->set_content_scale_factor(scale, 0.0f), kOk);
            release(scale);

            // The editor asks for a size: through the frame, answered with onSize or not.
            EXPECT_TRUE(resize(1000, 700));
            ASSERT_EQ(frame.resizes.size(), 1u);
            EXPECT_EQ(frame.resizes[0].right, 1000);
            EXPECT_EQ(record().editor_width, 1000u);
            // Some hosts resize their window without calling onSize back. The adapter then has to
            // give the editor its new size itself, and the height below shows that it did.
            frame.answers_with_on_size = false;
            EXPECT_TRUE(resize(900, 650));
            EXPECT_EQ(record().editor_height, 650u);

            // Gestures reach the host, and the controller's value follows.
            const v3_param_id gain = host_id("level");
            gesture(0.25f);
            // The host needs the begin, the change and the end in this order to record one edit.
            // The begin and the end carry no value, so it stands as 0.
            const std::vector<ComponentHandler::Edit> expected{{'b', gain, 0.0}, {'p', gain, 0.25}, {'e', gain, 0.0}};
            EXPECT_EQ(handler.edits, expected);
            EXPECT_DOUBLE_EQ(instance->value("Level"), 0.25);

            ASSERT_EQ(api(view)->removed(view), kOk);
            EXPECT_EQ(record().editors_alive, 0) << "removing the view closes the editor";
            // The timer has to go along with the editor, or the run loop would call into one that
            // no longer exists.
            EXPECT_EQ(frame.timer_count(), 0u);
            // Attached again, the view opens a new editor.
            ASSERT_EQ(api(view)->attached(view, parent, kNativeWindow), kOk);
            EXPECT_EQ(record().editors_alive, 1);
            EXPECT_EQ(record().editors_made, 2);
            api(view)->removed(view);
            api(view)->set_frame(view, nullptr);
            // The last reference goes here, after the frame has been taken away, and the instance
            // can then close with nothing holding it.
            EXPECT_EQ(release(view), 0u);
            EXPECT_TRUE(instance->close());
        }
        EXPECT_EQ(frame.refs(), 0);
        EXPECT_EQ(handler.refs(), 0);
    }
}

// A separate controller connected to its component in this process opens the editor on the
// instance that processes: what the audio side publishes reaches the editor, and its gestures and
// notes act there at once.
TEST_F(Vst3Fixture, ASeparateControllersEditorWorksOnTheProcessingInstance) {
    auto gesture = reinterpret_cast<fixture::GestureFn>(module_->symbol("fixture_editor_gesture"));
    ASSERT_TRUE(gesture);
    for (const bool host_makes_messages : {true, false}) {
        SCOPED_TRACE(host_makes_messages ? "messages from the host" : "messages of our own");
        // The second argument decides whether the host can create the messages through which the
        // two halves find each other. Without them the adapter has to bring its own.
        HostContext host(false, host_makes_messages);
        ComponentHandler handler;
        auto instance = make(ControllerMode::Separate, host);
        v3_edit_controller** c = instance->controller;
        api(c)->set_component_handler(c, handler.handler());
        instance->activate();
        Block block(128);
        // Gives the processing instance 128 frames of history. An editor opened on some other
        // instance would report 0.
        ASSERT_EQ(instance->process(block), kOk);

        v3_plugin_view** view = api(c)->create_view(c, "editor");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(record().editor_instance_frames, 128u) << "the editor's instance is the one that processed";
        gesture(0.25f);
        EXPECT_EQ(handler.edits.size(), 3u) << "the gesture still goes to the host";
        Block after(4);
        // No parameter changes are passed in, so the new value can only have come straight from
        // the editor.
        ASSERT_EQ(instance->process(after), kOk);
        EXPECT_EQ(after.channel(0)[0], 0.25f) << "the processing instance has the editor's value";

        // The failure is expected: the view is still open and keeps both halves alive until it is
        // released below.
        EXPECT_FALSE(instance->close()) << "the view holds the controller and the component";
        EXPECT_EQ(release(view), 0u);
        EXPECT_EQ(record().editors_alive, 0);
    }
}

TEST_F(Vst3Fixture, TheEditorRunsOnTheContextsRunLoopWhenTheFrameHasNone) {
    HostContext host(true);
    PlugFrame frame(false);
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        auto instance = make(mode, host);
        // The adapter may already have a timer of its own on this run loop, so the editor's is
        // counted relative to what is there.
        const size_t before = host.timer_count();
        v3_plugin_view** view = api(instance->controller)->create_view(instance->controller, "editor");
        ASSERT_NE(view, nullptr);
        api(view)->set_frame(view, frame.frame());
        ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(1)), kNativeWindow), kOk);
        EXPECT_EQ(host.timer_count(), before + 1);
        // The record is not reset between the modes, so the idle count too is compared with its
        // value just before.
        const int idles = record().editor_idles;
        host.run_timers();
        EXPECT_EQ(record().editor_idles, idles + 1);
        api(view)->removed(view);
        EXPECT_EQ(host.timer_count(), before);
        release(view);
        EXPECT_TRUE(instance->close());
    }
    EXPECT_EQ(frame.refs(), 0);
}

TEST_F(Vst3Fixture, AViewKeepsItsControllerAliveUntilReleased) {
    HostContext host(false);
    auto instance = make(ControllerMode::Separate, host);
    v3_plugin_view** view = api(instance->controller)->create_view(instance->controller, "editor");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(instance->close()) << "the view still holds the controller";
    v3_view_rect rect{};
    // The host has let go of the controller, and the view must still be able to answer.
    EXPECT_EQ(api(view)->get_size(view, &rect), kOk);
    EXPECT_EQ(release(view), 0u);
    EXPECT_EQ(record().editors_alive, 0);
}

// ---- latency

struct LatencyCase {
    ControllerMode mode;
    bool run_loop;
    bool host_makes_messages;
};

TEST_F(Vst3Fixture, LatencyChangesAreAnnouncedOnceFromTheMainThread) {
    const LatencyCase cases[] = {
        {ControllerMode::SameObject, true, true},
        {ControllerMode::Separate, true, true},
        {ControllerMode::Separate, true, false},
        {ControllerMode::SameObject, false, true},
        {ControllerMode::Separate, false, true},
    };
    for (const LatencyCase& c : cases) {
        SCOPED_TRACE(std::string(mode_name(c.mode)) + (c.run_loop ? ", run loop" : ", no run loop") +
                     (c.host_makes_messages ? "" : ", host makes no messages"));
        HostContext host(c.run_loop, c.host_makes_messages);
        ComponentHandler handler;
        {
            auto instance = make(c.mode, host);
            api(instance->controller)->set_component_handler(instance->controller, handler.handler());
            instance->activate();
            // With a run loop the adapter polls for news from the audio thread by timer. Without
            // one it registers nothing and has to use other occasions.
            EXPECT_EQ(host.timer_count(), c.run_loop ? 1u : 0u);
            // Stands for whatever gives the adapter a chance to act on the main thread under this
            // kind of host.
            const auto main_thread_turn = [&] {
                if (c.run_loop) {
                    host.run_timers();
                } else {
                    instance->component_state();  // any main-thread call on the component
                }
            };
            // Drive goes through the processor, as automation would, so the latency changes inside
            // the audio call.
            const auto set_drive = [&](double value) {
                ParamChanges changes;
                changes.add(host_id("drive"), {{0, value}});
                Block block(32);
                instance->process(block, &changes);
            };
            v3_audio_processor** p = instance->processor;

            set_drive(1.0);
            // The new figure can be read at once, while its announcement waits for the main
            // thread.
            EXPECT_EQ(api(p)->get_latency_samples(p), 31u);
            EXPECT_TRUE(handler.restarts.empty()) << "never from the audio thread";
            main_thread_turn();
            ASSERT_EQ(handler.restarts.size(), 1u);
            EXPECT_EQ(handler.restarts[0], V3_RESTART_LATENCY_CHANGED);

            set_drive(1.0);
            main_thread_turn();
            EXPECT_EQ(handler.restarts.size(), 1u) << "unchanged latency is not announced";

            set_drive(0.0);
            main_thread_turn();
            // A second turn with nothing new must not repeat the announcement, so the total rises
            // from 1 to 2 and no further.
            main_thread_turn();
            EXPECT_EQ(handler.restarts.size(), 2u);
            EXPECT_EQ(api(p)->get_latency_samples(p), 0u);
            EXPECT_TRUE(instance->close());
        }
        // Checked after the instance is gone, since a timer left behind would call into freed
        // objects.
        EXPECT_EQ(host.timer_count(), 0u) << "the timer is unregistered";
        EXPECT_TRUE(host.all_messages_released());
        EXPECT_EQ(handler.refs(), 0);
        EXPECT_EQ(host.refs(), 0);
    }
}

TEST_F(Vst3Fixture, LatencyChangeWaitsForAHandlerSetLater) {
    HostContext host(true);
    ComponentHandler handler;
    auto instance = make(ControllerMode::Separate, host);
    instance->activate();
    ParamChanges changes;
    changes.add(host_id("drive"), {{0, 1.0}});
    Block block(32);
    instance->process(block, &changes);
    host.run_timers();
    // The timer has run without a handler to tell. The news must stay pending and not be dropped.
    EXPECT_TRUE(handler.restarts.empty());
    api(instance->controller)->set_component_handler(instance->controller, handler.handler());
    // Setting the handler delivers the pending change at once, with no further turn of the timer,
    // and exactly once.
    EXPECT_EQ(handler.restarts, std::vector<int32_t>{V3_RESTART_LATENCY_CHANGED});
    // A null handler is the host's way to take its own back, and the adapter has to release the
    // reference then and not at the end.
    api(instance->controller)->set_component_handler(instance->controller, nullptr);
    EXPECT_EQ(handler.refs(), 0);
    EXPECT_TRUE(instance->close());
}

}  // namespace
