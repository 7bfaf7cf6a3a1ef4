#include "lumbrel/fx_rack/fx_page_state.h"

#include <algorithm>
#include <utility>

#include "korvane/effects/chain.h"
#include "korvane/params/fx_updates.h"

namespace lumbrel {

namespace {

// The release that ends a row drag: moves the pressed effect to the hovered slot.
FxPageAction drop_row(FxPageState& state, const FxParams& fx) {
    const uint8_t pressed = std::exchange(state.pressed, kNoFx);
    if (pressed == kNoFx || !state.hovered_slot) return FxPageAction::nothing();
    const uint64_t target = *state.hovered_slot;

    auto order = korvane::effects::read_fx_order(fx);
    const auto it = std::find(order.begin(), order.end(), FxKind(pressed));
    if (it == order.end() || target >= order.size()) return FxPageAction::nothing();
    const auto source = uint64_t(it - order.begin());
    if (source == target) return FxPageAction::nothing();

    // Remove, then insert: the effects between the two slots shift one slot towards the source.
    if (source < target) std::rotate(order.begin() + source, order.begin() + source + 1, order.begin() + target + 1);
    else std::rotate(order.begin() + target, order.begin() + source, order.begin() + source + 1);
    return {FxPageAction::Kind::Apply, {}, korvane::params::fx::set_fx_order(fx, order)};
}

}  // namespace

FxPageAction update_fx_page(FxPageState& state, const FxPageMessage& message, const FxParams& fx) {
    using Kind = FxPageMessage::Kind;
    switch (message.kind) {
        case Kind::Begin:
        case Kind::Set:
        case Kind::End:
        case Kind::SetOnce: return {FxPageAction::Kind::Forward, message.gesture, {}};
        case Kind::Select:
            if (message.fx >= korvane::params::fx::kFxKindCount) return FxPageAction::nothing();
            state.selected = message.fx;
            state.pressed = message.fx;
            return FxPageAction::nothing();
        case Kind::SlotEntered: state.hovered_slot = message.slot; return FxPageAction::nothing();
        case Kind::SlotExited:
            // The next row's enter may arrive before this row's exit.
            if (state.hovered_slot == message.slot) state.hovered_slot.reset();
            return FxPageAction::nothing();
        case Kind::Released: return drop_row(state, fx);
    }
    return FxPageAction::nothing();
}

}  // namespace lumbrel
