#pragma once
// The editor used as a person would, on the host's main thread, while the host's audio thread
// plays: knob drags, sounds loaded with the selector and through the browser, notes on the
// on-screen keyboard, effects reordered in the rack, and host state saves and loads among them.
// After each, the host's timer runs (the editor ticks and draws) until the audio thread has
// played two more blocks, and whatever the editor sent must hold in the instance that plays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "korvane/params/fx_types.h"
#include "src/editor/editor_update.h"
#include "src/editor/preset_views.h"
#include "src/presets/apply_sound.h"
#include "src/presets/factory_bank.h"
#include "tests/instrument_threads/headless_instrument.h"

namespace instrument_threads {

// What the session needs of the host's adapter.
struct HostSide {
    std::function<void()> run_timers;  // the host's main-thread timers: the editor's idle among them
    std::function<size_t()> blocks;    // the blocks its audio thread has processed so far
    std::function<std::optional<std::string>()> save_state;
    std::function<bool(const std::string&)> load_state;
};

// The host's audio thread: `block(n, chord)` runs for n = 0, 1, ... flat out until stopped, then
// `done` on the same thread. The host strikes a chord every 64 blocks and releases it 16 blocks
// before the next (a loaded sound silences the voices).
class AudioLoop {
public:
    enum class Chord { Hold, Strike, Release };
    static constexpr int16_t kChord[] = {48, 55, 60};

    explicit AudioLoop(std::function<void(size_t, Chord)> block, std::function<void()> done = [] {})
        : thread_([this, block = std::move(block), done = std::move(done)] {
              for (size_t b = 0; !stop_.load(); ++b) {
                  block(b, b % 64 == 0 ? Chord::Strike : b % 64 == 48 ? Chord::Release : Chord::Hold);
                  blocks_.fetch_add(1, std::memory_order_release);
              }
              done();
          }) {}
    ~AudioLoop() { stop(); }
    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    size_t blocks() const { return blocks_.load(std::memory_order_acquire); }

private:
    std::atomic<size_t> blocks_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Equal as the parameter stores it: stepped ones by their step, continuous ones closely.
inline bool same_value(const plug::Param& param, float a, float b) {
    if (param.kind() != plug::ParamKind::Float) return param.normalized_to_plain(a) == param.normalized_to_plain(b);
    return std::fabs(a - b) <= 1e-5f;
}

class EditorSession {
public:
    EditorSession(HeadlessEditor& editor, HostSide host) : editor_(editor), h_(editor.harness()), host_(std::move(host)) {}

    // Runs the host's timers until the audio thread has processed `blocks` more blocks. A loaded
    // machine gets a minute before the stall counts as one.
    void settle(size_t blocks = 2) {
        const size_t target = host_.blocks() + blocks;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (host_.blocks() < target) {
            host_.run_timers();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the audio thread processed no block for a minute";
                return;
            }
            std::this_thread::yield();
        }
        host_.run_timers();
    }

    // One action of each kind in turn, `rounds` in all.
    void play(int rounds) {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            switch (round % 7) {
                case 0: drag_knob(round % 2 ? "knob-Spread" : "knob-Cycles", round % 3 ? -30.0f : 40.0f); break;
                case 1: step_sound(round % 2 == 1); break;
                case 2: play_key(); break;
                case 3: reorder(); break;
                case 4: browse(1 + round % 3); break;
                case 5: save(); break;
                case 6: load(); break;
            }
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    // --- Editor actions: each leaves the main page shown and checks what it sent once the
    // audio thread has run after it.
    void drag_knob(std::string_view id, float dy) {
        begin();
        const ui::Point knob = center(id);
        h_.move(knob);
        h_.press();
        for (int i = 1; i <= 4; ++i) {
            h_.move(knob.x, knob.y - dy * float(i) / 4.0f);
            host_.run_timers();  // the view is rebuilt mid-drag
        }
        h_.release();
        EXPECT_EQ(editor_.open_gestures(), 0) << id;
        finish();
    }
    void step_sound(bool next) {
        begin();
        const uint8_t before = vorlix::current_factory_id(*editor_.state().params);
        click(next ? vorlix::kSelectorNextId : vorlix::kSelectorPrevId);
        const auto sent = editor_.last_sent(mark_);
        finish();
        // The instance plays the sound the selector chose, every value of it.
        const plug::Param& preset = editor_.state().params->preset;
        ASSERT_TRUE(sent.count(&preset)) << "the selector loaded no sound";
        const auto loaded = uint8_t(preset.normalized_to_plain(sent.at(&preset)));
        EXPECT_NE(loaded, before);
        EXPECT_EQ(vorlix::current_factory_id(*editor_.state().params), loaded);
        expect_sound_plays(loaded);
    }
    void play_key() {
        begin();
        const ui::Point key = center("on-screen-keyboard");
        h_.move(key);
        h_.press();
        settle(1);
        h_.release();
        finish();
    }
    // The lowest effect of the rack dragged onto the top row.
    void reorder() {
        begin();
        click("tab-FX");
        ASSERT_EQ(editor_.state().page, vorlix::kFxPage);
        std::optional<ui::Rect> top, bottom;
        for (int k = 0; k < korvane::params::fx::kFxKindCount; ++k) {
            const auto kind = korvane::params::fx::FxKind(k);
            const auto row = h_.bounds(ui::WidgetId("fx-row-" + std::string(korvane::params::fx::fx_kind_name(kind))));
            ASSERT_TRUE(row) << korvane::params::fx::fx_kind_name(kind);
            if (!top || row->y < top->y) top = row;
            if (!bottom || row->y > bottom->y) bottom = row;
        }
        h_.drag(bottom->center(), top->center(), 8);
        EXPECT_GE(editor_.last_sent(mark_).size(), size_t(korvane::params::fx::kFxKindCount)) << "every slot is sent";
        click("tab-Main");
        finish();
    }
    // Opens the browser, auditions `downs` sounds with the arrow key, as fast as a held key sends
    // them (several whole sounds may come between two blocks), and takes the last.
    void browse(int downs) {
        begin();
        click(vorlix::kSelectorNameId);
        ASSERT_TRUE(editor_.state().shell.browser.open);
        for (int i = 0; i < downs; ++i) {
            h_.key(ui::NamedKey::ArrowDown);
            host_.run_timers();
        }
        h_.key(ui::NamedKey::Enter);
        EXPECT_FALSE(editor_.state().shell.browser.open);
        finish();
    }

    // --- The host's state
    void save() {
        const auto bytes = host_.save_state();
        ASSERT_TRUE(bytes) << "the host could not save the state";
        saved_ = *bytes;
        saved_values_ = values();
    }
    // Loads the last state saved, and checks that the instance plays it.
    void load() {
        if (saved_.empty()) return save();
        ASSERT_TRUE(host_.load_state(saved_));
        settle();
        expect_values(saved_values_, "the loaded state");
    }
    // Every value a factory sound's load writes holds in the instance.
    void expect_sound_plays(uint8_t id) const {
        vorlix::params::InstrumentParams& params = *editor_.state().params;
        const auto updates = vorlix::presets::sound_param_updates(
            params, vorlix::presets::factory_sound(vorlix::presets::factory_preset(id)), id);
        for (const auto& u : updates)
            EXPECT_TRUE(same_value(*u.target, u.target->normalized_value(), u.normalized))
                << u.target->name() << ": " << u.target->normalized_value() << ", sound " << int(id) << " has "
                << u.normalized;
    }
    // Every value the editor sent in the action holds in the instance.
    void expect_sent_values_hold() const {
        for (const auto& [param, value] : editor_.last_sent(mark_))
            EXPECT_TRUE(same_value(*param, param->normalized_value(), value))
                << param->name() << ": " << param->normalized_value() << ", the editor sent " << value;
    }

    // The last round: back to the state saved last, then a sound, a knob and the rack. Returns
    // the value each parameter must have now, in map order: what the editor last sent, else the
    // loaded state's; and which of them the editor sent.
    std::pair<std::vector<float>, std::vector<bool>> last_round() {
        load();
        const size_t from = editor_.sent_count();
        step_sound(true);
        drag_knob("knob-Drift", 50.0f);
        reorder();
        const auto sent = editor_.last_sent(from);
        std::vector<float> expected = saved_values_;
        std::vector<bool> was_sent(expected.size(), false);
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto it = sent.find(editor_.map()[i].param);
            if (it == sent.end()) continue;
            expected[i] = it->second;
            was_sent[i] = true;
        }
        return {expected, was_sent};
    }

private:
    // The instance's values, in map order, as the editor reads them.
    std::vector<float> values() const {
        std::vector<float> v;
        for (const plug::ParamEntry& e : editor_.map()) v.push_back(e.param->normalized_value());
        return v;
    }
    void expect_values(const std::vector<float>& expected, const char* what) const {
        ASSERT_EQ(expected.size(), editor_.map().size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const plug::Param& p = *editor_.map()[i].param;
            EXPECT_TRUE(same_value(p, p.normalized_value(), expected[i]))
                << editor_.map()[i].id << ": " << p.normalized_value() << ", " << what << " has " << expected[i];
        }
    }
    void begin() {
        mark_ = editor_.sent_count();
        if (editor_.state().page != vorlix::kMainPage) click("tab-Main");
    }
    void finish() {
        settle();
        expect_sent_values_hold();
    }
    ui::Point center(std::string_view id) {
        const auto bounds = h_.bounds(ui::WidgetId(id));
        EXPECT_TRUE(bounds) << id;
        return bounds ? bounds->center() : ui::Point{};
    }
    void click(std::string_view id) {
        h_.click(center(id));
        host_.run_timers();
    }

    HeadlessEditor& editor_;
    ui::testing::Harness<vorlix::EditorMessage>& h_;
    HostSide host_;
    std::string saved_;
    std::vector<float> saved_values_;
    size_t mark_ = 0;  // the editor's first value sent in the current action
};

}  // namespace instrument_threads
