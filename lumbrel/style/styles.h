#pragma once
// The style functions that views attach to buttons, containers, pick lists and text inputs, and
// the toolkit settings the editor opens its window with. Each takes the widget's status (and a
// small captured value) and returns the toolkit's style record.
#include <optional>
#include <string_view>

#include "toolkit/ui/color.h"
#include "toolkit/ui/text.h"
#include "toolkit/ui/widgets/button.h"
#include "toolkit/ui/widgets/container.h"
#include "toolkit/ui/widgets/pick_list.h"
#include "toolkit/ui/widgets/text_input.h"

namespace lumbrel {

// The editor's plain text button (header Copy and Paste, small buttons of the modulation views).
ui::ButtonStyle text_button_style(ui::ButtonStatus status);
// A modulation source chip: plain, or outlined in the source colour.
ui::ContainerStyle chip_style(bool outlined, ui::Color colour);
ui::ContainerStyle badge_box_style(bool highlighted, ui::Color accent, std::optional<ui::Color> source_colour);
ui::ContainerStyle shade_box_style();
ui::ContainerStyle tooltip_style();
ui::PickListStyle pick_list_style(ui::Color accent, ui::PickListStatus status);
ui::MenuStyle pick_list_menu_style();
// The sunken panel: the rate readout, the browser's list frame and the preset selector.
ui::ContainerStyle inset_panel_style();
ui::TextInputStyle search_field_style(ui::TextInputStatus status);

// The gradient under inset panels and the search field: the inset base darkened 55 % at the top,
// reaching the base at 0.12.
ui::Gradient inset_gradient();
// A vertical gradient of two stops at 0 and 1.
ui::Gradient two_stop_vertical(ui::Color top, ui::Color bottom);

// The toolkit settings of the editor's window: Geist Regular at 16 px by default, antialiased.
struct EditorSettings {
    ui::Font default_font = ui::Font::geist();
    float default_text_size = 16.0f;
    bool antialiasing = true;
};
EditorSettings editor_settings();
// Makes the settings the toolkit's text defaults.
void apply_editor_settings(const EditorSettings& settings);

}  // namespace lumbrel
