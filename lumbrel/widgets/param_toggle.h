#pragma once
// An on/off button bound to a boolean parameter: a shaded box, an indicator dot lit in the accent
// colour while the parameter is on, and a label. A click flips the parameter (Begin, Set, End).
#include <string>

#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct ParamToggle {
    ui::Color accent = ui::rgb(255, 138, 61);
    std::string label = "On";
    ParamRef param;  // boolean
    bool disabled = false;
    bool compact = false;  // 18 px high, text 10.5
};

struct ParamToggleState {
    bool hovered = false;
    bool pressed = false;  // drawn lit until the release
};

ui::Size toggle_size(const ParamToggle& toggle);
void draw_param_toggle(const ParamToggle& toggle, const ParamToggleState& state, ui::Canvas& canvas,
                       const ui::Rect& bounds, ui::Cursor cursor);
ui::Status update_param_toggle(const ParamToggle& toggle, ParamToggleState& state, const ui::Event& event,
                               const ui::Rect& bounds, ui::Cursor cursor, ui::Shell<ParamGesture>& shell);
ui::CursorKind toggle_mouse_interaction(const ParamToggle& toggle, const ParamToggleState& state, const ui::Rect& bounds,
                                        ui::Cursor cursor);

ui::Element<ParamGesture> param_toggle(ParamToggle toggle);

}  // namespace lumbrel
