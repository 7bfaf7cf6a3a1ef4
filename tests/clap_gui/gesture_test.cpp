// The editor's gestures on their way to a CLAP host: the lock-free queue itself, and the gui's
// GUI context with a small plug-in whose editor records what the adapter gives it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/clap/clap_gui.h"
#include "framework/clap/gesture_queue.h"
#include "tests/support/editor_action_race.h"

namespace {
using plug::clap_adapter::ClapGui;
using plug::clap_adapter::Gesture;
using plug::clap_adapter::GestureQueue;
using Kind = Gesture::Kind;

TEST(GestureQueue, KeepsOrderAcrossManyWrapArounds) {
    GestureQueue<8> queue;
    uint32_t pushed = 0, popped = 0;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 1 + round % 8; ++i) ASSERT_TRUE(queue.try_push({Kind::Set, pushed++, 0.0f}));
        Gesture g;
        while (queue.try_pop(g)) ASSERT_EQ(g.param_index, popped++);
    }
    EXPECT_EQ(popped, pushed);
    EXPECT_EQ(queue.dropped(), 0u);
}

TEST(GestureQueue, AFullQueueDropsAndCountsAndHoldsBackTheReserve) {
    GestureQueue<8> queue;
    // With 3 slots held back, only 5 of 8 are taken.
    int taken = 0;
    for (int i = 0; i < 8; ++i) taken += queue.try_push({Kind::Begin, uint32_t(i), 0.0f}, 3);
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(queue.dropped(), 3u);
    // Without a reserve the rest fills up, then nothing more fits.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.try_push({Kind::End, 100, 0.0f}));
    EXPECT_FALSE(queue.try_push({Kind::End, 101, 0.0f}));
    EXPECT_EQ(queue.dropped(), 4u);
    EXPECT_EQ(queue.size(), 8u);
    // What was taken comes out whole and in order.
    Gesture g;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(queue.try_pop(g));
        EXPECT_EQ(g.kind, Kind::Begin);
        EXPECT_EQ(g.param_index, uint32_t(i));
    }
}

TEST(GestureQueue, AProducerAndAConsumerThreadLoseNothing) {
    GestureQueue<16> queue;
    constexpr uint32_t kCount = 200000;
    int wrong = 0;
    std::thread consumer([&] {
        uint32_t expected = 0;
        Gesture g;
        while (expected < kCount) {
            if (!queue.try_pop(g)) continue;
            wrong += g.param_index != expected || g.normalized != float(expected % 1000) / 1000.0f;
            ++expected;
        }
    });
    uint32_t sent = 0;
    uint64_t refused = 0;
    while (sent < kCount) {
        if (queue.try_push({Kind::Set, sent, float(sent % 1000) / 1000.0f})) ++sent;
        else ++refused;
    }
    consumer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(queue.dropped(), refused);
}

TEST(GestureQueue, ABatchReachesTheConsumerWholeWhenItsOutermostBracketCloses) {
    GestureQueue<8> queue;
    Gesture g;
    queue.begin_batch();
    ASSERT_TRUE(queue.try_push({Kind::Begin, 0, 0.0f}));
    ASSERT_TRUE(queue.try_push({Kind::Set, 0, 0.5f}));
    queue.begin_batch();  // an action inside another is part of it
    ASSERT_TRUE(queue.try_push({Kind::End, 0, 0.0f}));
    EXPECT_FALSE(queue.end_batch());
    EXPECT_FALSE(queue.try_pop(g)) << "nothing of an open batch is taken";
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_TRUE(queue.end_batch());
    EXPECT_EQ(queue.size(), 3u);
    for (Kind kind : {Kind::Begin, Kind::Set, Kind::End}) {
        ASSERT_TRUE(queue.try_pop(g));
        EXPECT_EQ(g.kind, kind);
    }
    // An empty batch publishes nothing; a batch's unpublished gestures still take their room.
    queue.begin_batch();
    EXPECT_FALSE(queue.end_batch());
    queue.begin_batch();
    int taken = 0;
    for (int i = 0; i < 10; ++i) taken += queue.try_push({Kind::Set, uint32_t(i), 0.0f});
    EXPECT_EQ(taken, 8);
    EXPECT_EQ(queue.dropped(), 2u);
    EXPECT_TRUE(queue.end_batch());
    EXPECT_EQ(queue.size(), 8u);
}

// ---- the gui's GUI context, without a window

struct RecordingEditor final : plug::Editor {
    explicit RecordingEditor(plug::EditorHost& h) : host(h) {}
    ~RecordingEditor() override {
        if (end_on_close) host.gui_context().end_gesture(*end_on_close);
    }
    bool attach(uintptr_t) override { return true; }
    plug::EditorSize size() const override { return {100, 100}; }
    bool can_resize() const override { return true; }
    plug::EditorSize adjust_size(plug::EditorSize s) const override { return s; }
    bool set_size(plug::EditorSize) override { return true; }
    bool set_scale(double) override { return true; }
    void set_visible(bool) override {}
    void idle() override {}
    plug::EditorHost& host;
    const plug::Param* end_on_close = nullptr;
};

struct TestPlugin final : plug::Plugin {
    TestPlugin() {
        map = {{"gain", &gain, {}}, {"mode", &mode, {}}};
        for (int n = 1; n <= 8; ++n) {
            slots.push_back(std::make_unique<plug::IntParam>("Slot " + std::to_string(n), n - 1, plug::IntRange{0, 7}));
            map.push_back({"slot_" + std::to_string(n), slots.back().get(), {}});
        }
    }
    std::unique_ptr<plug::Editor> create_editor(plug::EditorHost& host) override {
        auto e = std::make_unique<RecordingEditor>(host);
        last = e.get();
        return e;
    }
    const plug::ParamMap& param_map() const override { return map; }
    plug::PersistedFields serialize_fields() const override { return {}; }
    void deserialize_fields(const plug::PersistedFields&) override {}
    bool initialize(const plug::BufferConfig&) override { return true; }
    void reset() override {}
    plug::ProcessStatus process(const plug::AudioOutput&, const plug::Transport&, plug::EventQueue&,
                                plug::ProcessContext&) override {
        return plug::ProcessStatus::KeepAlive;
    }

    plug::FloatParam gain{"Gain", 0.0f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::IntParam mode{"Mode", 0, plug::IntRange{0, 4}};
    // A chain order: slot n holds (n - 1 + r) mod 8 after rotation r.
    std::vector<std::unique_ptr<plug::IntParam>> slots;
    plug::ParamMap map;
    RecordingEditor* last = nullptr;
};

struct Sent {
    uint16_t type;
    clap_id id;
    double value;
    friend bool operator==(const Sent&, const Sent&) = default;
};

class Gui : public ::testing::Test {
protected:
    void SetUp() override {
        host.host_data = this;
        host.clap_version = CLAP_VERSION;
        host.get_extension = [](const clap_host_t*, const char* id) -> const void* {
            if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &timer;
            if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &params;
            return nullptr;
        };
        out.ctx = this;
        out.try_push = [](const clap_output_events_t* list, const clap_event_header_t* e) {
            auto& self = *static_cast<Gui*>(list->ctx);
            double value = 0.0;
            clap_id id = 0;
            if (e->type == CLAP_EVENT_PARAM_VALUE) {
                auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
                id = v->param_id;
                value = v->value;
            } else {
                id = reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id;
            }
            self.sent.push_back({e->type, id, value});
            return true;
        };
        gui.init();
        ASSERT_TRUE(gui.has_editor());
        ASSERT_TRUE(gui.create(ClapGui::preferred_api(), false));
        ASSERT_NE(plugin.last, nullptr);
    }
    plug::GuiContext& context() { return plugin.last->host.gui_context(); }

    static inline int flushes = 0;
    static constexpr clap_host_timer_support_t timer = {
        [](const clap_host_t*, uint32_t, clap_id* id) { *id = 7; return true; },
        [](const clap_host_t*, clap_id) { return true; }};
    static constexpr clap_host_params_t params = {nullptr, nullptr, [](const clap_host_t*) { ++flushes; }};

    clap_host_t host{};
    TestPlugin plugin;
    ClapGui gui{&host, plugin, plugin.map};
    clap_output_events_t out{};
    std::vector<Sent> sent;
    const clap_id gain_id = plug::hash_param_id("gain");
    const clap_id mode_id = plug::hash_param_id("mode");
};

constexpr uint16_t kBegin = CLAP_EVENT_PARAM_GESTURE_BEGIN, kValue = CLAP_EVENT_PARAM_VALUE,
                   kEnd = CLAP_EVENT_PARAM_GESTURE_END;

TEST_F(Gui, GesturesReachTheHostInOrderAndSetTheParameters) {
    flushes = 0;
    context().begin_gesture(plugin.gain);
    context().set_normalized(plugin.gain, 0.25f);
    context().set_normalized(plugin.gain, 0.5f);
    context().end_gesture(plugin.gain);
    // A stepped parameter is seen by hosts as its step index: 0.5 of 0..4 is step 2.
    context().begin_gesture(plugin.mode);
    context().set_normalized(plugin.mode, 0.49f);
    context().end_gesture(plugin.mode);
    EXPECT_EQ(flushes, 7);  // not processing: each change asks for a flush
    EXPECT_EQ(plugin.gain.normalized_value(), 0.0f);  // nothing changes before the host takes it

    gui.drain(&out);
    const std::vector<Sent> expected = {{kBegin, gain_id, 0}, {kValue, gain_id, 0.25}, {kValue, gain_id, 0.5},
                                        {kEnd, gain_id, 0},   {kBegin, mode_id, 0},    {kValue, mode_id, 2.0},
                                        {kEnd, mode_id, 0}};
    EXPECT_EQ(sent, expected);
    EXPECT_FLOAT_EQ(plugin.gain.normalized_value(), 0.5f);
    EXPECT_EQ(plugin.mode.value(), 2);

    gui.set_processing(true);
    context().set_normalized(plugin.gain, 1.0f);
    EXPECT_EQ(flushes, 7);  // the next block takes it
    gui.drain(nullptr);     // no event list: the parameter still changes
    EXPECT_FLOAT_EQ(plugin.gain.normalized_value(), 1.0f);
}

TEST_F(Gui, UnknownParametersAndValuesThatAreNotNumbersAreIgnored) {
    plug::FloatParam stranger{"Stranger", 0.0f, plug::FloatRange::linear(0.0f, 1.0f)};
    context().begin_gesture(stranger);
    context().set_normalized(stranger, 0.3f);
    context().set_normalized(plugin.gain, std::numeric_limits<float>::quiet_NaN());
    context().set_normalized(plugin.gain, 7.0f);  // clamped
    context().end_gesture(plugin.gain);           // never begun
    gui.drain(&out);
    EXPECT_EQ(sent, (std::vector<Sent>{{kValue, gain_id, 1.0}}));
}

TEST_F(Gui, AFullQueueNeverLeavesAGestureUnmatched) {
    // The host neither processes nor flushes: the queue fills up.
    context().begin_gesture(plugin.gain);
    for (size_t i = 0; i < 2 * ClapGui::kQueueCapacity; ++i) context().set_normalized(plugin.gain, 0.5f);
    context().begin_gesture(plugin.mode);  // refused: only the room for ends is left
    context().end_gesture(plugin.mode);    // so its end is not sent either
    context().end_gesture(plugin.gain);    // fits in the room held back
    EXPECT_GT(gui.dropped_gestures(), ClapGui::kQueueCapacity);
    gui.drain(&out);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front(), (Sent{kBegin, gain_id, 0}));
    EXPECT_EQ(sent.back(), (Sent{kEnd, gain_id, 0}));
    int begins = 0, ends = 0;
    for (const Sent& s : sent) {
        begins += s.type == kBegin;
        ends += s.type == kEnd;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(Gui, ClosingTheEditorEndsTheGesturesItLeftOpen) {
    context().begin_gesture(plugin.gain);
    context().begin_gesture(plugin.mode);
    plugin.last->end_on_close = &plugin.mode;  // this widget ends its own gesture while closing
    gui.destroy();
    gui.drain(&out);
    const std::vector<Sent> expected = {
        {kBegin, gain_id, 0}, {kBegin, mode_id, 0}, {kEnd, mode_id, 0}, {kEnd, gain_id, 0}};
    EXPECT_EQ(sent, expected);
}

// A chain reorder is eight slot values, sent as one editor action while the audio thread takes
// blocks flat out. Every block runs one whole order: never the new order in some slots and the
// old in the others.
TEST_F(Gui, AnAudioBlockNeverRunsHalfOfAnEditorAction) {
    constexpr int kActions = 5000;
    const auto send_rotation = [&](int r) {
        const plug::GestureBatch batch(context());
        for (int n = 0; n < 8; ++n) {
            plug::IntParam& slot = *plugin.slots[size_t(n)];
            context().begin_gesture(slot);
            context().set_normalized(slot, float((n + r) % 8) / 7.0f);
            context().end_gesture(slot);
        }
    };
    const auto block = [&] {
        gui.drain(nullptr);
        const int first = plugin.slots[0]->value();
        for (int n = 1; n < 8; ++n) {
            if (plugin.slots[size_t(n)]->value() != (first + n) % 8) return false;
        }
        return true;
    };
    gui.set_processing(true);
    const test_support::ActionRace race = test_support::race_actions_against_blocks(kActions, send_rotation, block);
    ASSERT_GT(race.sent, 0);
    EXPECT_EQ(race.torn, 0) << "blocks that ran a half-written order";
    EXPECT_EQ(gui.dropped_gestures(), 0u);
    gui.drain(nullptr);
    EXPECT_EQ(plugin.slots[0]->value(), race.sent % 8);
}

}  // namespace
