#pragma once
// The animated chorus and flanger displays. They run their modulation oscillator on the time
// since their state was created, so they move whenever the editor redraws. Read-only.
#include "lumbrel/fx_displays/chorus_flanger_math.h"
#include "lumbrel/fx_displays/fx_display.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct ChorusView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    ChorusValues values;
    ui::Color accent = palette::accent;
    ui::Color second = display_colors::kSecond;
};

struct FlangerView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    FlangerValues values;
    ui::Color accent = palette::accent;  // left channel
    ui::Color second = display_colors::kSecond;  // right channel
};

ui::Element<ParamGesture> chorus_view(const ChorusView& view);
ui::Element<ParamGesture> flanger_view(const FlangerView& view);

}  // namespace lumbrel
