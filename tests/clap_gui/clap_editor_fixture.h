#pragma once
// A CLAP host as far as the built plug-in's editor needs one, the editor embedded in a stand-in
// X11 window, an audio thread that processes in real time, and where the editor lays out its widgets.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/params/param_map.h"
#include "lumbrel/modulation/interaction.h"
#include "lumbrel/widgets/keyboard.h"
#include "src/editor/editor_app.h"
#include "src/editor/preset_browser.h"
#include "src/editor/preset_views.h"
#include "tests/clap_gui/fake_host.h"
#include "tests/editor/fake_context.h"
#include "tests/editor/widget_bounds.h"
#include "toolkit/ui/backend/png.h"
#include "toolkit/ui/testing/harness.h"
#include "tools/offline_host/clap_host.h"

#include <clap/ext/gui.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/realtime_audio.h"
#include "tests/support/x11_capture.h"
#include "tests/support/x11_display.h"
#include "tests/support/x11_host_window.h"
#include "tests/support/x11_pointer.h"
#include "tests/support/x11_xtest.h"

namespace clap_gui_test {

using vorlix::testing::widget_bounds;

constexpr clap_id kPresetId = plug::hash_param_id("preset");
constexpr clap_id kCyclesId = plug::hash_param_id("cycles");

constexpr uint16_t kBegin = CLAP_EVENT_PARAM_GESTURE_BEGIN, kValue = CLAP_EVENT_PARAM_VALUE,
                   kEnd = CLAP_EVENT_PARAM_GESTURE_END;

// The host processes on its audio thread the whole time: a held note, blocks in real time.
class AudioThread : public test_support::RealtimeAudio {
public:
    // Without `host_note`, the host plays nothing itself.
    AudioThread(const clap_plugin_t* plugin, FakeHost& host, bool host_note = true)
        : plugin_(plugin), host_(host), host_note_(host_note) {
        for (auto& channel : buffers_) channel.assign(kBlock, 0.0f);
        note_on_.note_on(0, 57, 0.8);
        start([this](size_t b, bool note) { return process(b, note && (b > 0 || host_note_)); },
              [this] { plugin_->stop_processing(plugin_); });
    }
    ~AudioThread() { stop(); }

private:
    const float* process(size_t b, bool note) {
        if (b == 0) plugin_->start_processing(plugin_);
        float* channels[2] = {buffers_[0].data(), buffers_[1].data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        clap_process_t process{};
        process.steady_time = int64_t(b * kBlock);
        process.frames_count = kBlock;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = (note ? note_on_ : none_).list();
        process.out_events = &host_.out;
        plugin_->process(plugin_, &process);
        return channels[0];
    }

    const clap_plugin_t* plugin_;
    FakeHost& host_;
    bool host_note_ = true;
    std::array<std::vector<float>, 2> buffers_;
    offline_host::EventList note_on_{4};
    const offline_host::EventList none_{0};
};

class ClapEditor : public ::testing::Test, protected test_support::X11Host {
protected:
    void SetUp() override {
        auto loaded = offline_host::Module::load(VORLIX_CLAP_PATH);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        module = std::move(loaded.value());
        ASSERT_TRUE(open_host(1120, 800));
        create_plugin();
    }
    void TearDown() override {
        destroy_plugin();
        close_host();
    }
    void create_plugin() {
        const clap_plugin_factory_t& factory = module->factory();
        const clap_plugin_descriptor_t* descriptor = factory.get_plugin_descriptor(&factory, 0);
        ASSERT_NE(descriptor, nullptr);
        plugin = factory.create_plugin(&factory, &host.host, descriptor->id);
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->init(plugin));
        gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(timer, nullptr);
        ASSERT_NE(params, nullptr);
    }
    void destroy_plugin() {
        if (plugin) plugin->destroy(plugin);
        plugin = nullptr;
    }

    void open_editor() {
        ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(gui->set_scale(plugin, 1.0));
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE(gui->set_parent(plugin, &window));
        ASSERT_TRUE(gui->show(plugin));
    }
    // One turn of a host's event loop: its timers fire, and the editor handles what X11 sent it.
    // The longest the editor kept a timer call is in `longest_timer_call`.
    void turn() {
        XSync(display, False);
        for (clap_id id : std::vector<clap_id>(host.timers)) {
            const auto start = std::chrono::steady_clock::now();
            timer->on_timer(plugin, id);
            longest_timer_call = std::max(longest_timer_call, std::chrono::steady_clock::now() - start);
        }
    }
    // A number of turns, paced as a host's timer.
    void run_timers(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Turns the host's loop until `done` holds; false at the deadline.
    template <class Done>
    bool pump_until(Done&& done) {
        return test_support::wait_until(done, [&] { turn(); });
    }
    // Until the editor's window is on screen and has drawn over its black start.
    bool pump_until_shown() {
        return pump_until([&] {
            return test_support::drawn_at(display, editor_window(), 1, 400);
        });
    }
    // Until the editor has handled every input sent before: a click on Copy, which it handles
    // after them, has taken the clipboard.
    bool barrier() {
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        XSetSelectionOwner(display, clipboard, 0, CurrentTime);
        click_copy();
        return pump_until([&] { return XGetSelectionOwner(display, clipboard) != 0; });
    }
    // Until the host has heard `n` more audio blocks.
    bool wait_blocks(const AudioThread& audio, size_t n) {
        const size_t until = audio.blocks() + n;
        return pump_until([&] { return audio.blocks() >= until; });
    }
    ::Window editor_window() const { return embedded_window(); }
    void click(int x, int y) {
        const ::Window target = editor_window();
        ASSERT_NE(target, 0u);
        x11_pointer::click(display, target, x, y);
    }
    void click(ui::Point p) { click(int(p.x), int(p.y)); }
    // The preset selector's "›".
    void click_next_sound() { click(widget_bounds(vorlix::kSelectorNextId).center()); }

    // Real input through XTEST: the pointer moves over the editor and clicks, so the editor takes
    // the keyboard; keys then go where X11 sends them.
    void real_click(int x, int y) { x11_xtest::click(display, editor_window(), x, y); }
    void real_key(KeySym sym) { x11_xtest::key(display, sym); }
    // True while the editor's window (or one inside it) has the keyboard.
    bool editor_has_keyboard() const {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        for (::Window w = focused; w && w != DefaultRootWindow(display);) {
            if (w == editor_window()) return true;
            ::Window root = 0, up = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(display, w, &root, &up, &children, &n)) return false;
            if (children) XFree(children);
            w = up;
        }
        return false;
    }
    void real_type(const std::string& text) { x11_xtest::type(display, text); }
    // The header's Copy and Paste buttons.
    void click_copy() { click(widget_bounds("header-Copy").center()); }
    void click_paste() { click(widget_bounds("header-Paste").center()); }
    // The selector's name button, which opens the browser.
    void click_selector_name() {
        const ui::Point p = widget_bounds(vorlix::kSelectorNameId).center();
        real_click(int(p.x), int(p.y));
    }

    double value_of(clap_id id) const {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, id, &value));
        return value;
    }
    void flush() {
        const offline_host::EventList none(0);
        params->flush(plugin, none.list(), &host.out);
    }

    // Note 57 from silence for `blocks` blocks, the left channel, rendered offline by a new
    // instance of the plug-in after the host set `values` (normalised): two renders hear the note
    // at the same age.
    std::vector<float> render_note(const std::vector<std::pair<clap_id, double>>& values, size_t blocks) {
        const clap_plugin_factory_t& factory = module->factory();
        FakeHost other;
        const clap_plugin_t* p = factory.create_plugin(&factory, &other.host, factory.get_plugin_descriptor(&factory, 0)->id);
        if (!p) {
            ADD_FAILURE() << "no second instance";
            return {};
        }
        EXPECT_TRUE(p->init(p) && p->activate(p, 48000.0, 1, AudioThread::kBlock) && p->start_processing(p));
        constexpr uint32_t kBlock = AudioThread::kBlock;
        std::vector<float> left(kBlock), right(kBlock), out;
        float* channels[2] = {left.data(), right.data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        offline_host::EventList first(values.size() + 1);
        for (const auto& [id, value] : values) first.param_value(0, id, value);
        first.note_on(0, 57, 0.8);
        const offline_host::EventList none(0);
        for (size_t b = 0; b < blocks; ++b) {
            clap_process_t process{};
            process.steady_time = int64_t(b * kBlock);
            process.frames_count = kBlock;
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = (b == 0 ? first : none).list();
            process.out_events = &other.out;
            p->process(p, &process);
            out.insert(out.end(), left.begin(), left.end());
        }
        p->stop_processing(p);
        p->deactivate(p);
        p->destroy(p);
        return out;
    }

    // The plug-in's state through clap.state, as a host saves and restores it.
    std::optional<std::string> save_state() const {
        const auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        struct Out {
            std::string bytes;
            clap_ostream_t stream{this, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                                      static_cast<Out*>(s->ctx)->bytes.append(static_cast<const char*>(data), size);
                                      return int64_t(size);
                                  }};
        } saved;
        if (!state || !state->save(plugin, &saved.stream)) return std::nullopt;
        return saved.bytes;
    }
    bool load_state(const std::string& bytes) const {
        const auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        struct In {
            const std::string& bytes;
            size_t offset = 0;
            clap_istream_t stream{this, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                                      auto& self = *static_cast<In*>(s->ctx);
                                      const size_t n = std::min<size_t>(size_t(size), self.bytes.size() - self.offset);
                                      std::memcpy(data, self.bytes.data() + self.offset, n);
                                      self.offset += n;
                                      return int64_t(n);
                                  }};
        } restored{bytes};
        return state && state->load(plugin, &restored.stream);
    }

    double preset() const {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, kPresetId, &value));
        return value;
    }

    // The editor window's pixels, saved as a PNG next to the test for looking at.
    ui::Image screenshot(const std::string& name) {
        return test_support::screenshot(display, editor_window(), name, "CLAP_GUI_TEST_OUTPUT");
    }

    std::unique_ptr<offline_host::Module> module;
    FakeHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    std::chrono::steady_clock::duration longest_timer_call{};
    const clap_plugin_params_t* params = nullptr;
};

// Whether `drawn` shows `text`: the whole of it, or its start followed by an ellipsis.
inline bool is_shown_as(std::string_view text, std::string_view drawn) {
    constexpr std::string_view kEllipsis = "\u2026";
    if (drawn == text) return true;
    if (drawn.size() <= kEllipsis.size() || !drawn.ends_with(kEllipsis)) return false;
    return text.starts_with(drawn.substr(0, drawn.size() - kEllipsis.size()));
}

// A text as the editor draws it: its box in a window of 1120 × 800 and its colour.
struct DrawnText {
    ui::Rect box;
    ui::Color color;
};

// Where the editor draws `text` as its warning notice (cut with an ellipsis where it does not fit),
// from a headless build of it.
inline std::optional<DrawnText> notice_as_drawn(const std::string& text) {
    auto data = vorlix::testing::make_init_data();
    vorlix::testing::RecordingContext context;
    auto program = std::make_unique<vorlix::VorlixEditor>(vorlix::init_editor_state(data, context));
    lumbrel::show_notice_owned(program->state().modulation, text, true);
    ui::testing::Harness<vorlix::EditorMessage> h(std::move(program), ui::Size{1120, 800});
    const ui::Recording drawn = h.draw();
    std::vector<ui::Point> saved;
    ui::Point origin{0.0f, 0.0f};
    for (const auto& command : drawn.commands) {
        if (std::holds_alternative<ui::draw::Save>(command)) {
            saved.push_back(origin);
        } else if (std::holds_alternative<ui::draw::Restore>(command) && !saved.empty()) {
            origin = saved.back();
            saved.pop_back();
        } else if (const auto* t = std::get_if<ui::draw::Translate>(&command)) {
            origin = {origin.x + t->dx, origin.y + t->dy};
        } else if (const auto* run = std::get_if<ui::draw::FillText>(&command); run && is_shown_as(text, run->text)) {
            const ui::TextStyle& style = run->style;
            const ui::Size size = ui::measure_text(run->text, style.font, style.size, style.line_height);
            const float along = style.align_x == ui::HAlign::Left ? 0.0f : style.align_x == ui::HAlign::Center ? 0.5f : 1.0f;
            const float down = style.align_y == ui::VAlign::Top ? 0.0f : style.align_y == ui::VAlign::Center ? 0.5f : 1.0f;
            return DrawnText{{origin.x + run->anchor.x - along * size.width, origin.y + run->anchor.y - down * size.height,
                              size.width, size.height},
                             style.color};
        }
    }
    return std::nullopt;
}

// The first and last columns inside `box` (widened by a few pixels) where `after` shows text of
// `color` drawn over what `before` shows: pixels at least half way from the old pixel to the colour
// and close to the line between them, as the well covered parts of glyphs are. Nothing when none.
inline std::optional<std::pair<int, int>> text_columns(const ui::Image& before, const ui::Image& after,
                                                       const ui::Rect& box, const ui::Color& color) {
    constexpr int kMargin = 4;
    const int x0 = std::max(0, int(box.x) - kMargin), x1 = std::min(after.width, int(box.right()) + kMargin);
    const int y0 = std::max(0, int(box.y) - kMargin), y1 = std::min(after.height, int(box.bottom()) + kMargin);
    std::optional<std::pair<int, int>> found;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto p = after.at(x, y), q = before.at(x, y);
            const float base[3] = {q.r / 255.0f, q.g / 255.0f, q.b / 255.0f};
            const float towards[3] = {color.r - base[0], color.g - base[1], color.b - base[2]};
            const float moved[3] = {p.r / 255.0f - base[0], p.g / 255.0f - base[1], p.b / 255.0f - base[2]};
            const float length2 = towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2];
            if (length2 < 0.05f) continue;  // the old pixel already had about that colour
            const float t = (moved[0] * towards[0] + moved[1] * towards[1] + moved[2] * towards[2]) / length2;
            float off = 0.0f;
            for (int i = 0; i < 3; ++i) off += std::fabs(moved[i] - t * towards[i]);
            if (t < 0.5f || off > 0.15f) continue;
            if (!found) found = std::pair{x, x};
            found->first = std::min(found->first, x);
            found->second = std::max(found->second, x);
        }
    }
    return found;
}

}  // namespace clap_gui_test
