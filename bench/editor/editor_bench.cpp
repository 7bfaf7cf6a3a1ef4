// Frames of the editor: a rebuild (view, diff, layout) and a draw into the recording canvas, for
// the Main page and for the preset browser open with all 150 sounds; a frame on which nothing
// changed; the NanoVG draw of the Main page on the CPU renderer (the goal: at most 12 ms at
// 1120x800 on one core) and, where an offscreen OpenGL context exists, on OpenGL; the editor's tick
// with nothing new, and with the live values of a sounding note moving, as far as the window works
// the frame out before painting and painted only where it changed with either renderer.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "src/editor/editor_app.h"
#include "tests/editor/fake_context.h"
#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/damage.h"
#include "toolkit/ui/recording.h"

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

// The editor's tick as the window shell delivers it (a move to 0, 0 after an audio block).
void tick(Editor& editor) { editor.ui->dispatch(ui::WindowMoved{{0.0f, 0.0f}}); }

// The audio thread ran a block while a note sounds: the train steps, the modulation and the scope
// move.
struct LiveBlock {
    uint32_t block = 0;
    void run(EditorInitData& data) {
        ++block;
        const float t = float(block);
        data.link.train_display->store(std::array<float, 3>{110.0f, float(block % 16), 65535.0f});
        data.link.mod_offsets->store(std::array<float, 4>{0.5f + 0.5f * std::sin(t * 0.1f), 0.2f, 0.1f, 0.3f});
        data.link.source_levels->store(std::array<float, 4>{0.8f, 0.5f + 0.5f * std::sin(t * 0.07f), 0.3f, 0.2f});
        for (uint32_t i = 0; i < 256; ++i)
            korvane::push_scope_sample(*data.link.scope, 0.5f * std::sin(float(block * 256 + i) * 0.05f));
    }
};

// A tick with nothing new, after the first frame: the window shell asks for no frame.
void BM_IdleTick(benchmark::State& state) {
    Editor editor(false);
    tick(editor);
    ui::DamageTracker frames;
    frames.record(editor.ui->window_size(), 1.0f, [&](ui::Canvas& c) { editor.ui->draw(c); });
    editor.ui->take_redraw();
    const int before = editor.ui->rebuild_count();
    int frames_asked = 0;
    for (auto _ : state) {
        tick(editor);
        frames_asked += editor.ui->take_redraw();
    }
    state.counters["rebuilds"] = double(editor.ui->rebuild_count() - before);
    state.counters["frames"] = double(frames_asked);
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// A tick after a block of a sounding note, and the frame it asks for as far as the window shell
// works it out before painting: rebuild, record, compare with the last frame.
void BM_TickWithLiveValues(benchmark::State& state) {
    Editor editor(false);
    LiveBlock audio;
    ui::DamageTracker frames;
    long long damaged = 0;
    for (auto _ : state) {
        audio.run(editor.data);
        tick(editor);
        if (editor.ui->take_redraw())
            for (const ui::PixelRect& r :
                 frames.record(editor.ui->window_size(), 1.0f, [&](ui::Canvas& c) { editor.ui->draw(c); }))
                damaged += r.area();
    }
    state.counters["damaged_px"] = benchmark::Counter(double(damaged), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickWithLiveValues)->Unit(benchmark::kMicrosecond);

// The same, painted: only the damage, over the image kept from the last frame. Argument 0: OpenGL
// (offscreen, where it exists), 1: the CPU renderer.
void BM_TickWithLiveValuesPainted(benchmark::State& state) {
    auto renderer = ui::OffscreenRenderer::create(state.range(0) == 0 ? ui::Renderer::OpenGL : ui::Renderer::Software);
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    Editor editor(false);
    LiveBlock audio;
    renderer.value()->paint_retained(*editor.ui, 1.0f);
    long long painted = 0;
    for (auto _ : state) {
        audio.run(editor.data);
        tick(editor);
        renderer.value()->paint_retained(*editor.ui, 1.0f);
        for (const ui::PixelRect& r : renderer.value()->last_damage()) painted += r.area();
    }
    state.counters["painted_px"] = benchmark::Counter(double(painted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickWithLiveValuesPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
