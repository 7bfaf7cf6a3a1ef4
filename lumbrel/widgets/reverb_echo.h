#pragma once
// What the reverb does with one impulse: the peak level of its wet output over two seconds, left
// upward and right downward on a 54-dB scale, with the pre-delay's marker and handle.
#include "framework/params/param.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/fx_display.h"
#include "lumbrel/widgets/param_gesture.h"
#include "lumbrel/widgets/reverb_echo_math.h"
#include "ui/layout.h"
#include "ui/widget.h"

namespace lumbrel {

struct ReverbEchoView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    plug::FloatParam* pre_delay_param = nullptr;  // none: no handle, no input
    ui::Color left_color = palette::accent;
    ui::Color right_color = display_colors::kSecond;
    ReverbEchoValues values;
};

ui::Element<ParamGesture> reverb_echo_view(const ReverbEchoView& view);

}  // namespace lumbrel
