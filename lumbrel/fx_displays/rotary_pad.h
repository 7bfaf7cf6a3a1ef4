#pragma once
// A top view of the rotating speaker: the rotor's two circles with their live pointers and two
// mirrored microphones; dragging either sets Distance and Spread.
#include <optional>

#include "framework/params/param.h"
#include "lumbrel/fx_displays/pad_math.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

// The two rotor positions in turns, as the effects chain last published them.
struct RotorAngles {
    bool present = false;
    float position0 = 0.0f;
    float position1 = 0.0f;
    friend bool operator==(const RotorAngles&, const RotorAngles&) = default;
};

struct RotaryPadView {
    struct Params {
        plug::FloatParam* distance = nullptr;
        plug::FloatParam* spread = nullptr;
    };
    std::optional<Params> params;  // none: grey microphones, no input
    ui::Color accent = palette::accent;
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    float distance = 1.0f;  // m
    float spread = 90.0f;   // degrees
    RotorAngles rotor;
};

ui::Element<ParamGesture> rotary_pad_view(const RotaryPadView& view);

}  // namespace lumbrel
