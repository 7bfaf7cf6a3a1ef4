// Rebuilding, diffing and laying out a view of 1,000 widgets, and drawing it to the recording
// canvas: the goal is at least 500 frames a second on one core (under 2 ms each).
#include <benchmark/benchmark.h>

#include <string>

#include "ui/ui.h"

namespace {
using Msg = int;

// 100 rows of: container(text), button(text), mouse area(container), space, text = 10 widgets.
struct Big final : ui::Program<Msg> {
    int frame = 0;
    ui::Task update(Msg) override { return ui::Task::none(); }
    ui::Element<Msg> view(ui::Size) const override {
        ui::ContainerStyle cell;
        cell.background = ui::rgb(21, 23, 26);
        cell.border = ui::Border{ui::rgb(36, 40, 45), 1, ui::Radius::all(4)};
        auto col = ui::column<Msg>();
        col.spacing(2);
        for (int i = 0; i < 100; ++i) {
            col.push(ui::row<Msg>(ui::container<Msg>(ui::text("Row " + std::to_string(i)).size(11)).style(cell).padding(4),
                                  ui::button<Msg>(ui::text("Go").size(11)).on_press(i).padding(4),
                                  ui::mouse_area<Msg>(ui::Element<Msg>(ui::container<Msg>(ui::space(20, 10)).style(cell)))
                                      .on_enter(i),
                                  ui::horizontal_space(), ui::text(std::to_string(frame + i)).size(11))
                         .spacing(6));
        }
        return ui::Element<Msg>(ui::container<Msg>(std::move(col)).width(ui::kFill).height(ui::kFill));
    }
};

void RebuildLayoutAndDraw1000Widgets(benchmark::State& state) {
    auto program = std::make_unique<Big>();
    Big& big = *program;
    ui::UserInterface<Msg> ui(std::move(program), {1120, 3000});
    ui::Recording rec;
    for (auto _ : state) {
        ++big.frame;  // the texts change, as live values do
        ui.rebuild();
        rec.clear();
        ui::RecordingCanvas canvas(rec);
        ui.draw(canvas);
        benchmark::DoNotOptimize(rec.commands.data());
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RebuildLayoutAndDraw1000Widgets)->Unit(benchmark::kMicrosecond);

void DispatchACursorMoveTo1000Widgets(benchmark::State& state) {
    ui::UserInterface<Msg> ui(std::make_unique<Big>(), {1120, 3000});
    float y = 0;
    for (auto _ : state) {
        y = y > 2000 ? 0 : y + 1;
        ui.dispatch(ui::CursorMoved{{400, y}});
    }
}
BENCHMARK(DispatchACursorMoveTo1000Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace
