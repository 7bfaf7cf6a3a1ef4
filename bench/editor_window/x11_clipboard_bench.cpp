// The X11 clipboard as the editors of one process use it: a read of what this process holds (Copy
// in one instance's editor, Paste in another's), which needs no round trip through the server; a
// read of what another program holds, for comparison; and a write. Run under tests/support/with-xvfb.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "toolkit/window/x11_clipboard.h"

#include <X11/Xlib.h>

#include "tests/support/x11_clipboard_owner.h"

namespace {

// About the size of a preset text.
const std::string kText = "vorlix-preset v1\n" + std::string(3000, 'x') + "\n";

struct Editor {
    Display* display = XOpenDisplay(nullptr);
    ::Window window = display ? XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0) : 0;
    ~Editor() {
        if (display) XCloseDisplay(display);
    }
};

void read_bench(benchmark::State& state, bool held_here) {
    Editor a, b;
    if (!a.display || !b.display) {
        state.SkipWithError("no X display: run under tests/support/with-xvfb");
        return;
    }
    if (!ui::write_x11_clipboard(a.display, kText).ok()) {
        state.SkipWithError("the write failed");
        return;
    }
    std::optional<x11_clipboard_owner::Owner> other;
    if (!held_here) other.emplace(kText);
    for (auto _ : state) {
        auto text = ui::read_x11_clipboard(b.display, b.window);
        if (!text.ok() || *text != kText) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
}

void BM_ReadWhatThisProcessHolds(benchmark::State& state) { read_bench(state, true); }
void BM_ReadWhatAnotherProgramHolds(benchmark::State& state) { read_bench(state, false); }

void BM_Write(benchmark::State& state) {
    Editor a;
    if (!a.display) {
        state.SkipWithError("no X display: run under tests/support/with-xvfb");
        return;
    }
    for (auto _ : state)
        if (!ui::write_x11_clipboard(a.display, kText).ok()) {
            state.SkipWithError("the write failed");
            break;
        }
}

BENCHMARK(BM_ReadWhatThisProcessHolds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWhatAnotherProgramHolds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMicrosecond);

}  // namespace
