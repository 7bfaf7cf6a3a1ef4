// Copy and Paste between instances of the built Vorlix.clap in one host process, as a host with two
// instrument tracks has them: each editor embedded in a stand-in X11 window of its own, all of them
// served by the host's one main thread.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "tests/clap_gui/clap_editor_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/x11_clipboard_manager.h"
#include "tests/support/xvfb_server.h"
#include "toolkit/window/x11_clipboard_keeper.h"

namespace {

using namespace clap_gui_test;

// One instance as the host holds it, with the window its editor embeds into.
struct Instance {
    FakeHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    const clap_plugin_params_t* params = nullptr;
    ::Window parent = 0;
    bool editor_open = false;

    ~Instance() {
        if (editor_open) gui->destroy(plugin);
        if (plugin) plugin->destroy(plugin);
    }
};

class ClapInstances : public ::testing::Test, protected test_support::X11Host {
protected:
    void SetUp() override {
        load_module();
        ASSERT_TRUE(open_host(1120, 800));
        clipboard = XInternAtom(display, "CLIPBOARD", False);
    }
    void TearDown() override {
        instances.clear();
        close_host();
        module.reset();
    }
    void load_module() {
        auto loaded = offline_host::Module::load(VORLIX_CLAP_PATH);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        module = std::move(loaded.value());
    }

    // A new instance, with a host window of its own (the first one's is the fixture's).
    Instance& add_instance() {
        auto& i = *instances.emplace_back(std::make_unique<Instance>());
        const clap_plugin_factory_t& factory = module->factory();
        i.plugin = factory.create_plugin(&factory, &i.host.host, factory.get_plugin_descriptor(&factory, 0)->id);
        EXPECT_TRUE(i.plugin && i.plugin->init(i.plugin));
        if (!i.plugin) return i;
        i.gui = static_cast<const clap_plugin_gui_t*>(i.plugin->get_extension(i.plugin, CLAP_EXT_GUI));
        i.timer = static_cast<const clap_plugin_timer_support_t*>(i.plugin->get_extension(i.plugin, CLAP_EXT_TIMER_SUPPORT));
        i.params = static_cast<const clap_plugin_params_t*>(i.plugin->get_extension(i.plugin, CLAP_EXT_PARAMS));
        i.parent = instances.size() == 1 ? parent
                                         : XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1120, 800, 0, 0, 0);
        XMapWindow(display, i.parent);
        XSync(display, False);
        return i;
    }
    void open_editor(Instance& i) {
        ASSERT_TRUE(i.gui->create(i.plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(i.gui->set_scale(i.plugin, 1.0));
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = i.parent;
        ASSERT_TRUE(i.gui->set_parent(i.plugin, &window));
        ASSERT_TRUE(i.gui->show(i.plugin));
        i.editor_open = true;
        // On top of the other host windows, so that its pixels can be read.
        XRaiseWindow(display, i.parent);
        ASSERT_TRUE(pump_until([&] { return test_support::drawn_at(display, editor_of(i), 1, 400); }))
            << "the editor never drew";
    }
    void close_editor(Instance& i) {
        i.gui->destroy(i.plugin);
        i.editor_open = false;
    }
    ::Window editor_of(const Instance& i) {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, i.parent, &root, &up, &children, &count);
        const ::Window child = count ? children[0] : 0;
        if (children) XFree(children);
        return child;
    }

    // One turn of the host's event loop: the timers of every open editor fire.
    void turn() {
        XSync(display, False);
        for (auto& i : instances)
            if (i->editor_open)
                for (clap_id id : std::vector<clap_id>(i->host.timers)) i->timer->on_timer(i->plugin, id);
    }
    template <class Done>
    bool pump_until(Done&& done) {
        return test_support::wait_until(done, [&] { turn(); });
    }

    void set_cycles(Instance& i, double value) {
        offline_host::EventList change(1);
        change.param_value(0, kCyclesId, value);
        i.params->flush(i.plugin, change.list(), &i.host.out);
    }
    double cycles(Instance& i) {
        const offline_host::EventList none(0);
        i.params->flush(i.plugin, none.list(), &i.host.out);
        double value = -1.0;
        EXPECT_TRUE(i.params->get_value(i.plugin, kCyclesId, &value));
        return value;
    }
    void click(Instance& i, const char* widget) {
        const ui::Point p = widget_bounds(widget).center();
        x11_pointer::click(display, editor_of(i), int(p.x), int(p.y));
    }
    // Copy in `i`'s editor, until it has taken the clipboard.
    bool copy(Instance& i) {
        XSetSelectionOwner(display, clipboard, None, CurrentTime);
        click(i, "header-Copy");
        return pump_until([&] { return XGetSelectionOwner(display, clipboard) != None; });
    }
    // Paste in `i`'s editor, until its Cycles are `expected`; false when they never are.
    bool paste_gives(Instance& i, double expected) {
        click(i, "header-Paste");
        return pump_until([&] { return std::fabs(cycles(i) - expected) < 1e-6; });
    }

    // The clipboard's text as another program reads it (the host, on its own connection), without
    // turning the host's loop.
    std::optional<std::string> read_as_another_program() {
        return x11_clipboard_owner::read_text(display, parent, [] {});
    }
    bool has_property(::Window window, Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        if (data) XFree(data);
        return type != None;
    }

    std::unique_ptr<offline_host::Module> module;
    std::vector<std::unique_ptr<Instance>> instances;
    Atom clipboard = 0;
};

constexpr double kCopied = 0.8, kOther = 0.2;  // normalised Cycles

TEST_F(ClapInstances, PasteInOneInstanceGivesTheSoundCopiedInAnother) {
    Instance& a = add_instance();
    Instance& b = add_instance();
    open_editor(a);
    open_editor(b);
    set_cycles(a, kCopied);
    set_cycles(b, kOther);
    ASSERT_TRUE(copy(a)) << "Copy took no clipboard";
    // Both editors are served by this one thread: B's paste cannot wait for an answer from A's
    // editor, which only this thread would give.
    EXPECT_TRUE(paste_gives(b, kCopied)) << "B did not get A's sound";
    EXPECT_NEAR(cycles(a), kCopied, 1e-6);
}

TEST_F(ClapInstances, ACopiedSoundStaysOnTheClipboardAfterTheEditorCloses) {
    enum class Then { ReopenItsEditor, OpenAnotherInstancesEditor, AnotherProgramReadsIt };
    for (Then then : {Then::ReopenItsEditor, Then::OpenAnotherInstancesEditor, Then::AnotherProgramReadsIt}) {
        SCOPED_TRACE(int(then));
        instances.clear();
        Instance& a = add_instance();
        Instance& b = add_instance();
        open_editor(a);
        set_cycles(a, kCopied);
        ASSERT_TRUE(copy(a)) << "Copy took no clipboard";
        close_editor(a);
        switch (then) {
            case Then::ReopenItsEditor:
                set_cycles(a, kOther);
                open_editor(a);
                EXPECT_TRUE(paste_gives(a, kCopied)) << "the sound went with the editor";
                break;
            case Then::OpenAnotherInstancesEditor:
                set_cycles(b, kOther);
                open_editor(b);
                EXPECT_TRUE(paste_gives(b, kCopied)) << "the sound went with the editor";
                break;
            case Then::AnotherProgramReadsIt: {
                // No editor is open, and the host's loop does not turn: the text is still given.
                const auto text = read_as_another_program();
                ASSERT_TRUE(text) << "the sound went with the editor";
                EXPECT_EQ(text->rfind("vorlix-preset v1\n", 0), 0u) << *text;
                break;
            }
        }
    }
}

// The sound is held until the library goes: it is unloaded or, where the editor's thread keeps it
// loaded (its thread-local caches), the process ends. A clipboard manager is handed it then.
TEST_F(ClapInstances, AClipboardManagerTakesTheCopiedSoundWhenTheHostEnds) {
    x11_clipboard_manager::Manager manager;
    ASSERT_TRUE(manager.running());
    // A host of its own in a child process, which copies, closes and unloads the plug-in, and ends.
    const auto ending = child_process::run(
        [&] {
            display = test_support::open_x_display();
            ASSERT_NE(display, nullptr);
            parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1120, 800, 0, 0, 0);
            Instance& a = add_instance();
            open_editor(a);
            set_cycles(a, kCopied);
            ASSERT_TRUE(copy(a)) << "Copy took no clipboard";
            close_editor(a);
            instances.clear();
            module.reset();
            std::fflush(stdout);
            std::exit(::testing::Test::HasFailure() ? child_process::kChecksFailed : 0);
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(ending.passed()) << ending.describe();
    const auto saved = manager.saved();
    ASSERT_TRUE(saved) << "the manager was not handed the sound";
    EXPECT_EQ(saved->rfind("vorlix-preset v1\n", 0), 0u) << *saved;
    // The manager holds it now: this host pastes it.
    Instance& b = add_instance();
    set_cycles(b, kOther);
    open_editor(b);
    EXPECT_TRUE(paste_gives(b, kCopied));
}

// Another program sends a text in parts (INCR), as programs send large ones: Paste takes it whole
// and ends the transfer (it takes the empty last part and leaves no property behind). A text over
// the largest the editor reads is refused, and its announcement taken away, so that program is not
// left waiting for a transfer that never starts.
TEST_F(ClapInstances, PasteTakesATextSentInParts) {
    Instance& a = add_instance();
    open_editor(a);
    set_cycles(a, kCopied);
    ASSERT_TRUE(copy(a)) << "Copy took no clipboard";
    const auto copied = read_as_another_program();
    ASSERT_TRUE(copied);
    close_editor(a);
    std::string padded = *copied;
    while (padded.size() < 114'000) padded += "# a comment, which the preset reader skips, to make the text larger\n";
    const struct {
        const char* name;
        std::string text;
        x11_clipboard_owner::InParts parts;
        bool pasted;
    } cases[] = {
        {"the preset in parts of 500 bytes", *copied, {500}, true},
        {"the preset and comments (114 KB) in parts of 16 KB", padded, {16 << 10}, true},
        {"announced at 2 MB", *copied, {500, 2ul << 20}, false},
    };
    Instance& b = add_instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the editor is open: this process's keeper has heard of it before the paste.
        x11_clipboard_owner::Owner owner(c.text, c.parts);
        set_cycles(b, kOther);
        if (!b.editor_open) open_editor(b);
        click(b, "header-Paste");
        if (c.pasted) {
            EXPECT_TRUE(pump_until([&] { return std::fabs(cycles(b) - kCopied) < 1e-6; }))
                << c.text.size() << " bytes were not pasted";
            EXPECT_TRUE(pump_until([&] { return owner.finished(); })) << "the transfer did not end";
            EXPECT_FALSE(has_property(owner.requestor(), owner.property())) << "the editor left the property behind";
        } else {
            EXPECT_TRUE(pump_until([&] { return owner.announcement_deleted(); }))
                << "the editor left the property behind";
            for (int i = 0; i < 5; ++i) turn();
            EXPECT_NEAR(cycles(b), kOther, 1e-6) << "a text refused changed the sound";
        }
    }
}

// Anyone may send the keeper's window a SelectionNotify naming the clipboard manager; only the
// answer to its own handover, as the library goes, ends its service.
TEST_F(ClapInstances, AStrayAnswerFromAClipboardManagerLeavesTheCopiedSoundServed) {
    Instance& a = add_instance();
    open_editor(a);
    set_cycles(a, kCopied);
    ASSERT_TRUE(copy(a)) << "Copy took no clipboard";
    const ::Window keeper = XGetSelectionOwner(display, clipboard);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom save_targets = XInternAtom(display, "SAVE_TARGETS", False);
    for (const Atom property : {Atom(None), save_targets}) {  // "not taken" and "taken"
        XEvent stray{};
        stray.xselection.type = SelectionNotify;
        stray.xselection.requestor = keeper;
        stray.xselection.selection = manager;
        stray.xselection.target = save_targets;
        stray.xselection.property = property;
        stray.xselection.time = CurrentTime;
        XSendEvent(display, keeper, False, NoEventMask, &stray);
        XSync(display, False);
        const auto text = read_as_another_program();
        ASSERT_TRUE(text) << "other programs no longer get the copied sound";
        EXPECT_EQ(text->rfind("vorlix-preset v1\n", 0), 0u) << *text;
    }
}

// The copied sound is offered to a clipboard manager as the library goes, within a deadline. An X
// server that stays connected but no longer answers (here a stopped one) holds up the host's end
// no longer than that.
TEST_F(ClapInstances, AHostEndsInTimeWhenTheXServerStopsAnsweringAfterACopy) {
    std::string why;
    auto server = xvfb_server::Server::start({}, why);
    if (!server) GTEST_SKIP() << why;
    // Past the handover's deadline, time for the rest of the process's end on a loaded machine.
    constexpr auto kLongestEnd = ui::x11_clipboard_keeper::kHandoverTimeout + std::chrono::milliseconds(2500);
    int stopped[2];
    ASSERT_EQ(pipe(stopped), 0);
    std::optional<std::chrono::steady_clock::time_point> stopped_at;
    std::thread watch([&] {
        char c = 0;
        if (read(stopped[0], &c, 1) == 1) stopped_at = std::chrono::steady_clock::now();
    });
    const auto ending = child_process::run(
        [&] {
            setenv("DISPLAY", server->display().c_str(), 1);
            ASSERT_TRUE(open_host(1120, 800));
            Instance& a = add_instance();
            open_editor(a);
            ASSERT_TRUE(copy(a)) << "Copy took no clipboard";
            close_editor(a);
            instances.clear();
            module.reset();
            kill(server->pid(), SIGSTOP);
            if (write(stopped[1], "s", 1) != 1) std::abort();
            // Ends this host, should its end hang.
            alarm(unsigned(std::chrono::ceil<std::chrono::seconds>(kLongestEnd).count()));
            std::fflush(stdout);
            std::exit(::testing::Test::HasFailure() ? child_process::kChecksFailed : 0);
        },
        std::chrono::seconds(60));
    const auto ended = std::chrono::steady_clock::now();
    close(stopped[1]);
    watch.join();
    close(stopped[0]);
    kill(server->pid(), SIGCONT);
    EXPECT_TRUE(ending.passed()) << ending.describe();
    ASSERT_TRUE(stopped_at) << "the host did not get as far as stopping the server";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - *stopped_at);
    EXPECT_LT(took, kLongestEnd);
    std::printf("the host ended %lld ms after the server stopped\n", static_cast<long long>(took.count()));
}

}  // namespace
