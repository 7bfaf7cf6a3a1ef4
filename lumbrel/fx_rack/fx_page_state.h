#pragma once
// The effects page's own state: which effect is shown, the rack row under the pointer and the row
// being dragged. Its update turns row presses, hovers and the editor-wide left-button release into
// a selection, a reorder of the chain (eight slot updates for the host) or forwarded gestures.
// GUI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "korvane/params/fx.h"
#include "korvane/params/param_update.h"
#include "lumbrel/modulation/live_floats.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/color.h"

namespace lumbrel {

using korvane::params::ParamUpdate;
using korvane::params::fx::FxKind;
using korvane::params::fx::FxParams;

inline constexpr uint8_t kNoFx = 255;
inline constexpr ui::Color kFxAccent = ui::rgb(255, 138, 61);

struct FxPageState {
    std::optional<uint64_t> hovered_slot;  // rack row under the pointer, 0..7
    ui::Color accent = kFxAccent;
    // Where the rotary display reads its two rotor positions; none reads FxParams' own array.
    std::shared_ptr<const LiveFloats> rotor_source;
    uint8_t selected = uint8_t(FxKind::Distortion);  // FxKind of the card shown
    uint8_t pressed = kNoFx;                         // FxKind of the row pressed and not yet dropped
};

struct FxPageMessage {
    // The first four are numbered as ParamGesture::Kind, so a gesture converts unchanged.
    enum class Kind : uint8_t { Begin, Set, End, SetOnce, Select, SlotEntered, SlotExited, Released };

    Kind kind = Kind::Released;
    ParamGesture gesture;  // Begin .. SetOnce
    uint8_t fx = kNoFx;    // Select
    uint64_t slot = 0;     // SlotEntered, SlotExited

    static FxPageMessage from_gesture(const ParamGesture& g) { return {Kind(g.kind), g, kNoFx, 0}; }
    static FxPageMessage select(uint8_t fx) { return {Kind::Select, {}, fx, 0}; }
    static FxPageMessage slot_entered(uint64_t slot) { return {Kind::SlotEntered, {}, kNoFx, slot}; }
    static FxPageMessage slot_exited(uint64_t slot) { return {Kind::SlotExited, {}, kNoFx, slot}; }
    static FxPageMessage released() { return {Kind::Released, {}, kNoFx, 0}; }

    friend bool operator==(const FxPageMessage&, const FxPageMessage&) = default;
};

struct FxPageAction {
    enum class Kind : uint8_t { Forward, Apply, Nothing };

    Kind kind = Kind::Nothing;
    ParamGesture gesture;             // Forward: handle it as the editor's own gesture
    std::vector<ParamUpdate> updates;  // Apply: send in order, each as begin, set, end

    static FxPageAction nothing() { return {}; }
};

// Changes `state` in place; `fx` is only read.
FxPageAction update_fx_page(FxPageState& state, const FxPageMessage& message, const FxParams& fx);

}  // namespace lumbrel
