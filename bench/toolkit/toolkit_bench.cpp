// Rebuilding, diffing and laying out a view of 1,000 widgets, and drawing it to the recording
// canvas: the goal is at least 500 frames a second on one core (under 2 ms each); the same view
// drawn and rasterized by the CPU renderer. Then the views whose cost the label cache and the
// redraw without rebuild cut: 24 pick lists, a 150-row list rebuilt, and a hover across it. Last,
// the damage step of a frame where many small parts move: well under a millisecond at any count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/damage.h"
#include "toolkit/ui/ui.h"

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

// The frame a window without OpenGL shows: 1120 x 800 pixels of the view cleared, drawn and
// rasterized on the CPU.
void DrawAndRasterize1000WidgetsOnTheCpu(benchmark::State& state) {
    ui::UserInterface<Msg> ui(std::make_unique<Big>(), {1120, 800});
    ui::SoftwareCanvas target;
    target.resize(1120, 800);
    for (auto _ : state) {
        target.clear(ui::Color::black());
        target.begin_frame({1120, 800}, 1.0f);
        ui.draw(target.canvas());
        target.end_frame();
        benchmark::DoNotOptimize(target.pixels());
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DrawAndRasterize1000WidgetsOnTheCpu)->Unit(benchmark::kMillisecond);

void DispatchACursorMoveTo1000Widgets(benchmark::State& state) {
    ui::UserInterface<Msg> ui(std::make_unique<Big>(), {1120, 3000});
    float y = 0;
    for (auto _ : state) {
        y = y > 2000 ? 0 : y + 1;
        ui.dispatch(ui::CursorMoved{{400, y}});
    }
}
BENCHMARK(DispatchACursorMoveTo1000Widgets)->Unit(benchmark::kMicrosecond);

// A modulation-page-shaped view: 8 routing rows of 3 pick lists each, with labels.
struct PickLists final : ui::Program<Msg> {
    std::vector<std::string> sources = {"Env 1", "Env 2", "LFO 1", "LFO 2", "Velocity", "Key track", "Mod wheel",
                                        "Pitch bend", "Aftertouch", "Random", "Breath", "Pedal", "Pedal latch"};
    std::vector<std::string> destinations;
    PickLists() {
        for (int i = 0; i < 39; ++i) destinations.push_back("Destination " + std::to_string(i));
    }
    ui::Task update(Msg) override { return ui::Task::none(); }
    ui::Element<Msg> view(ui::Size) const override {
        auto col = ui::column<Msg>().spacing(4);
        auto label = [](const std::string& s) { return s; };
        for (int i = 0; i < 8; ++i) {
            col.push(ui::row<Msg>(ui::text("Slot " + std::to_string(i + 1)).size(11),
                                  ui::pick_list<Msg, std::string>(sources, sources[size_t(i)], label,
                                                                  [i](const std::string&) { return i; })
                                      .text_size(11),
                                  ui::pick_list<Msg, std::string>(destinations, destinations[size_t(i)], label,
                                                                  [i](const std::string&) { return i; })
                                      .text_size(11),
                                  ui::pick_list<Msg, std::string>(sources, std::nullopt, label,
                                                                  [i](const std::string&) { return i; })
                                      .placeholder("Via")
                                      .text_size(11))
                         .spacing(6));
        }
        return ui::Element<Msg>(ui::container<Msg>(std::move(col)).width(ui::kFill).height(ui::kFill));
    }
};

void Rebuild24PickLists(benchmark::State& state) {
    ui::UserInterface<Msg> ui(std::make_unique<PickLists>(), {1120, 800});
    for (auto _ : state) ui.rebuild();
}
BENCHMARK(Rebuild24PickLists)->Unit(benchmark::kMicrosecond);

// A preset-browser-shaped list: 150 rows of a name and a type in a scrollable.
struct LongList final : ui::Program<Msg> {
    ui::Task update(Msg) override { return ui::Task::none(); }
    ui::Element<Msg> view(ui::Size) const override {
        auto col = ui::column<Msg>();
        for (int i = 0; i < 150; ++i)
            col.push(ui::button<Msg>(ui::row<Msg>(ui::text("Factory sound " + std::to_string(i)).size(12), ui::horizontal_space(),
                                                  ui::text(i % 2 ? "Pad" : "Bass").size(10))
                                         .width(ui::kFill))
                         .on_press(i)
                         .width(ui::kFill));
        return ui::Element<Msg>(ui::scrollable<Msg>(std::move(col)).height(ui::kFill));
    }
};

void Rebuild150RowList(benchmark::State& state) {
    ui::UserInterface<Msg> ui(std::make_unique<LongList>(), {400, 600});
    for (auto _ : state) ui.rebuild();
}
BENCHMARK(Rebuild150RowList)->Unit(benchmark::kMicrosecond);

// Hovering across the 150 rows: each move changes a button's look (a redraw, no message).
void HoverAcross150RowList(benchmark::State& state) {
    ui::UserInterface<Msg> ui(std::make_unique<LongList>(), {400, 600});
    float y = 0;
    for (auto _ : state) {
        y = y > 590 ? 0 : y + 7;
        ui.dispatch(ui::CursorMoved{{200, y}});
    }
}
BENCHMARK(HoverAcross150RowList)->Unit(benchmark::kMicrosecond);

// `count` places for 6 x 6 dots in a 1120 x 800 window, on a grid of 14 x 16 cells (so no two touch),
// picked at random.
std::vector<ui::Point> scattered_dots(int count) {
    std::vector<ui::Point> places;
    for (int row = 0; row < 50; ++row)
        for (int col = 0; col < 80; ++col) places.push_back({float(col * 14), float(row * 16)});
    std::shuffle(places.begin(), places.end(), std::mt19937(5));
    places.resize(size_t(std::min<int>(count, int(places.size()))));
    return places;
}

// Joining the damage rectangles of `count` separate small parts into the few regions painted.
void MergeScatteredDamage(benchmark::State& state) {
    std::vector<ui::PixelRect> rects;
    for (ui::Point p : scattered_dots(int(state.range(0)))) rects.push_back({int(p.x), int(p.y), 6, 6});
    const ui::PixelRect window{0, 0, 1120, 800};
    for (auto _ : state) benchmark::DoNotOptimize(ui::merge_regions(rects, window).data());
}
BENCHMARK(MergeScatteredDamage)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// A whole frame's damage step where `count` small dots each move a pixel: recording, matching the
// commands with the last frame's, and the regions.
void DamageOfManyMovingDots(benchmark::State& state) {
    const std::vector<ui::Point> dots = scattered_dots(int(state.range(0)));
    ui::DamageTracker tracker;
    float shift = 0.0f;
    auto draw = [&](ui::Canvas& c) {
        c.fill_rect({0, 0, 1120, 800}, ui::rgb(8, 9, 10));
        for (ui::Point p : dots) c.fill_rect({p.x + shift, p.y, 4, 4}, ui::rgb(255, 138, 61));
    };
    tracker.record({1120, 800}, 1.0f, draw);
    for (auto _ : state) {
        shift = shift > 0.0f ? 0.0f : 1.0f;
        benchmark::DoNotOptimize(tracker.record({1120, 800}, 1.0f, draw).data());
    }
}
BENCHMARK(DamageOfManyMovingDots)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
