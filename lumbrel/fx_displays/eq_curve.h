#pragma once
// The EQ's summed response over the logarithmic axis with a handle per band: sideways moves the
// band's frequency, up and down its gain (shelves and peak); a double click resets the band.
#include "korvane/params/fx.h"
#include "lumbrel/fx_displays/eq_curve_math.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct EqCurveView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    const korvane::params::fx::EqParams* eq = nullptr;  // read and edited directly
    ui::Color accent = palette::accent;
};

// The nine values in plan order, as the parameters hold them now.
EqValues eq_values(const korvane::params::fx::EqParams& eq);

ui::Element<ParamGesture> eq_curve_view(const EqCurveView& view);

}  // namespace lumbrel
