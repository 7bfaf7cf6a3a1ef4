#pragma once
// The modulation overlay under every page (source chips with live meters, the hint, the notice
// line, and while a source is armed the armed chip with "Done"), and the small pieces the other
// modulation views share: chips, the dragged ghost, route-badge strips that make parameters
// without a knob into drop targets, the route tooltip, amount bars and source badges.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumbrel/modulation/interaction.h"
#include "toolkit/ui/widgets/stack.h"
#include "toolkit/ui/widgets/text.h"

namespace lumbrel {

// The overlay's groups of sources.
inline constexpr uint8_t kVoiceSources[] = {0, 1, 2, 3, 9};
inline constexpr uint8_t kPlaySources[] = {4, 5, 6, 7, 8, 10, 11, 12};

// The short label of a destination on a route-badge strip ("Pitch", "All", "Prob"); else empty.
std::string_view route_badge_label(uint8_t dest);

// A vertical bar `width` wide over the full height of its row, on a track of the colour darkened
// by half: the lower |value| (at most 1) of it filled, or all of it without a value.
ui::Element<ModMessage> amount_bar(ui::Color colour, std::optional<float> value, float width);
// The source's two-letter code, Geist Mono Medium 10.5.
ui::Text source_badge_label(uint8_t source, ui::Color colour);
// The box of every tooltip of the modulation views.
ui::Element<ModMessage> tooltip_text(std::string text);

ui::Element<ModMessage> view_source_chips(const std::shared_ptr<const LiveFloats>& levels,
                                          std::span<const uint8_t> sources);
ui::Element<ModMessage> view_source_ghost(uint8_t source);
ui::Element<ModMessage> view_mod_overlay(const ModUiState& state);

// Drop targets for destinations without a knob: a badge per destination with a stripe per route.
ui::Element<ModMessage> view_route_badges(const ModUiState& state, std::span<const uint8_t> dests,
                                          const ModMatrixParams& matrix);
// `element` with a tooltip listing `routes` (and `hint`), unless a source is dragged or armed or
// there are no routes.
ui::Element<ModMessage> view_source_badges(uint8_t dragged, uint8_t armed, ui::Element<ModMessage> element,
                                           const std::vector<RouteToDest>& routes, std::optional<std::string> hint);

// Reports the cursor entering and leaving `content` as TargetEntered / TargetExited of `dest`.
// The exit names the destination that was entered, so a target that changes under the cursor
// never leaves a stale hover behind.
ui::Element<ModMessage> drop_target_area(ui::Element<ModMessage> content, uint8_t dest);

// The page with the dragged source's chip pinned above it at the cursor while a drag runs.
template <class M, class Wrap>
ui::Element<M> view_with_drag_ghost(const ModUiState& state, ui::Element<M> page, Wrap wrap) {
    auto layers = ui::stack<M>();
    layers.push(std::move(page));
    if (state.dragged != kNoSource)
        layers.push_pinned(view_source_ghost(state.dragged).map(std::move(wrap)), state.cursor + ui::Point{12.0f, 8.0f});
    return layers;
}

}  // namespace lumbrel
