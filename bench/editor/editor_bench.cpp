// Frames of the editor: a rebuild (view, diff, layout) and a draw into the recording canvas, for
// the Main page and for the preset browser open with all 150 sounds; a frame on which nothing
// changed; the NanoVG draw of the Main page on the CPU renderer (the goal: at most 12 ms at
// 1120x800 on one core) and, where an offscreen OpenGL context exists, on OpenGL.
#include <benchmark/benchmark.h>

#include "src/editor/editor_app.h"
#include "tests/editor/fake_context.h"
#include "ui/backend/software_canvas.h"
#include "ui/recording.h"
#ifndef _WIN32
#include "ui/backend/offscreen.h"
#endif

namespace {

using namespace vorlix;

struct Editor {
    explicit Editor(bool browser_open) : data(testing::make_init_data()) {
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        program->state().page = kMainPage;
        program->state().shell.browser.open = browser_open;
        ui = std::make_unique<ui::UserInterface<EditorMessage>>(std::move(program), ui::Size{1120, 800});
    }
    EditorInitData data;
    testing::RecordingContext context;
    std::unique_ptr<ui::UserInterface<EditorMessage>> ui;
};

void frame(benchmark::State& state, bool browser_open) {
    Editor editor(browser_open);
    for (auto _ : state) {
        editor.ui->rebuild();
        ui::Recording recording;
        ui::RecordingCanvas canvas(recording);
        editor.ui->draw(canvas);
        benchmark::DoNotOptimize(recording);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MainPageFrame(benchmark::State& state) { frame(state, false); }
void BM_BrowserOpenFrame(benchmark::State& state) { frame(state, true); }

// A frame whose event changes no state: no rebuild, only the draw.
void BM_UnchangedFrame(benchmark::State& state) {
    Editor editor(false);
    const int before = editor.ui->rebuild_count();
    bool shift = false;
    for (auto _ : state) {
        shift = !shift;
        editor.ui->dispatch(ui::ModifiersChanged{ui::Modifiers{shift, false, false, false}});
        ui::Recording recording;
        ui::RecordingCanvas canvas(recording);
        editor.ui->draw(canvas);
        benchmark::DoNotOptimize(recording);
    }
    state.counters["rebuilds"] = double(editor.ui->rebuild_count() - before);
}

// Clear, draw and rasterize a whole frame into the pixel buffer a window would present.
void BM_MainPageSoftware(benchmark::State& state) {
    const float scale = float(state.range(0)) / 100.0f;
    Editor editor(false);
    editor.ui->set_scale(scale);
    ui::SoftwareCanvas target;
    target.resize(int(1120 * scale), int(800 * scale));
    for (auto _ : state) {
        target.clear(ui::Color::black());
        target.begin_frame({1120, 800}, scale);
        editor.ui->draw(target.canvas());
        target.end_frame();
        benchmark::DoNotOptimize(target.pixels());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainPageSoftware)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

#ifndef _WIN32
void BM_MainPageNanoVG(benchmark::State& state) {
    auto renderer = ui::OffscreenRenderer::create();
    if (!renderer.ok()) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    Editor editor(false);
    for (auto _ : state) benchmark::DoNotOptimize(renderer.value()->render(*editor.ui, 1.0f));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainPageNanoVG)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_MainPageFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrowserOpenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
