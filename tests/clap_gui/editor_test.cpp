// The built Vorlix.clap's editor opened the way a CLAP host opens it: a host with timer-support,
// gui and params embeds the editor in a stand-in X11 window (under Xvfb), drives it from its
// timer, clicks the preset selector's next button and expects the next factory sound as gestures,
// and in the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "clap_host.h"
#include "params/param_map.h"
#include "lumbrel/widgets/keyboard.h"
#include "src/editor/editor_app.h"
#include "src/editor/preset_browser.h"
#include "tests/editor/fake_context.h"
#include "ui/testing/harness.h"
#include "ui/backend/png.h"

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "x11_pointer.h"

namespace {

constexpr clap_id kPresetId = plug::hash_param_id("preset");
constexpr clap_id kCyclesId = plug::hash_param_id("cycles");

struct Sent {
    uint16_t type = 0;
    clap_id id = 0;
    double value = 0.0;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// A host as far as the editor needs one. Main thread, except the output events and request_flush.
struct FakeHost {
    FakeHost() {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "clap gui test host";
        host.vendor = "Molvaneth";
        host.url = "";
        host.version = "1";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto& self = of(h);
            if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return self.offer_timer ? &timer_ext : nullptr;
            if (!std::strcmp(id, CLAP_EXT_GUI)) return &gui_ext;
            if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &params_ext;
            return nullptr;
        };
        host.request_restart = [](const clap_host_t*) {};
        host.request_process = [](const clap_host_t*) {};
        host.request_callback = [](const clap_host_t*) {};
        out.ctx = this;
        out.try_push = [](const clap_output_events_t* list, const clap_event_header_t* e) {
            auto& self = *static_cast<FakeHost*>(list->ctx);
            if (self.sent_count >= self.sent.size()) return false;
            Sent s{e->type, 0, 0.0};
            if (e->type == CLAP_EVENT_PARAM_VALUE) {
                s.id = reinterpret_cast<const clap_event_param_value_t*>(e)->param_id;
                s.value = reinterpret_cast<const clap_event_param_value_t*>(e)->value;
            } else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END) {
                s.id = reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id;
            }
            self.sent[self.sent_count.load()] = s;
            self.sent_count.fetch_add(1, std::memory_order_release);
            return true;
        };
    }
    static FakeHost& of(const clap_host_t* h) { return *static_cast<FakeHost*>(h->host_data); }
    std::vector<Sent> received() const { return {sent.begin(), sent.begin() + long(sent_count.load())}; }

    static const clap_host_timer_support_t timer_ext;
    static const clap_host_gui_t gui_ext;
    static const clap_host_params_t params_ext;

    clap_host_t host{};
    clap_output_events_t out{};
    bool offer_timer = true;
    std::vector<clap_id> timers;
    clap_id next_timer = 1;
    uint32_t timer_period = 0;
    std::atomic<int> flush_requests{0};
    // Written by whichever thread processes; sized up front so that pushing never allocates.
    std::array<Sent, 4096> sent{};
    std::atomic<size_t> sent_count{0};
};

const clap_host_timer_support_t FakeHost::timer_ext = {
    [](const clap_host_t* h, uint32_t period_ms, clap_id* id) {
        auto& self = of(h);
        self.timer_period = period_ms;
        *id = self.next_timer++;
        self.timers.push_back(*id);
        return true;
    },
    [](const clap_host_t* h, clap_id id) {
        auto& timers = of(h).timers;
        const auto it = std::find(timers.begin(), timers.end(), id);
        if (it == timers.end()) return false;
        timers.erase(it);
        return true;
    }};
const clap_host_gui_t FakeHost::gui_ext = {
    [](const clap_host_t*) {},
    [](const clap_host_t*, uint32_t, uint32_t) { return false; },
    [](const clap_host_t*) { return false; },
    [](const clap_host_t*) { return false; },
    [](const clap_host_t*, bool) {}};
const clap_host_params_t FakeHost::params_ext = {
    [](const clap_host_t*, clap_param_rescan_flags) {},
    [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [](const clap_host_t* h) { of(h).flush_requests.fetch_add(1); }};

class ClapEditor : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = offline_host::Module::load(VORLIX_CLAP_PATH);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        module = std::move(loaded.value());
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display (run under xvfb-run)";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1120, 800, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        create_plugin();
    }
    void TearDown() override {
        destroy_plugin();
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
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
    // What a host's event loop does between timer ticks.
    void run_timers(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            XSync(display, False);
            for (clap_id id : std::vector<clap_id>(host.timers)) timer->on_timer(plugin, id);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ::Window editor_window() const {
        ::Window root, p, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &p, &children, &n);
        const ::Window child = n ? children[0] : 0;
        if (children) XFree(children);
        return child;
    }
    void click(int x, int y) {
        const ::Window target = editor_window();
        ASSERT_NE(target, 0u);
        for (bool press : {true, false}) {
            XEvent e{};
            e.xbutton.type = press ? ButtonPress : ButtonRelease;
            e.xbutton.display = display;
            e.xbutton.window = target;
            e.xbutton.root = DefaultRootWindow(display);
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.button = Button1;
            e.xbutton.same_screen = True;
            e.xbutton.state = press ? 0 : Button1Mask;
            XSendEvent(display, target, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
            run_timers(3);
        }
    }
    // The preset selector's "›": the header's left padding (3 + 13), the title block (200), a
    // spacing of 12, then the selector of 300 with 4 of padding; the button is 28 wide.
    void click_next_sound() { click(3 + 13 + 200 + 12 + 300 - 4 - 14, 26); }

    // Real input through XTEST, as a user's mouse and keyboard give it: the pointer moves over the
    // editor and clicks, so the editor takes the keyboard; keys then go where X11 sends them.
    void real_click(int x, int y) {
        int root_x = 0, root_y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, editor_window(), DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
        XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        run_timers(4);
    }
    void real_key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        run_timers(2);
    }
    void real_type(const std::string& text) {
        for (char c : text) real_key(XStringToKeysym(std::string(1, c).c_str()));
    }
    // The header's Copy and Paste buttons, right of the selector (measured from its layout).
    void click_copy() { click(562, 26); }
    void click_paste() { click(613, 26); }
    // The selector's name button, which opens the browser.
    void click_selector_name() { real_click(3 + 13 + 200 + 12 + 150, 26); }

    double value_of(clap_id id) const {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, id, &value));
        return value;
    }
    void flush() {
        const offline_host::EventList none(0);
        params->flush(plugin, none.list(), &host.out);
    }

    double preset() const {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, kPresetId, &value));
        return value;
    }

    // The editor window's pixels, saved as a PNG next to the test for looking at.
    ui::Image screenshot(const std::string& name) {
        XSync(display, False);
        ui::Image out;
        XWindowAttributes attributes{};
        const ::Window window = editor_window();
        if (!window || !XGetWindowAttributes(display, window, &attributes)) return out;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image) return out;
        out.width = attributes.width;
        out.height = attributes.height;
        out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                uint8_t* d = &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
                d[0] = uint8_t(pixel >> 16);
                d[1] = uint8_t(pixel >> 8);
                d[2] = uint8_t(pixel);
                d[3] = 255;
            }
        }
        XDestroyImage(image);
        const char* dir = std::getenv("CLAP_GUI_TEST_OUTPUT");
        ui::write_png(std::string(dir ? dir : ".") + "/" + name, out);
        return out;
    }

    std::unique_ptr<offline_host::Module> module;
    FakeHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    const clap_plugin_params_t* params = nullptr;
    Display* display = nullptr;
    ::Window parent = 0;
};

constexpr uint16_t kBegin = CLAP_EVENT_PARAM_GESTURE_BEGIN, kValue = CLAP_EVENT_PARAM_VALUE,
                   kEnd = CLAP_EVENT_PARAM_GESTURE_END;

TEST_F(ClapEditor, OffersEmbeddedWindowsOfTheHostPlatformAt1120By800) {
    const std::pair<const char*, bool> apis[] = {{CLAP_WINDOW_API_X11, false}, {CLAP_WINDOW_API_X11, true},
                                                 {CLAP_WINDOW_API_WIN32, false}, {CLAP_WINDOW_API_WAYLAND, false},
                                                 {CLAP_WINDOW_API_COCOA, false}, {nullptr, false}};
    for (auto [api, floating] : apis) {
        const bool expected = api && !floating && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
        EXPECT_EQ(gui->is_api_supported(plugin, api, floating), expected) << (api ? api : "null") << floating;
    }
    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin, &preferred, &floating));
    EXPECT_STREQ(preferred, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, true));

    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false));  // one editor at a time
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timer_period, 16u);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 1120u);
    EXPECT_EQ(height, 800u);
    EXPECT_TRUE(gui->can_resize(plugin));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(gui->get_resize_hints(plugin, &hints));
    EXPECT_TRUE(hints.can_resize_horizontally);
    EXPECT_TRUE(hints.can_resize_vertically);
    EXPECT_FALSE(hints.preserve_aspect_ratio);
    // The host's content scale multiplies the physical size.
    ASSERT_TRUE(gui->set_scale(plugin, 1.5));
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 1680u);
    EXPECT_EQ(height, 1200u);
    EXPECT_FALSE(gui->set_scale(plugin, 0.0));

    clap_window_t foreign{};
    foreign.api = CLAP_WINDOW_API_WIN32;
    EXPECT_FALSE(gui->set_parent(plugin, &foreign));
    EXPECT_FALSE(gui->set_transient(plugin, &foreign));
    gui->suggest_title(plugin, "Vorlix 1");
    gui->destroy(plugin);
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(ClapEditor, DoesNotOpenWithoutTheHostTimer) {
    destroy_plugin();
    host.offer_timer = false;
    create_plugin();
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
}

TEST_F(ClapEditor, OpensWithTheZoomOfTheRestoredState) {
    const auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    ASSERT_NE(state, nullptr);
    struct Out {
        std::string bytes;
        clap_ostream_t stream{this, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                                  static_cast<Out*>(s->ctx)->bytes.append(static_cast<const char*>(data), size);
                                  return int64_t(size);
                              }};
    } saved;
    ASSERT_TRUE(state->save(plugin, &saved.stream));
    const std::string field = "\"ui-zoom\":\"1.0\"";
    const size_t at = saved.bytes.find(field);
    ASSERT_NE(at, std::string::npos) << saved.bytes.substr(0, 400);
    std::string zoomed = saved.bytes;
    zoomed.replace(at, field.size(), "\"ui-zoom\":\"1.5\"");

    destroy_plugin();
    create_plugin();
    struct In {
        std::string bytes;
        size_t offset = 0;
        clap_istream_t stream{this, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                                  auto& self = *static_cast<In*>(s->ctx);
                                  const size_t n = std::min<size_t>(size_t(size), self.bytes.size() - self.offset);
                                  std::memcpy(data, self.bytes.data() + self.offset, n);
                                  self.offset += n;
                                  return int64_t(n);
                              }};
    } restored{zoomed};
    const auto* fresh_state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    ASSERT_TRUE(fresh_state->load(plugin, &restored.stream));
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    // 1.5 is beyond the largest zoom offered (125 %): the editor opens at that.
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 1400u);
    EXPECT_EQ(height, 1000u);
    gui->destroy(plugin);
}

// The host processes on its audio thread the whole time: a held note, 256-frame blocks in real time.
class AudioThread {
public:
    // Without `host_note`, the host plays nothing itself.
    AudioThread(const clap_plugin_t* plugin, FakeHost& host, bool host_note = true)
        : plugin_(plugin), host_(host), host_note_(host_note) {
        for (auto& channel : buffers_) channel.assign(kBlock, 0.0f);
        thread_ = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }
    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    size_t blocks() const { return blocks_.load(std::memory_order_acquire); }
    // Plays the note again at the next block (a loaded sound silences the voices).
    void retrigger() { retrigger_.store(true); }
    // Root mean square of blocks [from, to).
    double rms(size_t from, size_t to) const {
        double sum = 0.0;
        for (size_t b = from; b < to; ++b) sum += block_power_[b];
        return std::sqrt(sum / double(to - from));
    }
    static constexpr uint32_t kBlock = 256;
    static constexpr size_t kMaxBlocks = 4000;

private:
    void run() {
        plugin_->start_processing(plugin_);
        offline_host::EventList note_on(4);
        note_on.note_on(0, 57, 0.8);
        const offline_host::EventList none(0);
        float* channels[2] = {buffers_[0].data(), buffers_[1].data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        auto next = std::chrono::steady_clock::now();
        for (size_t b = 0; b < kMaxBlocks && !stop_.load(); ++b) {
            clap_process_t process{};
            process.steady_time = int64_t(b * kBlock);
            process.frames_count = kBlock;
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = ((b == 0 && host_note_) || retrigger_.exchange(false) ? note_on : none).list();
            process.out_events = &host_.out;
            plugin_->process(plugin_, &process);
            double power = 0.0;
            for (uint32_t i = 0; i < kBlock; ++i) power += double(channels[0][i]) * channels[0][i];
            block_power_[b] = power / kBlock;
            blocks_.store(b + 1, std::memory_order_release);
            next += std::chrono::microseconds(kBlock * 1000000 / 48000);
            std::this_thread::sleep_until(next);
        }
        plugin_->stop_processing(plugin_);
    }

    const clap_plugin_t* plugin_;
    FakeHost& host_;
    bool host_note_ = true;
    std::array<std::vector<float>, 2> buffers_;
    std::array<double, kMaxBlocks> block_power_{};
    std::atomic<size_t> blocks_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> retrigger_{false};
    std::thread thread_;
};

// The sound after Init in the browse order.
uint8_t next_after_init() { return vorlix::browse_order(vorlix::factory_ids())[1]; }

// Where the editor puts a named widget in a window of 1120 × 800, from a headless build of it.
ui::Rect widget_bounds(std::string_view id) {
    auto data = vorlix::testing::make_init_data();
    vorlix::testing::RecordingContext context;
    auto program = std::make_unique<vorlix::VorlixEditor>(vorlix::init_editor_state(data, context));
    program->state().page = vorlix::kMainPage;
    ui::testing::Harness<vorlix::EditorMessage> h(std::move(program), ui::Size{1120, 800});
    const auto b = h.bounds(ui::WidgetId(id));
    EXPECT_TRUE(b) << id;
    return b.value_or(ui::Rect{});
}

// The centre of a key of the on-screen keyboard, low on the key where only white keys are.
ui::Point key_centre(int note) {
    const auto layout =
        lumbrel::keyboard_key_range(widget_bounds("on-screen-keyboard"), lumbrel::NoteRange{36, 96});
    return {lumbrel::key_left(layout, note) + layout.white_width / 2, layout.bounds.bottom() - 12};
}

TEST_F(ClapEditor, TheNextButtonLoadsTheNextFactorySoundAndTheAudioThreadPlaysIt) {
    ASSERT_EQ(preset(), 0.0);
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, AudioThread::kBlock));
    auto audio = std::make_unique<AudioThread>(plugin, host);

    open_editor();
    run_timers(10);
    // The root background, drawn through the plug-in's own OpenGL context, shows in the margin.
    const ui::Image shown = screenshot("clap_editor.png");
    ASSERT_EQ(shown.width, 1120);
    ASSERT_EQ(shown.height, 800);
    EXPECT_EQ(shown.at(1, 400).r, 8);
    EXPECT_EQ(shown.at(1, 400).b, 10);

    // Let the note settle, then click.
    while (audio->blocks() < 120) run_timers(1);
    const size_t clicked_at = audio->blocks();
    click_next_sound();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (preset() == 0.0 && std::chrono::steady_clock::now() < deadline) run_timers(1);
    audio->retrigger();
    const size_t heard_by = audio->blocks();
    while (audio->blocks() < heard_by + 100) run_timers(1);
    audio->stop();

    // Every update as begin, value, end, in order; the "Preset" parameter last.
    const std::vector<Sent> got = host.received();
    ASSERT_GE(got.size(), 6u);
    ASSERT_EQ(got.size() % 3, 0u);
    for (size_t i = 0; i < got.size(); i += 3) {
        EXPECT_EQ(got[i].type, kBegin);
        EXPECT_EQ(got[i + 1].type, kValue);
        EXPECT_EQ(got[i + 2].type, kEnd);
        EXPECT_EQ(got[i].id, got[i + 1].id);
        EXPECT_EQ(got[i].id, got[i + 2].id);
    }
    EXPECT_EQ(got[got.size() - 2], (Sent{kValue, kPresetId, double(next_after_init())}));
    EXPECT_EQ(preset(), double(next_after_init()));
    EXPECT_EQ(host.flush_requests.load(), 0);  // it was processing: the next blocks took them
    // The new sound plays and sounds unlike Init.
    const double before = audio->rms(clicked_at - 40, clicked_at);
    const double after = audio->rms(heard_by + 60, heard_by + 100);
    EXPECT_GT(after, 1e-4);
    EXPECT_GT(std::fabs(20.0 * std::log10(after / before)), 1.0) << before << " " << after;

    run_timers(5);
    screenshot("clap_editor_after_click.png");
    gui->destroy(plugin);
    EXPECT_TRUE(host.timers.empty());
    plugin->deactivate(plugin);
}

TEST_F(ClapEditor, WhenTheHostIsNotProcessingAClickAsksItToFlush) {
    open_editor();
    run_timers(10);
    click_next_sound();
    EXPECT_GE(host.flush_requests.load(), 1);
    EXPECT_EQ(preset(), 0.0);  // the host has not flushed yet

    const offline_host::EventList none(0);
    params->flush(plugin, none.list(), &host.out);
    const size_t sent = host.received().size();
    ASSERT_GE(sent, 6u);
    EXPECT_EQ(host.received()[sent - 2], (Sent{kValue, kPresetId, double(next_after_init())}));
    EXPECT_EQ(preset(), double(next_after_init()));
    params->flush(plugin, none.list(), &host.out);
    EXPECT_EQ(host.received().size(), sent);  // each gesture goes out once
    gui->destroy(plugin);
}

TEST_F(ClapEditor, TypingInTheBrowsersSearchFieldReachesIt) {
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "no XTEST on this server";
    open_editor();
    run_timers(10);
    click_selector_name();
    real_type("bell");
    run_timers(4);
    screenshot("clap_editor_browser_bell.png");
    real_key(XK_Return);
    flush();

    vorlix::PresetBrowserState browser = vorlix::init_preset_browser(vorlix::factory_ids());
    browser.filter.search = "bell";
    const auto bells = vorlix::browser_matches(browser);
    ASSERT_FALSE(bells.empty());
    EXPECT_EQ(preset(), double(bells.front())) << "Enter keeps the first sound the search found";
    gui->destroy(plugin);
}

TEST_F(ClapEditor, CopyThenPasteRoundTripsTheSoundThroughTheClipboard) {
    const double cycles = value_of(kCyclesId);
    open_editor();
    run_timers(10);
    click_copy();
    // The host changes the sound (values are normalised), then the user pastes.
    const double changed = cycles < 0.5 ? cycles + 0.3 : cycles - 0.3;
    offline_host::EventList change(1);
    change.param_value(0, kCyclesId, changed);
    params->flush(plugin, change.list(), &host.out);
    ASSERT_NEAR(value_of(kCyclesId), changed, 1e-6);
    host.sent_count.store(0);
    click_paste();
    flush();
    EXPECT_NEAR(value_of(kCyclesId), cycles, 1e-6);
    const auto got = host.received();
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Sent& s) { return s.id == kCyclesId && s.type == kValue; }));
    // A pasted sound leaves the "Preset" parameter alone.
    EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](const Sent& s) { return s.id == kPresetId; }));
    run_timers(3);
    screenshot("clap_editor_pasted.png");
    gui->destroy(plugin);
}

TEST_F(ClapEditor, AKnobDragReachesTheHostAsBeginValuesEnd) {
    constexpr clap_id kGainId = plug::hash_param_id("gain");
    double before = -1.0;
    ASSERT_TRUE(params->get_value(plugin, kGainId, &before));
    open_editor();
    run_timers(10);
    // The Out card's Gain knob: its face (44 px) at the top of the widget.
    const ui::Rect knob = widget_bounds("knob-Gain");
    x11_pointer::drag_vertically(display, editor_window(), int(knob.center().x), int(knob.y + 22), 3, -10,
                                 [&] { run_timers(3); });
    flush();
    const std::vector<Sent> got = host.received();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front(), (Sent{kBegin, kGainId, 0.0}));
    EXPECT_EQ(got.back(), (Sent{kEnd, kGainId, 0.0}));
    for (size_t i = 1; i + 1 < got.size(); ++i) EXPECT_EQ(got[i].id, kGainId) << i;
    double after = -1.0;
    ASSERT_TRUE(params->get_value(plugin, kGainId, &after));
    EXPECT_GT(after, before);
    gui->destroy(plugin);
}

TEST_F(ClapEditor, AKeyOfTheKeyboardSoundsWhileHeldAndStopsOnReleaseAndOnClose) {
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, AudioThread::kBlock));
    auto audio = std::make_unique<AudioThread>(plugin, host, false);
    open_editor();
    run_timers(10);
    auto wait_blocks = [&](size_t n) {
        const size_t until = audio->blocks() + n;
        while (audio->blocks() < until) run_timers(1);
    };
    auto last = [&](size_t n) { return audio->rms(audio->blocks() - n, audio->blocks()); };
    auto button = [&](bool press, ui::Point p) {
        x11_pointer::button(display, editor_window(), press, int(p.x), int(p.y));
        run_timers(3);
    };
    wait_blocks(40);
    const double silence = last(40);
    const ui::Point c4 = key_centre(60);
    x11_pointer::move_to(display, int(c4.x), int(c4.y));
    button(true, c4);
    wait_blocks(100);
    const double held = last(40);
    screenshot("clap_editor_key_held.png");
    button(false, c4);
    wait_blocks(400);  // past the release of the amplitude envelope and the effects' tails
    const double released = last(40);
    button(true, c4);
    wait_blocks(100);
    const double held_again = last(40);
    gui->destroy(plugin);  // closed with the key down
    wait_blocks(400);
    const double closed = last(40);
    audio->stop();
    EXPECT_LT(silence, 1e-6);
    EXPECT_GT(held, 1e-3);
    EXPECT_GT(held_again, 1e-3);
    EXPECT_LT(released, held * 1e-3) << "the key's note outlived its release";
    EXPECT_LT(closed, held * 1e-3) << "the key's note outlived the editor";
    EXPECT_TRUE(host.timers.empty());
    plugin->deactivate(plugin);
}

TEST_F(ClapEditor, OpensAndClosesFiftyTimes) {
    for (int i = 0; i < 50; ++i) {
        open_editor();
        run_timers(2);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->get_size(plugin, &width, &height));
        ASSERT_EQ(width, 1120u);
        ASSERT_TRUE(gui->hide(plugin));
        gui->destroy(plugin);
        ASSERT_TRUE(host.timers.empty());
        XSync(display, False);
        ASSERT_EQ(editor_window(), 0u) << "opening " << i;
    }
    EXPECT_EQ(host.next_timer, clap_id(51));
}

}  // namespace
