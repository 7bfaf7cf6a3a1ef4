// A page of the editor's size built from the widget kit: 40 knobs with modulation rings and live
// dots, 4 segmented controls and a keyboard. Rebuilt, laid out and drawn into the recording canvas
// (goal: at least 1,000 frames a second on one core), and drawn by NanoVG offscreen at 1120 × 800.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <numbers>
#include <string>

#include "lumbrel/widgets/keyboard.h"
#include "lumbrel/widgets/knob.h"
#include "lumbrel/widgets/segmented.h"
#include "toolkit/ui/ui.h"
#ifndef _WIN32
#include "toolkit/ui/backend/offscreen.h"
#endif

namespace {
using lumbrel::ParamGesture;
using Msg = ParamGesture;

// The view is a function of `frame` and the parameters alone. `update` returns no task and changes
// nothing, so the benchmarks drive the page by raising `frame` and rebuilding.
struct Page final : ui::Program<Msg> {
    Page() {
        // The count must cover the 4 rows of 10 knobs in `view`, which index this container
        // without a check.
        for (int i = 0; i < 40; ++i)
            knobs.emplace_back("Knob " + std::to_string(i), 0.5f, plug::FloatRange::linear(0.0f, 1.0f));
    }
    ui::Task update(Msg) override { return ui::Task::none(); }
    ui::Element<Msg> view(ui::Size) const override {
        // Being constexpr, this can be read inside the capture-less wave lambdas below.
        constexpr float pi = std::numbers::pi_v<float>;
        auto page = ui::column<Msg>();
        page.spacing(16).padding(24);
        for (int row = 0; row < 4; ++row) {
            auto r = ui::row<Msg>();
            r.spacing(12);
            for (int i = 0; i < 10; ++i) {
                // Runs from 0 to 39: row 3, column 9 gives 39, the last knob.
                const int n = row * 10 + i;
                lumbrel::Knob k;
                k.param = {&knobs[size_t(n)]};
                k.size = 44;
                k.label = "Knob";
                // The live values move every frame, as the audio thread's do.
                const float live = 0.5f + 0.3f * std::sin(float(frame + n) * 0.1f);
                // Knobs whose number divides by 3 get two ring colours (0, 3, up to 39: 14 knobs),
                // the other 26 get one.
                k.mod_range = lumbrel::KnobModRange{n % 3 ? std::vector{ui::rgb(90, 200, 120)}
                                                          : std::vector{ui::rgb(90, 200, 120), ui::rgb(80, 140, 255)},
                                                    0.3f, 0.8f};
                // Stays within 0.2 and 0.8. Each knob runs one frame ahead of the one before it,
                // so the dots differ across the page, and a full swing takes about 63 frames.
                k.live_value = live;
                k.ring_target = lumbrel::ParamRef{&knobs[size_t(n)]};
                r.push(lumbrel::knob(std::move(k)));
            }
            page.push(ui::Element<Msg>(std::move(r)));
        }
        auto choices = ui::row<Msg>();
        choices.spacing(16);
        for (int i = 0; i < 4; ++i) {
            lumbrel::Segmented s;
            // All four controls point at the same parameter, whose four values match the four
            // options given below.
            s.param = {&wave};
            s.width = 200.0f;
            // Controls 1 and 3 show text options, controls 0 and 2 show curves given as functions
            // of t, so both kinds are measured.
            if (i % 2) s.options = {"Rect", "Gauss", "Expo", "Tri"};
            else
                s.options = {[](float t) { return std::sin(2 * pi * t); }, [](float t) { return t < 0.5f ? 1.0f : -1.0f; },
                             [](float t) { return 1 - 2 * t; }, [](float t) { return std::sin(40 * t * t); }};
            choices.push(lumbrel::segmented(std::move(s)));
        }
        page.push(ui::Element<Msg>(std::move(choices)));
        page.push(ui::Element<Msg>(ui::vertical_space()));
        lumbrel::Keyboard<Msg> keys;
        keys.height = 96.0f;
        keys.fixed_range = lumbrel::NoteRange{36, 96};
        keys.held[60] = keys.held[64] = keys.held[67] = true;
        page.push(lumbrel::keyboard(std::move(keys)));
        return ui::Element<Msg>(ui::container<Msg>(std::move(page)).width(ui::kFill).height(ui::kFill));
    }

    // Mutable because the const `view` hands out non-const pointers to them. A deque leaves its
    // elements in place as it grows at the end, so those pointers hold.
    mutable std::deque<plug::FloatParam> knobs;  // parameters: the views point at them
    mutable plug::EnumParam wave{"Wave", 1, {{"A", "A", "a"}, {"B", "B", "b"}, {"C", "C", "c"}, {"D", "D", "d"}}};
    int frame = 0;
};

void RebuildLayoutAndDrawAPageOfWidgets(benchmark::State& state) {
    auto program = std::make_unique<Page>();
    // Taken before the move: the interface then owns the page, but the object itself stays where
    // it is, so the reference is good while `ui` lives.
    Page& page = *program;
    ui::UserInterface<Msg> ui(std::move(program), {1120, 800});
    ui::Recording rec;
    for (auto _ : state) {
        // Must come before the rebuild, since `view` reads `frame` only when it runs.
        ++page.frame;
        ui.rebuild();
        rec.clear();
        ui::RecordingCanvas canvas(rec);
        ui.draw(canvas);
        benchmark::DoNotOptimize(rec.commands.data());
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RebuildLayoutAndDrawAPageOfWidgets)->Unit(benchmark::kMicrosecond);

#ifndef _WIN32
// The same page through NanoVG on Mesa (llvmpipe where there is no GPU), pixels read back.
void DrawAPageOfWidgetsWithNanoVGOffscreen(benchmark::State& state) {
    auto renderer = ui::OffscreenRenderer::create();
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error().c_str());
        // Leaves before `renderer.value()` is reached, which holds a renderer only on success.
        return;
    }
    auto program = std::make_unique<Page>();
    Page& page = *program;
    ui::UserInterface<Msg> ui(std::move(program), {1120, 800});
    for (auto _ : state) {
        ++page.frame;
        ui.rebuild();
        const ui::Image image = renderer.value()->render(ui, 1.0f);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DrawAPageOfWidgetsWithNanoVGOffscreen)->Unit(benchmark::kMillisecond)->MinTime(5.0);
#endif

}  // namespace
