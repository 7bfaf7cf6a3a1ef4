#pragma once
// The two closures through which the effect panels build modulation-aware knobs and read the
// modulated values of effect destinations. The root view builds both per view build.
#include <cstdint>
#include <functional>
#include <optional>

#include "korvane/params/fx.h"
#include "lumbrel/modulation/interaction.h"
#include "lumbrel/widgets/knob.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

// Effect destination 0..22 and a filled knob record -> the knob with its modulation layer,
// publishing the editor's message.
template <class M>
using FxKnobFactory = std::function<ui::Element<M>(uint8_t fx_dest, Knob knob)>;

// Effect destination 0..22 -> the normalised live value of its parameter while a slot routes to it
// and live offsets exist; else nothing.
using FxModValueFn = std::function<std::optional<float>(uint8_t fx_dest)>;

// The state, effects and matrix must outlive the closure (they are the editor's own).
FxModValueFn fx_mod_value_fn(const ModUiState& state, const korvane::params::fx::FxParams& fx,
                             const ModMatrixParams& matrix);

// The same, evaluated once.
std::optional<float> fx_mod_value(const ModUiState& state, const korvane::params::fx::FxParams& fx,
                                  const ModMatrixParams& matrix, uint8_t fx_dest);

}  // namespace lumbrel
