#pragma once
// The delay's echo train (the dry tap and each repeat, weaker by the feedback) and its feedback
// loop filter after one and three passes. Handles: the echo point (time sideways, feedback up and
// down) while the delay is not synced, and the low-cut and high-cut points on the loop curve.
#include <optional>

#include "framework/params/param.h"
#include "lumbrel/fx_displays/delay_taps_math.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct DelayTapsView {
    struct Pair {
        plug::FloatParam* first = nullptr;
        plug::FloatParam* second = nullptr;
    };
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    std::optional<Pair> echo;  // time, feedback: only while not synced
    std::optional<Pair> loop;  // low cut, high cut
    ui::Color accent = palette::accent;
    float time = 0.25f;     // seconds shown
    float feedback = 0.0f;  // 0..1
};

DelayTapsInputs delay_taps_inputs(const DelayTapsView& view);
ui::Element<ParamGesture> delay_taps_view(const DelayTapsView& view);

}  // namespace lumbrel
