// The VST3 and the CLAP face of the same Vorlix binary show the same parameters, texts and state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"
#include "tools/offline_host/clap_host.h"

namespace {

using namespace vst3_test;

// The VST3 controller lists this many parameters beyond the CLAP ones. They must come after them,
// since the comparison walks both lists by the same index from 0.
constexpr int32_t kMidiParams = 8;
constexpr double kRate = 44100.0;
// Both players activate with this as the largest block, so a single block() call must not ask for
// more; render() splits longer stretches.
constexpr uint32_t kMaxBlock = 2048;

// What a test plays: notes, the sustain pedal and parameter values (plain normalised, floats
// only), at sample offsets within one block.
struct Cue {
    enum Kind { NoteOn, NoteOff, PedalDown, PedalUp, Param } kind;
    // May lie past the block's end: the reactivation test sends offset 300 into a block of 256.
    uint32_t at;
    int16_t note = 0;        // notes
    // Both plug-ins are searched by this name, as their ids need not be equal. A Param cue still
    // has to fill `note` with a placeholder to reach this field.
    std::string param = {};  // Param: the parameter's name
    double value = 0.0;      // Param: normalised
};

// One instance of either format, driven the same way.
class Player {
public:
    // Tests delete players through a pointer to this base.
    virtual ~Player() = default;
    // Renders one block of `frames` with `cues`; returns left then right.
    virtual std::vector<float> block(uint32_t frames, const std::vector<Cue>& cues = {}) = 0;
    // The host stopping and starting again, one way or another.
    virtual void restart() = 0;
    // The host stopping processing, deactivating, activating and starting processing again.
    virtual void reactivate() = 0;

    // Joins whole blocks, so beyond kMaxBlock frames the result runs left, right, left, right by
    // block, not as two long channels. That is enough for peak() and for comparing two players
    // block by block. For 132300 frames it makes 65 calls, the last with 1228 frames.
    std::vector<float> render(uint32_t frames) {
        std::vector<float> out;
        for (uint32_t done = 0; done < frames; done += kMaxBlock) {
            // The call without cues works because the default argument belongs to the base
            // declaration; the overrides declare none.
            const auto part = block(std::min(kMaxBlock, frames - done));
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
};

// The two ways a CLAP host can restart a plug-in without deactivating it; the player picks one for
// its whole life.
enum class ClapRestart { StartProcessing, Reset };

class ClapPlayer final : public Player {
public:
    // Leaves the plug-in processing, so block() can be called at once. The player only refers to
    // the instance, which must outlive it.
    ClapPlayer(offline_host::Instance& instance, ClapRestart restart) : instance_(instance), restart_(restart) {
        instance_.activate(kRate, 1, kMaxBlock);
        instance_.start_processing();
    }
    // Notes, pedal and parameters share one event list here, in the order of the cues. The VST3
    // player splits them into two lists, so there the cue order between a note and a parameter at
    // one offset is lost.
    std::vector<float> block(uint32_t frames, const std::vector<Cue>& cues) override {
        offline_host::EventList events;
        for (const Cue& cue : cues) {
            switch (cue.kind) {
                case Cue::NoteOn: events.note_on(cue.at, cue.note, 0.8); break;
                case Cue::NoteOff: events.note_off(cue.at, cue.note); break;
                // Controller 64 on the first MIDI channel is the sustain pedal: 127 presses it, 0
                // lets it up.
                case Cue::PedalDown: events.midi(cue.at, 0xB0, 64, 127); break;
                case Cue::PedalUp: events.midi(cue.at, 0xB0, 64, 0); break;
                case Cue::Param: events.param_value(cue.at, param_id(cue.param), cue.value); break;
            }
        }
        std::vector<float> left(frames), right(frames);
        float* channels[2] = {left.data(), right.data()};
        instance_.process(channels, frames, &events);
        // Appending right to left gives 2 * frames samples, the layout the VST3 player returns
        // too, so results compare element by element.
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }
    void restart() override {
        if (restart_ == ClapRestart::Reset) {
            // Called straight on the plug-in while it is still processing, with no stop or start
            // around it.
            instance_.plugin().reset(&instance_.plugin());
        } else {
            // The plug-in stays active; only processing is interrupted.
            instance_.stop_processing();
            instance_.start_processing();
        }
    }
    void reactivate() override {
        instance_.deactivate();
        // Must repeat the constructor's rate and block limits, or the rendering after it would not
        // continue under the same conditions.
        instance_.activate(kRate, 1, kMaxBlock);
        instance_.start_processing();
    }

private:
    // Linear search by displayed name; the first match wins. An unknown name yields
    // CLAP_INVALID_ID rather than a test failure.
    clap_id param_id(const std::string& name) const {
        for (uint32_t i = 0; i < instance_.param_count(); ++i) {
            const auto info = instance_.param_info(i);
            if (info && name == info->name) return info->id;
        }
        return CLAP_INVALID_ID;
    }

    offline_host::Instance& instance_;
    ClapRestart restart_;
};

class Vst3Player final : public Player {
public:
    explicit Vst3Player(Instance& instance) : instance_(instance) { instance_.activate(kRate, int32_t(kMaxBlock)); }
    std::vector<float> block(uint32_t frames, const std::vector<Cue>& cues) override {
        ParamChanges changes;
        EventList events;
        for (const Cue& cue : cues) {
            switch (cue.kind) {
                case Cue::NoteOn: events.note_on(int32_t(cue.at), cue.note, 0.8f); break;
                case Cue::NoteOff: events.note_off(int32_t(cue.at), cue.note); break;
                // The pedal has no MIDI event here: it travels as a parameter change, 1.0 for down
                // and 0.0 for up. The lookup is by the exact parameter title.
                case Cue::PedalDown: changes.add(instance_.param_id("Sustain Pedal"), {{int32_t(cue.at), 1.0}}); break;
                case Cue::PedalUp: changes.add(instance_.param_id("Sustain Pedal"), {{int32_t(cue.at), 0.0}}); break;
                case Cue::Param: changes.add(instance_.param_id(cue.param), {{int32_t(cue.at), cue.value}}); break;
            }
        }
        // Block fills its samples with -7, so output the plug-in left unwritten would show up as a
        // peak of 7 instead of passing for silence.
        Block buffers{int32_t(frames)};
        instance_.process(buffers, &changes, &events);
        std::vector<float> out = buffers.channel(0);
        out.insert(out.end(), buffers.channel(1).begin(), buffers.channel(1).end());
        return out;
    }
    void restart() override {
        // The component stays active, which makes this the counterpart of the CLAP stop and start.
        api(instance_.processor)->set_processing(instance_.processor, false);
        api(instance_.processor)->set_processing(instance_.processor, true);
    }
    void reactivate() override {
        // The order is that of the VST3 life cycle: processing ends before the component is
        // deactivated and begins only once it is active again.
        api(instance_.processor)->set_processing(instance_.processor, false);
        api(instance_.component)->set_active(instance_.component, false);
        api(instance_.component)->set_active(instance_.component, true);
        api(instance_.processor)->set_processing(instance_.processor, true);
    }

private:
    Instance& instance_;
};

// Largest absolute value over both channels, as the samples hold left and right together; 0 for an
// empty vector.
float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

// Loads one binary through both loaders and keeps an instance of each format. Members are
// destroyed in reverse order, so the declaration order below matters: instances go before their
// modules, and the host context goes last.
class Vst3AndClap : public ::testing::Test {
protected:
    void SetUp() override {
        vst3_ = std::make_unique<Module>(beside_program(VORLIX_MODULE));
        // A fatal failure in SetUp skips the test body but still runs TearDown, which is why
        // TearDown checks its pointers.
        ASSERT_TRUE(vst3_->loaded()) << vst3_->error();
        auto clap_module = offline_host::Module::load(beside_program(VORLIX_MODULE).string());
        ASSERT_TRUE(clap_module.ok()) << clap_module.error();
        clap_module_ = std::move(*clap_module);
        auto clap = offline_host::Instance::create(*clap_module_);
        ASSERT_TRUE(clap.ok()) << clap.error();
        clap_ = std::move(*clap);
        factory_ = vst3_->factory();
        instance_ = std::make_unique<Instance>(factory_, kVorlixClassId, ControllerMode::Separate, host_);
        ASSERT_TRUE(instance_->ok());
    }
    void TearDown() override {
        // The instance is closed while the factory reference is still held and the module is still
        // loaded.
        if (instance_) {
            EXPECT_TRUE(instance_->close());
        }
        if (factory_) release(factory_);
    }

    // Gives null when creation fails; new_players() checks for that.
    std::unique_ptr<offline_host::Instance> new_clap() {
        auto made = offline_host::Instance::create(*clap_module_);
        return made ? std::move(*made) : nullptr;
    }

    // A new instance of each format, each with its player; the players go first.
    struct Players {
        std::unique_ptr<offline_host::Instance> clap_instance;
        std::unique_ptr<Instance> vst3_instance;
        std::unique_ptr<ClapPlayer> clap;
        std::unique_ptr<Vst3Player> vst3;
        // The players are made only after both instances have passed their checks, so this covers
        // the instances too.
        bool ok() const { return clap && vst3; }
    };
    // On failure the result comes back without players and ok() is false. The VST3 side uses
    // ControllerMode::SameObject, where the fixture's own instance uses Separate.
    Players new_players(ClapRestart restart) {
        Players made;
        made.clap_instance = new_clap();
        made.vst3_instance = std::make_unique<Instance>(factory_, kVorlixClassId, ControllerMode::SameObject, host_);
        if (!made.clap_instance || !made.vst3_instance->ok()) return made;
        made.clap = std::make_unique<ClapPlayer>(*made.clap_instance, restart);
        made.vst3 = std::make_unique<Vst3Player>(*made.vst3_instance);
        return made;
    }

    // Declared first so that it outlives the instances that were given it.
    HostContext host_{false};
    std::unique_ptr<Module> vst3_;
    std::unique_ptr<offline_host::Module> clap_module_;
    std::unique_ptr<offline_host::Instance> clap_;
    // A counted reference held as a raw pointer; TearDown gives it back.
    v3_plugin_factory** factory_ = nullptr;
    std::unique_ptr<Instance> instance_;
};

TEST_F(Vst3AndClap, ListTheSameParametersInTheSameOrderWithTheSameTexts) {
    v3_edit_controller** c = instance_->controller;
    // Checked first, because the loop below only visits the CLAP parameters.
    ASSERT_EQ(api(c)->get_parameter_count(c), int32_t(clap_->param_count()) + kMidiParams);
    for (uint32_t i = 0; i < clap_->param_count(); ++i) {
        const auto clap_info = clap_->param_info(i);
        ASSERT_TRUE(clap_info);
        v3_param_info info{};
        ASSERT_EQ(api(c)->get_parameter_info(c, int32_t(i), &info), kOk);
        SCOPED_TRACE(clap_info->name);
        EXPECT_EQ(utf8(info.title), clap_info->name);
        // VST3 parameter ids have 31 usable bits, so the top bit of the CLAP id is dropped:
        // 0x80000005 would be listed as 0x00000005.
        EXPECT_EQ(info.param_id, clap_info->id & 0x7FFFFFFFu);
        // The two formats use different bits for the same property, so each side is reduced to a
        // bool before comparing.
        EXPECT_EQ(bool(info.flags & V3_PARAM_CAN_AUTOMATE), bool(clap_info->flags & CLAP_PARAM_IS_AUTOMATABLE));
        EXPECT_EQ(bool(info.flags & V3_PARAM_IS_HIDDEN), bool(clap_info->flags & CLAP_PARAM_IS_HIDDEN));

        const auto clap_value = clap_->param_value(clap_info->id);
        ASSERT_TRUE(clap_value);
        const auto clap_text = clap_->value_to_text(clap_info->id, *clap_value);
        ASSERT_TRUE(clap_text);
        v3_str_128 text{};
        // VST3 formats from the normalised value and CLAP from its own value. Nothing has been
        // moved on either side yet, so both texts describe the starting value.
        ASSERT_EQ(api(c)->get_parameter_string_for_value(c, info.param_id, api(c)->get_parameter_normalised(c, info.param_id),
                                                          text),
                  kOk);
        EXPECT_EQ(utf8(text), *clap_text);
    }
}

TEST_F(Vst3AndClap, SaveTheSameStateBytesAndReadEachOthersState) {
    const auto clap_state = clap_->save_state();
    ASSERT_TRUE(clap_state);
    EXPECT_EQ(instance_->component_state(), *clap_state);

    // Moved on the VST3 side, read on the CLAP side.
    instance_->activate();
    ParamChanges changes;
    v3_param_info info{};
    // Three parameters picked by list index, each set to normalised 0.3 at the first sample.
    for (int32_t i : {1, 5, 9}) {
        api(instance_->controller)->get_parameter_info(instance_->controller, i, &info);
        changes.add(info.param_id, {{0, 0.3}});
    }
    Block block(16);
    // The changes reach the component through processing, so a block must run before its state is
    // read.
    instance_->process(block, &changes);
    const std::string moved = instance_->component_state();
    // Without this, a state that never changed would satisfy the load and save checks below.
    ASSERT_NE(moved, *clap_state);
    ASSERT_TRUE(clap_->load_state(moved));
    // Saving again after the load shows that nothing was lost or rewritten on the way through the
    // other format.
    EXPECT_EQ(clap_->save_state(), moved);
}

// A host restart lets the pedal up: what it held is released (and its keys go dark, see the engine's
// tests), while a key still down keeps sounding.
TEST_F(Vst3AndClap, AHostRestartReleasesPedalHeldNotesButNotKeysStillDown) {
    // Builds a player on a fresh instance for every run, so no voice or pedal state leaks from one
    // case into the next.
    struct Path {
        const char* name;
        std::function<std::unique_ptr<Player>()> make;
    };
    // Owned outside the lambdas because the players only refer to their instances. Each path fills
    // just one of the two.
    std::unique_ptr<offline_host::Instance> clap;
    std::unique_ptr<Instance> vst3;
    const Path paths[] = {
        {"CLAP start processing",
         [&] {
             clap = new_clap();
             return std::make_unique<ClapPlayer>(*clap, ClapRestart::StartProcessing);
         }},
        {"CLAP reset",
         [&] {
             clap = new_clap();
             return std::make_unique<ClapPlayer>(*clap, ClapRestart::Reset);
         }},
        {"VST3 setProcessing",
         [&] {
             vst3 = std::make_unique<Instance>(factory_, kVorlixClassId, ControllerMode::SameObject, host_);
             return std::make_unique<Vst3Player>(*vst3);
         }},
    };
    for (const Path& path : paths) {
        for (const bool key_down : {false, true}) {
            SCOPED_TRACE(std::string(path.name) + (key_down ? ", another key down" : ", pedal only"));
            std::unique_ptr<Player> player = path.make();
            // Key 60 goes up at 100 while the pedal is down since 10, so only the pedal holds it.
            // Key 64, when added, gets no note-off.
            std::vector<Cue> cues = {{Cue::NoteOn, 0, 60}, {Cue::PedalDown, 10}, {Cue::NoteOff, 100, 60}};
            if (key_down) cues.push_back({Cue::NoteOn, 0, 64});
            player->block(kMaxBlock, cues);
            player->restart();
            player->block(kMaxBlock, {{Cue::PedalUp, 0}});
            // The output is thrown away; only the passing of 3 s matters, before one more block is
            // measured.
            player->render(uint32_t(kRate) * 3);  // far past the 0.6 s release
            const float level = peak(player->render(kMaxBlock));
            if (key_down) {
                EXPECT_GT(level, 0.01f);
            } else {
                EXPECT_LT(level, 1e-4f);
            }
            // The player goes before the instance it refers to, and the VST3 instance is closed
            // before it is destroyed.
            player.reset();
            clap.reset();
            if (vst3) {
                EXPECT_TRUE(vst3->close());
            }
            vst3.reset();
        }
    }
}

// A note-off past a block's end is the next block's; a host that reactivates the plug-in in between
// still ends the note.
TEST_F(Vst3AndClap, ANoteOffCarriedOverAReactivationEndsItsNote) {
    constexpr uint32_t kBlock = 256;
    Players players = new_players(ClapRestart::StartProcessing);
    ASSERT_TRUE(players.ok());
    // The casts give both pointers one type, which the braced list needs.
    for (Player* player : {static_cast<Player*>(players.clap.get()), static_cast<Player*>(players.vst3.get())}) {
        SCOPED_TRACE(player == players.clap.get() ? "CLAP" : "VST3");
        player->block(kBlock, {{Cue::NoteOn, 0, 60}});
        player->block(kBlock, {{Cue::NoteOff, 300, 60}});
        player->reactivate();
        EXPECT_GT(peak(player->block(kBlock)), 0.01f) << "the note sounds until its end";
        // Runs 173 blocks of 256, or 44288 frames, just over a second.
        for (uint32_t done = 0; done < uint32_t(kRate); done += kBlock) player->block(kBlock);
        EXPECT_LT(peak(player->block(kBlock)), 1e-4f) << "silent 1 s after its end";
    }
}

// Parameter changes land at their sample offsets in both formats, before a note at the same offset.
TEST_F(Vst3AndClap, RenderTheSameAutomationAlike) {
    Players players = new_players(ClapRestart::Reset);
    ASSERT_TRUE(players.ok());
    ClapPlayer& clap_player = *players.clap;
    Vst3Player& vst3_player = *players.vst3;
    // Three cues share offset 1700, with a parameter on each side of the note in the list. Both
    // must act before the note for the formats to agree.
    const std::vector<Cue> cues = {
        {Cue::NoteOn, 0, 57},
        {Cue::Param, 300, 0, "Cycles", 0.9},
        {Cue::Param, 900, 0, "Gain", 0.4},
        {Cue::Param, 1700, 0, "Vel Sens", 1.0},
        {Cue::NoteOn, 1700, 64},
        {Cue::Param, 1700, 0, "F1 Freq", 0.2},
    };
    const auto from_clap = clap_player.block(kMaxBlock, cues);
    const auto from_vst3 = vst3_player.block(kMaxBlock, cues);
    ASSERT_EQ(from_clap.size(), from_vst3.size());
    // Two silent outputs would be equal as well, so sound is required first.
    EXPECT_GT(peak(from_clap), 0.01f);
    size_t differ = 0;
    // Compares exactly, with no tolerance, and counts all differences so that a failure shows
    // their extent.
    for (size_t i = 0; i < from_clap.size(); ++i) differ += from_clap[i] == from_vst3[i] ? 0 : 1;
    EXPECT_EQ(differ, 0u) << "samples that differ between the two formats";
    // A further block without cues shows whether the voices and parameter values left behind also
    // agree.
    EXPECT_EQ(clap_player.render(kMaxBlock), vst3_player.render(kMaxBlock)) << "and after the block";
}

}  // namespace
