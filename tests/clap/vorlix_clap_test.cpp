// The built Vorlix.clap, loaded through clap_entry and driven as a host drives it.
#include <gtest/gtest.h>

#include <clap/ext/audio-ports.h>
#include <clap/ext/note-ports.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/params/param_map.h"
#include "tests/clap/module_path.h"
#include "tools/offline_host/clap_host.h"

namespace {

using offline_host::EventList;
using offline_host::Instance;
using offline_host::Module;
using plug::hash_param_id;

// The pair expected together on the automatable parameters below. The flags are compared exactly,
// so a parameter that loses either one fails.
constexpr clap_param_info_flags kAutomation = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
constexpr clap_param_info_flags kIsEnum = 1u << 16;

// One loaded module serves the whole suite, while each test gets a new instance of its own. Setup
// does not activate that instance: a test has to call activate and start_processing itself before
// it renders, whereas parameter flushes and state calls are also made on an inactive one.
class VorlixModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = Module::load(clap_tests::beside_program(VORLIX_CLAP_PATH));
        ASSERT_TRUE(loaded) << loaded.error();
        module_ = loaded->release();
    }
    static void TearDownTestSuite() {
        // By now the last test's fixture object is gone, and with it the instance it owned, so no
        // instance outlives the module's code.
        delete module_;
        module_ = nullptr;
    }
    void SetUp() override {
        auto created = Instance::create(*module_);
        ASSERT_TRUE(created) << created.error();
        instance_ = std::move(*created);
    }

    Instance& instance() { return *instance_; }

    std::map<clap_id, clap_param_info_t> infos() {
        std::map<clap_id, clap_param_info_t> out;
        for (uint32_t i = 0; i < instance().param_count(); ++i) {
            const auto info = instance().param_info(i);
            // Keyed by id, so two parameters with the same id collapse into one entry, and an
            // index without info adds none. Either way the map ends up smaller than param_count(),
            // which the order and flags test checks.
            if (info) out[info->id] = *info;
        }
        return out;
    }

    // Lists the values in index order, so that the lists of two instances can be compared place by
    // place. Each index must have info and a value, as the optionals are read unchecked.
    std::vector<double> all_values(Instance& target) {
        std::vector<double> values;
        for (uint32_t i = 0; i < target.param_count(); ++i) values.push_back(*target.param_value(target.param_info(i)->id));
        return values;
    }

    // Every parameter to a spread of values, stepped ones to whole steps.
    EventList spread_values(uint32_t seed) {
        EventList events(instance().param_count() + 1);
        for (uint32_t i = 0; i < instance().param_count(); ++i) {
            const auto info = *instance().param_info(i);
            // Gives a repeatable fraction from 0 to 1, both ends possible, that differs between
            // seeds. For seed 1, index 0 gives 729 / 999, about 0.73, and index 1 gives 648 / 999,
            // about 0.65. Scaling by the maximum alone is enough because the parameter ranges
            // start at 0.
            const double fraction = double((i * 7919u + seed * 104729u) % 1000u) / 999.0;
            double value = fraction * info.max_value;
            if (info.flags & CLAP_PARAM_IS_STEPPED) value = std::round(value);
            events.param_value(0, info.id, value);
        }
        return events;
    }

    // Renders `frames` frames in blocks of `block` into two channels.
    std::vector<float> render_left(uint32_t frames, uint32_t block, EventList* first_events = nullptr) {
        std::vector<float> left(frames), right(frames);
        for (uint32_t done = 0; done < frames; done += block) {
            // The last block may be shorter: 600 frames in blocks of 256 run as 256, 256 and 88.
            // The events go to the first block only, so their offsets count from the start of the
            // render and must lie within that block.
            const uint32_t n = std::min(block, frames - done);
            float* channels[2] = {left.data() + done, right.data() + done};
            EXPECT_EQ(instance().process(channels, n, done == 0 ? first_events : nullptr), CLAP_PROCESS_CONTINUE);
        }
        return left;
    }

    static inline Module* module_ = nullptr;
    std::unique_ptr<Instance> instance_;
};

TEST_F(VorlixModule, PublishesItsIdentity) {
    EXPECT_EQ(module_->entry().clap_version.major, 1u);
    EXPECT_EQ(module_->entry().clap_version.minor, 2u);
    EXPECT_EQ(module_->entry().clap_version.revision, 2u);
    const clap_plugin_factory_t& factory = module_->factory();
    ASSERT_EQ(factory.get_plugin_count(&factory), 1u);
    const clap_plugin_descriptor_t* d = factory.get_plugin_descriptor(&factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "Vorlix");
    EXPECT_STREQ(d->vendor, "Molvaneth");
    EXPECT_STREQ(d->version, "0.1.0");
    EXPECT_STREQ(d->description,
                 "Vorlix \xE2\x80\x94 Polyphonic pulsar synthesis (pulsaret trains with formants and masking)");
    ASSERT_NE(d->id, nullptr);
    EXPECT_NE(std::string(d->id).find('.'), std::string::npos) << "a reverse-domain id";
    std::vector<std::string> features;
    // A CLAP feature list carries no count; a null pointer ends it. The comparison below also
    // fixes the order of the features.
    for (const char* const* f = d->features; *f; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
}

TEST_F(VorlixModule, NoInputOneStereoOutputAndTheNoteInput) {
    const clap_plugin_t* p = &instance().plugin();
    const auto* audio = instance().extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // The flag picks the side: true asks for input ports, false for output ports.
    EXPECT_EQ(audio->count(p, true), 0u);
    ASSERT_EQ(audio->count(p, false), 1u);
    clap_audio_port_info_t port{};
    ASSERT_TRUE(audio->get(p, 0, false, &port));
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_TRUE(port.flags & CLAP_AUDIO_PORT_IS_MAIN);

    const auto* notes = instance().extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->count(p, true), 1u);
    clap_note_port_info_t note{};
    ASSERT_TRUE(notes->get(p, 0, true, &note));
    EXPECT_STREQ(note.name, "Note Input");
    // Compared for equality rather than tested bit by bit, so an extra dialect fails as well as a
    // missing one.
    EXPECT_EQ(note.supported_dialects, uint32_t(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(note.preferred_dialect, uint32_t(CLAP_NOTE_DIALECT_CLAP));
}

TEST_F(VorlixModule, ParametersKeepTheirOrderIdsGroupsAndFlags) {
    const uint32_t count = instance().param_count();
    // Keeps `count - 1` below from wrapping round on an empty list.
    ASSERT_GT(count, 2u);
    EXPECT_EQ(instance().param_info(0)->id, hash_param_id("preset"));
    EXPECT_EQ(instance().param_info(count - 1)->id, hash_param_id("gain"));

    const auto by_id = infos();
    EXPECT_EQ(by_id.size(), count) << "numeric ids are unique";
    struct Expected {
        const char* id;
        const char* module;
        clap_param_info_flags flags;  // exactly
    };
    // The rows sample different kinds of parameter, from ungrouped ones to nested groups. The
    // hidden, read-only ones carry neither automation flag.
    const Expected expected[] = {
        {"preset", "", CLAP_PARAM_IS_STEPPED | kIsEnum},
        {"cycles", "", kAutomation},
        {"key_oct", "", CLAP_PARAM_IS_STEPPED | kAutomation},
        {"f1_on", "", CLAP_PARAM_IS_STEPPED | kAutomation},
        {"env1_atk", "Env 1", kAutomation},
        {"lfo2_rate", "LFO 2", kAutomation},
        {"mod_amt_3", "Mod matrix/Mod slot 3", kAutomation},
        {"fx_filter_cutoff", "Effects/Filter", kAutomation},
        {"fx_dist_on", "Effects/Distortion", CLAP_PARAM_IS_STEPPED | kAutomation},
        {"fx_kind_3", "Effects/FX order 3", CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY},
        {"fx_y_8", "Effects/FX pad 8", CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY},
        {"gain", "", kAutomation},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const auto it = by_id.find(hash_param_id(e.id));
        ASSERT_NE(it, by_id.end());
        EXPECT_STREQ(it->second.module, e.module);
        EXPECT_EQ(it->second.flags, e.flags);
    }
    for (const auto& [id, info] : by_id) {
        SCOPED_TRACE(info.name);
        EXPECT_NE(info.name[0], '\0');
        // Ranges start at 0 and end at 1, or at a whole number for stepped parameters.
        // spread_values and the text test rely on this when they scale a fraction by the maximum
        // alone.
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_GE(info.default_value, info.min_value);
        EXPECT_LE(info.default_value, info.max_value);
        if (info.flags & CLAP_PARAM_IS_STEPPED) {
            EXPECT_EQ(info.max_value, std::round(info.max_value));
            EXPECT_EQ(info.default_value, std::round(info.default_value));
        } else {
            EXPECT_EQ(info.max_value, 1.0);
        }
        EXPECT_EQ(*instance().param_value(id), info.default_value) << "a new instance holds the defaults";
    }
}

TEST_F(VorlixModule, EveryParameterTextReadsBackToTheSameText) {
    for (const auto& [id, info] : infos()) {
        for (double fraction : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0}) {
            double value = fraction * info.max_value;
            if (info.flags & CLAP_PARAM_IS_STEPPED) value = std::round(value);
            const auto text = instance().value_to_text(id, value);
            ASSERT_TRUE(text) << info.name;
            // Texts are compared, not values, because a text shows a rounded value: the number
            // read back may differ slightly from the one shown, but it must show the same text
            // again.
            const auto back = instance().text_to_value(id, *text);
            ASSERT_TRUE(back) << info.name << ": \"" << *text << "\" is not read back";
            const auto again = instance().value_to_text(id, *back);
            // A cut frequency within display rounding of its off value ("20 Hz") reads back as off.
            if (again == "Off") continue;
            EXPECT_EQ(again, *text) << info.name << " at " << value;
        }
    }
}

TEST_F(VorlixModule, StateRestoresEveryValueExactly) {
    instance().flush_params(spread_values(1));
    const auto saved = instance().save_state();
    ASSERT_TRUE(saved);
    const auto before = all_values(instance());

    auto other = Instance::create(*module_);
    ASSERT_TRUE(other);
    (*other)->flush_params(spread_values(2));
    // The other instance was given values from a different seed, so a match after the load has to
    // come from the state and not from shared defaults.
    ASSERT_TRUE((*other)->load_state(*saved));
    EXPECT_EQ(all_values(**other), before);
    EXPECT_EQ((*other)->save_state(), saved);
}

TEST_F(VorlixModule, BadStatesAreRejectedAndChangeNothing) {
    const std::string good = *instance().save_state();
    // Moves the values away from those in `good`. A bad state that was applied even in part would
    // then show up as a difference from `untouched`.
    instance().flush_params(spread_values(3));
    const std::string untouched = *instance().save_state();
    std::string other_plugin = good;
    const size_t id_at = other_plugin.find("\"plugin\":\"");
    ASSERT_NE(id_at, std::string::npos);
    // The searched text is 10 characters long, so the "x" lands at the front of the plug-in id and
    // the state names another plug-in.
    other_plugin.insert(id_at + 10, "x");
    std::string newer = good;
    newer.replace(newer.find("\"version\":1"), 11, "\"version\":9");
    std::string not_a_number = good;
    // Gives "gain" a string and hands its old number to a new key "x", so the text remains
    // well-formed and only the type of the value is wrong.
    not_a_number.replace(not_a_number.find("\"gain\":"), 7, "\"gain\":\"loud\",\"x\":");

    for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), good.substr(0, 40), other_plugin,
                                   newer, not_a_number, std::string("vorlix-preset v1\n")}) {
        SCOPED_TRACE(bad.substr(0, 60));
        EXPECT_FALSE(instance().load_state(bad));
        EXPECT_EQ(*instance().save_state(), untouched);
    }
}

TEST_F(VorlixModule, ActivatesAtCommonRatesAndRefusesImpossibleOnes) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(instance().activate(rate, 1, 4096));
        ASSERT_TRUE(instance().start_processing());
        EventList events;
        events.note_on(0, 60, 0.8);
        const auto left = render_left(4096, 512, &events);
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float s) { return std::isfinite(s); }));
        // A CLAP plug-in must be inactive before it is activated again, at the next rate here or
        // in the refused calls below.
        instance().deactivate();
    }
    for (double rate : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(instance().activate(rate, 1, 4096));
    }
}

TEST_F(VorlixModule, BlocksOfAnySizeAndChannelCountKeepProcessing) {
    ASSERT_TRUE(instance().activate(48000.0, 1, 4096));
    ASSERT_TRUE(instance().start_processing());
    // Covers blocks with no frames and outputs with no channels. With 0 frames the events sit at
    // offset 0 of a block that has no frame to play them.
    for (uint32_t frames : {0u, 1u, 256u, 4096u}) {
        for (uint32_t channels : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << frames << " frames, " << channels << " channels");
            std::vector<std::vector<float>> out(channels, std::vector<float>(std::max(frames, 1u), 9.0f));
            std::vector<float*> pointers;
            for (auto& c : out) pointers.push_back(c.data());
            EventList events;
            events.note_on(frames / 2, int16_t(48 + frames % 24), 0.9);
            // A modulation wheel move, a pitch bend and channel pressure, sent as raw MIDI beside
            // the CLAP note events.
            events.midi(frames / 3, 0xB0, 1, 100);
            events.midi(frames / 2, 0xE0, 0, 0x60);
            events.midi(frames / 2, 0xD0, 90, 0);
            // With 0 frames `frames - 1` would wrap round to a huge offset. At 256 frames the note
            // starts at 128 and ends at 255, on key 64 both times.
            if (frames > 4) events.note_off(frames - 1, int16_t(48 + frames % 24));
            EXPECT_EQ(instance().process(pointers, frames, &events), CLAP_PROCESS_CONTINUE);
            for (uint32_t c = 0; c < channels; ++c) {
                for (uint32_t i = 0; i < frames; ++i) ASSERT_TRUE(std::isfinite(out[c][i])) << i;
            }
        }
    }
}

TEST_F(VorlixModule, ANoteSoundsFromItsOffsetAndSilenceStaysSilent) {
    ASSERT_TRUE(instance().activate(48000.0, 1, 256));
    ASSERT_TRUE(instance().start_processing());
    const auto quiet = render_left(4800, 256);
    // Compared with exactly zero: before the first note the output must be true silence, not
    // merely a low level.
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float s) { return s == 0.0f; }));

    EventList events;
    events.note_on(100, 57, 1.0);
    const auto played = render_left(24000, 256, &events);
    // The note lies at offset 100 of the first block, so frames 0 to 99 must be exactly zero and
    // frame 100 is the first that may sound.
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + 100, [](float s) { return s == 0.0f; }))
        << "nothing before the note's offset";
    float peak = 0.0f;
    for (float s : played) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 1e-3f);
}

TEST_F(VorlixModule, DistortionLatencyIsReportedAndAnnouncedThroughARestart) {
    ASSERT_TRUE(instance().activate(48000.0, 1, 256));
    ASSERT_TRUE(instance().start_processing());
    EXPECT_EQ(instance().latency(), 0u);
    render_left(256, 256);
    // A block at the initial latency of 0 must not ask the host for a callback.
    EXPECT_EQ(instance().requests().callback, 0);

    EventList on;
    on.param_value(0, hash_param_id("fx_dist_on"), 1.0);
    render_left(256, 256, &on);
    // Two more blocks at the new latency, to show that the request made for the change is not
    // repeated block after block.
    render_left(512, 256);
    EXPECT_EQ(instance().latency(), 31u);
    EXPECT_EQ(instance().requests().callback, 1) << "announced once";
    EXPECT_TRUE(instance().run_main_thread_callback());
    EXPECT_EQ(instance().requests().restart, 1);

    instance().deactivate();
    ASSERT_TRUE(instance().activate(48000.0, 1, 256));
    // CLAP lets a plug-in tell the host of a changed latency only while it is being activated.
    // That is why the change goes from the audio thread to a main-thread callback, then to a
    // restart request, and is counted here after the second activation.
    EXPECT_EQ(instance().requests().latency_changed, 1);
    EXPECT_EQ(instance().latency(), 31u);
}

// Within a block the plug-in reads a parameter again only where the block is cut at one of its
// events or while its smoother ramps. Automation, host modulation, controllers, a state load
// (which snaps every smoother) and a tempo change must sound the same in long blocks as in blocks
// of one frame, where every frame reads every parameter afresh.
TEST_F(VorlixModule, AutomationSoundsTheSameInLongBlocksAsOneFrameAtATime) {
    // One scripted event, timed in frames from the start of the render rather than of a block, so
    // that the same script serves any block length.
    struct Cue {
        enum Kind { NoteOn, Midi, Value, Mod } kind;
        uint32_t at;
        const char* param = "";  // Value, Mod: the parameter's id
        double value = 0.0;      // NoteOn: the key; Midi: status << 16 | data1 << 8 | data2
    };
    // Listed in time order, so each block's events are also added in time order. Two cues share
    // frame 1100 and two more share 3100, while the "detune" pair is one frame apart, so the
    // second arrives just after the first.
    const std::vector<Cue> cues = {
        {Cue::NoteOn, 0, "", 57},
        {Cue::Value, 0, "fx_chorus_mix", 0.7},
        {Cue::Value, 300, "cycles", 0.8},
        {Cue::Mod, 700, "f_cut", 0.3},
        {Cue::Midi, 1100, "", 0xB0 << 16 | 64 << 8 | 127},  // sustain pedal down
        {Cue::Midi, 1100, "", 0xE0 << 16 | 0 << 8 | 100},    // pitch bend up
        {Cue::Value, 1500, "f_mode", 2},                     // a choice: no smoothing
        {Cue::Value, 1900, "fx_chorus_on", 1},
        {Cue::Value, 2300, "detune", 0.9},
        {Cue::Value, 2301, "detune", 0.1},
        {Cue::Value, 2500, "fund", 2},                       // the tempo-synced rate
        {Cue::Mod, 2700, "f_cut", 0.0},
        {Cue::NoteOn, 3100, "", 64},
        {Cue::Value, 3100, "gain", 0.3},
        {Cue::Midi, 3500, "", 0xB0 << 16 | 64 << 8 | 0},
        {Cue::Value, 3900, "fx_chorus_mix", 0.0},
    };
    constexpr uint32_t kFrames = 6144;
    // A multiple of both block lengths, 2048 and 1, so both renders reach it exactly at a block's
    // start. A length that skipped it would never load the state.
    constexpr uint32_t kStateLoadAt = 4096;
    const auto render = [&](Instance& target, uint32_t block, const std::string& state) {
        std::vector<float> out(2 * kFrames);  // left, then right
        for (uint32_t done = 0; done < kFrames; done += block) {
            if (done == kStateLoadAt) {
                EXPECT_TRUE(target.load_state(state));
            }
            EventList events;
            for (const Cue& cue : cues) {
                if (cue.at < done || cue.at >= done + block) continue;
                // The cue at 2300 falls at offset 252 of the long block that starts at 2048, and
                // at offset 0 of its own one-frame block.
                const uint32_t at = cue.at - done;
                const uint32_t bytes = uint32_t(cue.value);
                switch (cue.kind) {
                    case Cue::NoteOn: events.note_on(at, int16_t(cue.value), 0.9); break;
                    // The casts keep the low 8 bits after each shift, which takes the status and
                    // the two data bytes back out of the packed number.
                    case Cue::Midi: events.midi(at, uint8_t(bytes >> 16), uint8_t(bytes >> 8), uint8_t(bytes)); break;
                    case Cue::Value: events.param_value(at, hash_param_id(cue.param), cue.value); break;
                    case Cue::Mod: events.param_mod(at, hash_param_id(cue.param), cue.value); break;
                }
            }
            clap_event_transport_t transport{};
            transport.header.size = sizeof(transport);
            transport.header.type = CLAP_EVENT_TRANSPORT;
            transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
            // The tempo changes at frame 2048, where a long block starts, because a transport
            // passed this way holds for its whole block.
            transport.tempo = done < 2048 ? 120.0 : 97.0;
            float* channels[2] = {out.data() + done, out.data() + kFrames + done};
            EXPECT_EQ(target.process(channels, block, &events, &transport), CLAP_PROCESS_CONTINUE);
        }
        return out;
    };

    for (const Cue& cue : cues) {
        if (cue.kind == Cue::Value || cue.kind == Cue::Mod) {
            // An unknown id would leave its cue without effect in both renders, which would still
            // agree and so prove nothing about it.
            ASSERT_TRUE(instance().param_value(hash_param_id(cue.param))) << cue.param;
        }
    }
    // The state loaded part way: other sounds for the filter and the oscillator.
    auto other = Instance::create(*module_);
    ASSERT_TRUE(other);
    EventList changes;
    changes.param_value(0, hash_param_id("f_cut"), 0.2);
    changes.param_value(0, hash_param_id("skew"), 0.8);
    (*other)->flush_params(changes);
    const std::string state = *(*other)->save_state();

    auto framewise = Instance::create(*module_);
    ASSERT_TRUE(framewise);
    // Both instances get the same rate and maximum block size, so the length of the blocks
    // actually processed is the only difference between the renders.
    for (Instance* target : {&instance(), framewise->get()}) {
        ASSERT_TRUE(target->activate(48000.0, 1, 2048));
        ASSERT_TRUE(target->start_processing());
    }
    const std::vector<float> long_blocks = render(instance(), 2048, state);
    const std::vector<float> one_frame = render(**framewise, 1, state);
    float peak = 0.0f;
    for (float s : long_blocks) peak = std::max(peak, std::abs(s));
    // Two silent renders would match as well, so the sound itself is checked first.
    EXPECT_GT(peak, 1e-3f);
    size_t first_difference = long_blocks.size();
    for (size_t i = 0; i < long_blocks.size() && first_difference == long_blocks.size(); ++i) {
        // Samples must match exactly, with no tolerance. The loop stops at the first mismatch, and
        // an index from 6144 up belongs to the right channel: 7000 means its frame 856. An index
        // equal to the size means that none was found.
        if (long_blocks[i] != one_frame[i]) first_difference = i;
    }
    EXPECT_EQ(first_difference, long_blocks.size()) << "the renders part here (left, then right)";
}

}  // namespace
