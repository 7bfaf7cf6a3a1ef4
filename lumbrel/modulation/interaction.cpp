/*
 * Turns pointer, key and widget messages into edits of the modulation slots. mod_drag_event_filter
 * translates raw window events into messages, and update_modulation applies them to the shared
 * ModUiState and decides what should be written. Routes are read afresh from the matrix for each
 * decision, so ModUiState holds only passing interaction state. A drag needs its messages in
 * order: SourcePressed stores the source and press point, cursor and target messages then update
 * position and hovered target, and SourceReleased picks between a drop and a click.
 */
#include "lumbrel/modulation/interaction.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

namespace lumbrel {
namespace {

using korvane::params::kModDestCount;
using korvane::params::kModSourceCount;

constexpr ui::Millis kNoticeMillis = 4000.0;
constexpr ui::Millis kFlashMillis = 3000.0;
// A press and release on a chip closer than this is a click (arm), not a drag.
constexpr float kClickTravel = 4.0f;

// Destination 0 marks a slot as empty whatever its source says, so an empty slot matches no pair.
bool holds_route(const ModSlotValues& slot, uint8_t source, uint8_t dest) {
    return slot.destination != 0 && slot.source == source && slot.destination == dest;
}

// The lowest free index wins, so a slot cleared in the middle is reused before later ones.
std::optional<size_t> first_empty_slot(const ModSlots& slots) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].destination == 0) return i;
    return std::nullopt;
}

// The first (source, destination) pair, in offer order, that no slot holds yet.
std::optional<ModRoutePair> first_unrouted(const ModSlots& slots, const ModUiState& state) {
    auto try_source = [&](uint8_t s) -> std::optional<ModRoutePair> {
        for (int d = 1; d < kModDestCount; ++d) {
            if (korvane::params::filter_unrouted(slots, s, uint8_t(d)).first != 255) return ModRoutePair{s, uint8_t(d)};
        }
        return std::nullopt;
    };
    // A list that is present is final: once its sources are exhausted no other is tried, and an
    // empty list offers nothing.
    if (state.offered_sources) {
        for (uint8_t s : *state.offered_sources)
            if (auto pair = try_source(s)) return pair;
        return std::nullopt;
    }
    for (int s = 0; s < kModSourceCount; ++s)
        if (auto pair = try_source(uint8_t(s))) return pair;
    return std::nullopt;
}

// Only the destination goes to 0, which is what marks a slot as empty here; its source and amount
// keep their old values.
ParamUpdate clear_slot_update(const ModSlotParams& slot) { return {slot.dst.get(), slot.dst->plain_to_normalized(0.0f)}; }

}  // namespace

ui::Millis ModUiState::now() const {
    // One clock serves every state without its own, so deadlines stored by one call and tested by
    // a later one share the same origin.
    static const ui::SteadyClock steady;
    return (clock ? clock : &steady)->now();
}

// The updates are sent in order, so the source is already right when the destination turns an
// empty slot into a route.
std::vector<ParamUpdate> route_param_updates(const ModSlotParams& slot, uint8_t source, uint8_t dest, float amount) {
    return {
        {slot.src.get(), slot.src->plain_to_normalized(float(source))},
        {slot.dst.get(), slot.dst->plain_to_normalized(float(dest))},
        {slot.amt.get(), slot.amt->plain_to_normalized(amount)},
    };
}

// Duplicates of the pair each get an update, so one click removes the whole connection. An empty
// result means the pair is not routed, which TargetClicked takes as the cue to add it. A dest of 0
// would match slots that are already empty.
std::vector<ParamUpdate> clear_route_updates(const ModMatrixParams& matrix, const ModSlots& slots, uint8_t source,
                                             uint8_t dest) {
    std::vector<ParamUpdate> updates;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].source == source && slots[i].destination == dest) updates.push_back(clear_slot_update(matrix.slots[i]));
    return updates;
}

// Routes come out in slot order; decorate_mod_knob relies on this when it takes the front one as
// the slot a ring drag edits.
std::vector<RouteToDest> routes_to_dests(const ModSlots& slots, std::span<const uint8_t> dests) {
    std::vector<RouteToDest> routes;
    for (size_t i = 0; i < slots.size(); ++i) {
        const ModSlotValues& s = slots[i];
        // Tested before the search, so a 0 among dests cannot pull in empty slots.
        if (s.destination == 0) continue;
        if (std::find(dests.begin(), dests.end(), s.destination) == dests.end()) continue;
        routes.push_back({i, s.amount, s.destination, s.source});
    }
    return routes;
}

// Empty slots pass through as well, so callers must check the destination themselves.
std::vector<ModSlotValues> slots_of_armed(const ModSlots& slots, const ModUiState& state) {
    std::vector<ModSlotValues> out;
    for (const ModSlotValues& s : slots)
        if (state.armed == kNoSource || s.source == state.armed) out.push_back(s);
    return out;
}

std::vector<size_t> collect_slot_indices(const ModSlots& slots) {
    std::vector<size_t> indices;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].destination != 0) indices.push_back(i);
    return indices;
}

// Copies the text, so the view need only stay valid during the call.
void show_notice(ModUiState& state, std::string_view text, bool warning) {
    show_notice_owned(state, std::string(text), warning);
}

void show_notice_owned(ModUiState& state, std::string text, bool warning) {
    state.notice_text = std::move(text);
    state.notice_until = state.now() + kNoticeMillis;
    state.notice_warning = warning;
    state.notice_mod_page = false;
}

// The duplicate test comes before the search for a free slot, so an existing route flashes even
// when all slots are taken, and no notice is raised.
std::optional<ModAction> add_route(ModUiState& state, uint8_t source, uint8_t dest, const ModMatrixParams& matrix) {
    const ModSlots slots = read_mod_slots(matrix);
    // A bypassed route exists too: flash it rather than write a duplicate.
    if (std::any_of(slots.begin(), slots.end(), [&](const ModSlotValues& s) { return holds_route(s, source, dest); })) {
        state.flash_dest = dest;
        state.flash_until = state.now() + kFlashMillis;
        return std::nullopt;
    }
    if (auto slot = first_empty_slot(slots)) {
        // notice_live needs the text, so dropping it hides a notice at once, however much time it
        // had left.
        state.notice_text.reset();
        return ModAction::apply(route_param_updates(matrix.slots[*slot], source, dest, 0.5f));
    }
    show_notice_owned(state, "All " + std::to_string(kSlotCount) + " slots are in use: clear one first", true);
    // Set after the notice is raised, because show_notice_owned clears this flag.
    state.notice_mod_page = state.offer_mod_page_when_full;
    return std::nullopt;
}

std::optional<ModAction> update_modulation(ModUiState& state, const ModMessage& message,
                                           const ModMatrixParams& matrix) {
    using Kind = ModMessage::Kind;
    switch (message.kind) {
        case Kind::Param:
            return ModAction::forward(message.gesture);
        case Kind::CursorMoved:
            state.cursor = message.point;
            return std::nullopt;
        // The release is reported window-wide, so it also arrives when no chip was pressed;
        // dragged is then kNoSource and nothing happens. Clearing dragged first ends the drag on
        // each path below.
        case Kind::SourceReleased: {
            const uint8_t s = state.dragged;
            state.dragged = kNoSource;
            if (s == kNoSource) return std::nullopt;
            // A drop on a target wins over a click, however short the travel.
            if (state.hovered_target != kNoDest) return add_route(state, s, state.hovered_target, matrix);
            // Released 3 px to the right of the press, the chip toggles between armed and
            // disarmed; released 5 px away over no target, the drag just ends and armed keeps its
            // value.
            if (ui::distance(state.cursor, state.press_point) <= kClickTravel) {
                state.armed = state.armed == s ? kNoSource : s;
            }
            return std::nullopt;
        }
        case Kind::DragCancelled:
            state.dragged = kNoSource;
            return std::nullopt;
        case Kind::Dismiss:
            // Backs out one level at a time: with a drag running and a source armed, the first
            // Dismiss drops the drag and the second disarms.
            if (state.dragged != kNoSource) state.dragged = kNoSource;
            else state.armed = kNoSource;
            return std::nullopt;
        case Kind::SourcePressed:
            state.dragged = message.code;
            // The message carries no position, so this is the last one CursorMoved stored; moves
            // must be fed in even while nothing is dragged.
            state.press_point = state.cursor;
            // The press is on a chip, which no drop target contains: a target still marked as
            // hovered vanished or moved under a still cursor, and must not catch this release.
            state.hovered_target = kNoDest;
            return std::nullopt;
        case Kind::SourceEntered:
            state.hovered_source = message.code;
            return std::nullopt;
        case Kind::SourceExited:
            // Only the chip still on record may clear itself. If 3 is entered before the exit of 2
            // arrives, that late exit leaves 3 hovered. Targets and rows follow the same rule.
            if (state.hovered_source == message.code) state.hovered_source = kNoSource;
            return std::nullopt;
        case Kind::TargetEntered:
            state.hovered_target = message.code;
            return std::nullopt;
        case Kind::TargetExited:
            if (state.hovered_target == message.code) state.hovered_target = kNoDest;
            return std::nullopt;
        case Kind::TargetClicked: {
            if (state.armed == kNoSource) return std::nullopt;
            const uint8_t a = state.armed;
            const uint8_t d = message.code;
            auto updates = clear_route_updates(matrix, read_mod_slots(matrix), a, d);
            // This comes before the protection test, so a protected route that is absent can still
            // be added; protection only bars its removal.
            if (updates.empty()) return add_route(state, a, d, matrix);
            if (ModRoutePair{a, d} == state.protected_route) return std::nullopt;
            return ModAction::apply(std::move(updates));
        }
        case Kind::RowEntered:
            // The bound is tested on the 64-bit number before it is narrowed; a row out of range
            // leaves the previous one in place.
            if (message.slot < kSlotCount) state.hovered_row = size_t(message.slot);
            return std::nullopt;
        case Kind::RowExited:
            if (state.hovered_row == message.slot) state.hovered_row.reset();
            return std::nullopt;
        case Kind::AddRoute: {
            const ModSlots slots = read_mod_slots(matrix);
            const auto pair = first_unrouted(slots, state);
            const auto slot = first_empty_slot(slots);
            // Without a free slot or an unrouted pair the request is dropped, with no notice,
            // unlike in add_route. A row added this way starts at amount 0 rather than 0.5.
            if (!pair || !slot) return std::nullopt;
            return ModAction::apply(route_param_updates(matrix.slots[*slot], pair->source, pair->dest, 0.0f));
        }
        case Kind::ClearSlot:
            if (message.slot >= kSlotCount) return std::nullopt;
            return ModAction::apply({clear_slot_update(matrix.slots[size_t(message.slot)])});
        case Kind::OpenModPage:
            state.notice_text.reset();
            return ModAction::open_mod_page();
    }
    // Each case above returns, so only a kind outside the enum gets here.
    return std::nullopt;
}

bool is_target_highlighted(const ModUiState& state, uint8_t dest, const ModMatrixParams& matrix) {
    if (state.hovered_row && *state.hovered_row < kSlotCount) {
        const int raw = matrix.slots[*state.hovered_row].dst->index();
        // An index outside the known destinations counts as 0, the empty slot, so it lights no
        // real destination.
        const int row_dest = raw >= 1 && raw < kModDestCount ? raw : 0;
        if (row_dest == dest) return true;
    }
    // The state is const here, so an expired flash stays stored and the time test alone ends it.
    if (state.flash_until && state.flash_dest == dest && state.now() < *state.flash_until) return true;
    if (state.dragged != kNoSource && state.hovered_target == dest) return true;
    if (state.hovered_source != kNoSource) {
        const ModSlots slots = read_mod_slots(matrix);
        for (const ModSlotValues& s : slots)
            if (holds_route(s, state.hovered_source, dest)) return true;
    }
    return false;
}

// Moves and left releases are reported whether or not a drag is running; update_modulation sorts
// out which matter. A raw press does not tell which source was hit, so it yields nothing.
std::optional<ModMessage> mod_drag_event_filter(const ui::Event& event) {
    using Kind = ModMessage::Kind;
    if (std::holds_alternative<ui::CursorLeft>(event)) return ModMessage::of(Kind::DragCancelled);
    if (auto* moved = std::get_if<ui::CursorMoved>(&event)) return ModMessage::cursor_moved(moved->position);
    if (auto* released = std::get_if<ui::ButtonReleased>(&event)) {
        if (released->button == ui::MouseButton::Left) return ModMessage::of(Kind::SourceReleased);
        return std::nullopt;
    }
    if (auto* key = std::get_if<ui::KeyPressed>(&event)) {
        if (key->key.named == ui::NamedKey::Escape) return ModMessage::of(Kind::Dismiss);
    }
    return std::nullopt;
}

}  // namespace lumbrel
