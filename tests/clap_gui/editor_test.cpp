// The built Vorlix.clap's editor opened the way a CLAP host opens it: a host with timer-support,
// gui and params embeds the editor in a stand-in X11 window (under Xvfb) and drives it from its
// timer. A drag on the gallery's Gain knob arrives as a gesture and in the sound; a key of its
// on-screen keyboard sounds while held and stops on release and when the editor closes.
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
#include "lumbrel/widgets/knob.h"
#include "src/editor/gallery.h"
#include "ui/backend/png.h"

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x11_pointer.h"

namespace {

constexpr clap_id kGainId = plug::hash_param_id("gain");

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
    std::array<Sent, 256> sent{};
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
    void button(bool press, int x, int y) {
        x11_pointer::button(display, editor_window(), press, x, y);
        run_timers(3);
    }
    void pointer_to(int x, int y) {
        x11_pointer::move_to(display, x, y);
        run_timers(3);
    }
    // Three steps of 10 px up on the Gain knob: a tenth of its travel.
    void drag_gain_knob_up() {
        x11_pointer::drag_vertically(display, editor_window(), int(vorlix::kGalleryGainKnob.x),
                                     int(vorlix::kGalleryGainKnob.y), 3, -10, [&] { run_timers(3); });
    }
    ui::Point key_centre(int note) const {
        const auto layout = lumbrel::keyboard_key_range(vorlix::gallery_keyboard_bounds({1120, 800}),
                                                        lumbrel::NoteRange{vorlix::kGalleryLowNote, vorlix::kGalleryHighNote});
        return {lumbrel::key_left(layout, note) + layout.white_width / 2, layout.bounds.bottom() - 12};
    }

    double gain() const {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, kGainId, &value));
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
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 1680u);
    EXPECT_EQ(height, 1200u);
    gui->destroy(plugin);
}

// The host processes on its audio thread the whole time: a held note, 256-frame blocks in real time.
class AudioThread {
public:
    // With `host_note`, the host holds a note from the first block on.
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
            process.in_events = (b == 0 && host_note_ ? note_on : none).list();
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
    std::thread thread_;
};

// Begin, then only values of the same parameter, then End.
void expect_one_gesture(const std::vector<Sent>& got, clap_id id) {
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front(), (Sent{kBegin, id, 0.0}));
    EXPECT_EQ(got.back(), (Sent{kEnd, id, 0.0}));
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        EXPECT_EQ(got[i].type, kValue) << i;
        EXPECT_EQ(got[i].id, id) << i;
    }
}

// The knob's value arc at normalised value t, on its track: accent or track grey.
ui::Image::Pixel gain_arc_at(const ui::Image& image, double t) {
    const double angle = 5 * M_PI / 4 + t * 3 * M_PI / 2, r = vorlix::kGalleryKnobSize / 2 - 3;
    return image.at(int(std::lround(vorlix::kGalleryGainKnob.x + r * std::sin(angle))),
                    int(std::lround(vorlix::kGalleryGainKnob.y - r * std::cos(angle))));
}

TEST_F(ClapEditor, AKnobDragReachesTheHostAsBeginValuesEndAndTheAudioThreadHearsIt) {
    const double before = gain();
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, AudioThread::kBlock));
    auto audio = std::make_unique<AudioThread>(plugin, host);

    open_editor();
    run_timers(10);
    const ui::Image shown = screenshot("clap_editor.png");
    ASSERT_EQ(shown.width, 1120);
    ASSERT_EQ(shown.height, 800);
    EXPECT_EQ(shown.at(1100, 100).r, 8);  // the page's background
    EXPECT_LT(gain_arc_at(shown, before + 0.05).r, 60);  // the track beyond the value

    // Let the note settle, then drag.
    while (audio->blocks() < 120) run_timers(1);
    const size_t dragged_at = audio->blocks();
    drag_gain_knob_up();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((host.sent_count.load() == 0 || host.received().back().type != kEnd) &&
           std::chrono::steady_clock::now() < deadline)
        run_timers(1);
    const size_t heard_by = audio->blocks();
    // Half a second for the gain's smoothing to arrive.
    while (audio->blocks() < heard_by + 100) run_timers(1);
    audio->stop();

    const std::vector<Sent> sent = host.received();
    expect_one_gesture(sent, kGainId);
    // Each step of 10 px is a thirtieth of the travel; the three steps move a tenth.
    for (size_t i = 2; i + 1 < sent.size(); ++i) EXPECT_GT(sent[i].value, sent[i - 1].value);
    const double after = gain();
    EXPECT_NEAR(after, before + 0.1, 1e-4);
    EXPECT_EQ(host.flush_requests.load(), 0);  // it was processing: the next block took them
    // Louder by the difference of the gains the host shows.
    char text[CLAP_NAME_SIZE] = {};
    ASSERT_TRUE(params->value_to_text(plugin, kGainId, before, text, sizeof text));
    const double db_before = std::strtod(text, nullptr);
    ASSERT_TRUE(params->value_to_text(plugin, kGainId, after, text, sizeof text));
    const double decibels = std::strtod(text, nullptr) - db_before;
    EXPECT_GT(decibels, 2.0) << text;
    const double louder = audio->rms(heard_by + 60, heard_by + 100) / audio->rms(dragged_at - 40, dragged_at);
    EXPECT_NEAR(louder, std::pow(10.0, decibels / 20.0), 0.05 * louder) << text;

    // The knob draws the new value: its arc now reaches past the old end.
    run_timers(5);
    const ui::Image moved = screenshot("clap_editor_after_drag.png");
    const auto arc = gain_arc_at(moved, before + 0.05);
    EXPECT_GT(arc.r, 200);
    EXPECT_LT(arc.b, 120);
    gui->destroy(plugin);
    EXPECT_TRUE(host.timers.empty());
    plugin->deactivate(plugin);
}

TEST_F(ClapEditor, WhenTheHostIsNotProcessingADragAsksItToFlush) {
    const double before = gain();
    open_editor();
    run_timers(10);
    drag_gain_knob_up();
    EXPECT_GE(host.flush_requests.load(), 1);
    EXPECT_EQ(gain(), before);  // the host has not flushed yet

    const offline_host::EventList none(0);
    params->flush(plugin, none.list(), &host.out);
    expect_one_gesture(host.received(), kGainId);
    EXPECT_NEAR(gain(), before + 0.1, 1e-4);
    const size_t sent = host.received().size();
    params->flush(plugin, none.list(), &host.out);
    EXPECT_EQ(host.received().size(), sent);  // each gesture goes out once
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
    wait_blocks(40);
    const double silence = last(40);

    const ui::Point c4 = key_centre(60);
    pointer_to(int(c4.x), int(c4.y));
    button(true, int(c4.x), int(c4.y));
    wait_blocks(100);
    const double held = last(40);
    screenshot("clap_editor_key_held.png");
    button(false, int(c4.x), int(c4.y));
    wait_blocks(400);  // past the release of the amplitude envelope and the effects' tails
    const double released = last(40);

    button(true, int(c4.x), int(c4.y));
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
