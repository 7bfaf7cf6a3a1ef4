#pragma once
// The distortion's display: transfer curve, a sine in and out, the harmonics and the filters.
// Read-only.
#include "lumbrel/fx_displays/distortion_math.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct DistortionView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    DistortionValues values;
    ui::Color accent = palette::accent;
};

ui::Element<ParamGesture> distortion_view(const DistortionView& view);

}  // namespace lumbrel
