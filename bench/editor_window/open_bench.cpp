// From a host's set_parent to the editor's first whole frame on the screen, through the built
// Vorlix.clap in a stand-in X11 window: the window and its renderer made, the editor laid out and
// drawn, the picture presented. The host's timer is called back to back, so the figure is the
// editor's own time, not the host's timer period. With the automatic choice the first open in a
// process differs from the later ones (the choice is made once): the counters give set_parent's
// time and the first frame's on the first open, and set_parent's on the later ones. Run under
// tests/support/with-xvfb, one benchmark a process for the first open's figures
// (--benchmark_filter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/clap_gui/fake_host.h"
#include "tools/offline_host/clap_host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The editor's root background, which shows in the margin once a frame is on the screen.
bool frame_shown(Display* display, ::Window parent) {
    ::Window root, p, *children = nullptr;
    unsigned n = 0;
    XQueryTree(display, parent, &root, &p, &children, &n);
    const ::Window editor = n ? children[0] : 0;
    if (children) XFree(children);
    if (!editor) return false;
    XImage* image = XGetImage(display, editor, 1, 400, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel == 0x08090a;
}

// One connection for the whole run, never closed. An X server that resets when its last client
// leaves (Xvfb without -noreset, as xvfb-run starts it) refuses connections for a moment after
// each close; a repetition that then found no display would end before its first iteration, and
// Google Benchmark aborts when the repetitions of a benchmark ran different iteration counts.
Display* run_display() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

// `renderer`: VORLIX_RENDERER's value; null for the automatic choice.
void open_to_first_frame(benchmark::State& state, const char* renderer) {
    if (renderer) setenv("VORLIX_RENDERER", renderer, 1);
    else unsetenv("VORLIX_RENDERER");
    Display* display = run_display();
    if (!display) {
        state.SkipWithError("no X display: run under tests/support/with-xvfb");
        return;
    }
    auto module = offline_host::Module::load(VORLIX_CLAP_PATH);
    if (!module.ok()) {
        state.SkipWithError(module.error().c_str());
        return;
    }
    clap_gui_test::FakeHost host;
    const clap_plugin_factory_t& factory = module.value()->factory();
    const clap_plugin_t* plugin = factory.create_plugin(&factory, &host.host, factory.get_plugin_descriptor(&factory, 0)->id);
    plugin->init(plugin);
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1120, 800, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;

    using Ms = std::chrono::duration<double, std::milli>;
    int opens = 0;
    double later_set_parent_ms = 0.0;
    for (auto _ : state) {
        gui->create(plugin, CLAP_WINDOW_API_X11, false);
        gui->set_scale(plugin, 1.0);
        const auto start = std::chrono::steady_clock::now();
        if (!gui->set_parent(plugin, &window)) {
            state.SkipWithError("set_parent failed");
            break;
        }
        const double set_parent_ms = Ms(std::chrono::steady_clock::now() - start).count();
        if (opens == 0) state.counters["first_set_parent_ms"] = set_parent_ms;
        else later_set_parent_ms += set_parent_ms;
        gui->show(plugin);
        const auto deadline = start + std::chrono::seconds(10);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            for (clap_id id : std::vector<clap_id>(host.timers)) timer->on_timer(plugin, id);
            shown = frame_shown(display, parent);
        }
        const auto end = std::chrono::steady_clock::now();
        gui->destroy(plugin);
        XSync(display, False);
        if (!shown) {
            state.SkipWithError("no frame within 10 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (opens == 0) state.counters["first_frame_ms"] = Ms(end - start).count();
        ++opens;
    }
    if (opens > 1) state.counters["later_set_parent_ms"] = later_set_parent_ms / (opens - 1);
    plugin->destroy(plugin);
    XDestroyWindow(display, parent);
    XSync(display, False);
}

void BM_OpenToFirstFrameOpenGL(benchmark::State& state) { open_to_first_frame(state, "gl"); }
void BM_OpenToFirstFrameSoftware(benchmark::State& state) { open_to_first_frame(state, "software"); }
void BM_OpenToFirstFrameAutomatic(benchmark::State& state) { open_to_first_frame(state, nullptr); }

BENCHMARK(BM_OpenToFirstFrameOpenGL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenToFirstFrameSoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenToFirstFrameAutomatic)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
