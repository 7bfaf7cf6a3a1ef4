#pragma once
// The effects page: the "Chain" card with one rack row per slot (handle, On toggle, name, Mix knob
// and value; press to select, drag onto another row to move the effect there) and the selected
// effect's card with its panel. GUI thread; rebuilt on every view build.
#include <atomic>
#include <functional>
#include <span>

#include "korvane/effects/chain.h"
#include "lumbrel/fx_rack/fx_page_state.h"
#include "lumbrel/panels/fx_panel.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/widgets/param_toggle.h"
#include "toolkit/ui/widgets/mouse_area.h"

namespace lumbrel {

// Element i of a shared float array as one whole load, or 0 past its end.
float value_or_zero(const LiveFloats& values, size_t i);
float value_or_zero(std::span<const std::atomic<float>> values, size_t i);

// The two rotor positions the rotary display shows: from `state.rotor_source`, else from the
// effects' own array; absent with fewer than two elements.
RotorAngles read_rotor_angles(const FxPageState& state, const FxParams& fx);

// A rack row's container: raised while selected, outlined in the accent while it is a drop target.
ui::ContainerStyle rack_button_style(ui::Color accent, bool selected, bool drop_target);

ui::Element<FxPageMessage> view_rack_row(const FxPageState& state, uint64_t slot, FxKind kind, const FxParams& fx);

// The chain card's column: the eight rows in chain order and the hint at the bottom.
ui::Element<FxPageMessage> view_rack_rows(const FxPageState& state, const FxParams& fx);

// The selected card's header toggle.
ui::Element<ParamGesture> fx_card_toggle(const FxPageState& state, const FxParams& fx);

// The page. `wrap_page` turns page messages and `wrap_param` gestures into the editor's message;
// the knob factory and the modulation lookup are handed on to the panel.
template <class M>
ui::Element<M> view_fx_page(const FxPageState& state, const FxParams& fx,
                            const std::function<M(FxPageMessage)>& wrap_page, const FxKnobFactory<M>& knob_factory,
                            const FxModValueFn& mod_value, const std::function<M(ParamGesture)>& wrap_param) {
    auto mix_caption = ui::text("Mix").size(11.0f).line_height(1.3f).color(ui::rgb(126, 132, 140)).width(68.0f);
    auto chain = titled_card<M>("Chain", ui::Element<M>(std::move(mix_caption)), view_rack_rows(state, fx).map(wrap_page));
    chain.width(330.0f).height(ui::kFill);

    const auto kind = FxKind(state.selected < korvane::params::fx::kFxKindCount ? state.selected : 1);
    auto panel = view_fx_panel<M>(kind, fx, state.accent, knob_factory, mod_value, wrap_param,
                                  read_rotor_angles(state, fx));
    auto selected = titled_card<M>(korvane::params::fx::fx_kind_name(kind), fx_card_toggle(state, fx).map(wrap_param),
                                   std::move(panel));
    selected.width(ui::kFill).height(ui::kFill);
    return ui::row<M>(std::move(chain), std::move(selected)).spacing(3.0f).height(ui::kFill);
}

}  // namespace lumbrel
