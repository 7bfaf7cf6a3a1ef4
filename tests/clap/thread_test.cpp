// The CLAP adapter across its threads, over the shared test plug-in: the host's main thread loads
// and saves state, reads parameters and runs the editor's timer, and the editor sends gestures,
// while the audio thread processes and flushes. Run under ThreadSanitizer (label threads), these
// find any data race; natively they check that nothing overlaps and nothing is lost.
#include <gtest/gtest.h>

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "fixture_module.h"
#include "wait.h"

namespace {

using namespace clap_tests;

TEST_F(FixtureModule, MainThreadCallsWhileTheAudioThreadProcesses) {
    start(48000.0, 256);
    const std::string state = *instance().save_state();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        EventList events(64);
        float left[256], right[256];
        float* channels[2] = {left, right};
        for (int block = 0; block < 3000; ++block) {
            events.clear();
            events.note_on(uint32_t(block % 256), 60, 0.5);
            events.param_value(0, hash_param_id("gain"), (block % 10) / 10.0);
            events.param_value(0, hash_param_id("latency"), double(block % 3));
            instance().process(channels, 256, &events);
        }
        done = true;
    });
    int rounds = 0;
    while (!done || rounds == 0) {
        EXPECT_TRUE(instance().load_state(state));
        EXPECT_TRUE(instance().save_state());
        EXPECT_TRUE(instance().param_value(hash_param_id("gain")));
        EXPECT_TRUE(instance().value_to_text(hash_param_id("steps"), 3.0));
        instance().run_main_thread_callback();
        instance().latency();
        ++rounds;
    }
    audio.join();
    EXPECT_FALSE(log().overlapped);
    EXPECT_EQ(log().process_calls, 3000u);
}

// A host with what an editor needs: a timer, the gui extension, parameter flushes. What the
// plug-in sends it is written by the audio thread and read once that has ended.
struct GuiHost {
    GuiHost() {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "thread test host";
        host.vendor = "";
        host.url = "";
        host.version = "1";
        host.get_extension = [](const clap_host_t*, const char* id) -> const void* {
            if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &timer_ext;
            if (!std::strcmp(id, CLAP_EXT_GUI)) return &gui_ext;
            if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &params_ext;
            return nullptr;
        };
        host.request_restart = [](const clap_host_t*) {};
        host.request_process = [](const clap_host_t*) {};
        host.request_callback = [](const clap_host_t*) {};
        out.ctx = this;
        out.try_push = [](const clap_output_events_t* list, const clap_event_header_t* e) {
            auto& self = *static_cast<GuiHost*>(list->ctx);
            if (self.sent_count >= self.sent.size()) return false;
            self.sent[self.sent_count++] = e->type;
            return true;
        };
    }
    static constexpr clap_host_timer_support_t timer_ext = {
        [](const clap_host_t*, uint32_t, clap_id* id) {
            *id = 1;
            return true;
        },
        [](const clap_host_t*, clap_id) { return true; }};
    static constexpr clap_host_gui_t gui_ext = {
        [](const clap_host_t*) {}, [](const clap_host_t*, uint32_t, uint32_t) { return false; },
        [](const clap_host_t*) { return false; }, [](const clap_host_t*) { return false; },
        [](const clap_host_t*, bool) {}};
    static constexpr clap_host_params_t params_ext = {
        [](const clap_host_t*, clap_param_rescan_flags) {}, [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [](const clap_host_t*) {}};

    clap_host_t host{};
    clap_output_events_t out{};
    std::array<uint16_t, 1 << 16> sent{};
    std::atomic<size_t> sent_count{0};
};

TEST_F(FixtureModule, EditorGesturesAndTimerTicksWhileTheAudioThreadProcessesAndFlushes) {
    auto gesture = reinterpret_cast<fixture::GestureFn>(module_->symbol("fixture_editor_gesture"));
    ASSERT_NE(gesture, nullptr);
    GuiHost host;
    const clap_plugin_factory_t& factory = module_->factory();
    const clap_plugin_t* plugin =
        factory.create_plugin(&factory, &host.host, factory.get_plugin_descriptor(&factory, 0)->id);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    ASSERT_TRUE(gui && timer && params);
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = 1;  // the fixture's editor opens no window
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));

    // The audio thread processes, and every eighth turn stops processing for a parameter flush, as
    // a host does while the transport is stopped. The editor sends a gesture a turn, and the two
    // keep within two turns of each other, so that the queue never fills and none is dropped.
    std::atomic<bool> done{false};
    std::atomic<int> turns{0}, gestures{0};
    std::thread audio([&] {
        float left[256], right[256];
        float* channels[2] = {left, right};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        const offline_host::EventList none(0);
        bool processing = plugin->start_processing(plugin);
        for (int turn = 0; turn < 4000; ++turn) {
            test_support::spin_until([&] { return gestures.load() + 2 >= turn; });
            turns.fetch_add(1);
            if (turn % 8 == 7) {
                plugin->stop_processing(plugin);
                params->flush(plugin, none.list(), &host.out);
                processing = plugin->start_processing(plugin);
                continue;
            }
            clap_process_t process{};
            process.steady_time = turn * 256;
            process.frames_count = 256;
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = none.list();
            process.out_events = &host.out;
            if (processing) plugin->process(plugin, &process);
        }
        plugin->stop_processing(plugin);
        done = true;
    });
    while (!done) {
        gesture(float(gestures % 100) / 100.0f);
        timer->on_timer(plugin, 1);
        gestures.fetch_add(1);
        test_support::spin_until([&] { return turns.load() >= gestures.load() || done; });
    }
    audio.join();
    gesture(0.25f);
    const offline_host::EventList none(0);
    params->flush(plugin, none.list(), &host.out);  // active, not processing: the host's own thread

    // Every gesture that reached the host is whole: begin, value, end, in that order.
    int begins = 0, ends = 0;
    for (size_t i = 0; i < host.sent_count; ++i) {
        const uint16_t expected = i % 3 == 0 ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                  : i % 3 == 1 ? CLAP_EVENT_PARAM_VALUE
                                               : CLAP_EVENT_PARAM_GESTURE_END;
        ASSERT_EQ(host.sent[i], expected) << i;
        begins += host.sent[i] == CLAP_EVENT_PARAM_GESTURE_BEGIN;
        ends += host.sent[i] == CLAP_EVENT_PARAM_GESTURE_END;
    }
    EXPECT_EQ(begins, ends);
    EXPECT_GT(begins, 0);
    double level = -1.0;
    ASSERT_TRUE(params->get_value(plugin, hash_param_id("level"), &level));
    EXPECT_DOUBLE_EQ(level, 0.25) << "the last gesture holds";
    EXPECT_GT(log().editor_idles, 0);
    EXPECT_FALSE(log().overlapped);
    gui->destroy(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

}  // namespace
