// The built Vorlix.vst3's editor opened the way a VST3 host opens it: the module loaded from its
// bundle, the view embedded in a stand-in X11 window (under Xvfb) through IPlugView, driven by the
// run loop of the host's frame (a timer and the editor's X11 connection), resized and scaled by
// the host, clicked (the preset selector's next button loads the next factory sound), and heard on
// the audio thread.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/editor/editor_state.h"
#include "src/editor/preset_browser.h"
#include "src/editor/preset_views.h"
#include "tests/editor/clean_load.h"
#include "tests/editor/size_requests.h"
#include "tests/editor/widget_bounds.h"
#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"
#include "tests/vst3/module_suite.h"
#include "toolkit/ui/backend/png.h"

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/realtime_audio.h"
#include "tests/support/wait.h"
#include "tests/support/x11_capture.h"
#include "tests/support/x11_display.h"
#include "tests/support/x11_host_window.h"
#include "tests/support/x11_pointer.h"

namespace {

using namespace vst3_test;

constexpr const char* kX11 = "X11EmbedWindowID";

// The host's side of an open view: IPlugFrame and the IRunLoop it offers. Resize requests are
// granted and answered with the view's onSize, as hosts do. Main thread.
class HostFrame : public HostObject {
public:
    HostFrame() {
        add_face(frame_vtable(), v3_plugin_frame_iid);
        add_face(loop_vtable(), v3_run_loop_iid);
    }
    ~HostFrame() override {
        for (auto& [handler, fd] : inputs) release(handler);
        for (auto& [handler, period] : timers) release(handler);
    }
    v3_plugin_frame** frame() { return face<v3_plugin_frame>(0); }

    // One turn of the host's event loop: waits up to `wait_ms` for input on the watched
    // descriptors and hands it to their handlers, then fires the timers unless `timers` is off.
    void turn(int wait_ms, bool with_timers = true) {
        std::vector<pollfd> fds;
        for (auto& [handler, fd] : inputs) fds.push_back({fd, POLLIN, 0});
        if (!fds.empty() && poll(fds.data(), fds.size(), wait_ms) > 0) {
            for (const pollfd& p : fds) {
                if (!(p.revents & POLLIN)) continue;
                // A handler may go away while another runs.
                const auto it = std::find_if(inputs.begin(), inputs.end(), [&](auto& i) { return i.second == p.fd; });
                if (it != inputs.end()) api(it->first)->on_fd_is_set(it->first, p.fd);
            }
        } else if (fds.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        }
        if (!with_timers) return;
        const auto now = timers;
        for (auto& [handler, period] : now) {
            if (std::any_of(timers.begin(), timers.end(), [&](auto& t) { return t.first == handler; })) {
                api(handler)->on_timer(handler);
            }
        }
    }

    std::vector<std::pair<v3_event_handler**, int>> inputs;
    std::vector<std::pair<v3_timer_handler**, uint64_t>> timers;
    std::vector<v3_view_rect> resizes;
    std::function<void(int, int)> resize_parent;  // the host's window follows the view

private:
    struct FrameTable : v3_funknown {
        v3_plugin_frame frame;
    };
    struct LoopTable : v3_funknown {
        v3_run_loop loop;
    };

    template <class Handler>
    static v3_result forget(std::vector<std::pair<Handler**, uint64_t>>& list, Handler** handler) {
        const auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.first == handler; });
        if (it == list.end()) return V3_INVALID_ARG;
        list.erase(it);
        release(handler);
        return V3_OK;
    }

    static const v3_plugin_frame* frame_vtable() {
        static const FrameTable table{
            {query, ref, unref},
            {[](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
                auto& frame = self_as<HostFrame>(self);
                frame.resizes.push_back(*rect);
                if (frame.resize_parent) frame.resize_parent(rect->right - rect->left, rect->bottom - rect->top);
                return api(view)->on_size(view, rect);
            }}};
        return reinterpret_cast<const v3_plugin_frame*>(&table);
    }

    static const v3_run_loop* loop_vtable() {
        static const LoopTable table{
            {query, ref, unref},
            {
                [](void* self, v3_event_handler** handler, int fd) -> v3_result {
                    if (!handler || fd < 0) return V3_INVALID_ARG;
                    static_cast<v3_funknown*>(static_cast<void*>(*handler))->ref(handler);
                    self_as<HostFrame>(self).inputs.emplace_back(handler, fd);
                    return V3_OK;
                },
                [](void* self, v3_event_handler** handler) -> v3_result {
                    auto& inputs = self_as<HostFrame>(self).inputs;
                    const auto it = std::find_if(inputs.begin(), inputs.end(), [&](auto& e) { return e.first == handler; });
                    if (it == inputs.end()) return V3_INVALID_ARG;
                    inputs.erase(it);
                    release(handler);
                    return V3_OK;
                },
                [](void* self, v3_timer_handler** handler, uint64_t period) -> v3_result {
                    if (!handler) return V3_INVALID_ARG;
                    static_cast<v3_funknown*>(static_cast<void*>(*handler))->ref(handler);
                    self_as<HostFrame>(self).timers.emplace_back(handler, period);
                    return V3_OK;
                },
                [](void* self, v3_timer_handler** handler) -> v3_result {
                    return forget(self_as<HostFrame>(self).timers, handler);
                },
            }};
        return reinterpret_cast<const v3_run_loop*>(&table);
    }
};

// The component handler: records the edits (main thread) and passes each value to the audio
// thread, which sends it to the processor with its next block, as a host does.
class EditHandler : public HostObject {
public:
    EditHandler() { add_face(vtable(), v3_component_handler_iid); }
    v3_component_handler** handler() { return face<v3_component_handler>(0); }

    // Audio thread: the values performed since the last call.
    void take(std::vector<std::pair<v3_param_id, double>>& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        out.swap(to_audio_);
        to_audio_.clear();
    }

    std::vector<ComponentHandler::Edit> edits;

private:
    static const v3_component_handler* vtable() {
        static const struct Table : v3_funknown {
            v3_component_handler handler;
        } table{{query, ref, unref},
                {
                    [](void* self, v3_param_id id) -> v3_result {
                        self_as<EditHandler>(self).edits.push_back({'b', id, 0.0});
                        return V3_OK;
                    },
                    [](void* self, v3_param_id id, double value) -> v3_result {
                        auto& h = self_as<EditHandler>(self);
                        h.edits.push_back({'p', id, value});
                        std::lock_guard<std::mutex> lock(h.mutex_);
                        h.to_audio_.emplace_back(id, value);
                        return V3_OK;
                    },
                    [](void* self, v3_param_id id) -> v3_result {
                        self_as<EditHandler>(self).edits.push_back({'e', id, 0.0});
                        return V3_OK;
                    },
                    [](void*, int32_t) -> v3_result { return V3_OK; },
                }};
        return reinterpret_cast<const v3_component_handler*>(&table);
    }

    std::mutex mutex_;
    std::vector<std::pair<v3_param_id, double>> to_audio_;
};

// The host's audio thread: a held note, 256-frame blocks in real time, the handler's values and
// `automate`'s sent as parameter changes at the start of the next block.
class AudioThread : public test_support::RealtimeAudio {
public:
    AudioThread(Instance& instance, EditHandler& handler) : instance_(instance), handler_(handler) {
        note_on_.note_on(0, 57, 0.8f);
        start([this](size_t, bool note) { return process(note); });
    }
    ~AudioThread() { stop(); }
    // Host automation that does not come from the editor.
    void automate(v3_param_id id, double value) {
        automated_id_.store(id);
        automated_value_.store(value, std::memory_order_release);
    }

private:
    const float* process(bool note) {
        ParamChanges changes;
        handler_.take(values_);
        for (auto [id, value] : values_) changes.add(id, {{0, value}});
        const double automated = automated_value_.exchange(-1.0, std::memory_order_acq_rel);
        if (automated >= 0.0) changes.add(automated_id_.load(), {{0, automated}});
        instance_.process(block_, &changes, note ? &note_on_ : nullptr);
        return block_.channel(0).data();
    }

    Instance& instance_;
    EditHandler& handler_;
    Block block_{int32_t(kBlock)};
    EventList note_on_;
    std::vector<std::pair<v3_param_id, double>> values_;
    std::atomic<v3_param_id> automated_id_{0};
    std::atomic<double> automated_value_{-1.0};
};

// The sound after Init in the browse order.
uint8_t next_after_init() { return vorlix::browse_order(vorlix::factory_ids())[1]; }

size_t open_descriptors() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

class Vst3Editor : public ModuleSuite<VorlixModule>, protected test_support::X11Host {
protected:
    void SetUp() override {
        ModuleSuite::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(open_host(1120, 800));
        frame.resize_parent = [this](int width, int height) { resize_parent(width, height); };
        make_instance(ControllerMode::Separate);
    }
    void TearDown() override {
        if (view) close_view();
        if (instance) {
            EXPECT_TRUE(instance->close());
        }
        instance.reset();
        EXPECT_EQ(frame.refs(), 0) << "the plug-in let go of the frame";
        ModuleSuite::TearDown();
        close_host();
    }

    void make_instance(ControllerMode mode) {
        if (instance) {
            ASSERT_TRUE(instance->close());
        }
        instance = make(mode, context);
        ASSERT_TRUE(instance->ok());
        ASSERT_EQ(api(instance->controller)->set_component_handler(instance->controller, handler.handler()), kOk);
        gain_id = instance->param_id("Gain");
        ASSERT_NE(gain_id, 0xFFFFFFFFu);
        preset_id = instance->param_id("Preset");
        ASSERT_NE(preset_id, 0xFFFFFFFFu);
    }

    void resize_parent(int width, int height) {
        XResizeWindow(display, parent, unsigned(width), unsigned(height));
        XSync(display, False);
    }

    // createView, setFrame, and (unless `attach` is off) attached to the stand-in window.
    void open_view(bool attach = true) {
        view = api(instance->controller)->create_view(instance->controller, "editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(api(view)->set_frame(view, frame.frame()), kOk);
        if (attach) {
            ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)), kX11), kOk);
        }
    }
    void close_view() {
        api(view)->removed(view);
        ASSERT_EQ(api(view)->set_frame(view, nullptr), kOk);
        ASSERT_EQ(release(view), 0u) << "the host's release is the last";
        view = nullptr;
    }
    v3_result set_scale(float scale) {
        auto* support = query<v3_plugin_view_content_scale>(view, v3_plugin_view_content_scale_iid);
        EXPECT_NE(support, nullptr);
        if (!support) return kFalse;
        const v3_result result = v3_cpp_obj(support)->set_content_scale_factor(support, scale);
        release(support);
        return result;
    }
    std::pair<int32_t, int32_t> view_size() {
        v3_view_rect rect{};
        EXPECT_EQ(api(view)->get_size(view, &rect), kOk);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

    // Turns the host's run loop (input on the editor's connection, then the timers) until `done`
    // holds; false at the deadline.
    template <class Done>
    bool pump_until(Done&& done) {
        return test_support::wait_until(done, [&] {
            XSync(display, False);
            frame.turn(1);
        });
    }
    // Until the editor's window is on screen and has drawn over its black start.
    bool pump_until_shown() {
        return pump_until([&] { return test_support::drawn_at(display, editor_window(), 1, 400); });
    }
    ::Window editor_window() const { return embedded_window(); }
    std::pair<int, int> window_size() const {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, editor_window(), &attributes)) return {0, 0};
        return {attributes.width, attributes.height};
    }
    void send_click(int x, int y) {
        const ::Window target = editor_window();
        ASSERT_NE(target, 0u);
        x11_pointer::click(display, target, x, y);
    }
    // The preset selector's "›".
    void send_click_next_sound() {
        const ui::Point next = vorlix::testing::widget_bounds(vorlix::kSelectorNextId).center();
        send_click(int(next.x), int(next.y));
    }
    // ... and until the host has heard the "Preset" parameter's gesture end.
    void click_next_sound() {
        send_click_next_sound();
        EXPECT_TRUE(pump_until([&] {
            return std::any_of(handler.edits.begin(), handler.edits.end(),
                               [&](const auto& e) { return e.id == preset_id && e.kind == 'e'; });
        })) << "the click loaded no sound";
    }

    // The editor window's pixels, saved as a PNG next to the test for looking at.
    ui::Image screenshot(const std::string& name) {
        return test_support::screenshot(display, editor_window(), name, "VST3_GUI_TEST_OUTPUT");
    }

    HostContext context{false};  // no run loop here: the view takes the frame's
    HostFrame frame;
    EditHandler handler;
    std::unique_ptr<Instance> instance;
    v3_param_id gain_id = 0;
    v3_param_id preset_id = 0;
    v3_plugin_view** view = nullptr;
};

TEST_F(Vst3Editor, OpensEmbeddedAt1120By800OnTheFramesRunLoop) {
    open_view(false);
    EXPECT_EQ(api(view)->is_platform_type_supported(view, kX11), kTrue);
    EXPECT_EQ(api(view)->is_platform_type_supported(view, "HWND"), kFalse);
    EXPECT_EQ(view_size(), std::make_pair(1120, 800));
    EXPECT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)), "HWND"), kFalse);
    EXPECT_TRUE(frame.timers.empty());

    ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)), kX11), kOk);
    EXPECT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)), kX11), kFalse) << "once";
    ASSERT_EQ(frame.timers.size(), 1u);
    EXPECT_EQ(frame.timers[0].second, 16u);
    ASSERT_EQ(frame.inputs.size(), 1u) << "the frame's run loop watches the editor's X11 connection";
    EXPECT_GE(frame.inputs[0].second, 0);
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    EXPECT_EQ(window_size(), std::make_pair(1120, 800));
    // The root background, drawn through the plug-in's own OpenGL context, shows in the margin.
    const ui::Image shown = screenshot("vst3_editor.png");
    ASSERT_EQ(shown.width, 1120);
    ASSERT_EQ(shown.height, 800);
    EXPECT_EQ(shown.at(1, 400).r, 8);
    EXPECT_EQ(shown.at(1, 400).b, 10);

    ASSERT_EQ(api(view)->removed(view), kOk);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.inputs.empty());
    XSync(display, False);
    EXPECT_EQ(editor_window(), 0u);
    EXPECT_EQ(api(view)->removed(view), kFalse) << "not attached";
}

TEST_F(Vst3Editor, FollowsTheHostsContentScaleAndResizes) {
    open_view(false);
    EXPECT_NE(set_scale(0.0f), kOk);
    EXPECT_NE(set_scale(std::nanf("")), kOk);
    EXPECT_NE(set_scale(INFINITY), kOk);
    // Told before it opens: the physical size is the logical one times the scale.
    ASSERT_EQ(set_scale(1.5f), kOk);
    EXPECT_EQ(view_size(), std::make_pair(1680, 1200));
    resize_parent(1680, 1200);
    ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)), kX11), kOk);
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    EXPECT_EQ(window_size(), std::make_pair(1680, 1200));
    EXPECT_TRUE(frame.resizes.empty());

    // Told while open (the window moved to another screen): the logical size stays, so the
    // editor asks the host for the new physical size.
    ASSERT_EQ(set_scale(1.0f), kOk);
    pump_until([&] { return !frame.resizes.empty() && window_size() == std::make_pair(1120, 800); });
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right - frame.resizes[0].left, 1120);
    EXPECT_EQ(frame.resizes[0].bottom - frame.resizes[0].top, 800);
    EXPECT_EQ(view_size(), std::make_pair(1120, 800));
    EXPECT_EQ(window_size(), std::make_pair(1120, 800));
    ASSERT_EQ(set_scale(1.0f), kOk);
    EXPECT_EQ(frame.resizes.size(), 1u) << "the same scale again changes nothing";

    // The host resizes the window: a size within the bounds is taken as it is and the editor fills it.
    EXPECT_EQ(api(view)->can_resize(view), kTrue);
    v3_view_rect proposed{0, 0, 1400, 1000};
    ASSERT_EQ(api(view)->check_size_constraint(view, &proposed), kOk);
    EXPECT_EQ(proposed.right, 1400);
    EXPECT_EQ(proposed.bottom, 1000);
    resize_parent(1400, 1000);
    ASSERT_EQ(api(view)->on_size(view, &proposed), kOk);
    pump_until([&] {
        return window_size() == std::make_pair(1400, 1000) && test_support::drawn_at(display, editor_window(), 1398, 500);
    });
    EXPECT_EQ(view_size(), std::make_pair(1400, 1000));
    EXPECT_EQ(window_size(), std::make_pair(1400, 1000));
    const ui::Image shown = screenshot("vst3_editor_resized.png");
    ASSERT_EQ(shown.width, 1400);
    EXPECT_EQ(shown.at(1398, 500).r, 8) << "the root background reaches the new right edge";
    EXPECT_EQ(shown.at(1398, 500).b, 10);
    EXPECT_EQ(api(view)->on_size(view, nullptr), V3_INVALID_ARG);
}

// The host's content scales and sizes, absurd ones among them, before the view is attached and
// while it is: each is refused or applied as the view answers, the size it reports afterwards is
// the window's, and the next view opens at its usual size.
TEST_F(Vst3Editor, TakesOnlyScalesAndSizesWithinItsBounds) {
    const auto reported = [&] {
        const auto [width, height] = view_size();
        return std::pair{uint32_t(width), uint32_t(height)};
    };
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "attached" : "not attached yet");
        open_view(attached);
        if (attached) {
            ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
        }
        for (const auto& request : vorlix::testing::size_requests()) {
            SCOPED_TRACE(request.describe());
            if (request.is_scale) {
                EXPECT_EQ(set_scale(float(request.scale)), request.applied ? kOk : kFalse);
            } else {
                v3_view_rect rect{0, 0, int32_t(request.width), int32_t(request.height)};
                EXPECT_EQ(api(view)->check_size_constraint(view, &rect), kOk);
                EXPECT_EQ(std::pair(rect.right, rect.bottom), std::pair(int32_t(request.adjusted_w), int32_t(request.adjusted_h)));
                rect = {0, 0, int32_t(request.width), int32_t(request.height)};
                EXPECT_EQ(api(view)->on_size(view, &rect), request.applied ? kOk : kFalse);
            }
            const std::pair after{request.after_w, request.after_h};
            if (attached) {
                ASSERT_TRUE(pump_until([&] {
                    return reported() == after && window_size() == std::pair(int(after.first), int(after.second));
                })) << "reported " << reported().first << " x " << reported().second << ", window "
                    << window_size().first << " x " << window_size().second;
            }
            EXPECT_EQ(reported(), after);
        }
        close_view();
    }
    open_view(false);
    ASSERT_EQ(set_scale(1.0f), kOk);
    EXPECT_EQ(view_size(), std::make_pair(1120, 800));
    ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)), kX11), kOk);
    ASSERT_TRUE(pump_until_shown()) << "the next editor never drew";
    EXPECT_EQ(view_size(), std::make_pair(1120, 800));
    EXPECT_EQ(window_size(), std::make_pair(1120, 800));
}

// Several sound loads between two blocks, at several block sizes: the processor ends as one clean
// load of the last sound leaves it, and its saved state says so before and after the block.
TEST_F(Vst3Editor, SoundLoadsBetweenTwoBlocksEndAsOneCleanLoadOfTheLast) {
    instance->activate(48000.0, 2048);
    open_view();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    const auto preset_ends = [&] {
        return std::count_if(handler.edits.begin(), handler.edits.end(),
                             [&](const auto& e) { return e.id == preset_id && e.kind == 'e'; });
    };
    const std::vector<uint8_t> order = vorlix::browse_order(vorlix::factory_ids());
    size_t position = 0;
    struct Row {
        int32_t frames;
        int loads;
    };
    for (const Row row : {Row{256, 2}, Row{2048, 12}, Row{64, 1}, Row{512, 40}}) {
        SCOPED_TRACE(std::to_string(row.loads) + " loads between two blocks of " + std::to_string(row.frames));
        Block first(row.frames);
        ASSERT_EQ(instance->process(first), kOk);
        const auto ends = preset_ends();
        for (int i = 0; i < row.loads; ++i) send_click_next_sound();
        ASSERT_TRUE(pump_until([&] { return preset_ends() >= ends + row.loads; })) << "the editor did not load them all";
        position = (position + size_t(row.loads)) % order.size();
        const auto values = vorlix::testing::clean_load(order[position]);
        for (const bool after_block : {false, true}) {
            if (after_block) {
                Block next(row.frames);
                ASSERT_EQ(instance->process(next), kOk);
            }
            const std::string state = instance->component_state();
            int differing = 0;
            for (const auto& v : values) {
                differing += state.find("\"" + v.id + "\":" + nlohmann::json(v.plain).dump()) == std::string::npos;
            }
            EXPECT_EQ(differing, 0) << (after_block ? "after the block" : "before the block");
        }
    }
}

TEST_F(Vst3Editor, TheNextButtonLoadsTheNextFactorySoundAndTheAudioThreadPlaysIt) {
    ASSERT_EQ(instance->value("Preset"), 0.0);
    instance->activate(48000.0, AudioThread::kBlock);
    auto audio = std::make_unique<AudioThread>(*instance, handler);

    open_view();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    // Let the note settle, then click.
    ASSERT_TRUE(pump_until([&] { return audio->blocks() >= 120; }));
    const size_t clicked_at = audio->blocks();
    click_next_sound();
    const double expected = double(next_after_init()) / 149.0;
    EXPECT_NEAR(instance->value("Preset"), expected, 1e-6) << "the controller follows at once";
    audio->retrigger();
    const size_t heard_by = audio->blocks();
    ASSERT_TRUE(pump_until([&] { return audio->blocks() >= heard_by + 100; }));
    audio->stop();
    screenshot("vst3_editor_after_click.png");
    const size_t sent = handler.edits.size();
    close_view();
    EXPECT_EQ(handler.edits.size(), sent) << "closing ends no gesture twice";

    // Every update as begin, perform, end, in order; the "Preset" parameter last.
    const auto& edits = handler.edits;
    ASSERT_GE(edits.size(), 6u);
    ASSERT_EQ(edits.size() % 3, 0u);
    for (size_t i = 0; i < edits.size(); i += 3) {
        EXPECT_EQ(edits[i].kind, 'b');
        EXPECT_EQ(edits[i + 1].kind, 'p');
        EXPECT_EQ(edits[i + 2].kind, 'e');
        EXPECT_EQ(edits[i].id, edits[i + 1].id);
        EXPECT_EQ(edits[i].id, edits[i + 2].id);
    }
    EXPECT_EQ(edits[edits.size() - 2].id, preset_id);
    EXPECT_NEAR(edits[edits.size() - 2].value, expected, 1e-6);  // sent as a 32-bit float
    // The new sound plays and sounds unlike Init.
    const double before = audio->rms(clicked_at - 40, clicked_at);
    const double after = audio->rms(heard_by + 60, heard_by + 100);
    EXPECT_GT(after, 1e-4);
    EXPECT_GT(std::fabs(20.0 * std::log10(after / before)), 1.0) << before << " " << after;
}

TEST_F(Vst3Editor, InputIsHandledWhenItArrivesWithoutWaitingForTheTimer) {
    open_view();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    send_click_next_sound();
    // Only the watched connection wakes the host now; its timers stay still.
    ASSERT_TRUE(test_support::wait_until([&] { return handler.edits.size() >= 3; }, [&] { frame.turn(20, false); }));
    EXPECT_EQ(handler.edits[0].kind, 'b');
    EXPECT_EQ(handler.edits[2].kind, 'e');
}

TEST_F(Vst3Editor, RedrawsAfterAudioBlocksWhenTheHostChangesAValue) {
    // One object: the editor sees the instance the audio thread runs.
    make_instance(ControllerMode::SameObject);
    instance->activate(48000.0, AudioThread::kBlock);
    auto audio = std::make_unique<AudioThread>(*instance, handler);
    open_view();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    // The Gain knob, whose value text follows the host.
    const ui::Rect knob = vorlix::testing::widget_bounds("knob-Gain");
    auto shown = [&] {
        return test_support::capture_window(display, editor_window(), int(knob.x), int(knob.y), int(knob.width),
                                            int(knob.height));
    };
    const ui::Image before = shown();
    ASSERT_FALSE(before.rgba.empty());
    screenshot("vst3_editor_before_automation.png");
    audio->automate(gain_id, 0.5);
    const size_t blocks = audio->blocks();
    EXPECT_TRUE(pump_until([&] { return audio->blocks() >= blocks + 10 && shown().rgba != before.rgba; }))
        << "the Gain knob did not follow the host";
    audio->stop();
    screenshot("vst3_editor_after_automation.png");
    EXPECT_TRUE(handler.edits.empty()) << "the host's own change is no gesture";
}

// The host loads a state while a knob drag is open: the load wins. The drag's edit still ends,
// without bringing back a value from before the load; moving on drags from the loaded value.
TEST_F(Vst3Editor, AStateLoadedDuringAKnobDragIsNotUndoneByTheRelease) {
    for (ControllerMode mode : {ControllerMode::Separate, ControllerMode::SameObject}) {
        SCOPED_TRACE(mode_name(mode));
        make_instance(mode);
        const v3_param_id cycles_id = instance->param_id("Cycles");
        instance->activate(48000.0, AudioThread::kBlock);
        auto audio = std::make_unique<AudioThread>(*instance, handler);
        open_view();
        ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
        // Init's Cycles is 3.0.
        const std::string saved = instance->component_state();
        const std::string loaded_text = "\"cycles\":3.0";
        ASSERT_NE(saved.find(loaded_text), std::string::npos);
        const double loaded = instance->value("Cycles");
        constexpr int kStep = 20;  // pixels up per move
        const double step = kStep / 300.0;
        const ui::Rect knob = vorlix::testing::widget_bounds("knob-Cycles");
        const int y = int(knob.y + (knob.width - 12) / 2);
        const auto load = [&] {
            MemoryStream for_component(saved), for_controller(saved);
            ASSERT_EQ(api(instance->component)->set_state(instance->component, for_component.stream()), kOk);
            ASSERT_EQ(api(instance->controller)->set_component_state(instance->controller, for_controller.stream()), kOk);
        };
        const auto edits = [&](size_t from, char kind) {
            return std::count_if(handler.edits.begin() + long(from), handler.edits.end(),
                                 [&](const auto& e) { return e.id == cycles_id && e.kind == kind; });
        };
        const auto pointer = [&] {
            ::Window root = 0, child = 0;
            int px = 0, py = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            XQueryPointer(display, DefaultRootWindow(display), &root, &child, &px, &py, &wx, &wy, &mask);
            return std::pair{px, py};
        };
        const auto turn = [&] {
            XSync(display, False);
            frame.turn(1);
        };
        const auto wait_blocks = [&](size_t n) {
            const size_t until = audio->blocks() + n;
            return pump_until([&] { return audio->blocks() >= until; });
        };
        for (const int moves_after_load : {0, 1}) {
            SCOPED_TRACE(std::to_string(moves_after_load) + " moves after the load");
            // Each drag a few pixels from the last, so that no press counts as a double click.
            const int x = int(knob.center().x) - 4 + 8 * moves_after_load;
            const size_t edits_before = handler.edits.size();
            x11_pointer::move_to(display, x, y);
            turn();
            x11_pointer::button(display, editor_window(), true, x, y);
            turn();
            // Each move from the press point again: the drag puts the hidden pointer back there.
            for (int i = 0; i < 3; ++i) {
                x11_pointer::move_to(display, x, y - kStep);
                ASSERT_TRUE(pump_until([&] { return pointer() == std::pair{x, y}; })) << "the drag did not put the pointer back";
            }
            ASSERT_TRUE(pump_until([&] {
                return instance->component_state().find(loaded_text) == std::string::npos &&
                       instance->value("Cycles") > loaded + 2.5 * step;
            })) << "the drag did not reach the processor";
            // The host has sent the processor every value it was given.
            ASSERT_TRUE(wait_blocks(4));

            load();
            EXPECT_EQ(instance->value("Cycles"), loaded);
            const size_t edits_at_load = handler.edits.size();
            for (int i = 0; i < moves_after_load; ++i) {
                x11_pointer::move_to(display, x, y - kStep);
                turn();
            }
            x11_pointer::button(display, editor_window(), false, x, y);
            ASSERT_TRUE(pump_until([&] { return edits(edits_before, 'e') > 0; })) << "the edit never ended";
            ASSERT_TRUE(wait_blocks(4));

            const double expected = loaded + moves_after_load * step;
            EXPECT_NEAR(instance->value("Cycles"), expected, 1e-4);
            for (size_t i = edits_at_load; i < handler.edits.size(); ++i) {
                if (handler.edits[i].kind == 'p' && handler.edits[i].id == cycles_id) {
                    EXPECT_NEAR(handler.edits[i].value, expected, 1e-4) << "a value after the load";
                }
            }
            EXPECT_EQ(edits(edits_before, 'b'), 1);
            EXPECT_EQ(edits(edits_before, 'e'), 1);
            if (moves_after_load == 0) {
                EXPECT_NE(instance->component_state().find(loaded_text), std::string::npos) << "the processor";
            }
            load();
        }
        audio->stop();
        close_view();
    }
}

TEST_F(Vst3Editor, OpensAndClosesFiftyTimes) {
    for (ControllerMode mode : {ControllerMode::Separate, ControllerMode::SameObject}) {
        SCOPED_TRACE(mode_name(mode));
        make_instance(mode);
        // Warm up once: the first opening loads what stays for the process (fonts, GL driver).
        open_view();
        ASSERT_TRUE(pump_until([&] { return test_support::viewable(display, editor_window()); }));
        close_view();
        const size_t descriptors = open_descriptors();
        for (int i = 0; i < 50; ++i) {
            open_view(false);
            ASSERT_EQ(set_scale(1.0f), kOk);
            ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(parent)), kX11), kOk);
            ASSERT_TRUE(pump_until([&] { return test_support::viewable(display, editor_window()); })) << "opening " << i;
            ASSERT_EQ(view_size(), std::make_pair(1120, 800));
            ASSERT_EQ(frame.timers.size(), 1u);
            ASSERT_EQ(frame.inputs.size(), 1u);
            close_view();
            ASSERT_TRUE(frame.timers.empty());
            ASSERT_TRUE(frame.inputs.empty());
            XSync(display, False);
            ASSERT_EQ(editor_window(), 0u) << "opening " << i;
        }
        EXPECT_EQ(open_descriptors(), descriptors) << "every editor closed its X11 connection";
        EXPECT_EQ(frame.refs(), 0);
    }
}

}  // namespace
