#pragma once
// The resonant filter's magnitude response over the logarithmic axis. Given the cutoff and
// resonance parameters it is editable: one handle, sideways for the cutoff, up and down for the
// resonance (160 px span the whole range). Without them it is read-only (the synth page).
#include <cstdint>

#include "framework/params/param.h"
#include "lumbrel/fx_displays/filter_response_math.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct FilterResponseView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    plug::FloatParam* cutoff_param = nullptr;     // none: read-only
    plug::FloatParam* resonance_param = nullptr;  // present whenever the cutoff parameter is
    ui::Color accent = palette::accent;
    float cutoff = 1000.0f;  // Hz
    float resonance = 0.0f;  // 0..1
    uint8_t mode = 0;        // FilterMode; anything past Notch draws as Lowpass
};

ui::Element<ParamGesture> filter_response_view(const FilterResponseView& view);

}  // namespace lumbrel
