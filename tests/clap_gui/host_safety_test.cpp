// The built Vorlix.clap's editor never takes its host down. Each host runs in a child process with
// Xlib's default error handler, which ends the process on any X error, so a host that dies fails
// the test instead of ending the test runner.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/clap_gui/clap_editor_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/x11_clipboard_owner.h"
#include "tests/support/xvfb_server.h"
#include "toolkit/ui/testing/image_difference.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glx.h>
#include <GL/glext.h>

// pugl flushes the editor's connection first thing whenever it reads events, inside the editor's
// tick and after the editor's own look at what has arrived. This program puts its XFlush in front
// of libX11's (the plug-in's calls come here; see CMakeLists.txt), so that a host action armed
// here runs right then: what it has the server send the editor arrives while pugl reads events.
namespace while_pugl_reads {
std::function<void(Display* editor)> armed;
Display* host = nullptr;  // whose flushes pass
}  // namespace while_pugl_reads

// And for XCheckTypedWindowEvent: an action armed here runs on the editor's first look for a
// DestroyNotify after pugl has read events, the look that goes on to ask the server when a frame is
// due. A request the action sends on the editor's connection is the tick's last before that check.
namespace before_gone_check {
std::function<void(Display* editor)> armed;
bool pugl_read = false;
}  // namespace before_gone_check

extern "C" __attribute__((visibility("default"))) int XFlush(Display* display) {
    static const auto libx11 = reinterpret_cast<int (*)(Display*)>(dlsym(RTLD_NEXT, "XFlush"));
    if (display != while_pugl_reads::host) before_gone_check::pugl_read = true;
    if (while_pugl_reads::armed && display != while_pugl_reads::host) {
        const auto action = std::move(while_pugl_reads::armed);
        while_pugl_reads::armed = nullptr;
        action(display);
    }
    return libx11(display);
}

extern "C" __attribute__((visibility("default"))) Bool XCheckTypedWindowEvent(Display* display, ::Window window,
                                                                              int type, XEvent* event) {
    static const auto libx11 =
        reinterpret_cast<Bool (*)(Display*, ::Window, int, XEvent*)>(dlsym(RTLD_NEXT, "XCheckTypedWindowEvent"));
    if (before_gone_check::armed && before_gone_check::pugl_read && type == DestroyNotify &&
        display != while_pugl_reads::host) {
        const auto action = std::move(before_gone_check::armed);
        before_gone_check::armed = nullptr;
        action(display);
    }
    return libx11(display, window, type, event);
}

// The same for glXMakeCurrent: it counts the times a context was made current on a window known to
// be gone (Mesa's drivers then go on with sizes they never got, for up to seconds).
namespace made_current {
::Window gone = 0;
int on_gone = 0;
}  // namespace made_current

extern "C" __attribute__((visibility("default"))) Bool glXMakeCurrent(Display* display, GLXDrawable drawable,
                                                                      GLXContext context) {
    static const auto libgl = reinterpret_cast<Bool (*)(Display*, GLXDrawable, GLXContext)>(dlsym(RTLD_NEXT, "glXMakeCurrent"));
    if (drawable && drawable == made_current::gone) ++made_current::on_gone;
    return libgl(display, drawable, context);
}

namespace {

using namespace clap_gui_test;
using namespace std::chrono_literals;

// One host process: the fixture set up, a scenario, the fixture torn down.
class HostProcess final : public ClapEditor {
public:
    explicit HostProcess(std::function<void(HostProcess&)> scenario) : scenario_(std::move(scenario)) {}
    void run() {
        SetUp();
        if (!HasFatalFailure()) TestBody();
        TearDown();
    }
    void TestBody() override {
        // Xlib's default handler: an X error left for the host ends the process with status 1.
        XSetErrorHandler(nullptr);
        scenario_(*this);
    }

    // The clipboard's text as another program reads it: the host asks on its own connection while
    // its loop turns.
    std::optional<std::string> read_clipboard_as_another_program() {
        return x11_clipboard_owner::read_text(display, parent, [&] { run_timers(1); });
    }

    using ClapEditor::click_copy;
    using ClapEditor::editor_window;
    using ClapEditor::gui;
    using ClapEditor::click_paste;
    using ClapEditor::display;
    using ClapEditor::flush;
    using ClapEditor::host;
    using ClapEditor::longest_timer_call;
    using ClapEditor::open_editor;
    using ClapEditor::params;
    using ClapEditor::parent;
    using ClapEditor::plugin;
    using ClapEditor::pump_until_shown;
    using ClapEditor::run_timers;
    using ClapEditor::screenshot;
    using ClapEditor::pump_until;
    using ClapEditor::turn;
    using ClapEditor::value_of;

private:
    std::function<void(HostProcess&)> scenario_;
};

// Runs `scenario` in a host process of its own, on `display` (default: DISPLAY's) with the
// environment variables `environment` set.
void run_host(const std::function<void(HostProcess&)>& scenario, const std::string& display = {},
              const std::vector<std::pair<const char*, const char*>>& environment = {}) {
    const auto ending = child_process::run(
        [&] {
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            // The renderer is the editor's own choice unless the case sets one.
            unsetenv("VORLIX_RENDERER");
            for (auto [name, value] : environment) setenv(name, value, 1);
            HostProcess(scenario).run();
        },
        60s);
    EXPECT_TRUE(ending.passed()) << ending.describe();
}

// What the plug-in wrote to stderr (its log) while `body` ran. In the host process only: it takes
// the process's stderr for that long.
std::string plugin_log_during(const std::function<void()>& body) {
    char path[] = "/tmp/vorlix-host-log-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) {
        body();
        return "(no log file)";
    }
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    std::fprintf(stderr, "%s", text.str().c_str());
    return text.str();
}

// A display of the test's own: with or without the GLX extension.
std::optional<xvfb_server::Server> start_display(bool glx) {
    std::string why;
    auto server = xvfb_server::Server::start(glx ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "GLX"},
                                             why);
    if (!server) std::fprintf(stderr, "%s\n", why.c_str());
    return server;
}

// Who holds the clipboard when Paste is clicked.
enum class Holder {
    Nobody,
    ProgramWithoutText,  // offers only an image
    SilentProgram,       // never answers (here the host itself, busy in the editor's timer)
    ProgramWithPreset,   // offers a preset text the editor copied earlier
};

TEST(HostSafety, PasteAnswersAtOnceWhateverHoldsTheClipboardAndTheHostLives) {
    const std::string read_failed = "Paste failed: clipboard read failed: ";
    const struct {
        Holder holder;
        std::string notice;  // the warning shown; empty: the sound is pasted
    } cases[] = {
        {Holder::Nobody, read_failed + std::string(ui::kClipboardEmptyError)},
        {Holder::ProgramWithoutText, read_failed + std::string(ui::kClipboardEmptyError)},
        {Holder::SilentProgram, read_failed + std::string(ui::kClipboardOccupiedError)},
        {Holder::ProgramWithPreset, ""},
    };
    // The editor waits 200 ms at most for the clipboard's owner (DGL's read waited 2 s, and more);
    // a timer call may also draw a frame or two.
    constexpr auto kLongestCall = 1200ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.holder));
        run_host([&](HostProcess& h) {
            h.open_editor();
            h.run_timers(10);
            const Atom clipboard = XInternAtom(h.display, "CLIPBOARD", False);
            const double cycles = h.value_of(kCyclesId);
            std::unique_ptr<x11_clipboard_owner::Owner> owner;
            switch (c.holder) {
                case Holder::Nobody: XSetSelectionOwner(h.display, clipboard, None, CurrentTime); break;
                case Holder::ProgramWithoutText:
                    owner = std::make_unique<x11_clipboard_owner::Owner>(std::nullopt);
                    break;
                case Holder::SilentProgram: XSetSelectionOwner(h.display, clipboard, h.parent, CurrentTime); break;
                case Holder::ProgramWithPreset: {
                    h.click_copy();
                    h.run_timers(3);
                    const auto preset = h.read_clipboard_as_another_program();
                    ASSERT_TRUE(preset) << "the editor did not give other programs the text it copied";
                    ASSERT_EQ(preset->rfind("vorlix-preset v1\n", 0), 0u) << *preset;
                    owner = std::make_unique<x11_clipboard_owner::Owner>(*preset);
                    // The host changes the sound (values are normalised) before the paste.
                    offline_host::EventList change(1);
                    change.param_value(0, kCyclesId, cycles < 0.5 ? cycles + 0.3 : cycles - 0.3);
                    h.params->flush(h.plugin, change.list(), &h.host.out);
                    break;
                }
            }
            XSync(h.display, False);
            h.run_timers(2);
            const std::string name = "host_safety_paste_" + std::to_string(int(c.holder));
            const ui::Image before = h.screenshot(name + "_before.png");
            h.host.sent_count.store(0);
            h.longest_timer_call = {};
            h.click_paste();
            h.run_timers(3);
            h.flush();
            const ui::Image after = h.screenshot(name + ".png");
            EXPECT_LT(h.longest_timer_call, kLongestCall) << "the click held the host's main thread";
            if (c.notice.empty()) {
                EXPECT_NEAR(h.value_of(kCyclesId), cycles, 1e-6) << "the other program's preset was not pasted";
                EXPECT_GT(owner->requests(), 0);
                return;
            }
            EXPECT_TRUE(h.host.received().empty()) << "a failed paste changed parameters";
            const auto drawn = notice_as_drawn(c.notice);
            ASSERT_TRUE(drawn) << "the editor does not draw the notice " << c.notice;
            const auto shown = text_columns(before, after, drawn->box, drawn->color);
            ASSERT_TRUE(shown) << "no notice where the editor draws " << c.notice;
            // As wide as that text (up to the window's edge): another message would not fit the box.
            EXPECT_NEAR(shown->first, drawn->box.x, 4.0);
            EXPECT_NEAR(shown->second, std::min(drawn->box.right(), float(after.width - 1)), 4.0);
        });
    }
}

// Where no OpenGL 2 context can be had the editor draws with the CPU renderer, looks the same and
// works the same; the host lives.
TEST(HostSafety, WithoutOpenGL2TheEditorDrawsInSoftware) {
    const struct {
        const char* name;
        bool glx;
        const char* gl_version;  // MESA_GL_VERSION_OVERRIDE; null: unset
    } cases[] = {
        {"OpenGL 1.4 only", true, "1.4"},
        {"no GLX on the display", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = start_display(c.glx);
        if (!server) GTEST_SKIP() << "the machine could not start an Xvfb server";
        run_host([&](HostProcess& h) {
            int event = 0, error = 0, opcode = 0;
            EXPECT_EQ(bool(XQueryExtension(h.display, "GLX", &opcode, &event, &error)), c.glx);
            const std::string log = plugin_log_during([&] {
                h.open_editor();
                h.run_timers(10);
            });
            EXPECT_NE(log.find("the editor draws in software"), std::string::npos) << log;
            const ui::Image shown = h.screenshot(std::string("host_safety_software_") + (c.glx ? "gl14" : "noglx") + ".png");
            ASSERT_EQ(shown.width, 1120);
            ASSERT_EQ(shown.height, 800);
            // The root background in the margin, as the OpenGL renderer draws it, and far more than
            // a blank window's colours.
            EXPECT_EQ(shown.at(1, 400).r, 8);
            EXPECT_EQ(shown.at(1, 400).b, 10);
            std::set<uint32_t> colours;
            for (int y = 0; y < shown.height; y += 2)
                for (int x = 0; x < shown.width; x += 2) {
                    const auto p = shown.at(x, y);
                    colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
                }
            EXPECT_GT(colours.size(), 500u);

            // Input works as with OpenGL: a knob drag reaches the host as Begin, Set..., End.
            constexpr clap_id kGainId = plug::hash_param_id("gain");
            const ui::Rect knob = widget_bounds("knob-Gain");
            h.host.sent_count.store(0);
            x11_pointer::drag_vertically(h.display, h.editor_window(), int(knob.center().x), int(knob.y + 22), 3, -10,
                                         [&] { h.run_timers(3); });
            h.flush();
            const std::vector<Sent> got = h.host.received();
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ(got.front(), (Sent{kBegin, kGainId, 0.0}));
            EXPECT_EQ(got.back(), (Sent{kEnd, kGainId, 0.0}));
            for (size_t i = 1; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], (Sent{kValue, kGainId, got[i].value})) << i;
            h.gui->destroy(h.plugin);
        }, server->display(), c.gl_version ? std::vector<std::pair<const char*, const char*>>{{"MESA_GL_VERSION_OVERRIDE", c.gl_version}}
                                          : std::vector<std::pair<const char*, const char*>>{});
    }
}

// Hosts close in this order too: their own window goes, and the editor's inside it, before
// gui.destroy, with the timer still running; some do it before the editor's first tick. The editor
// notices that its window is gone and leaves it alone: the ticks and the destroy that follow
// neither crash the host nor hand it an X error, and the next editor opens at its size and draws.
TEST(HostSafety, TheHostDestroyingItsWindowBeforeTheEditorIsSurvived) {
    for (const char* renderer : {"gl", "software"}) {
        for (const bool drawn : {false, true}) {
            SCOPED_TRACE(std::string(renderer) + (drawn ? ", after frames" : ", before the first tick"));
            run_host([&](HostProcess& h) {
                ASSERT_TRUE(h.plugin->activate(h.plugin, 48000.0, 1, AudioThread::kBlock));
                {
                    // A held note: the editor's displays move, so every tick draws.
                    AudioThread audio(h.plugin, h.host);
                    h.open_editor();
                    if (drawn) {
                        ASSERT_TRUE(h.pump_until_shown()) << "the editor never drew";
                        h.run_timers(5);
                    }
                    XDestroyWindow(h.display, h.parent);
                    h.parent = 0;
                    XSync(h.display, False);
                    const std::string log = plugin_log_during([&] {
                        h.run_timers(20);
                        EXPECT_FALSE(h.gui->set_size(h.plugin, 1500, 1000)) << "a size reported applied to no window";
                        h.gui->destroy(h.plugin);
                    });
                    EXPECT_EQ(log.find("X error"), std::string::npos) << "the editor still used its window:\n" << log;

                    h.parent = XCreateSimpleWindow(h.display, DefaultRootWindow(h.display), 0, 0, 1120, 800, 0, 0, 0);
                    XMapWindow(h.display, h.parent);
                    XSync(h.display, False);
                    h.open_editor();
                    uint32_t width = 0, height = 0;
                    EXPECT_TRUE(h.gui->get_size(h.plugin, &width, &height));
                    EXPECT_EQ(width, 1120u);
                    EXPECT_EQ(height, 800u);
                    if (width == 1120 && height == 800) {
                        EXPECT_TRUE(h.pump_until_shown()) << "the next editor never drew";
                    }
                    h.gui->destroy(h.plugin);
                }
                h.plugin->deactivate(h.plugin);
            }, {}, {{"VORLIX_RENDERER", renderer}});
        }
    }
}

// The same order with the DestroyNotify arriving while pugl reads events in the editor's tick (pugl
// drops it), in a tick that draws nothing, and the editor closed right after: with OpenGL and the
// CPU renderer, idle and in the middle of a knob drag, ten times each. Every gui.destroy returns
// at once, the host gets no X error, every gesture Begin has its End, and a new editor draws.
TEST(HostSafety, ClosingAfterTheHostDestroyedItsWindowDuringATickIsQuick) {
    constexpr int kRounds = 10;
    // A bound on a fault (the old teardown took seconds), far above the tens of milliseconds it
    // takes even on a loaded machine.
    constexpr auto kLongestDestroy = 500ms;
    for (const char* renderer : {"gl", "software"}) {
        for (const bool dragging : {false, true}) {
            const std::string name = std::string(renderer) + (dragging ? ", mid-drag" : ", idle");
            SCOPED_TRACE(name);
            run_host([&](HostProcess& h) {
                while_pugl_reads::host = h.display;
                const ui::Rect knob = widget_bounds("knob-Gain");
                const int x = int(knob.center().x), y = int(knob.y + 22);
                std::string times;
                for (int round = 0; round < kRounds; ++round) {
                    SCOPED_TRACE(round);
                    h.open_editor();
                    ASSERT_TRUE(h.pump_until_shown()) << "the editor never drew";
                    h.host.sent_count.store(0);
                    if (dragging) {
                        x11_pointer::move_to(h.display, x, y);
                        h.run_timers(2);
                        x11_pointer::button(h.display, h.editor_window(), true, x, y);
                        h.run_timers(2);
                        x11_pointer::move_to(h.display, x, y - 12);
                        h.run_timers(2);
                    }
                    // Until a tick draws nothing more.
                    h.run_timers(5);
                    const ::Window destroyed = h.parent;
                    made_current::gone = h.editor_window();
                    made_current::on_gone = 0;
                    while_pugl_reads::armed = [&](Display*) {
                        XDestroyWindow(h.display, destroyed);
                        XSync(h.display, False);
                    };
                    h.turn();
                    ASSERT_FALSE(while_pugl_reads::armed) << "the editor's tick read no events";
                    h.parent = 0;
                    const auto start = std::chrono::steady_clock::now();
                    h.gui->destroy(h.plugin);
                    const auto took = std::chrono::steady_clock::now() - start;
                    EXPECT_LT(took, kLongestDestroy);
                    EXPECT_EQ(made_current::on_gone, 0) << "a GL context was made current on the window that is gone";
                    times += " " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count() / 1000.0);
                    h.flush();
                    int open = 0;
                    for (const Sent& sent : h.host.received()) {
                        if (sent.type == kBegin) ++open;
                        if (sent.type == kEnd) --open;
                    }
                    EXPECT_EQ(open, 0) << "a gesture Begin without its End";
                    if (dragging) {
                        EXPECT_FALSE(h.host.received().empty()) << "the drag sent nothing";
                    }
                    h.parent = XCreateSimpleWindow(h.display, DefaultRootWindow(h.display), 0, 0, 1120, 800, 0, 0, 0);
                    XMapWindow(h.display, h.parent);
                    XSync(h.display, False);
                }
                std::fprintf(stderr, "gui.destroy after the host destroyed its window (%s), ms:%s\n", name.c_str(),
                             times.c_str());
                h.open_editor();
                EXPECT_TRUE(h.pump_until_shown()) << "the next editor never drew";
                h.gui->destroy(h.plugin);
            }, {}, {{"VORLIX_RENDERER", renderer}});
        }
    }
}

// A request of the editor's that fails (here a focus refused with BadMatch, as in a race with a
// window being hidden) just before the editor asks whether its window still exists: only the
// question's own answer counts, the error is reported where it belongs, and the editor goes on
// drawing and taking input.
TEST(HostSafety, AnEarlierRequestsErrorDoesNotMakeTheWindowGone) {
    for (const char* renderer : {"gl", "software"}) {
        SCOPED_TRACE(renderer);
        run_host([&](HostProcess& h) {
            while_pugl_reads::host = h.display;
            ASSERT_TRUE(h.plugin->activate(h.plugin, 48000.0, 1, AudioThread::kBlock));
            {
                // A held note: the editor's displays move, so every tick draws.
                AudioThread audio(h.plugin, h.host);
                h.open_editor();
                ASSERT_TRUE(h.pump_until_shown()) << "the editor never drew";
                const ::Window hidden = XCreateSimpleWindow(h.display, DefaultRootWindow(h.display), 0, 0, 8, 8, 0, 0, 0);
                XSync(h.display, False);
                before_gone_check::armed = [&](Display* editor) {
                    XSetInputFocus(editor, hidden, RevertToParent, CurrentTime);
                };
                const std::string log = plugin_log_during([&] {
                    before_gone_check::pugl_read = false;
                    ASSERT_TRUE(h.pump_until([&] { return !before_gone_check::armed; })) << "no tick looked";
                    h.run_timers(3);
                });
                EXPECT_NE(log.find("the window system reported X error BadMatch"), std::string::npos) << log;
                // Still drawing: the moving displays change the picture.
                XSync(h.display, False);
                const ui::Image before = test_support::capture_window(h.display, h.editor_window());
                EXPECT_TRUE(h.pump_until([&] {
                    return test_support::capture_window(h.display, h.editor_window()).rgba != before.rgba;
                })) << "the editor stopped drawing";
                // Still taking input: a knob drag reaches the host.
                const ui::Rect knob = widget_bounds("knob-Gain");
                h.host.sent_count.store(0);
                x11_pointer::drag_vertically(h.display, h.editor_window(), int(knob.center().x), int(knob.y + 22), 3,
                                             -10, [&] { h.run_timers(3); });
                h.flush();
                const std::vector<Sent> got = h.host.received();
                ASSERT_GE(got.size(), 2u) << "the drag reached no host";
                EXPECT_EQ(got.front().type, kBegin);
                EXPECT_EQ(got.back().type, kEnd);
                h.gui->destroy(h.plugin);
            }
            h.plugin->deactivate(h.plugin);
        }, {}, {{"VORLIX_RENDERER", renderer}});
    }
}

// A host that draws with OpenGL on its GUI thread: a context of its own, current on a window of its
// own, holding textures, buffers and programs of the small names every context hands out first.
class HostOpenGL {
public:
    explicit HostOpenGL(Display* display) : display_(display) {
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (!visual) return;
        XSetWindowAttributes set{};
        set.colormap = XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
        window_ = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, visual->depth, InputOutput,
                                visual->visual, CWColormap, &set);
        context_ = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (!context_ || !make_current()) return;
        glGenTextures(kCount, textures_);
        const unsigned char pixel[4] = {1, 2, 3, 4};
        for (GLuint t : textures_) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        }
        glGenBuffers(kCount, buffers_);
        for (GLuint b : buffers_) {
            glBindBuffer(GL_ARRAY_BUFFER, b);
            glBufferData(GL_ARRAY_BUFFER, 4, pixel, GL_STATIC_DRAW);
        }
        for (GLuint& p : programs_) p = glCreateProgram();
        glFinish();
    }
    ~HostOpenGL() {
        if (context_) {
            glXMakeCurrent(display_, None, nullptr);
            glXDestroyContext(display_, context_);
        }
        if (window_) XDestroyWindow(display_, window_);
    }
    bool make_current() { return glXMakeCurrent(display_, window_, context_); }
    // The objects of the host's that no longer exist, named.
    std::string missing() {
        if (!make_current()) return "the host's context";
        std::string gone;
        for (GLuint t : textures_)
            if (!glIsTexture(t)) gone += " texture " + std::to_string(t);
        for (GLuint b : buffers_)
            if (!glIsBuffer(b)) gone += " buffer " + std::to_string(b);
        for (GLuint p : programs_)
            if (!glIsProgram(p)) gone += " program " + std::to_string(p);
        return gone;
    }

private:
    static constexpr int kCount = 8;
    Display* display_;
    ::Window window_ = 0;
    GLXContext context_ = nullptr;
    GLuint textures_[kCount] = {};
    GLuint buffers_[kCount] = {};
    GLuint programs_[kCount] = {};
};

// The host destroys its window, then closes the editor with its own OpenGL context current: the
// editor's context can no longer be made current, and its teardown leaves the host's objects alone.
TEST(HostSafety, ClosingAfterTheHostDestroyedItsWindowLeavesTheHostsOpenGLObjects) {
    run_host([&](HostProcess& h) {
        HostOpenGL host_gl(h.display);
        ASSERT_EQ(host_gl.missing(), "") << "the host could not make its objects";
        h.open_editor();
        ASSERT_TRUE(h.pump_until_shown()) << "the editor never drew";
        h.run_timers(5);
        XDestroyWindow(h.display, h.parent);
        h.parent = 0;
        XSync(h.display, False);
        h.run_timers(5);
        ASSERT_TRUE(host_gl.make_current());
        h.gui->destroy(h.plugin);
        EXPECT_EQ(host_gl.missing(), "") << "the editor's teardown deleted the host's objects";
    }, {}, {{"VORLIX_RENDERER", "gl"}});
}

// The host asks for the editor where nothing can draw: set_parent fails with the reason (containing
// `reason`) in the log, show has no window to show, none is left inside the host's, and the host
// lives on.
void expect_refused(HostProcess& h, const std::string& reason) {
    ASSERT_TRUE(h.gui->create(h.plugin, CLAP_WINDOW_API_X11, false));
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = h.parent;
    bool attached = true;
    const std::string log = plugin_log_during([&] { attached = h.gui->set_parent(h.plugin, &window); });
    EXPECT_FALSE(attached);
    EXPECT_FALSE(h.gui->show(h.plugin));
    EXPECT_NE(log.find("the editor's window could not be opened: "), std::string::npos) << log;
    EXPECT_NE(log.find(reason), std::string::npos) << log;
    XSync(h.display, False);
    EXPECT_EQ(h.editor_window(), 0u) << "a window was left inside the host's";
    h.run_timers(3);
    h.gui->destroy(h.plugin);
}

// A picture handed from a host process to the test: its size, then its RGBA bytes.
void save_image(const std::string& path, const ui::Image& image) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&image.width), sizeof image.width);
    out.write(reinterpret_cast<const char*>(&image.height), sizeof image.height);
    out.write(reinterpret_cast<const char*>(image.rgba.data()), std::streamsize(image.rgba.size()));
}
ui::Image load_image(const std::string& path) {
    ui::Image image;
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(&image.width), sizeof image.width);
    in.read(reinterpret_cast<char*>(&image.height), sizeof image.height);
    if (!in || image.width <= 0 || image.height <= 0) return {};
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    in.read(reinterpret_cast<char*>(image.rgba.data()), std::streamsize(image.rgba.size()));
    return in ? image : ui::Image{};
}

// What the screen shows where the editor opened with `renderer` (empty: the automatic choice) on
// `display` (empty: DISPLAY's): read from the root window, at the screen's own depth, as a user
// sees it. Empty when the editor did not draw.
ui::Image editor_as_shown(const std::string& renderer, const std::string& display, const std::string& name) {
    char path[] = "/tmp/vorlix-depth-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) return {};
    close(file);
    run_host([&](HostProcess& h) {
        h.open_editor();
        ASSERT_TRUE(h.pump_until_shown()) << "the editor never drew";
        h.run_timers(5);
        XSync(h.display, False);
        const ui::Image shown = test_support::capture_window(h.display, DefaultRootWindow(h.display), 0, 0, 1120, 800);
        const char* dir = std::getenv("CLAP_GUI_TEST_OUTPUT");
        (void)ui::write_png(std::string(dir ? dir : ".") + "/" + name, shown);
        save_image(path, shown);
        h.gui->destroy(h.plugin);
    }, display, renderer.empty() ? std::vector<std::pair<const char*, const char*>>{}
                                 : std::vector<std::pair<const char*, const char*>>{{"VORLIX_RENDERER", renderer.c_str()}});
    ui::Image image = load_image(path);
    unlink(path);
    return image;
}

// On a server whose default depth is not 24 bits the editor draws what it draws at 24, with the
// automatic choice and with OpenGL forced: in a window of its own depth where the server's does
// not suit, or in the server's own pixels. Only where nothing can draw (8-bit colour maps) is the
// window refused, with the reason in the log.
TEST(HostSafety, OnServersOfOtherDepthsTheEditorDrawsAsAt24Bits) {
    const struct {
        int depth;
        bool composite;        // the server offers windows of depths other than its own
        std::string renderer;  // empty: the automatic choice
        bool draws;
    } cases[] = {
        {16, true, "", true}, {16, true, "gl", true}, {16, false, "gl", true},
        {30, true, "", true}, {30, true, "gl", true},
        {8, true, "", false},
    };
    std::map<std::string, ui::Image> reference;
    for (const std::string renderer : {"", "gl"}) {
        reference[renderer] = editor_as_shown(renderer, "", "depth_24_" + renderer + ".png");
        ASSERT_EQ(reference[renderer].width, 1120) << "no picture at 24 bits with " << renderer;
    }
    for (const auto& c : cases) {
        const std::string name = "depth_" + std::to_string(c.depth) + (c.composite ? "" : "_plain") + "_" + c.renderer;
        SCOPED_TRACE(name);
        std::string why;
        auto server = xvfb_server::Server::start(c.composite ? std::vector<std::string>{}
                                                             : std::vector<std::string>{"-extension", "Composite"},
                                                 why, c.depth);
        if (!server) GTEST_SKIP() << why;
        if (!c.draws) {
            run_host([&](HostProcess& h) { expect_refused(h, "software: the window's visual is not TrueColor"); },
                     server->display());
            continue;
        }
        const ui::Image shown = editor_as_shown(c.renderer, server->display(), name + ".png");
        if (shown.width != 1120) {
            ADD_FAILURE() << "the editor did not draw";
            continue;
        }
        // The server's coarser steps only (at 16 bits, steps of 8 in red and blue, up to three of
        // them where OpenGL blends in so few bits): a user would notice a channel misplaced, a
        // picture shifted or a part missing long before these.
        const ui::testing::ImageDifference d = ui::testing::image_difference(reference[c.renderer], shown, 24);
        EXPECT_LT(d.mean, 3.0);
        EXPECT_LT(d.differing_share, 0.001) << d.differing << " pixels differ by more than the depth's steps";
    }
}

// When nothing can draw (OpenGL on a display without GLX), set_parent fails with
// the reason in the log, show has no window to show, and the host lives.
TEST(HostSafety, WhenNoRendererCanDrawTheWindowIsRefused) {
    auto server = start_display(false);
    if (!server) GTEST_SKIP() << "the machine could not start an Xvfb server";
    run_host([&](HostProcess& h) { expect_refused(h, "OpenGL: "); }, server->display(), {{"VORLIX_RENDERER", "gl"}});
}

}  // namespace
