#pragma once
// A program built from lambdas and a runtime driven like a window drives it.
#include <functional>
#include <memory>
#include <vector>

#include "ui/ui.h"

namespace test {

template <class M>
struct LambdaProgram final : ui::Program<M> {
    std::function<ui::Element<M>(ui::Size)> view_fn;
    std::function<std::vector<ui::Subscription<M>>()> subscriptions_fn;
    std::function<ui::Task(const M&)> task_fn;
    std::vector<M> received;

    ui::Task update(M message) override {
        received.push_back(message);
        return task_fn ? task_fn(message) : ui::Task::none();
    }
    ui::Element<M> view(ui::Size window) const override { return view_fn(window); }
    std::vector<ui::Subscription<M>> subscriptions() const override {
        return subscriptions_fn ? subscriptions_fn() : std::vector<ui::Subscription<M>>{};
    }
};

template <class M>
class Harness {
public:
    explicit Harness(std::function<ui::Element<M>(ui::Size)> view, ui::Size window = {400, 300}) {
        auto p = std::make_unique<LambdaProgram<M>>();
        p->view_fn = std::move(view);
        program_ = p.get();
        ui_ = std::make_unique<ui::UserInterface<M>>(std::move(p), window);
        ui_->set_services(&clock, &clipboard, nullptr);
    }

    LambdaProgram<M>& program() { return *program_; }
    ui::UserInterface<M>& ui() { return *ui_; }
    std::vector<M>& received() { return program_->received; }

    void move(float x, float y) { ui_->dispatch(ui::CursorMoved{{x, y}}); }
    void press(ui::MouseButton b = ui::MouseButton::Left) { ui_->dispatch(ui::ButtonPressed{b}); }
    void release(ui::MouseButton b = ui::MouseButton::Left) { ui_->dispatch(ui::ButtonReleased{b}); }
    void click(float x, float y) { move(x, y); press(); release(); }
    void key(ui::NamedKey named, ui::Modifiers mods = {}) {
        ui::KeyInfo k;
        k.named = named;
        k.modifiers = mods;
        ui_->dispatch(ui::KeyPressed{k});
    }
    void type(std::string_view text) {
        ui::KeyInfo k;
        k.text = ui::SmallText(text);
        k.character = char32_t(text.empty() ? 0 : text[0]);
        ui_->dispatch(ui::KeyPressed{k});
    }
    void chord(ui::PhysicalKey physical, char32_t ch, ui::Modifiers mods) {
        ui::KeyInfo k;
        k.physical = physical;
        k.character = ch;
        k.modifiers = mods;
        ui_->dispatch(ui::KeyPressed{k});
    }
    ui::Recording draw() {
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        ui_->draw(canvas);
        return rec;
    }

    ui::ManualClock clock;
    ui::MemoryClipboard clipboard;

private:
    LambdaProgram<M>* program_ = nullptr;
    std::unique_ptr<ui::UserInterface<M>> ui_;
};

}  // namespace test
