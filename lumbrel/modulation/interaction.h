#pragma once
// The state machine behind every modulation gesture of the editor: arming a source, dragging it
// onto a control, clicking drop targets while a source is armed, "+ Add", clearing a slot and the
// notice line. It owns no parameter: each message is answered with an optional action (forward a
// gesture, send parameter updates, open the Mod page) that the editor carries out. GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvane/params/matrix.h"
#include "korvane/params/param_update.h"
#include "lumbrel/modulation/live_floats.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/click.h"
#include "toolkit/ui/color.h"
#include "toolkit/ui/event.h"
#include "toolkit/ui/runtime.h"

namespace lumbrel {

using korvane::params::ModMatrixParams;
using korvane::params::ModSlotParams;
using korvane::params::ModSlotValues;
using korvane::params::ParamUpdate;
using korvane::params::read_mod_slots;

using ModSlots = std::array<ModSlotValues, korvane::params::kModSlotCount>;

inline constexpr uint8_t kNoSource = 255;
inline constexpr uint8_t kNoDest = 255;
inline constexpr size_t kSlotCount = korvane::params::kModSlotCount;

// A (source, destination) pair.
struct ModRoutePair {
    uint8_t source = 0;
    uint8_t dest = 0;
    friend bool operator==(const ModRoutePair&, const ModRoutePair&) = default;
};

struct ModUiState {
    std::optional<size_t> hovered_row;  // routing row under the cursor (Mod page)
    std::optional<std::string> notice_text;
    ui::Millis notice_until = 0.0;  // the notice shows while now is before this
    bool notice_warning = false;    // drawn in `accent`
    bool notice_mod_page = false;   // offers the "Mod page" button
    uint8_t flash_dest = kNoDest;
    std::optional<ui::Millis> flash_until;
    ui::Point press_point;  // cursor when the current source press began
    ui::Point cursor;       // last cursor position the drag filter reported
    ui::Color accent = ui::rgb(255, 138, 61);
    std::shared_ptr<const LiveFloats> source_levels;  // 13, by ModSource
    std::shared_ptr<const LiveFloats> mod_offsets;    // 64, by ModDest
    std::optional<std::vector<uint8_t>> offered_sources;  // none: all 13 in index order
    ModRoutePair protected_route{0, 3};  // Env 1 -> Amp gates every voice: a click never removes it
    bool offer_mod_page_when_full = true;
    uint8_t dragged = kNoSource;
    uint8_t armed = kNoSource;
    uint8_t hovered_source = kNoSource;
    uint8_t hovered_target = kNoDest;
    // Where "now" comes from (notices and flashes expire); the editor may hand in its own.
    const ui::Clock* clock = nullptr;

    ui::Millis now() const;
    bool notice_live() const { return notice_text.has_value() && now() < notice_until; }
};

struct ModMessage {
    enum class Kind : uint8_t {
        Param,           // a widget's gesture
        CursorMoved,     // from the drag filter
        SourceReleased,  // left button released (drag filter)
        DragCancelled,   // cursor left the window (drag filter)
        Dismiss,         // Escape or "Done"
        SourcePressed,
        SourceEntered,
        SourceExited,
        TargetEntered,
        TargetExited,
        TargetClicked,
        RowEntered,
        RowExited,
        AddRoute,
        ClearSlot,
        OpenModPage,
    };

    Kind kind = Kind::Dismiss;
    ParamGesture gesture;   // Param
    ui::Point point;        // CursorMoved
    uint8_t code = 255;     // the source of Source*, the destination of Target*
    uint64_t slot = 0;      // Row*, ClearSlot

    static ModMessage param(ParamGesture g) { return {Kind::Param, g, {}, 255, 0}; }
    static ModMessage cursor_moved(ui::Point p) { return {Kind::CursorMoved, {}, p, 255, 0}; }
    static ModMessage of(Kind kind) { return {kind, {}, {}, 255, 0}; }
    static ModMessage source(Kind kind, uint8_t source) { return {kind, {}, {}, source, 0}; }
    static ModMessage target(Kind kind, uint8_t dest) { return {kind, {}, {}, dest, 0}; }
    static ModMessage row(Kind kind, uint64_t slot) { return {kind, {}, {}, 255, slot}; }

    friend bool operator==(const ModMessage&, const ModMessage&) = default;
};

struct ModAction {
    enum class Kind : uint8_t { Forward, Apply, OpenModPage };

    Kind kind = Kind::Apply;
    ParamGesture gesture;              // Forward
    std::vector<ParamUpdate> updates;  // Apply, sent in order

    static ModAction forward(ParamGesture g) { return {Kind::Forward, g, {}}; }
    static ModAction apply(std::vector<ParamUpdate> u) { return {Kind::Apply, {}, std::move(u)}; }
    static ModAction open_mod_page() { return {Kind::OpenModPage, {}, {}}; }
};

// The editor's update calls this for every modulation message and carries out the action:
// Forward as a parameter gesture, Apply as begin/set/end per update in order, OpenModPage as a
// change to page 1 (which also clears `hovered_row`, `hovered_target` and `flash_until`).
std::optional<ModAction> update_modulation(ModUiState& state, const ModMessage& message,
                                           const ModMatrixParams& matrix);

// Writes (source, dest) at amount 0.5 into the first empty slot; flashes an existing route;
// raises the slots-full notice when no slot is free.
std::optional<ModAction> add_route(ModUiState& state, uint8_t source, uint8_t dest, const ModMatrixParams& matrix);

// Src, Dst and Amt of one slot; via, flip and bypass untouched.
std::vector<ParamUpdate> route_param_updates(const ModSlotParams& slot, uint8_t source, uint8_t dest, float amount);

// Empties every slot that holds exactly (source, dest).
std::vector<ParamUpdate> clear_route_updates(const ModMatrixParams& matrix, const ModSlots& slots, uint8_t source,
                                             uint8_t dest);

// One non-empty slot routed to a destination of interest.
struct RouteToDest {
    size_t slot = 0;
    float amount = 0.0f;
    uint8_t dest = 0;
    uint8_t source = 0;
    friend bool operator==(const RouteToDest&, const RouteToDest&) = default;
};
std::vector<RouteToDest> routes_to_dests(const ModSlots& slots, std::span<const uint8_t> dests);

// All eight slots while nothing is armed, else those of the armed source; in slot order.
std::vector<ModSlotValues> slots_of_armed(const ModSlots& slots, const ModUiState& state);

// Indices of the non-empty slots, ascending.
std::vector<size_t> collect_slot_indices(const ModSlots& slots);

// Replace the notice for 4 seconds.
void show_notice(ModUiState& state, std::string_view text, bool warning);
void show_notice_owned(ModUiState& state, std::string text, bool warning);

// Whether `dest` is lit: its routing row hovered, flashed, hovered while dragging, or routed from
// the hovered source chip.
bool is_target_highlighted(const ModUiState& state, uint8_t dest, const ModMatrixParams& matrix);

// The listener that runs on every page, whether or not a widget captured the event.
std::optional<ModMessage> mod_drag_event_filter(const ui::Event& event);

// `mod_drag_event_filter` as a subscription of the editor's message type.
template <class M, class Wrap>
ui::Subscription<M> mod_drag_subscription(Wrap wrap) {
    return [wrap = std::move(wrap)](const ui::Event& event, ui::Status) -> std::optional<M> {
        if (auto m = mod_drag_event_filter(event)) return wrap(*m);
        return std::nullopt;
    };
}

}  // namespace lumbrel
