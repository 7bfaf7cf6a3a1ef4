// One frame of the modulation views as the editor pays for it: rebuild the view from the state,
// diff and lay it out, and draw it into the recording canvas, with all eight slots routed. The
// whole editor on the Mod page, and on the Main page with a source armed (every modulatable knob
// then carries a route arm and a drop highlight); and the Mod page alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "korvane/params/matrix.h"
#include "lumbrel/modulation/mod_page.h"
#include "src/editor/editor_state.h"
#include "src/editor/instrument_editor.h"
#include "src/editor/root_view.h"
#include "src/engine/note_input.h"
#include "src/params/instrument_params.h"
#include "toolkit/ui/recording.h"

namespace {

using namespace vorlix;

class QuietContext final : public plug::EditorContext {
public:
    plug::PluginApi plugin_api() const override { return plug::PluginApi::Clap; }
    void begin_gesture(const plug::Param&) override {}
    void set_normalized(const plug::Param&, float) override {}
    void end_gesture(const plug::Param&) override {}
    float user_scale() const override { return 1.0f; }
    void set_user_scale(float) override {}
    void record_window_size() override {}
};

EditorInitData init_data() {
    EditorInitData d;
    d.params = params::new_instrument_params();
    d.link = create_editor_link(*d.params);
    return d;
}

// Eight routes over voice and effect destinations, one bypassed, one with a via.
void route_all_slots(korvane::params::ModMatrixParams& m) {
    const uint8_t routes[8][2] = {{0, 3}, {1, 4}, {2, 1}, {3, 2}, {4, 5}, {6, 11}, {9, 6}, {2, 16}};
    for (size_t i = 0; i < 8; ++i) {
        m.slots[i].src->set_index(routes[i][0]);
        m.slots[i].dst->set_index(routes[i][1]);
        m.slots[i].amt->set_plain(0.1f * float(i + 1) - 0.35f);
    }
    m.slots[3].byp->set_value(true);
    m.slots[5].via->set_index(3);
}

template <class M>
struct Frame final : ui::Program<M> {
    std::function<ui::Element<M>(ui::Size)> build;
    ui::Task update(M) override { return ui::Task::none(); }
    ui::Element<M> view(ui::Size window) const override { return build(window); }
};

template <class M>
void run_frames(benchmark::State& st, std::function<ui::Element<M>(ui::Size)> build) {
    auto program = std::make_unique<Frame<M>>();
    program->build = std::move(build);
    ui::UserInterface<M> ui(std::move(program), {1120, 800});
    ui::Recording recording;
    for (auto _ : st) {
        ui.rebuild();
        recording.clear();
        ui::RecordingCanvas canvas(recording);
        ui.draw(canvas);
        benchmark::DoNotOptimize(recording.commands.data());
    }
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void run_editor(benchmark::State& st, EditorPage page, uint8_t armed) {
    QuietContext context;
    const EditorInitData data = init_data();
    VorlixGui gui = init_editor_state(data, context);
    gui.page = page;
    route_all_slots(gui.params->mod);
    gui.modulation.armed = armed;
    run_frames<EditorMessage>(st, [&](ui::Size window) { return view_editor(gui, window); });
}

void BM_EditorModPageEightRoutes(benchmark::State& st) { run_editor(st, kModPage, lumbrel::kNoSource); }
BENCHMARK(BM_EditorModPageEightRoutes)->Unit(benchmark::kMicrosecond);

void BM_EditorMainPageOverlayArmed(benchmark::State& st) { run_editor(st, kMainPage, 2); }
BENCHMARK(BM_EditorMainPageOverlayArmed)->Unit(benchmark::kMicrosecond);

// The Mod page alone, as this library builds it (no header, strip, overlay or keyboard).
void BM_ModPageViewAlone(benchmark::State& st) {
    auto params = params::new_instrument_params();
    route_all_slots(params->mod);
    lumbrel::ModUiState state;
    run_frames<lumbrel::ModMessage>(st, [&](ui::Size) {
        return lumbrel::view_mod_page(state, params->env1, params->env2, params->lfo1, params->lfo2,
                                      params->mod, params->bend, &params->vel);
    });
}
BENCHMARK(BM_ModPageViewAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
