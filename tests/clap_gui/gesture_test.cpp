// The editor's gestures on their way to a CLAP host: the per-parameter slots themselves, and the
// gui's GUI context with a small plug-in whose editor records what the adapter gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/clap/clap_gui.h"
#include "framework/edit_slots.h"
#include "framework/params/state.h"
#include "tests/support/editor_action_race.h"

namespace {
using plug::EditMarks;
using plug::EditSlots;
using plug::clap_adapter::ClapGui;

struct Taken {
    size_t index;
    uint8_t marks;
    float value;
    friend bool operator==(const Taken&, const Taken&) = default;
};

std::vector<Taken> take_all(EditSlots& slots) {
    std::vector<Taken> taken;
    EXPECT_TRUE(slots.take([&](size_t i, uint8_t marks, float value) {
        taken.push_back({i, marks, (marks & EditMarks::kValue) ? value : 0.0f});
    }));
    return taken;
}

TEST(EditSlots, AnyNumberOfChangesComeDownToTheLastValueAndTheirGestures) {
    EditSlots slots(4);
    constexpr uint8_t kValue = EditMarks::kValue, kBegan = EditMarks::kBegan, kEnded = EditMarks::kEnded,
                      kOpen = EditMarks::kOpen;
    for (int i = 0; i < 100000; ++i) slots.set(2, float(i % 1000) / 1000.0f);
    EXPECT_TRUE(slots.begin_gesture(1));
    EXPECT_FALSE(slots.begin_gesture(1)) << "a gesture begins once";
    slots.set(1, 0.25f);
    EXPECT_EQ(slots.latest(1), 0.25f);
    EXPECT_EQ(slots.latest(0), std::nullopt);
    EXPECT_FALSE(slots.end_gesture(0)) << "an end without its begin";
    slots.set(99, 1.0f);  // past the end: ignored
    // In the order the editor first changed them.
    EXPECT_EQ(take_all(slots), (std::vector<Taken>{{2, kValue, 0.999f}, {1, kBegan | kValue | kOpen, 0.25f}}));
    EXPECT_EQ(slots.latest(1), std::nullopt) << "taken";
    EXPECT_TRUE(take_all(slots).empty());

    // An end and a new begin between two takes: the gesture is still open.
    EXPECT_TRUE(slots.end_gesture(1));
    EXPECT_TRUE(slots.begin_gesture(1));
    EXPECT_EQ(take_all(slots), (std::vector<Taken>{{1, kBegan | kEnded | kOpen, 0.0f}}));
    EXPECT_TRUE(slots.end_gesture(1));
    EXPECT_EQ(take_all(slots), (std::vector<Taken>{{1, kEnded, 0.0f}}));
}

TEST(EditSlots, ABatchIsTakenWholeWhenItsOutermostBracketClosesAndADiscardKeepsTheGestures) {
    EditSlots slots(3);
    slots.begin_batch();
    slots.begin_gesture(0);
    slots.set(0, 0.5f);
    slots.begin_batch();  // an action inside another is part of it
    slots.set(2, 0.75f);
    EXPECT_FALSE(slots.end_batch());
    EXPECT_FALSE(slots.has_published());
    EXPECT_TRUE(take_all(slots).empty()) << "nothing of an open batch is taken";
    EXPECT_EQ(slots.latest(2), 0.75f) << "the editor's side reads what it gave at once";
    EXPECT_TRUE(slots.end_batch());
    EXPECT_TRUE(slots.has_published());

    // A state load between publish and take: the values go, the begun gesture stays.
    slots.discard_values();
    EXPECT_EQ(slots.latest(0), std::nullopt);
    EXPECT_EQ(take_all(slots), (std::vector<Taken>{{0, EditMarks::kBegan | EditMarks::kOpen, 0.0f}}));
    // An empty batch publishes nothing.
    slots.begin_batch();
    EXPECT_FALSE(slots.end_batch());
}

// One value per slot, written as whole batches while another thread takes flat out: every take
// sees all slots of one batch or none of a new one, and the last batch arrives.
TEST(EditSlots, AConsumerThreadNeverTakesHalfABatch) {
    constexpr size_t kSlots = 64;
    constexpr int kBatches = 20000;
    EditSlots slots(kSlots);
    std::vector<float> applied(kSlots, 0.0f);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread consumer([&] {
        for (bool last = false; !last;) {
            last = done.load(std::memory_order_acquire);
            slots.take([&](size_t i, uint8_t, float value) { applied[i] = value; });
            for (size_t i = 1; i < kSlots; ++i) torn += applied[i] != applied[0];
        }
    });
    for (int b = 1; b <= kBatches; ++b) {
        slots.begin_batch();
        for (size_t i = 0; i < kSlots; ++i) slots.set(i, float(b));
        slots.end_batch();
    }
    done.store(true, std::memory_order_release);
    consumer.join();
    EXPECT_EQ(torn.load(), 0);
    slots.take([&](size_t i, uint8_t, float value) { applied[i] = value; });
    EXPECT_EQ(applied[kSlots - 1], float(kBatches));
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
    // Values set between two drains come down to the last.
    const std::vector<Sent> expected = {{kBegin, gain_id, 0}, {kValue, gain_id, 0.5}, {kEnd, gain_id, 0},
                                        {kBegin, mode_id, 0}, {kValue, mode_id, 2.0}, {kEnd, mode_id, 0}};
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

// The host neither processes nor flushes for a long time: nothing is dropped, every parameter
// ends at the last value the editor gave, and every begin the host hears gets its end.
TEST_F(Gui, ManyActionsBetweenTwoDrainsReachTheHostFoldedAndWhole) {
    for (int round = 0; round < 3000; ++round) {
        const plug::GestureBatch batch(context());
        for (auto& slot : plugin.slots) {
            context().begin_gesture(*slot);
            context().set_normalized(*slot, float(round % 8) / 7.0f);
            context().end_gesture(*slot);
        }
    }
    context().begin_gesture(plugin.gain);  // left open across the drain
    context().set_normalized(plugin.gain, 0.5f);
    gui.drain(&out);
    for (auto& slot : plugin.slots) EXPECT_EQ(slot->value(), 2999 % 8);
    EXPECT_FLOAT_EQ(plugin.gain.normalized_value(), 0.5f);
    const clap_id slot_1 = plug::hash_param_id("slot_1");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Sent{kBegin, slot_1, 0}), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Sent{kEnd, slot_1, 0}), 1);
    EXPECT_EQ(std::vector<Sent>(sent.end() - 2, sent.end()),
              (std::vector<Sent>{{kBegin, gain_id, 0}, {kValue, gain_id, 0.5}}));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Sent{kEnd, gain_id, 0}), 0);

    // The open gesture ends and another begins before the next drain: the host hears both.
    sent.clear();
    context().end_gesture(plugin.gain);
    context().begin_gesture(plugin.gain);
    context().set_normalized(plugin.gain, 0.75f);
    gui.drain(&out);
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {kValue, gain_id, 0.75}, {kEnd, gain_id, 0}, {kBegin, gain_id, 0}, {kValue, gain_id, 0.75}}));
}

// What a host reads right after an edit, before any block took it: the edit. A state load
// supersedes the edits that still wait.
TEST_F(Gui, TheWaitingValueCountsForTheHostUntilAStateLoadSupersedesIt) {
    gui.set_processing(true);  // but no block runs
    context().begin_gesture(plugin.mode);
    context().set_normalized(plugin.mode, 0.49f);
    context().end_gesture(plugin.mode);
    EXPECT_EQ(plugin.mode.value(), 0);
    EXPECT_EQ(gui.value(1), 0.5f) << "step 2 of 0..4";
    EXPECT_EQ(gui.waiting_value(0), std::nullopt);
    const std::string saved = plug::write_state("test", plugin.map, {}, [&](size_t i) { return gui.waiting_value(uint32_t(i)); });
    EXPECT_NE(saved.find("\"mode\":2.0"), std::string::npos) << saved;

    gui.discard_waiting_values();
    EXPECT_EQ(gui.value(1), 0.0f);
    gui.drain(&out);
    EXPECT_EQ(plugin.mode.value(), 0) << "the load's value stays";
    EXPECT_EQ(sent, (std::vector<Sent>{{kBegin, mode_id, 0}, {kEnd, mode_id, 0}}));
}

TEST_F(Gui, ClosingTheEditorEndsTheGesturesItLeftOpen) {
    context().begin_gesture(plugin.gain);
    context().begin_gesture(plugin.mode);
    plugin.last->end_on_close = &plugin.mode;  // this widget ends its own gesture while closing
    gui.destroy();
    gui.drain(&out);
    const std::vector<Sent> expected = {
        {kBegin, gain_id, 0}, {kEnd, gain_id, 0}, {kBegin, mode_id, 0}, {kEnd, mode_id, 0}};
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
    gui.drain(nullptr);
    EXPECT_EQ(plugin.slots[0]->value(), race.sent % 8);
}

}  // namespace
