// The CLAP adapter, driven through a built test plug-in module exactly as a host drives it.
#include <gtest/gtest.h>

#include <clap/ext/audio-ports.h>
#include <clap/ext/note-ports.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/clap/fixture_module.h"

namespace {

using namespace clap_tests;

// Each parameter the table below expects a host to automate carries both flags together; latency,
// preset and order carry neither. Flags are compared whole, so an extra flag fails as surely as a
// missing one.
constexpr clap_param_info_flags kAutomation = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
constexpr clap_param_info_flags kIsEnum = 1u << 16;

// ---- identity and ports

TEST_F(FixtureModule, EntryAndFactoryPublishOneDescriptorAtClap122) {
    const clap_plugin_entry_t& entry = module_->entry();
    EXPECT_EQ(entry.clap_version.major, 1u);
    EXPECT_EQ(entry.clap_version.minor, 2u);
    EXPECT_EQ(entry.clap_version.revision, 2u);
    EXPECT_EQ(entry.get_factory("clap.no-such-factory"), nullptr);

    const clap_plugin_factory_t& factory = module_->factory();
    ASSERT_EQ(factory.get_plugin_count(&factory), 1u);
    EXPECT_EQ(factory.get_plugin_descriptor(&factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = factory.get_plugin_descriptor(&factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_STREQ(d->id, "com.molvaneth.test-fixture");
    EXPECT_STREQ(d->name, "Fixture");
    EXPECT_STREQ(d->vendor, "Molvaneth");
    EXPECT_STREQ(d->version, "0.0.1");
    EXPECT_STREQ(d->features[0], "instrument");
    EXPECT_STREQ(d->features[1], "stereo");
    EXPECT_EQ(d->features[2], nullptr);
    // Compares pointers, not contents: an instance must hand out the very descriptor the factory
    // publishes.
    EXPECT_EQ(instance().plugin().desc, d);

    // A bare host whose four callbacks are null. Both creations below have to be turned down on
    // their arguments: the first has an unknown id, the second the right id but no host at all.
    clap_host_t host{CLAP_VERSION, nullptr, "h", "v", "", "1", nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(factory.create_plugin(&factory, &host, "com.other.plugin"), nullptr);
    EXPECT_EQ(factory.create_plugin(&factory, nullptr, d->id), nullptr);
}

TEST_F(FixtureModule, OneStereoMainOutputAndOneNoteInputPreferringClap) {
    const auto* audio = instance().extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    const clap_plugin_t* p = &instance().plugin();
    EXPECT_EQ(audio->count(p, true), 0u);
    ASSERT_EQ(audio->count(p, false), 1u);
    clap_audio_port_info_t port{};
    ASSERT_TRUE(audio->get(p, 0, false, &port));
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_EQ(port.flags & CLAP_AUDIO_PORT_IS_MAIN, uint32_t(CLAP_AUDIO_PORT_IS_MAIN));
    EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
    EXPECT_EQ(port.in_place_pair, CLAP_INVALID_ID);
    EXPECT_FALSE(audio->get(p, 1, false, &port));
    EXPECT_FALSE(audio->get(p, 0, true, &port));

    const auto* notes = instance().extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(p, false), 0u);
    ASSERT_EQ(notes->count(p, true), 1u);
    clap_note_port_info_t note{};
    ASSERT_TRUE(notes->get(p, 0, true, &note));
    EXPECT_STREQ(note.name, "Note Input");
    EXPECT_EQ(note.supported_dialects, uint32_t(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(note.preferred_dialect, uint32_t(CLAP_NOTE_DIALECT_CLAP));
    EXPECT_FALSE(notes->get(p, 0, false, &note));

    EXPECT_NE(instance().extension<void>("clap.gui"), nullptr) << "the fixture has an editor";
}

// Sets or clears the environment variable that makes the fixture's parameter ids clash. It belongs
// to the whole process, so whoever sets it has to clear it again, or instances created later would
// be affected too.
void set_clash(bool on) {
#ifdef _WIN32
    _putenv_s(fixture::kClashVariable, on ? "1" : "");
#else
    if (on) {
        ::setenv(fixture::kClashVariable, "1", 1);
    } else {
        ::unsetenv(fixture::kClashVariable);
    }
#endif
}

TEST_F(FixtureModule, CreationFailsWhenParameterIdsHashAlike) {
    set_clash(true);
    auto clashing = Instance::create(*module_);
    set_clash(false);
    EXPECT_FALSE(clashing);
}

// ---- parameters

TEST_F(FixtureModule, ParametersInMapOrderWithIdsGroupsRangesAndFlags) {
    // One row per parameter, in index order. There is no minimum column because the loop expects 0
    // for every one, and max is the last step rather than the number of steps: steps ends at 15
    // for sixteen positions.
    struct Expected {
        const char* id;
        const char* name;
        const char* module;
        clap_param_info_flags flags;
        double max;
        double default_value;
    };
    // The cutoff's normalized value is the fourth root of its place between 20 Hz and 20 kHz. For
    // 1000 Hz that is (1000 - 20) / 19980 = 0.049, whose fourth root is about 0.471.
    const double cutoff_default = std::pow(980.0 / 19980.0, 0.25);
    const Expected expected[] = {
        {"gain", "Gain", "", kAutomation, 1.0, 0.5},
        {"mode", "Mode", "", CLAP_PARAM_IS_STEPPED | kIsEnum | kAutomation, 2.0, 1.0},
        {"steps", "Steps", "", CLAP_PARAM_IS_STEPPED | kAutomation, 15.0, 3.0},
        {"on", "On", "", CLAP_PARAM_IS_STEPPED | kAutomation, 1.0, 1.0},
        {"filt_cutoff", "Cutoff", "Filter", kAutomation, 1.0, cutoff_default},
        {"mod_amt_1", "Amount", "Mod/Slot 1", kAutomation, 1.0, 0.5},
        {"mod_amt_2", "Amount", "Mod/Slot 2", kAutomation, 1.0, 0.75},
        {"latency", "Latency", "", CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY, 64.0, 0.0},
        {"preset", "Preset", "", CLAP_PARAM_IS_STEPPED, 9.0, 0.0},
        {"level", "Level", "", kAutomation, 1.0, fixture::kLevelDefault},
        {"tone", "Tone", "Filter", kAutomation, 1.0, cutoff_default},
        {"voices", "Voices", "Engine", CLAP_PARAM_IS_STEPPED | kAutomation, 7.0, 3.0},
        {"drive", "Drive", "Effects/Distortion", CLAP_PARAM_IS_STEPPED | kAutomation, 1.0, 0.0},
        {"shape", "Shape", "Effects/Distortion", CLAP_PARAM_IS_STEPPED | kIsEnum | kAutomation, 2.0, 1.0},
        {"order", "Order", "Effects", CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY, 7.0, 0.0},
    };
    ASSERT_EQ(instance().param_count(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        const auto info = instance().param_info(i);
        ASSERT_TRUE(info);
        // The host sees a hash of the text id, not the index, so moving a parameter within the map
        // leaves its id as it was.
        EXPECT_EQ(info->id, hash_param_id(e.id));
        EXPECT_STREQ(info->name, e.name);
        EXPECT_STREQ(info->module, e.module);
        EXPECT_EQ(info->flags, e.flags);
        EXPECT_EQ(info->min_value, 0.0);
        EXPECT_EQ(info->max_value, e.max);
        EXPECT_NEAR(info->default_value, e.default_value, 1e-6);
        EXPECT_NEAR(value_of(e.id), e.default_value, 1e-6) << "a fresh instance holds the defaults";
    }
    EXPECT_FALSE(instance().param_info(std::size(expected)));
    EXPECT_FALSE(instance().param_value(12345));
}

TEST_F(FixtureModule, ValueToTextAndBackThroughEveryKindOfParameter) {
    struct Case {
        const char* id;
        double value;
        const char* text;
    };
    // Gain shows 4 times the square of its value: 0.5 gives 4 * 0.25 = 1 and 1.0 gives 4. Steps
    // shows its value plus one, so 15 reads as 16, while latency shows the value itself.
    const Case cases[] = {
        {"gain", 0.5, "1 x"},         {"gain", 1.0, "4 x"},          {"gain", 0.0, "0 x"},
        {"mode", 0.0, "Saw"},         {"mode", 2.0, "Noise"},        {"steps", 0.0, "1"},
        {"steps", 15.0, "16"},        {"on", 0.0, "Off"},            {"on", 1.0, "On"},
        {"filt_cutoff", 1.0, "20.0 kHz"}, {"filt_cutoff", 0.0, "20 Hz"}, {"latency", 31.0, "31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.text);
        const auto text = instance().value_to_text(hash_param_id(c.id), c.value);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
        // Parses the table's text, not the text just produced, so a formatting error above does
        // not carry over into the parsing check.
        const auto back = instance().text_to_value(hash_param_id(c.id), c.text);
        ASSERT_TRUE(back);
        EXPECT_NEAR(*back, c.value, 1e-6);
    }
}

TEST_F(FixtureModule, TextToValueReadsHostIdsUnitsAndRejectsNonsense) {
    struct Case {
        const char* id;
        const char* text;
        bool accepted;
        double value;
    };
    // The same fourth root for 2500 Hz: 2480 / 19980 = 0.124, which gives about 0.594.
    const double cutoff_2k5 = std::pow((2500.0 - 20.0) / 19980.0, 0.25);
    // Variant names match in either case and with spaces round them. Numbers are read in displayed
    // units, then rounded and clamped: 4.4 is nearest to step 4, which is value 3, and 99 ends on
    // the last value, 15. For gain, 2 = 4 * v * v gives v = sqrt(0.5).
    const Case cases[] = {
        {"mode", "square", true, 1.0},     {"mode", " NOISE ", true, 2.0},   {"mode", "Triangle", false, 0.0},
        {"steps", "99", true, 15.0},       {"steps", "4.4", true, 3.0},      {"steps", "four", false, 0.0},
        {"on", "yes", true, 1.0},          {"on", "maybe", false, 0.0},      {"gain", "2 x", true, std::sqrt(0.5)},
        {"gain", "", false, 0.0},          {"filt_cutoff", "2.5 kHz", true, cutoff_2k5},
        {"filt_cutoff", "loud", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " \"" + c.text + "\"");
        const auto value = instance().text_to_value(hash_param_id(c.id), c.text);
        ASSERT_EQ(value.has_value(), c.accepted);
        if (value) {
            EXPECT_NEAR(*value, c.value, 1e-6);
        }
    }
    EXPECT_FALSE(instance().text_to_value(7, "1"));
    EXPECT_FALSE(instance().value_to_text(7, 0.5));
    EXPECT_FALSE(instance().value_to_text(hash_param_id("gain"), std::nan("")));
}

TEST_F(FixtureModule, FlushSetsValuesAndStepsTakeTheNearestWholeStep) {
    set_param("gain", 0.25);
    // The range of steps is 0 to 15 in whole steps, so 7.4 settles on 7. The two parameters set
    // past their range below, mode at 5 and mod_amt_2 at -3, are pulled to the nearer end instead
    // of being ignored.
    set_param("steps", 7.4);
    set_param("mode", 5.0);
    set_param("on", 0.0);
    set_param("mod_amt_2", -3.0);
    EXPECT_DOUBLE_EQ(value_of("gain"), 0.25);
    EXPECT_EQ(value_of("steps"), 7.0);
    EXPECT_EQ(value_of("mode"), 2.0) << "clamped to the last variant";
    EXPECT_EQ(value_of("on"), 0.0);
    EXPECT_EQ(value_of("mod_amt_2"), 0.0) << "clamped to the range";

    EventList unknown;
    unknown.param_value(0, 99, 1.0);
    instance().flush_params(unknown);  // an unknown id changes nothing and does not crash
    EXPECT_DOUBLE_EQ(value_of("gain"), 0.25);
}

TEST_F(FixtureModule, ParamEventsInABlockTakeEffectBeforeItInOrder) {
    start();
    EventList events;
    // Two changes to one parameter in the same block: reading 9 afterwards shows that the later
    // one was applied last. Were the order turned round, 2 would remain.
    events.param_value(10, hash_param_id("steps"), 2.0);
    events.param_value(200, hash_param_id("steps"), 9.0);
    events.param_mod(5, hash_param_id("gain"), 0.25);
    run(256, &events);
    EXPECT_EQ(value_of("steps"), 9.0);
    EXPECT_DOUBLE_EQ(value_of("gain"), 0.5) << "modulation does not change the value the host set";
}

// ---- state

TEST_F(FixtureModule, StateRestoresExactlyTheSavedValues) {
    // Six parameters leave their defaults, among them continuous, enum, stepped and on/off ones.
    // The long fraction would show any shortening of the number in the saved text.
    set_param("gain", 0.123456789);
    set_param("mode", 2.0);
    set_param("steps", 11.0);
    set_param("on", 0.0);
    set_param("filt_cutoff", 0.3);
    set_param("mod_amt_1", 0.9);
    const auto saved = instance().save_state();
    ASSERT_TRUE(saved);
    // The expected values are read back from this instance instead of repeating the literals
    // above, so only a difference between saving and restoring counts.
    std::vector<double> before;
    for (uint32_t i = 0; i < instance().param_count(); ++i) before.push_back(*instance().param_value(instance().param_info(i)->id));

    auto other = Instance::create(*module_);
    ASSERT_TRUE(other);
    ASSERT_TRUE((*other)->load_state(*saved));
    for (uint32_t i = 0; i < (*other)->param_count(); ++i) {
        const clap_id id = (*other)->param_info(i)->id;
        EXPECT_EQ(*(*other)->param_value(id), before[i]) << "parameter " << i;
    }
    EXPECT_EQ((*other)->save_state(), saved) << "persisted fields and values come back byte for byte";
}

TEST_F(FixtureModule, BadStatesAreRejectedAndChangeNothing) {
    set_param("gain", 0.7);
    set_param("steps", 5.0);
    const std::string good = *instance().save_state();

    auto other = Instance::create(*module_);
    ASSERT_TRUE(other);
    Instance& target = **other;
    // The target gets values that differ both from the defaults and from the good state: gain is
    // 0.1 here, 0.7 there and 0.5 by default. A partial load or a fall back to defaults would
    // therefore change what it saves.
    EventList changes;
    changes.param_value(0, hash_param_id("gain"), 0.1);
    changes.param_value(0, hash_param_id("mode"), 0.0);
    target.flush_params(changes);
    const std::string untouched = *target.save_state();

    // Makes a damaged copy of the good state by swapping one piece of text. If the piece is not
    // found the test fails, because an unaltered state would not exercise the case.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The last row relies on steps being saved in displayed units: the value 5 set above is
    // written as 6.0.
    const Case cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not JSON", "\x01\x02garbage"},
        {"another plug-in's", replaced("com.molvaneth.test-fixture", "com.other.synth")},
        {"unknown version", replaced("\"version\":1", "\"version\":2")},
        {"a value that is not a number", replaced("\"steps\":6.0", "\"steps\":\"six\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(target.load_state(c.bytes));
        EXPECT_EQ(*target.save_state(), untouched);
    }
}

// ---- activation and processing

TEST_F(FixtureModule, ActivatesAtCommonRatesAndRefusesImpossibleOnes) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(instance().activate(rate, 32, 512));
        EXPECT_EQ(log().sample_rate, float(rate));
        EXPECT_EQ(log().min_frames, 32u);
        EXPECT_EQ(log().max_frames, 512u);
        // Calls the plug-in's own function directly to ask for a second activation, which must be
        // refused until deactivate has run. The loop depends on that deactivate, or the next rate
        // would be refused as well.
        EXPECT_FALSE(instance().plugin().activate(&instance().plugin(), rate, 1, 512)) << "already active";
        instance().deactivate();
    }
    // Refused rates have to be caught before the fixture is initialized, so this count must not
    // move. 1e300 is finite as a double but lies beyond the range of a float, the type the rate is
    // compared in above.
    const uint32_t initialized = log().initializes;
    for (double rate : {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(instance().activate(rate, 1, 512));
    }
    EXPECT_EQ(log().initializes, initialized);
}

TEST_F(FixtureModule, StartProcessingAndHostResetResetThePlugin) {
    start();
    EXPECT_EQ(log().resets, 1u);
    instance().plugin().reset(&instance().plugin());
    EXPECT_EQ(log().resets, 2u);
    EXPECT_FALSE(log().overlapped);
}

TEST_F(FixtureModule, BlocksOfAnySizeAndChannelCountProcessAndWriteTheirChannels) {
    start();
    for (uint32_t frames : {0u, 1u, 256u, 4096u}) {
        for (uint32_t channels : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << frames << " frames, " << channels << " channels");
            // A note from the first frame to the last, where the block has two.
            EventList events;
            // With a single frame the note's start and end would fall together, so such a block
            // runs without events.
            if (frames > 1) {
                events.note_on(0, 60, 0.5);
                events.note_off(frames - 1, 60);
            }
            const uint32_t calls = log().process_calls;
            const auto out = run(frames, &events, channels);
            // A block without frames is not the plug-in's to process.
            EXPECT_EQ(log().process_calls, calls + (frames > 0 ? 1 : 0));
            if (frames > 0) {
                EXPECT_EQ(log().last_frames, frames);
                EXPECT_EQ(log().last_channels, channels);
            }
            // The level on the left; on the right the notes held.
            for (uint32_t c = 0; c < channels; ++c) {
                // The note ends at the last frame, which is already silent on the right: for 256
                // frames, 0 to 254 read 1 and 255 reads 0. For a single frame i + 1 < frames is
                // false, which matches the block without a note.
                for (uint32_t i = 0; i < frames; ++i)
                    ASSERT_EQ(out[c][i], c == 0 ? fixture::kLevelDefault : i + 1 < frames ? 1.0f : 0.0f) << i;
            }
        }
    }
}

TEST_F(FixtureModule, EventsArriveInTimeOrderAtTheirFrameAndLateOnesInTheNextBlock) {
    start();
    EventList first;
    first.note_on(100, 60, 0.5);
    first.midi(100, 0x90, 62, 64);
    first.midi(30, 0xE0, 0x7F, 0x7F);  // out of order on purpose
    first.note_off(300, 60);           // past the end of this 256-frame block
    run(256, &first);
    EventList zero;
    zero.note_on(5, 70, 1.0);          // a 0-frame block calls nothing and delivers nothing yet
    run(0, &zero);
    EventList second;
    second.note_on(40, 64, 0.75);
    run(256, &second);

    // Times are counted from the start of processing. The empty block leaves the count at 256, so
    // its event at 5 lands at 256 + 5 = 261, the one at 40 lands at 296, and the note-off at 300
    // is reached 44 frames into the second call.
    std::vector<std::tuple<int, int, uint64_t, uint32_t>> got;
    for (uint32_t i = 0; i < log().event_count; ++i) {
        const auto& e = log().events[i];
        got.emplace_back(int(e.event.type), e.event.note, e.at, e.process_call);
    }
    // (type, note, absolute frame, process call): sorted by time, the late note-off in the next block.
    std::vector<std::tuple<int, int, uint64_t, uint32_t>> want = {
        {int(plug::EventType::PitchBend), plug::kAnyNote, 30, 0}, {int(plug::EventType::NoteOn), 60, 100, 0},
        {int(plug::EventType::NoteOn), 62, 100, 0},               {int(plug::EventType::NoteOn), 70, 261, 1},
        {int(plug::EventType::NoteOn), 64, 296, 1},               {int(plug::EventType::NoteOff), 60, 300, 1},
    };
    EXPECT_EQ(got, want);
}

TEST_F(FixtureModule, HostBlocksLongerThanTheLargestSegmentAreSplitWithEventsInPlace) {
    // The host allows blocks of about a million frames, yet the plug-in is told 8192 and gets no
    // more than that in one call.
    start(48000.0, 1u << 20);
    EXPECT_EQ(log().max_frames, 8192u);
    EventList events;
    events.note_on(10000, 60, 0.5);
    // 20000 frames become 8192 + 8192 + 3616. The note at 10000 falls in the second piece, 1808
    // frames in, and its logged time still has to be counted from the start of the whole block.
    const auto out = run(20000, &events);
    EXPECT_EQ(log().largest_block, 8192u);
    ASSERT_EQ(log().event_count, 1u);
    EXPECT_EQ(log().events[0].at, 10000u);
    EXPECT_EQ(out[1][9999], 0.0f);
    EXPECT_EQ(out[1][10000], 1.0f) << "the note is held from its frame on";
}

TEST_F(FixtureModule, HostsGivingOnly64BitBuffersGetTheSignalConverted) {
    start();
    // Filled with 9 so that a sample the plug-in did not write stands out from both expected
    // values.
    std::vector<double> left(64, 9.0), right(64, 9.0);
    double* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{};
    output.data64 = channels;
    output.channel_count = 2;
    EventList events;
    clap_output_events_t out_events{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
    clap_process_t process{};
    process.frames_count = 64;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = events.list();
    process.out_events = &out_events;
    EXPECT_EQ(instance().plugin().process(&instance().plugin(), &process), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(left[63], double(fixture::kLevelDefault));
    EXPECT_EQ(right[0], 0.0) << "no note held";
}

TEST_F(FixtureModule, TransportTempoReachesThePlugin) {
    start();
    clap_event_transport_t transport{};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 133.5;
    float left[16], right[16];
    float* channels[2] = {left, right};
    instance().process(channels, 16, nullptr, &transport);
    EXPECT_TRUE(log().has_tempo);
    EXPECT_EQ(log().tempo, 133.5);
    // The tempo field still holds 133.5: the flag alone decides whether there is a tempo. Having
    // no transport at all, in the last call, counts the same.
    transport.flags = 0;
    instance().process(channels, 16, nullptr, &transport);
    EXPECT_FALSE(log().has_tempo);
    instance().process(channels, 16, nullptr, nullptr);
    EXPECT_FALSE(log().has_tempo);
}

TEST_F(FixtureModule, SmoothersStartAtTheValueAfterActivationAndRestore) {
    // Set before activation, so the first block must already start at 4 * 0.75 * 0.75 = 2.25 and
    // not move there from the default gain of 1.
    set_param("gain", 0.75);
    start();
    run(16);
    EXPECT_FLOAT_EQ(log().gain_at_block_start, 0.75f * 0.75f * 4.0f) << "no ramp from the old value";

    set_param("gain", 1.0);
    run(16);
    EXPECT_LT(log().gain_at_block_start, 4.0f);  // ramping, a change is smoothed
    // Taken while the gain is still moving. The state holds the value that was set, 1.0, not the
    // point the ramp has reached, so restoring it must give 4.
    const std::string state = *instance().save_state();
    set_param("gain", 0.0);
    ASSERT_TRUE(instance().load_state(state));
    run(16);
    run(16);
    EXPECT_FLOAT_EQ(log().gain_at_block_start, 4.0f) << "a restore jumps to the restored value";
}

TEST_F(FixtureModule, LatencyChangesAreAnnouncedOnceThroughARestart) {
    start();
    EXPECT_EQ(instance().latency(), 0u);
    run(64);
    EXPECT_EQ(instance().requests().callback, 0) << "no change, nothing to announce";

    EventList events;
    events.param_value(0, hash_param_id("latency"), 31.0);
    run(64, &events);
    // Processing answers the change with a request for a main-thread callback; the restart is
    // looked for only after that callback has run.
    EXPECT_EQ(instance().requests().callback, 1);
    run(64);
    EXPECT_EQ(instance().requests().callback, 1) << "an unchanged latency asks nothing more";
    EXPECT_EQ(instance().latency(), 31u);

    // Active: the host is asked to restart; it hears of the new latency when reactivating it.
    EXPECT_TRUE(instance().run_main_thread_callback());
    EXPECT_EQ(instance().requests().restart, 1);
    EXPECT_EQ(instance().requests().latency_changed, 0);
    instance().deactivate();
    start();
    EXPECT_EQ(instance().requests().latency_changed, 1);
    EXPECT_EQ(instance().latency(), 31u);
    run(64);
    EXPECT_EQ(instance().requests().callback, 1);

    // Back and forth within blocks before the main thread looks: still one restart per change.
    events.clear();
    events.param_value(0, hash_param_id("latency"), 0.0);
    run(64, &events);
    events.clear();
    events.param_value(0, hash_param_id("latency"), 31.0);
    run(64, &events);
    EXPECT_TRUE(instance().run_main_thread_callback());
    EXPECT_EQ(instance().requests().restart, 1) << "back where the host knows it: no restart";
}

TEST_F(FixtureModule, ProcessingBeforeActivationGivesSilence) {
    // No start() here. The zeros must come from the adapter itself, since the count below shows
    // that the fixture's process was not called.
    const auto out = run(32);
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(log().process_calls, 0u);
}

}  // namespace
