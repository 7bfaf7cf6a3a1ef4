// A real window embedded in a stand-in host window, under Xvfb: input reaches the widgets, the
// window follows resizes, the clipboard round-trips, and opening and closing repeat cleanly.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "toolkit/ui/backend/png.h"
#include "toolkit/ui/testing/harness.h"
#include "toolkit/ui/ui.h"
#include "toolkit/window/window.h"
#include "toolkit/window/x11_error_trap.h"

using EventStatus = ui::Status;  // X11's Status macro hides the name below

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/support/x11_capture.h"
#include "tests/support/x11_display.h"
#include "tests/support/x11_host_window.h"
#include "tests/support/x11_pointer.h"
#include "tests/support/x11_xtest.h"

namespace {
using Msg = std::string;

// Records its messages; "input:..." sets the text field's value.
struct Recorder : ui::Program<Msg> {
    // Messages in order of arrival. Tests compare the whole list, so an extra or repeated message
    // fails them too.
    std::vector<Msg> received;
    std::string value;
    // Returns none rather than unchanged, so the window treats each message as a change and shows
    // the new value.
    ui::Task update(Msg m) override {
        received.push_back(m);
        if (m.rfind("input:", 0) == 0) value = m.substr(6);
        return ui::Task::none();
    }
};

// The tests' coordinates are sums over this layout: 10 px of padding, a 26 px title (10..36), a
// gap of 10, the 40 px button (46..86), the field (96..127) and the orange area (137..177).
// Changing a size or the order here moves the clicks off their targets.
struct App final : Recorder {
    ui::Element<Msg> view(ui::Size window) const override {
        ui::ContainerStyle root;
        root.background = ui::rgb(8, 9, 10);
        root.text_color = ui::rgb(233, 235, 238);
        return ui::Element<Msg>(
            ui::container<Msg>(
                ui::column<Msg>(ui::text(std::to_string(int(window.width)) + "x" + std::to_string(int(window.height))).size(20),
                                ui::button<Msg>(ui::text("Press")).on_press("pressed").width(120).height(40),
                                ui::text_input<Msg>("type here", value)
                                    .on_input([](std::string v) { return "input:" + v; })
                                    .width(200),
                                ui::mouse_area<Msg>(ui::Element<Msg>(
                                                        ui::container<Msg>(ui::space(100, 40)).style(ui::ContainerStyle{
                                                            std::nullopt, ui::rgb(255, 138, 61), {}, {}})))
                                    .interaction(ui::CursorKind::Grab)
                                    .on_enter("enter")
                                    .on_exit("exit"))
                    .spacing(10)
                    .padding(10))
                .style(root)
                .width(ui::kFill)
                .height(ui::kFill));
    }
};

// The base supplies display and parent, the host window that the tests open theirs in. Input sent
// through the helpers reaches the widgets when the window's idle runs, so a test has to pump
// before it looks at the result.
class Host : public ::testing::Test, protected test_support::X11Host {
protected:
    void SetUp() override { ASSERT_TRUE(open_host(640, 400)); }
    void TearDown() override { close_host(); }
    // Turns the window's event loop until `done` holds; false at the deadline.
    template <class Done>
    bool pump_until(ui::EmbeddedWindow& w, Done&& done) {
        // The sync makes the server work through what the test has sent before idle handles the
        // resulting events. Several callers ignore the result, because the comparison that follows
        // fails with a more telling message.
        return test_support::wait_until(done, [&] {
            XSync(display, False);
            w.idle();
        });
    }
    // Until the window has drawn a frame since `frames` were counted.
    bool pump_until_drawn(ui::EmbeddedWindow& w, int frames = 0) {
        // Strictly greater, so a caller that passes the current count waits for a new frame, and
        // the default of 0 waits for the first.
        return pump_until(w, [&] { return w.frames_drawn() > frames; });
    }
    void button(ui::EmbeddedWindow& w, bool press, int x, int y) {
        x11_pointer::button(display, ::Window(w.native_handle()), press, x, y);
    }
    // Moves the pointer and waits until the window shows `cursor` there.
    ::testing::AssertionResult move(ui::EmbeddedWindow& w, int x, int y, ui::CursorKind cursor) {
        // The warp moves the server's own pointer, so genuine motion events follow. Waiting for
        // the cursor shows that the window has handled them before a test sends a press to the
        // same place.
        XWarpPointer(display, None, ::Window(w.native_handle()), 0, 0, 0, 0, x, y);
        if (pump_until(w, [&] { return w.applied_cursor() == cursor; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the cursor at (" << x << ", " << y << ") never became kind " << int(cursor)
                                             << "; it is " << int(w.applied_cursor());
    }
    void key(ui::EmbeddedWindow& w, KeySym sym) {
        // Sends the press, then the release. XSendEvent delivers to the named window whichever one
        // has the keyboard focus, so this helper cannot show where real keys would go.
        for (bool press : {true, false}) {
            XEvent e{};
            e.xkey.type = press ? KeyPress : KeyRelease;
            e.xkey.display = display;
            e.xkey.window = ::Window(w.native_handle());
            e.xkey.root = DefaultRootWindow(display);
            // X11 events carry keycodes, so the symbol must be on the server's keyboard map; the
            // lookup gives 0 for one that is not.
            e.xkey.keycode = XKeysymToKeycode(display, sym);
            e.xkey.same_screen = True;
            XSendEvent(display, ::Window(w.native_handle()), True, press ? KeyPressMask : KeyReleaseMask, &e);
        }
    }
    void screenshot(ui::EmbeddedWindow& w, const std::string& name) {
        last = test_support::screenshot(display, ::Window(w.native_handle()), name, "TOOLKIT_TEST_OUTPUT");
    }

    // The latest screenshot. The next one replaces it, so a test that compares two has to copy the
    // first.
    ui::Image last;
};

TEST_F(Host, InputReachesTheWidgetsOfAnEmbeddedWindow) {
    auto app = std::make_unique<App>();
    // The program moves into ui below, but the object stays at the same heap address, so this
    // reference remains good while ui lives.
    App& state = *app;
    // Declared before the window, which is opened on a reference to it, so that the window is
    // destroyed first.
    ui::UserInterface<Msg> ui(std::move(app), {640, 400});
    // At scale 1 physical and logical pixels agree, so layout coordinates can be used directly for
    // X11 input and in screenshots.
    auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    ASSERT_TRUE(pump_until_drawn(w)) << "the window never drew";
    // The point at (630, 390) lies outside the widgets, the widest of which ends at x 210, so the
    // root's own red value of 8 shows there.
    screenshot(w, "window_initial.png");
    // The root background, drawn through the window's own OpenGL context.
    EXPECT_EQ(last.at(630, 390).r, 8);

    // Title 26 px, then the button at y 46..86.
    EXPECT_TRUE(move(w, 50, 60, ui::CursorKind::Pointer));
    button(w, true, 50, 60);
    button(w, false, 50, 60);
    pump_until(w, [&] { return !state.received.empty(); });
    EXPECT_EQ(state.received, std::vector<Msg>{"pressed"});

    // The orange area (y 137..177) states the grab cursor.
    EXPECT_TRUE(move(w, 50, 155, ui::CursorKind::Grab));
    XWarpPointer(display, None, ::Window(w.native_handle()), 0, 0, 0, 0, 300, 300);
    // The move onto the area sent "enter" and the warp away sends "exit", which with the earlier
    // "pressed" makes three.
    pump_until(w, [&] { return state.received.size() >= 3; });
    EXPECT_EQ(state.received, (std::vector<Msg>{"pressed", "enter", "exit"}));

    // Typing into the text input (y 96..127).
    EXPECT_TRUE(move(w, 50, 110, ui::CursorKind::Text));
    button(w, true, 50, 110);
    button(w, false, 50, 110);
    // The two keys arrive as "input:h" and "input:hi": the second edit builds on the value that
    // the first one stored.
    key(w, XK_h);
    key(w, XK_i);
    pump_until(w, [&] { return state.value == "hi"; });
    EXPECT_EQ(state.value, "hi");
    key(w, XK_BackSpace);
    pump_until(w, [&] { return state.value == "h"; });
    EXPECT_EQ(state.value, "h");
    screenshot(w, "window_typed.png");
}

TEST_F(Host, TheWindowFollowsResizesAndScale) {
    ui::UserInterface<Msg> ui(std::make_unique<App>(), {640, 400});
    auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    ASSERT_TRUE(pump_until_drawn(w)) << "the window never drew";
    // At scale 1 the logical size follows the physical one exactly.
    w.set_physical_size(500, 300);
    pump_until(w, [&] { return ui.window_size() == ui::Size{500, 300}; });
    EXPECT_EQ(w.physical_width(), 500u);
    EXPECT_EQ(ui.window_size(), (ui::Size{500, 300}));
    // The physical size stays at 500 by 300, so the logical size halves to 250 by 150 while the
    // screenshot is still 500 wide.
    w.set_scale(2.0f);
    // The logical size may change before anything is redrawn. Counting from here makes the wait
    // last until a further frame, so the screenshot has the new scale.
    const int frames = w.frames_drawn();
    pump_until(w, [&] { return ui.window_size() == ui::Size{250, 150} && w.frames_drawn() > frames; });
    EXPECT_EQ(ui.window_size(), (ui::Size{250, 150}));
    screenshot(w, "window_scaled.png");
    EXPECT_EQ(last.width, 500);
}

// Xvfb's OpenGL is llvmpipe, rasterised on the CPU (it offers no direct rendering): left to choose,
// the window draws with the CPU renderer, which costs a fraction of it per frame; asked for OpenGL by
// name, it uses OpenGL.
TEST_F(Host, OpenGLOnTheCpuGivesWayToTheCpuRendererUnlessAskedFor) {
    ui::UserInterface<Msg> ui(std::make_unique<App>(), {640, 400});
    auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    // The environment may name a renderer, so the expectation follows the same function. A
    // fallback reason is expected under the automatic choice, and an empty one when OpenGL is
    // asked for.
    switch (ui::renderer_from_environment()) {
    case ui::Renderer::Automatic:
        EXPECT_EQ(w.renderer(), ui::Renderer::Software);
        EXPECT_NE(w.fallback_reason().find("OpenGL is drawn on the CPU here (no direct rendering"), std::string::npos)
            << w.fallback_reason();
        break;
    case ui::Renderer::OpenGL:
        EXPECT_EQ(w.renderer(), ui::Renderer::OpenGL);
        EXPECT_EQ(w.fallback_reason(), "");
        break;
    case ui::Renderer::Software:
        EXPECT_EQ(w.renderer(), ui::Renderer::Software);
        break;
    }
    ASSERT_TRUE(pump_until_drawn(w)) << "the window never drew";
}

TEST_F(Host, TheClipboardRoundTripsPlainText) {
    ui::UserInterface<Msg> ui(std::make_unique<App>(), {640, 400});
    auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    ASSERT_TRUE(pump_until_drawn(w)) << "the window never drew";
    // Two lines, so that the newline has to survive as well; pasting into a text input would turn
    // it into a space.
    ASSERT_TRUE(w.clipboard().write("vorlix-preset v1\nkey = 1").ok());
    auto back = w.clipboard().read();
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), "vorlix-preset v1\nkey = 1");
}

// The errors of the trapped connection stay in the trap, however deep; another connection's reach
// the handler that was in place; and that handler is back when the trap goes.
TEST_F(Host, AnXErrorTrapKeepsItsConnectionsErrorsFromTheHostsHandler) {
    // An X error handler is a plain function pointer, so the lambda can capture nothing and has to
    // count in a static. It is reset because a static outlives one run of the test.
    static int host_errors = 0;
    host_errors = 0;
    const XErrorHandler host_handler = [](Display*, XErrorEvent*) {
        ++host_errors;
        return 0;
    };
    // The handler belongs to the whole process, not to a connection, so the earlier one is kept
    // and put back at the end.
    const XErrorHandler before = XSetErrorHandler(host_handler);
    Display* editor = XOpenDisplay(nullptr);
    ASSERT_NE(editor, nullptr);
    // A request that fails: the properties of a window that does not exist.
    auto fail = [](Display* d) {
        // This request has no reply, so its error arrives some time later. The sync waits for the
        // server and lets the handler run before fail returns.
        XDeleteProperty(d, ::Window(0x7ffffff0), XA_PRIMARY);
        XSync(d, False);
    };
    {
        // Holds its own error while the inner trap comes and goes: the inner one takes just the
        // second failure, and the first is still here to be taken afterwards.
        ui::X11ErrorTrap outer(editor);
        fail(editor);
        {
            ui::X11ErrorTrap inner(editor);
            fail(editor);
            const auto caught = inner.take_error();
            ASSERT_TRUE(caught);
            EXPECT_NE(caught->find("BadWindow"), std::string::npos) << *caught;
            EXPECT_FALSE(inner.take_error()) << "taken once";
        }
        EXPECT_TRUE(outer.take_error());
        fail(display);
        EXPECT_EQ(host_errors, 1) << "the host's own error went elsewhere";
    }
    EXPECT_EQ(host_errors, 1) << "the trapped connection's errors reached the host's handler";
    // With both traps gone, the same connection's error counts with the host's handler again, from
    // 1 to 2.
    fail(editor);
    EXPECT_EQ(host_errors, 2) << "the host's handler is not back";

    // A failing request left unanswered is still the trap's: taking the error, and leaving the
    // trap, wait for the server's answer.
    {
        ui::X11ErrorTrap trap(editor);
        // Sent without a sync, so the error is still on its way when it is asked for.
        XDeleteProperty(editor, ::Window(0x7ffffff0), XA_PRIMARY);
        EXPECT_TRUE(trap.take_error());
        // The last statement in the block, so the trap's destructor has to collect this error. If
        // it did not wait, the sync below would bring the error to the host's handler and the
        // count would reach 3.
        XDeleteProperty(editor, ::Window(0x7ffffff0), XA_PRIMARY);
    }
    XSync(editor, False);
    EXPECT_EQ(host_errors, 2) << "an error of a request sent inside the trap reached the host's handler";
    XCloseDisplay(editor);
    XSetErrorHandler(before);
}

TEST_F(Host, AHiddenCursorIsShownAgainWhenTheWindowCloses) {
    ui::UserInterface<Msg> ui(std::make_unique<App>(), {640, 400});
    {
        // The block closes the window while ui is still alive.
        auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
        ASSERT_TRUE(opened.ok());
        auto& w = *opened.value();
        ASSERT_TRUE(pump_until_drawn(w)) << "the window never drew";
        auto pos = w.cursor_control().position();
        ASSERT_TRUE(pos.has_value());
        // Two calls to hide against one to show leave the calls unbalanced when the window closes.
        w.cursor_control().hide();
        w.cursor_control().hide();
        w.cursor_control().show();
        // Three pixels to the side, so a pointer that never moved cannot pass for one that did.
        w.cursor_control().set_position({pos->x + 3, pos->y});
        pump_until(w, [&] { return w.cursor_control().position() && w.cursor_control().position()->x == pos->x + 3; });
        EXPECT_EQ(w.cursor_control().position()->x, pos->x + 3);
    }
}

TEST_F(Host, OpeningAndClosingFiftyTimesLeavesNothingBehind) {
    // Both the window and its interface are destroyed at the end of each turn, so the next one
    // opens into an empty host. Waiting for a frame makes sure that drawing was really set up each
    // time.
    for (int i = 0; i < 50; ++i) {
        ui::UserInterface<Msg> ui(std::make_unique<App>(), {320, 200});
        auto opened = ui::EmbeddedWindow::open(parent, 320, 200, 1.0f, ui);
        ASSERT_TRUE(opened.ok()) << opened.error();
        ASSERT_TRUE(pump_until_drawn(*opened.value())) << "opening " << i << " never drew";
    }
    // The host window is still usable.
    XSync(display, False);
    EXPECT_EQ(embedded_window(), 0u);
}

// Cells whose shade a tick may deepen; a tick with nothing to deepen changes nothing shown.
struct Cells final : ui::Program<Msg> {
    // The red value of each cell. A deepening adds 60, so the colour on screen tells how often it
    // happened.
    std::array<int, 6> shade{};
    int next = -1;  // the cell the next tick deepens
    // Also counts ticks that change nothing, which gives the test something to wait for when no
    // frame is due.
    int ticks = 0;
    ui::Task update(Msg m) override {
        if (m == "tick") ++ticks;
        // unchanged tells the interface that nothing shown differs, so no frame is drawn. next
        // goes back to -1 below, so one request deepens one cell once.
        if (m != "tick" || next < 0) return ui::Task::unchanged();
        shade[size_t(next)] += 60;
        next = -1;
        return ui::Task::none();
    }
    ui::Element<Msg> view(ui::Size) const override {
        auto row = ui::row<Msg>();
        row.spacing(12).padding(20);
        for (size_t i = 0; i < shade.size(); ++i) {
            ui::ContainerStyle cell;
            cell.background = ui::rgb(shade[i], 90, 120);
            cell.border = ui::Border{ui::rgb(200, 200, 200), 1, ui::Radius::all(8)};
            // A cell is 80 px wide with a gap of 12, so cell i starts at x 20 + 92 * i.
            row.push(ui::container<Msg>(ui::text("cell " + std::to_string(i)).size(13)).style(cell).width(80).height(80));
        }
        ui::ContainerStyle root;
        root.background = ui::rgb(8, 9, 10);
        return ui::Element<Msg>(ui::container<Msg>(std::move(row)).style(root).width(ui::kFill).height(ui::kFill));
    }
    std::vector<ui::Subscription<Msg>> subscriptions() const override {
        return {[](const ui::Event& e, EventStatus) -> std::optional<Msg> {
            // A window move serves as the tick because the test can post one whenever it likes and
            // nothing in the view depends on it.
            if (std::holds_alternative<ui::WindowMoved>(e)) return Msg("tick");
            return std::nullopt;
        }};
    }
};

TEST_F(Host, OnlyWhatChangedIsDrawnAndTheWindowShowsTheWholeFrame) {
    auto program = std::make_unique<Cells>();
    Cells& cells = *program;
    ui::UserInterface<Msg> ui(std::move(program), {640, 400});
    auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto w = std::move(opened.value());
    ASSERT_TRUE(pump_until_drawn(*w)) << "no first frame";
    const int first = w->frames_drawn();

    // Ticks that change nothing: no frame.
    for (int i = 1; i <= 5; ++i) {
        // Each tick is waited for before the next is posted, so when the frame count is compared,
        // all five have been handled.
        w->post(ui::WindowMoved{{0.0f, 0.0f}});
        ASSERT_TRUE(pump_until(*w, [&] { return cells.ticks == i; })) << "tick " << i << " never arrived";
    }
    EXPECT_EQ(w->frames_drawn(), first);

    // Ticks that deepen a cell: a frame each, and the window shows what a whole frame shows.
    for (int cell : {2, 5}) {
        // Read before the tick is posted. Read afterwards, it might already include the new frame,
        // and the wait would run to its deadline.
        const int before = w->frames_drawn();
        cells.next = cell;
        w->post(ui::WindowMoved{{0.0f, 0.0f}});
        ASSERT_TRUE(pump_until_drawn(*w, before)) << "cell " << cell << " was never drawn";
    }
    EXPECT_EQ(w->frames_drawn(), first + 2);
    screenshot(*w, "window_damaged.png");
    // A copy, because the second screenshot overwrites last.
    const ui::Image damaged = last;
    w.reset();

    auto again = std::make_unique<Cells>();
    // The second window starts with the final shades and has no earlier frame to build on, so its
    // first frame is drawn whole. Any region the partial drawing missed shows up as a difference.
    again->shade = cells.shade;
    ui::UserInterface<Msg> fresh_ui(std::move(again), {640, 400});
    auto fresh = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, fresh_ui);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    ASSERT_TRUE(pump_until_drawn(*fresh.value())) << "no first frame";
    screenshot(*fresh.value(), "window_whole.png");
    ASSERT_EQ(last.rgba.size(), damaged.rgba.size());
    // A plain comparison inside EXPECT_TRUE, so a failure does not print two whole images byte by
    // byte.
    EXPECT_TRUE(last.rgba == damaged.rgba);
    // x is 20 + 184 + 40 = 244, the middle of cell 2 (204..284), and y 60 is below its label. One
    // deepening takes red from 0 to 60.
    EXPECT_EQ(damaged.at(20 + 2 * 92 + 40, 60).r, 60);  // cell 2, deepened once
}

// A search field and the keys a preset browser listens to.
struct Search final : Recorder {
    // The id lets the test ask for the field's bounds instead of working out its position.
    ui::Element<Msg> view(ui::Size) const override {
        return ui::Element<Msg>(ui::container<Msg>(ui::text_input<Msg>("Search presets", value)
                                                      .id(ui::WidgetId("search"))
                                                      .on_input([](std::string v) { return "input:" + v; })
                                                      .on_submit("submit")
                                                      .width(200))
                                    .padding(40)
                                    .width(ui::kFill)
                                    .height(ui::kFill));
    }
    std::vector<ui::Subscription<Msg>> subscriptions() const override {
        // Escape and the down arrow are reported whatever the field did with them. Enter is
        // reported when no widget took it, so in the focused field it gives "submit" without an
        // "enter" beside it.
        return {[](const ui::Event& e, EventStatus status) -> std::optional<Msg> {
            auto* k = std::get_if<ui::KeyPressed>(&e);
            if (!k) return std::nullopt;
            if (k->key.named == ui::NamedKey::Escape) return Msg("escape");
            if (k->key.named == ui::NamedKey::ArrowDown) return Msg("down");
            if (k->key.named == ui::NamedKey::Enter && status == EventStatus::Ignored) return Msg("enter");
            return std::nullopt;
        }};
    }
};

TEST_F(Host, AClickTakesTheKeyboardAndClosingGivesItBackToTheHost) {
    // XTEST feeds input through the server, which chooses the receiving window by focus as for a
    // real keyboard. Events sent straight to a window would reach it without the focus and prove
    // nothing here.
    ASSERT_TRUE(x11_xtest::available(display)) << "no XTEST on this server";
    // The host holds the keyboard to begin with, so the checks below can tell opening, clicking
    // and closing apart.
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    auto program = std::make_unique<Search>();
    Search& app = *program;
    ui::UserInterface<Msg> ui(std::move(program), {640, 400});
    auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto w = std::move(opened.value());
    ASSERT_TRUE(pump_until_drawn(*w)) << "the window never drew";
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    EXPECT_EQ(focused, parent);  // opening takes nothing

    // Real input, as a user gives it: the pointer onto the field, a click, keys.
    ui::testing::FindBounds field(ui::WidgetId("search"));
    // Fills field.found with the bounds of the widgets that carry the id; the check below makes
    // sure there is exactly one before its centre is used.
    ui.operate(field);
    ASSERT_EQ(field.found.size(), 1u);
    x11_xtest::click(display, ::Window(w->native_handle()), int(field.found[0].center().x), int(field.found[0].center().y));
    // The focus changes when the window handles the click, so the server is asked again after each
    // turn of the loop.
    pump_until(*w, [&] {
        XGetInputFocus(display, &focused, &revert);
        return focused == ::Window(w->native_handle());
    });
    EXPECT_EQ(focused, ::Window(w->native_handle()));
    // Keys follow the focus, not the pointer: typing goes on with the pointer outside the editor.
    ASSERT_GT(DisplayWidth(display, DefaultScreen(display)), 700);
    // Given in root coordinates, so the point must exist on the screen, which the width check
    // above makes sure of.
    x11_xtest::move_to(display, DefaultRootWindow(display), 690, 20);
    for (KeySym key : {XK_p, XK_a, XK_d, XK_Down, XK_Return, XK_Escape}) x11_xtest::key(display, key);
    pump_until(*w, [&] { return app.received.size() >= 6; });
    // Each letter reports the whole text so far. Down and Escape come from the listener although
    // the field has the keyboard, and Return comes from the field itself.
    EXPECT_EQ(app.received, (std::vector<Msg>{"input:p", "input:pa", "input:pad", "down", "submit", "escape"}));

    // Closes the window while the display connection stays open, so the server can still be asked
    // who has the focus.
    w.reset();
    XSync(display, False);
    XGetInputFocus(display, &focused, &revert);
    EXPECT_EQ(focused, parent);
}


// Records the focus losses the window reports.
struct FocusWatch final : Recorder {
    // An empty area with no widget that could take the focus, so the click gives the keyboard to
    // the window as a whole.
    ui::Element<Msg> view(ui::Size) const override { return ui::Element<Msg>(ui::space(ui::kFill, ui::kFill)); }
    std::vector<ui::Subscription<Msg>> subscriptions() const override {
        return {[](const ui::Event& e, EventStatus) -> std::optional<Msg> {
            if (std::holds_alternative<ui::WindowFocusLost>(e)) return Msg("focus lost");
            return std::nullopt;
        }};
    }
};

TEST_F(Host, TheFocusGoingToAnotherWindowIsReportedOnce) {
    auto program = std::make_unique<FocusWatch>();
    FocusWatch& app = *program;
    ui::UserInterface<Msg> ui(std::move(program), {640, 400});
    auto opened = ui::EmbeddedWindow::open(parent, 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    ASSERT_TRUE(pump_until_drawn(w));
    // Asks the server rather than the toolkit, so the answer does not depend on the code under
    // test.
    auto focused = [&] {
        ::Window window = 0;
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
        return window;
    };
    button(w, true, 50, 50);  // a click takes the keyboard; that is no loss
    ASSERT_TRUE(pump_until(w, [&] { return focused() == ::Window(w.native_handle()); }));

    // Another top-level window takes the focus while the button is still down (a host's dialog).
    const ::Window dialog = XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 0, 100, 100, 0, 0, 0);
    // Mapped first, because XSetInputFocus fails with BadMatch on a window that is not viewable.
    XMapWindow(display, dialog);
    XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
    EXPECT_TRUE(pump_until(w, [&] { return !app.received.empty(); })) << "the loss was not reported";
    // The wait above ends at the first report. One more sync and turn of the loop gives a second
    // one the chance to arrive before the list is compared.
    XSync(display, False);
    w.idle();
    EXPECT_EQ(app.received, std::vector<Msg>{"focus lost"});
    XDestroyWindow(display, dialog);
}

}  // namespace
