/*
 * Works out where modulation puts an effect parameter, as a normalised value for the knobs, or
 * nothing when no offsets are present or no matrix slot targets it.
 */
#include "lumbrel/modulation/fx_knob_factory.h"

#include <algorithm>

#include "korvane/params/fx_lookup.h"

namespace lumbrel {

std::optional<float> fx_mod_value(const ModUiState& state, const korvane::params::fx::FxParams& fx,
                                  const ModMatrixParams& matrix, uint8_t fx_dest) {
    namespace kfx = korvane::params::fx;
    if (!state.mod_offsets || fx_dest >= kfx::kFxDestCount) return std::nullopt;
    const plug::FloatParam* param = kfx::fx_dest_param(fx, fx_dest);
    if (param == nullptr) return std::nullopt;
    // The matrix numbers effect destinations from kFirstFxModDest, so effect destination 3 is that
    // constant plus 3.
    const uint8_t dest = uint8_t(kfx::kFirstFxModDest + fx_dest);
    const ModSlots slots = read_mod_slots(matrix);
    if (std::none_of(slots.begin(), slots.end(), [&](const ModSlotValues& s) { return s.destination == dest; }))
        return std::nullopt;
    // The offset is applied to the plain value and the result normalised afterwards.
    const float value = kfx::fx_modulated_value(fx, fx_dest, param->plain_value(), state.mod_offsets->load(dest));
    return param->plain_to_normalized(value);
}

FxModValueFn fx_mod_value_fn(const ModUiState& state, const korvane::params::fx::FxParams& fx,
                             const ModMatrixParams& matrix) {
    // Captures by reference: the state, effects and matrix must outlive the returned function.
    return [&state, &fx, &matrix](uint8_t fx_dest) { return fx_mod_value(state, fx, matrix, fx_dest); };
}

}  // namespace lumbrel
