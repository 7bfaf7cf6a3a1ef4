// The editor runtime as an adapter drives it: attach to a host window, gestures from a click,
// ticks from the redraw flag, the user scale, and fifty openings and closings.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/editor/editor.h"
#include "tools/snapshot/placeholder_editor.h"

#include <X11/Xlib.h>

#include "tests/support/x11_display.h"
#include "tests/support/x11_host_window.h"
#include "tests/support/x11_pointer.h"

namespace {
using vorlix::PlaceholderMessage;

// The defaulted equality compares text and value together. Begin and end entries leave the value
// at 0, so a test can compare them whole; a set entry is better checked field by field, its float
// with a tolerance.
struct Recorded {
    std::string what;
    float value = 0.0f;
    friend bool operator==(const Recorded&, const Recorded&) = default;
};

// Plays both parts an editor talks to, the host and the GUI context, which is why gui_context()
// returns the object itself. Gestures and sets share one log, so their order is kept across the
// three calls.
class FakeHost final : public plug::EditorHost, public plug::GuiContext {
public:
    plug::PluginApi api() const override { return plug::PluginApi::Clap; }
    plug::GuiContext& gui_context() override { return *this; }
    // Grants every request but leaves the parent window as it is. Tests count the entries to tell
    // whether a zoom asked for a new size.
    bool request_resize(plug::EditorSize size) override {
        resize_requests.push_back(size);
        return true;
    }
    void begin_gesture(const plug::Param& p) override { log.push_back({"begin " + p.name()}); }
    // The write goes through to the parameter, so its normalized value changes with the first
    // click. The cast is defined because the fixture's gain is not a const object.
    void set_normalized(const plug::Param& p, float v) override {
        log.push_back({"set " + p.name(), v});
        const_cast<plug::Param&>(p).set_normalized(v);  // the host sets it
    }
    void end_gesture(const plug::Param& p) override { log.push_back({"end " + p.name()}); }

    std::vector<Recorded> log;
    std::vector<plug::EditorSize> resize_requests;
};

// GoogleTest builds a new fixture for each test, so the log, the window state, the flag and the
// gain start afresh. The tests keep their editor in a local variable, which is destroyed before
// TearDown closes the host window and before the members the editor was given.
class Editor : public ::testing::Test, protected test_support::X11Host {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, so close_host() is also
    // called after an open that failed.
    void SetUp() override { ASSERT_TRUE(open_host(1120, 800)); }
    void TearDown() override { close_host(); }
    // The factory lambda stores the address of the context it is handed, which is how tests reach
    // the editor's own context. They use the pointer only after attaching and while the editor is
    // alive.
    std::unique_ptr<plug::Editor> make() {
        return plug::make_editor<PlaceholderMessage>(host, state, flag, [this](plug::EditorContext& c) {
            context = &c;
            return std::make_unique<vorlix::PlaceholderEditor>(c, gain);
        });
    }
    // Turns the editor's event loop until `done` holds; false at the deadline.
    template <class Done>
    bool pump_until(plug::Editor& e, Done&& done) {
        // XSync sends what the test has queued and waits until the X server has processed it, so a
        // click made just before is with the server when the editor idles. False keeps the events
        // already queued on this connection.
        return test_support::wait_until(done, [&] {
            XSync(display, False);
            e.idle();
        });
    }
    // Until the editor's window is on screen in the host's.
    bool pump_until_shown(plug::Editor& e) {
        return pump_until(e, [&] { return test_support::viewable(display, embedded_window()); });
    }
    void click(int x, int y) { x11_pointer::click(display, embedded_window(), x, y); }

    FakeHost host;
    std::shared_ptr<plug::EditorWindowState> state = std::make_shared<plug::EditorWindowState>();
    std::shared_ptr<plug::RedrawFlag> flag = std::make_shared<plug::RedrawFlag>();
    // The default 0 lies at 24 / 30 = 0.8 of the linear range from -24 to 6, so the first click is
    // expected to set 1.0.
    plug::FloatParam gain{"Gain", 0.0f, plug::FloatRange::linear(-24.0f, 6.0f)};
    plug::EditorContext* context = nullptr;
};

TEST_F(Editor, OpensAt1120By800AndSendsAClickAsBeginSetEnd) {
    // Read before the click, because FakeHost writes the new value into gain and a later read
    // would return the stepped one.
    const float default_normalized = gain.normalized_value();
    auto editor = make();
    EXPECT_EQ(editor->size(), (plug::EditorSize{1120, 800}));
    ASSERT_TRUE(editor->attach(parent));
    ASSERT_TRUE(pump_until_shown(*editor)) << "the editor's window never showed";
    // The placeholder's button: padding 24, title line 16 * 1.3, spacing 24, then the button.
    click(40, 24 + 21 + 24 + 10);
    // The result is not checked here: after a timeout the next assertion fails and shows how many
    // entries did arrive.
    pump_until(*editor, [&] { return host.log.size() >= 3; });
    ASSERT_EQ(host.log.size(), 3u);
    EXPECT_EQ(host.log[0], (Recorded{"begin Gain"}));
    EXPECT_EQ(host.log[1].what, "set Gain");
    EXPECT_FLOAT_EQ(host.log[1].value, vorlix::next_placeholder_value(default_normalized));
    EXPECT_EQ(host.log[2], (Recorded{"end Gain"}));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->plugin_api(), plug::PluginApi::Clap);
}

TEST_F(Editor, TheRedrawFlagIsTakenOncePerFrame) {
    auto editor = make();
    ASSERT_TRUE(editor->attach(parent));
    ASSERT_TRUE(pump_until_shown(*editor)) << "the editor's window never showed";
    // Takes whatever opening the window left in the flag, so the second half starts from a cleared
    // one. After set() a single idle() has to clear it, with no waiting loop to hide a late frame.
    editor->idle();
    EXPECT_FALSE(flag->value.load());
    flag->set();
    editor->idle();
    EXPECT_FALSE(flag->value.load());
}

TEST_F(Editor, TheUserScaleResizesTheWindowAndKeepsTheLogicalSize) {
    auto editor = make();
    ASSERT_TRUE(editor->attach(parent));
    ASSERT_TRUE(pump_until_shown(*editor)) << "the editor's window never showed";
    context->set_user_scale(0.5f);
    // Waits for both the request and the new size, since either alone could be seen before the
    // other. Half of 1120 x 800 is 560 x 400.
    pump_until(*editor, [&] { return !host.resize_requests.empty() && editor->size() == plug::EditorSize{560, 400}; });
    ASSERT_EQ(host.resize_requests.size(), 1u);
    EXPECT_EQ(host.resize_requests[0], (plug::EditorSize{560, 400}));
    EXPECT_EQ(editor->size(), (plug::EditorSize{560, 400}));
    EXPECT_FLOAT_EQ(context->user_scale(), 0.5f);
    EXPECT_FLOAT_EQ(state->user_scale.load(), 0.5f);
    context->set_user_scale(0.0f);  // refused
    EXPECT_FLOAT_EQ(context->user_scale(), 0.5f);
    // A host resize is recorded in logical pixels.
    editor->set_size({700, 500});
    // The state holds the size with the user scale divided out: 700 / 0.5 = 1400 and 500 / 0.5 =
    // 1000.
    pump_until(*editor, [&] { return state->width.load() == 1400u && state->height.load() == 1000u; });
    EXPECT_EQ(state->width.load(), 1400u);
    EXPECT_EQ(state->height.load(), 1000u);
}

// The user's zoom takes the host's bounds: scales from 0.25 to 4, and a window of at most 8,192
// pixels a side, whose logical size shrinks where the zoom would pass that.
TEST_F(Editor, TheUserScaleKeepsTheWindowWithinItsBounds) {
    auto editor = make();
    // The host's factor of 4 makes the window 4480 x 3200 at a user scale of 1, close enough to
    // 8,192 for a zoom of 2 to pass it.
    ASSERT_TRUE(editor->set_scale(4.0));
    ASSERT_TRUE(editor->attach(parent));
    ASSERT_TRUE(pump_until_shown(*editor)) << "the editor's window never showed";
    struct Zoom {
        float scale;
        bool applied;
        plug::EditorSize after;
    };
    // The rows run in order on one editor, and each starts from the size the last one left. Zoom 2
    // gives 1120 * 8 = 8960, cut to 8192, so the logical width becomes 1024. Zoom 4 cuts both
    // sides to 8192, leaving 512 x 512 logical. Zoom 1 then gives 512 * 4 = 2048, as the lost
    // logical size does not come back.
    const Zoom zooms[] = {
        {0.0f, false, {4480, 3200}},  {-1.0f, false, {4480, 3200}},       {std::nanf(""), false, {4480, 3200}},
        {INFINITY, false, {4480, 3200}}, {0.1f, false, {4480, 3200}},   {4.1f, false, {4480, 3200}},
        {30.0f, false, {4480, 3200}}, {2.0f, true, {8192, 6400}},        {4.0f, true, {8192, 8192}},
        {1.0f, true, {2048, 2048}},   {0.25f, true, {512, 512}},
    };
    for (const Zoom& zoom : zooms) {
        SCOPED_TRACE("zoom " + std::to_string(zoom.scale));
        // A refused zoom must leave this scale and the number of requests as they were.
        const float before = context->user_scale();
        const size_t requests = host.resize_requests.size();
        context->set_user_scale(zoom.scale);
        EXPECT_FLOAT_EQ(context->user_scale(), zoom.applied ? zoom.scale : before);
        EXPECT_FLOAT_EQ(state->user_scale.load(), context->user_scale());
        ASSERT_TRUE(pump_until(*editor, [&] { return editor->size() == zoom.after; }))
            << editor->size().width << " x " << editor->size().height;
        if (zoom.applied) {
            // Fatal, so that back() below is reached only with an entry in the list.
            ASSERT_EQ(host.resize_requests.size(), requests + 1);
            EXPECT_EQ(host.resize_requests.back(), zoom.after);
        } else {
            EXPECT_EQ(host.resize_requests.size(), requests);
        }
    }
}

TEST_F(Editor, OpensAndClosesFiftyTimes) {
    for (int i = 0; i < 50; ++i) {
        auto editor = make();
        ASSERT_TRUE(editor->set_scale(1.0));
        ASSERT_TRUE(editor->attach(parent));
        editor->set_visible(true);
        ASSERT_TRUE(pump_until_shown(*editor)) << "opening " << i << " never showed";
    }
    // Each editor is destroyed at the end of its turn, so after the loop no child window may be
    // left in the host's.
    EXPECT_EQ(embedded_window(), 0u);
}

TEST_F(Editor, TheContextLendsTheWindowsClipboardAndTheInjectedClock) {
    // Declared before the editor, which keeps using it through the pointer, so the clock is
    // destroyed after it.
    ui::ManualClock clock;
    auto e = plug::make_editor<PlaceholderMessage>(
        host, state, flag,
        [this](plug::EditorContext& c) {
            context = &c;
            return std::make_unique<vorlix::PlaceholderEditor>(c, gain);
        },
        &clock);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->attach(uintptr_t(parent)));
    ASSERT_NE(context, nullptr);
    const ui::Millis start = clock.now();
    EXPECT_EQ(context->clock().now(), start);
    clock.advance(4000);
    EXPECT_EQ(context->clock().now(), start + 4000);
    // Nothing pumps the event loop between write and read, so the text has to be readable straight
    // away.
    ASSERT_TRUE(context->clipboard().write("vorlix-preset v1\n").ok());
    auto back = context->clipboard().read();
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, "vorlix-preset v1\n");
    e.reset();
}

TEST(EditorContext, WithoutAWindowTheClipboardIsNotSupported) {
    // Overrides the calls that reach a host and leaves clipboard() and clock() to the base class,
    // whose defaults are what this test examines.
    struct Bare final : plug::EditorContext {
        plug::PluginApi plugin_api() const override { return plug::PluginApi::Clap; }
        void begin_gesture(const plug::Param&) override {}
        void set_normalized(const plug::Param&, float) override {}
        void end_gesture(const plug::Param&) override {}
        float user_scale() const override { return 1.0f; }
        void set_user_scale(float) override {}
        void record_window_size() override {}
    } bare;
    auto read = bare.clipboard().read();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), ui::kClipboardNotSupportedError);
    const double a = bare.clock().now();
    // Equality is allowed because two quick reads may return the same time.
    EXPECT_GE(bare.clock().now(), a);
}

TEST(Placeholder, StepsByAQuarterAndWrapsAround) {
    // Values between quarters go up to the next one, 0.1 to 0.25, while a value already on a
    // quarter moves a full step, 0.25 to 0.5. Only 1.0 wraps to 0.
    const std::pair<float, float> cases[] = {{0.0f, 0.25f}, {0.1f, 0.25f}, {0.25f, 0.5f}, {0.8f, 1.0f}, {1.0f, 0.0f}};
    for (auto [from, to] : cases) EXPECT_FLOAT_EQ(vorlix::next_placeholder_value(from), to) << from;
}

}  // namespace
