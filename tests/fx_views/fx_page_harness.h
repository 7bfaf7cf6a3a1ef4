/*
 * Drives the effects page with synthetic window events and logs the parameter gestures that
 * result. FxPageUi owns the parameters and the user interface, which in turn owns the
 * FxPageProgram. Events come back to the program as messages: parameter gestures go straight to
 * the HostLog, while page messages change the page state and may produce gestures or updates that
 * end in the same log. The view is built from that state and the parameters, so a test that
 * changes either directly has to rebuild before it draws or sends more events.
 */
#pragma once
// The effects page in a small program that stands in for the editor and the host: page messages
// go through update_fx_page, gestures are recorded and applied to the parameters as a host would.
#include <memory>
#include <variant>
#include <vector>

#include "korvane/params/fx.h"
#include "lumbrel/fx_rack/fx_page_view.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/widgets/knob.h"
#include "toolkit/ui/ui.h"

namespace fx_test {

using namespace lumbrel;
using Msg = std::variant<FxPageMessage, ParamGesture>;

// What the host saw, in order.
struct HostLog {
    std::vector<ParamGesture> gestures;

    void apply(const ParamGesture& g) {
        gestures.push_back(g);
        // Begin and End are only logged; the parameter's value moves on Set and SetOnce alone.
        if (g.kind == ParamGesture::Kind::Set || g.kind == ParamGesture::Kind::SetOnce)
            g.target.param->set_normalized(g.normalized);
    }
    // Every Begin has exactly one End on the same parameter, in order, and none is left open.
    ::testing::AssertionResult balanced() const {
        // Gestures may overlap on different parameters: Begin A, Begin B, End A, End B passes, but
        // a second Begin A before End A fails.
        std::vector<plug::Param*> open;
        for (const auto& g : gestures) {
            if (g.kind == ParamGesture::Kind::Begin) {
                if (std::find(open.begin(), open.end(), g.target.param) != open.end())
                    return ::testing::AssertionFailure() << "second Begin on " << g.target.param->name();
                open.push_back(g.target.param);
            } else if (g.kind == ParamGesture::Kind::End) {
                auto it = std::find(open.begin(), open.end(), g.target.param);
                if (it == open.end()) return ::testing::AssertionFailure() << "End without Begin on " << g.target.param->name();
                open.erase(it);
            } else if (g.kind == ParamGesture::Kind::Set) {
                // SetOnce is not tested here, so it may stand alone without a Begin and End around
                // it.
                if (std::find(open.begin(), open.end(), g.target.param) == open.end())
                    return ::testing::AssertionFailure() << "Set outside a gesture on " << g.target.param->name();
            }
        }
        if (!open.empty()) return ::testing::AssertionFailure() << open.size() << " gestures left open";
        return ::testing::AssertionSuccess();
    }
};

// A knob factory without a modulation layer.
inline FxKnobFactory<Msg> plain_knob_factory() {
    // The first argument is ignored, so a knob is built the same way whatever index it is given.
    return [](uint8_t, Knob k) { return knob(std::move(k)).map([](ParamGesture g) { return Msg(g); }); };
}

struct FxPageProgram final : ui::Program<Msg> {
    // Held by reference: the parameters must outlive the program, as they do in FxPageUi, where fx
    // is declared before ui and so destroyed after it.
    FxParams& fx;
    FxPageState state;
    HostLog host;
    FxModValueFn mod_value;
    float scale = 1.0f;

    explicit FxPageProgram(FxParams& f) : fx(f) {}

    ui::Task update(Msg m) override {
        if (auto* g = std::get_if<ParamGesture>(&m)) {
            host.apply(*g);
            return ui::Task::none();
        }
        FxPageAction a = update_fx_page(state, std::get<FxPageMessage>(m), fx);
        if (a.kind == FxPageAction::Kind::Forward) host.apply(a.gesture);
        // Each update is logged as a complete Begin, Set, End on its own parameter, which keeps
        // balanced() true; two updates add six entries to the log.
        for (const auto& u : a.updates) {
            host.apply(ParamGesture::begin({u.target}));
            host.apply(ParamGesture::set({u.target}, u.normalized));
            host.apply(ParamGesture::end({u.target}));
        }
        return ui::Task::none();
    }
    ui::Element<Msg> view(ui::Size) const override {
        // Stays in scope until the return, so the page and its padding are both built under this
        // program's scale.
        ScopedUiScale s(scale);
        std::function<Msg(FxPageMessage)> wrap_page = [](FxPageMessage p) { return Msg(p); };
        std::function<Msg(ParamGesture)> wrap_param = [](ParamGesture g) { return Msg(g); };
        ui::ContainerStyle root;
        root.background = ui::rgb(8, 9, 10);
        root.text_color = ui::rgb(233, 235, 238);
        auto page = ui::container<Msg>(view_fx_page<Msg>(state, fx, wrap_page, plain_knob_factory(), mod_value, wrap_param));
        page.width(ui::kFill).height(ui::kFill).padding(ui_px_8()).style(root);
        return page;
    }
    // The editor's release listener: every left release becomes Released.
    std::vector<ui::Subscription<Msg>> subscriptions() const override {
        // The status is ignored, so a release that a widget has already handled still becomes
        // Released, wherever the pointer is. Other events and other buttons give no message.
        return {[](const ui::Event& e, ui::Status) -> std::optional<Msg> {
            if (auto* r = std::get_if<ui::ButtonReleased>(&e); r && r->button == ui::MouseButton::Left)
                return Msg(FxPageMessage::released());
            return std::nullopt;
        }};
    }
};

struct FxPageUi {
    FxParams fx = korvane::params::fx::default_fx_params();
    // Not owned: it points at the program inside ui and is valid only as long as ui keeps it.
    FxPageProgram* program = nullptr;
    std::unique_ptr<ui::UserInterface<Msg>> ui;
    ui::ManualClock clock;
    ui::MemoryClipboard clipboard;

    explicit FxPageUi(ui::Size window = {1120, 620}, float scale = 1.0f) {
        auto p = std::make_unique<FxPageProgram>(fx);
        p->scale = scale;
        // Taken before the move below, which leaves p null; the program itself stays at the same
        // address.
        program = p.get();
        ui = std::make_unique<ui::UserInterface<Msg>>(std::move(p), window);
        ui->set_services(&clock, &clipboard, nullptr);
    }
    // Press and release carry no position, so a test moves the pointer to its target first.
    void move(float x, float y) { ui->dispatch(ui::CursorMoved{{x, y}}); }
    void press() { ui->dispatch(ui::ButtonPressed{ui::MouseButton::Left}); }
    void release() { ui->dispatch(ui::ButtonReleased{ui::MouseButton::Left}); }
    // A dialog or another window takes the keyboard focus.
    void focus_lost() { ui->dispatch(ui::WindowFocusLost{}); }
    void select(FxKind kind) {
        // Written straight into the state without a message, so nothing reaches the host log, and
        // the rebuild is what brings the new selection into the view.
        program->state.selected = uint8_t(kind);
        ui->rebuild();
    }
};

}  // namespace fx_test
