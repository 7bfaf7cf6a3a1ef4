// The VST3 adapter across its threads, over the shared test plug-in: the host's main thread saves
// and restores state, sets parameters, turns its run loop (latency announcements, the editor's
// timer) and the editor sends gestures, while the audio thread processes, blocks without samples
// among them. Run under ThreadSanitizer (label threads), these find any data race; natively they
// check that nothing overlaps and nothing is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "tests/fixture/fixture_record.h"
#include "tests/support/editor_action_race.h"
#include "tests/support/wait.h"
#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"
#include "tests/vst3/module_suite.h"

namespace {

using namespace vst3_test;

constexpr ControllerMode kModes[] = {ControllerMode::SameObject, ControllerMode::Separate};
#ifdef _WIN32
constexpr const char* kNativeWindow = "HWND";
#else
constexpr const char* kNativeWindow = "X11EmbedWindowID";
#endif

class Vst3Threads : public ModuleSuite<FixtureModule> {
protected:
    void SetUp() override {
        ModuleSuite::SetUp();
        if (HasFatalFailure()) return;
        record_ = reinterpret_cast<fixture::RecordFn>(module_->symbol("fixture_record"))();
        reinterpret_cast<fixture::ResetFn>(module_->symbol("fixture_reset"))();
    }
    // Processes `turns` blocks of 64 on a thread of its own, every fifth without samples, with
    // notes and changes of "Drive" (whose latency the main thread announces) and, with
    // `automate`, of "Level". It keeps within two turns of the main thread's `rounds`.
    std::thread audio(Instance& instance, int turns, std::atomic<int>& done_turns, const std::atomic<int>& rounds,
                      bool automate) {
        const v3_param_id level = instance.param_id("Level"), drive = instance.param_id("Drive");
        return std::thread([&instance, turns, &done_turns, &rounds, level, drive, automate] {
            for (int turn = 0; turn < turns; ++turn) {
                test_support::spin_until([&] { return rounds.load() + 2 >= turn; });
                ParamChanges changes;
                if (automate) changes.add(level, {{0, (turn % 10) / 10.0}});
                changes.add(drive, {{turn % 64, double(turn / 50 % 2)}});
                EventList events;
                events.note_on(turn % 64, int16_t(40 + turn % 40), 0.5f);
                Block block(turn % 5 == 4 ? 0 : 64);
                instance.process(block, &changes, &events);
                done_turns.fetch_add(1);
            }
        });
    }

    fixture::Record* record_ = nullptr;
};

TEST_F(Vst3Threads, StateParametersAndTheRunLoopOnTheMainThreadWhileTheAudioThreadProcesses) {
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        HostContext host(true);
        ComponentHandler handler;
        auto instance = make(mode, host);
        ASSERT_TRUE(instance->ok());
        api(instance->controller)->set_component_handler(instance->controller, handler.handler());
        instance->activate(48000.0, 64);
        const std::string saved = instance->component_state();
        const v3_param_id voices = instance->param_id("Voices");

        constexpr int kTurns = 3000;
        std::atomic<int> turns{0}, rounds{0};
        std::thread processing = audio(*instance, kTurns, turns, rounds, true);
        while (turns.load() < kTurns || rounds == 0) {
            MemoryStream in(saved);
            EXPECT_EQ(api(instance->component)->set_state(instance->component, in.stream()), kOk);
            MemoryStream for_controller(saved);
            EXPECT_EQ(api(instance->controller)->set_component_state(instance->controller, for_controller.stream()), kOk);
            EXPECT_NE(instance->component_state(), "<get_state failed>");
            EXPECT_EQ(api(instance->controller)->set_parameter_normalised(instance->controller, voices, (rounds.load() % 8) / 7.0), kOk);
            (void)api(instance->controller)->get_parameter_normalised(instance->controller, voices);
            (void)api(instance->processor)->get_latency_samples(instance->processor);
            host.run_timers();
            rounds.fetch_add(1);
        }
        processing.join();
        host.run_timers();
        EXPECT_FALSE(record_->overlapped);
        EXPECT_GE(record_->process_calls, uint32_t(kTurns - kTurns / 5)) << "every block with samples";
        EXPECT_TRUE(instance->close());
    }
}

TEST_F(Vst3Threads, EditorGesturesAndTimerTicksWhileTheAudioThreadProcesses) {
    auto gesture = reinterpret_cast<fixture::GestureFn>(module_->symbol("fixture_editor_gesture"));
    ASSERT_NE(gesture, nullptr);
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        HostContext host(false);
        ComponentHandler handler;
        PlugFrame frame;
        {
            auto instance = make(mode, host);
            ASSERT_TRUE(instance->ok());
            v3_edit_controller** c = instance->controller;
            api(c)->set_component_handler(c, handler.handler());
            instance->activate(48000.0, 64);
            v3_plugin_view** view = api(c)->create_view(c, "editor");
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(api(view)->set_frame(view, frame.frame()), kOk);
            ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(1)), kNativeWindow), kOk);

            // A gesture a turn of the audio thread, and a tick of the frame's timer with each.
            constexpr int kTurns = 3000;
            std::atomic<int> turns{0}, gestures{0};
            std::thread processing = audio(*instance, kTurns, turns, gestures, false);
            while (turns.load() < kTurns) {
                gesture(float(gestures % 100) / 100.0f);
                frame.run_timers();
                gestures.fetch_add(1);
                test_support::spin_until([&] { return turns.load() >= gestures.load() || turns.load() >= kTurns; });
            }
            processing.join();
            gesture(0.25f);
            gestures.fetch_add(1);

            // Every gesture reached the host whole, and the processing instance takes the last at
            // its next block.
            ASSERT_EQ(handler.edits.size(), size_t(3 * gestures.load()));
            for (size_t i = 0; i < handler.edits.size(); ++i) EXPECT_EQ(handler.edits[i].kind, "bpe"[i % 3]) << i;
            Block after(4);
            ASSERT_EQ(instance->process(after), kOk);
            EXPECT_EQ(after.channel(0)[0], 0.25f);
            EXPECT_DOUBLE_EQ(instance->value("Level"), 0.25);
            EXPECT_GT(record_->editor_idles, 0);
            EXPECT_FALSE(record_->overlapped);

            api(view)->removed(view);
            api(view)->set_frame(view, nullptr);
            EXPECT_EQ(release(view), 0u);
            EXPECT_TRUE(instance->close());
        }
        EXPECT_EQ(frame.refs(), 0);
    }
}

// A chain reorder or a loaded sound is one editor action of several changes. Sent flat out while
// the audio thread processes, with one object and with a separate controller linked to the
// component, every block runs one whole action: "Voices" is always "Order" + 1.
TEST_F(Vst3Threads, AnAudioBlockNeverRunsHalfOfAnEditorAction) {
    auto action = reinterpret_cast<fixture::ActionFn>(module_->symbol("fixture_editor_action"));
    ASSERT_TRUE(action);
    constexpr int kActions = 5000;
    for (ControllerMode mode : kModes) {
        SCOPED_TRACE(mode_name(mode));
        HostContext host(false);
        auto instance = make(mode, host);
        ASSERT_TRUE(instance->ok());
        v3_edit_controller** c = instance->controller;
        instance->activate();
        v3_plugin_view** view = api(c)->create_view(c, "editor");
        ASSERT_NE(view, nullptr);
        action(0);
        Block first(64);
        ASSERT_EQ(instance->process(first), kOk);
        ASSERT_EQ(record_->block_order, 0);
        ASSERT_EQ(record_->block_voices, 1) << "the action reached the processing instance";

        const test_support::ActionRace race = test_support::race_actions_against_blocks(
            kActions, [&](int r) { action(r % 8); },
            [&] {
                instance->process(first);
                return record_->block_voices == record_->block_order + 1;
            });
        ASSERT_GT(race.sent, 0);
        EXPECT_EQ(race.torn, 0) << "blocks that ran half of an action";
        ASSERT_EQ(instance->process(first), kOk);
        EXPECT_EQ(record_->block_order, race.sent % 8);

        // Once processing stops, an action applies at once.
        api(instance->processor)->set_processing(instance->processor, false);
        action(5);
        if (mode == ControllerMode::SameObject) {
            EXPECT_NEAR(instance->value("Voices"), 5.0 / 7.0, 1e-6) << "the controller is the processing instance";
        }
        api(instance->processor)->set_processing(instance->processor, true);
        ASSERT_EQ(instance->process(first), kOk);
        EXPECT_EQ(record_->block_order, 5);
        EXPECT_EQ(record_->block_voices, 6);
        EXPECT_EQ(release(view), 0u);
        EXPECT_TRUE(instance->close());
    }
}

}  // namespace
