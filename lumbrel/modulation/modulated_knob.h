#pragma once
// Knobs whose parameter is a modulation destination: the kit's knob with the modulation layer of
// `decorate_mod_knob` filled in, the route tooltip, and the knob made a drop target. The synth
// page uses the voice twin; the effect panels get the effect twin through `FxKnobFactory`.
#include <cstdint>
#include <utility>

#include "korvane/params/fx.h"
#include "lumbrel/modulation/fx_knob_factory.h"
#include "lumbrel/modulation/interaction.h"
#include "lumbrel/widgets/knob.h"

namespace lumbrel {

// `dest` is a voice destination (ModDest 1..15).
ui::Element<ModMessage> view_modulated_knob(const ModUiState& state, Knob knob, uint8_t dest,
                                            const ModMatrixParams& matrix);
// `fx_dest` is an effect destination 0..22 (ModDest 16 + fx_dest).
ui::Element<ModMessage> view_fx_modulated_knob(const ModUiState& state, Knob knob, uint8_t fx_dest,
                                               const ModMatrixParams& matrix,
                                               const korvane::params::fx::FxParams& fx);

// The closure the effects page builds its knobs with; `wrap` turns a ModMessage into M. The
// state, matrix and effects must outlive it (they are the editor's own).
template <class M, class Wrap>
FxKnobFactory<M> fx_knob_factory(const ModUiState& state, const ModMatrixParams& matrix,
                                 const korvane::params::fx::FxParams& fx, Wrap wrap) {
    return [&state, &matrix, &fx, wrap = std::move(wrap)](uint8_t fx_dest, Knob knob) -> ui::Element<M> {
        return view_fx_modulated_knob(state, std::move(knob), fx_dest, matrix, fx).map(wrap);
    };
}

}  // namespace lumbrel
