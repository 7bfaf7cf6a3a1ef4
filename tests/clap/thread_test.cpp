// The CLAP adapter across its threads, over the shared test plug-in: the host's main thread loads
// and saves state, reads parameters and runs the editor's timer, and the editor sends gestures,
// while the audio thread processes and flushes. Run under ThreadSanitizer (label threads), these
// find any data race; natively they check that nothing overlaps and nothing is lost.
#include <gtest/gtest.h>

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/clap/fixture_module.h"
#include "tests/clap_gui/fake_host.h"
#include "tests/support/wait.h"

namespace {

using namespace clap_tests;
using clap_gui_test::FakeHost;
using clap_gui_test::Sent;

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

TEST_F(FixtureModule, EditorGesturesAndTimerTicksWhileTheAudioThreadProcessesAndFlushes) {
    auto gesture = reinterpret_cast<fixture::GestureFn>(module_->symbol("fixture_editor_gesture"));
    ASSERT_NE(gesture, nullptr);
    FakeHost host;
    const clap_plugin_factory_t& factory = module_->factory();
    const clap_plugin_t* plugin =
        factory.create_plugin(&factory, &host.host, factory.get_plugin_descriptor(&factory, 0)->id);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    ASSERT_EQ(host.timers.size(), 0u);
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    ASSERT_TRUE(gui && timer && params);
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
#ifdef _WIN32
    constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
#else
    constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
#endif
    ASSERT_TRUE(gui->create(plugin, kWindowApi, false));
    ASSERT_EQ(host.timers.size(), 1u);
    const clap_id timer_id = host.timers[0];
    clap_window_t window{};
    window.api = kWindowApi;
#ifdef _WIN32
    window.win32 = reinterpret_cast<void*>(uintptr_t(1));  // the fixture's editor opens no window
#else
    window.x11 = 1;  // the fixture's editor opens no window
#endif
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));

    // The audio thread processes, and every eighth turn stops processing for a parameter flush, as
    // a host does while the transport is stopped. The editor sends a gesture a turn, and the two
    // keep within two turns of each other.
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
        for (int turn = 0; turn < 1200; ++turn) {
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
        timer->on_timer(plugin, timer_id);
        gestures.fetch_add(1);
        test_support::spin_until([&] { return turns.load() >= gestures.load() || done; });
    }
    audio.join();
    gesture(0.25f);
    const offline_host::EventList none(0);
    params->flush(plugin, none.list(), &host.out);  // active, not processing: the host's own thread

    // Every gesture reached the host whole: a begin, values, an end, never nested; the gestures
    // made between two blocks come down to fewer.
    const std::vector<Sent> sent = host.received();
    bool open = false;
    int values_in_gesture = 0, gestures_heard = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
            ASSERT_FALSE(open) << i;
            open = true;
            values_in_gesture = 0;
            ++gestures_heard;
        } else if (sent[i].type == CLAP_EVENT_PARAM_GESTURE_END) {
            ASSERT_TRUE(open) << i;
            EXPECT_GT(values_in_gesture, 0) << i;
            open = false;
        } else {
            EXPECT_TRUE(open) << i;
            ++values_in_gesture;
        }
    }
    EXPECT_FALSE(open);
    EXPECT_GE(gestures_heard, 2);
    EXPECT_LE(gestures_heard, gestures.load() + 1);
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
