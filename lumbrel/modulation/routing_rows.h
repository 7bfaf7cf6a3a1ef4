#pragma once
// The rows of the routing card: one used modulation slot per row, edited completely in place
// (source, destination and via pickers, a bipolar amount slider with its text, the polarity
// button, bypass by a click on the source badge, "×" to clear). Rows write only through SetOnce
// gestures and ClearSlot; entering and leaving a row lights the slot's destination.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lumbrel/modulation/interaction.h"

namespace lumbrel {

struct RouteRowContext {
    size_t rows_per_column = 4;
    const ModUiState& state;
    const ModMatrixParams& matrix;
};

// A column of rows for the given slot indices (each below 8), as high as `rows_per_column` rows.
ui::Element<ModMessage> view_route_rows(const RouteRowContext& context, std::span<const size_t> slots);

// The destination options: 1..38 (None is never offered).
std::vector<uint8_t> routable_destinations();
// The via options: 0 ("—") first, then source + 1 for each offered source, in source order.
std::vector<uint8_t> offered_via_choices(std::span<const uint8_t> offered_sources);
// "—" for 0, "× E1" ... for 1..13.
std::string fmt_via_code(const uint8_t& via);
// The sources the pickers offer: the state's list, or all 13.
std::vector<uint8_t> offered_sources(const ModUiState& state);

}  // namespace lumbrel
