#pragma once
// Two of an effect's knob parameters at once: horizontal is X's normalised value, vertical Y's
// (0 at the bottom). Click or drag sets both, Shift drags ten times finer, a double click resets
// both, the wheel sets the effect's Mix.
#include <optional>
#include <string>

#include "framework/params/param.h"
#include "lumbrel/fx_displays/pad_math.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct XyPadView {
    std::optional<float> modulated_x;  // normalised, while a modulation route moves X
    std::optional<float> modulated_y;
    ui::Length width = 280.0f;
    ui::Length height = 280.0f;
    plug::FloatParam* x_param = nullptr;
    plug::FloatParam* y_param = nullptr;
    std::string x_label;
    std::string y_label;
    plug::FloatParam* mix_param = nullptr;  // none: the wheel does nothing
    ui::Color accent = palette::accent;
};

ui::Element<ParamGesture> xy_pad_view(const XyPadView& view);

}  // namespace lumbrel
