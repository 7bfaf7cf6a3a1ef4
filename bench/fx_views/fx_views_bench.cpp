// The effects page's costs on the GUI thread:
// - the reverb display's echo profile (48,000 frames of the full reverb), which a Size drag
//   recomputes whenever the quantised size changes: the goal is every editor frame under 8 ms;
// - rebuilding, laying out and drawing the page into the recording canvas with each effect
//   selected: the goal is at least 500 frames a second (under 2 ms each), on one core.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <memory>

#include "lumbrel/fx_displays/reverb_echo_math.h"
#include "tests/fx_views/fx_page_harness.h"

namespace {

using namespace fx_test;

void ReverbProfile(benchmark::State& state) {
    ReverbEchoValues v{0.6f, 0.4f, 0.8f, 0.02f, uint8_t(state.range(0))};
    for (auto _ : state) benchmark::DoNotOptimize(compute_reverb_profile(reverb_profile_key(v), v.pre_delay));
}
BENCHMARK(ReverbProfile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void draw_frame(FxPageUi& page, ui::Recording& rec) {
    page.ui->rebuild();
    rec.commands.clear();
    ui::RecordingCanvas canvas(rec);
    page.ui->draw(canvas);
}

void FxPageFrame(benchmark::State& state) {
    FxPageUi page;
    page.select(FxKind(state.range(0)));
    ui::Recording rec;
    for (auto _ : state) {
        draw_frame(page, rec);
        benchmark::DoNotOptimize(rec.commands.data());
    }
}
BENCHMARK(FxPageFrame)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The first frame of the page opened on the Reverb, as when the editor opens there: the profile
// is worked out in the background, not in this frame.
void FxPageFirstFrameOnReverb(benchmark::State& state) {
    ui::Recording rec;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<FxPageUi>();
        page->select(FxKind::Reverb);
        state.ResumeTiming();
        draw_frame(*page, rec);
        benchmark::DoNotOptimize(rec.commands.data());
        state.PauseTiming();
        page.reset();  // the editor closes: the run is cancelled
        state.ResumeTiming();
    }
}
BENCHMARK(FxPageFirstFrameOnReverb)->Unit(benchmark::kMillisecond);

// A Size drag: every frame the size moves to the next step, so the profile is computed anew.
void FxPageFrameDuringSizeDrag(benchmark::State& state) {
    FxPageUi page;
    page.select(FxKind::Reverb);
    ui::Recording rec;
    int step = 0;
    for (auto _ : state) {
        page.fx.reverb.size->set_plain(float(step++ % 200) / 200.0f);
        draw_frame(page, rec);
        benchmark::DoNotOptimize(rec.commands.data());
    }
}
BENCHMARK(FxPageFrameDuringSizeDrag)->Unit(benchmark::kMillisecond);

}  // namespace
