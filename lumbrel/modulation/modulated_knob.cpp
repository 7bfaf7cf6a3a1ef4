/*
 * Dresses a plain knob in its modulation and makes it a drop target. Both entry points meet in
 * `decorated`, which gets the modulation layer from `decorate_mod_knob`, copies it into the knob's
 * own fields, and then wraps the finished knob. They differ in how the destination is numbered and
 * in the value map they pass.
 */
#include "lumbrel/modulation/modulated_knob.h"

#include "korvane/params/fx_lookup.h"
#include "lumbrel/modulation/knob_decoration.h"
#include "lumbrel/modulation/overlay.h"

namespace lumbrel {
namespace {

ui::Element<ModMessage> decorated(const ModUiState& state, Knob knob, uint8_t dest, const ModMatrixParams& matrix,
                                  const ModValueMap& map) {
    // Guards the downcast below. A knob with no parameter, or one that is not a float, comes back
    // plain, with no ring, tooltip or drop target.
    if (knob.param.param == nullptr || knob.param.kind() != plug::ParamKind::Float)
        return lumbrel::knob(std::move(knob)).map(ModMessage::param);
    const auto& param = static_cast<const plug::FloatParam&>(*knob.param.param);
    KnobDecoration d = decorate_mod_knob(state, matrix, param, dest, map);
    if (d.ring) knob.mod_range = KnobModRange{std::move(d.ring->colours), d.ring->lo, d.ring->hi};
    if (d.route_arm)
        knob.route_arm = KnobRouteArm{std::move(d.route_arm->drag_updates), std::move(d.route_arm->click_updates),
                                      ParamRef{d.route_arm->amount}};
    knob.live_value = d.live_value;
    if (d.ring_target) knob.ring_target = ParamRef{d.ring_target};
    knob.drop_highlight = d.drop_highlight;
    knob.highlighted = d.highlighted;
    // The drop target goes on last, outside the tooltip, because `view_source_badges` returns the
    // bare knob while a source is dragged or armed, which is when the target is needed.
    auto element = view_source_badges(state.dragged, state.armed, lumbrel::knob(std::move(knob)).map(ModMessage::param),
                                      d.routes, std::move(d.hint));
    return drop_target_area(std::move(element), dest);
}

}  // namespace

ui::Element<ModMessage> view_modulated_knob(const ModUiState& state, Knob knob, uint8_t dest,
                                            const ModMatrixParams& matrix) {
    return decorated(state, std::move(knob), dest, matrix, ModValueMap{});
}

ui::Element<ModMessage> view_fx_modulated_knob(const ModUiState& state, Knob knob, uint8_t fx_dest,
                                               const ModMatrixParams& matrix,
                                               const korvane::params::fx::FxParams& fx) {
    namespace kfx = korvane::params::fx;
    // A number past the effect destinations yields a plain knob. Others are shifted into the
    // matrix's numbering: 5 becomes 21.
    if (fx_dest >= kfx::kFxDestCount) return lumbrel::knob(std::move(knob)).map(ModMessage::param);
    return decorated(state, std::move(knob), uint8_t(kfx::kFirstFxModDest + fx_dest), matrix, ModValueMap{&fx});
}

}  // namespace lumbrel
