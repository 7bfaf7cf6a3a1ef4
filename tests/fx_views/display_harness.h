#pragma once
// One display filling a window, driven as the window would drive it, with a host that records the
// gestures and applies them to the parameters.
#include <functional>
#include <memory>

#include "tests/fx_views/fx_page_harness.h"

namespace fx_test {

struct DisplayProgram final : ui::Program<ParamGesture> {
    std::function<ui::Element<ParamGesture>()> make;
    HostLog host;

    ui::Task update(ParamGesture g) override {
        host.apply(g);
        return ui::Task::none();
    }
    ui::Element<ParamGesture> view(ui::Size) const override { return make(); }
};

struct DisplayUi {
    DisplayProgram* program = nullptr;
    std::unique_ptr<ui::UserInterface<ParamGesture>> ui;
    ui::ManualClock clock;
    ui::MemoryClipboard clipboard;

    DisplayUi(std::function<ui::Element<ParamGesture>()> make, ui::Size window = {416, 216}) {
        auto p = std::make_unique<DisplayProgram>();
        p->make = std::move(make);
        program = p.get();
        ui = std::make_unique<ui::UserInterface<ParamGesture>>(std::move(p), window);
        ui->set_services(&clock, &clipboard, nullptr);
    }
    HostLog& host() { return program->host; }
    std::vector<ParamGesture>& gestures() { return program->host.gestures; }
    void move(ui::Point p) { ui->dispatch(ui::CursorMoved{p}); }
    void press() { ui->dispatch(ui::ButtonPressed{ui::MouseButton::Left}); }
    void release() { ui->dispatch(ui::ButtonReleased{ui::MouseButton::Left}); }
    void leave() { ui->dispatch(ui::CursorLeft{}); }
    // A dialog or another window takes the keyboard focus.
    void focus_lost() { ui->dispatch(ui::WindowFocusLost{}); }
    void later(double ms = 500.0) { clock.advance(ms); }
    // Press and release at p, well apart in time from any click before.
    void click(ui::Point p) {
        later();
        move(p);
        press();
        release();
    }
    void double_click(ui::Point p) {
        later();
        move(p);
        press();
        release();
        clock.advance(50.0);
        press();
        release();
    }
    ui::CursorKind cursor() const { return ui->cursor_kind(); }
};

// The kinds and targets of a gesture list, for table comparisons.
struct G {
    ParamGesture::Kind kind;
    plug::Param* param;
    friend bool operator==(const G&, const G&) = default;
};
inline std::vector<G> kinds(const std::vector<ParamGesture>& gs) {
    std::vector<G> out;
    for (const auto& g : gs) out.push_back({g.kind, g.target.param});
    return out;
}
inline G begin_on(plug::Param* p) { return {ParamGesture::Kind::Begin, p}; }
inline G set_on(plug::Param* p) { return {ParamGesture::Kind::Set, p}; }
inline G end_on(plug::Param* p) { return {ParamGesture::Kind::End, p}; }

}  // namespace fx_test
