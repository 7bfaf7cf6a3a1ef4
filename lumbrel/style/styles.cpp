/*
 * Fills the toolkit's style records for the editor's widgets, with palette entries for surfaces
 * and text and literal numbers for radii, border widths and alphas. Each style function starts
 * from a default record and sets only what it needs, so a field left alone keeps the toolkit's
 * default. The functions share two gradient helpers and hold no state, so a view can call them
 * again on every status change. Only apply_editor_settings writes values that reach beyond its own
 * result.
 */
#include "lumbrel/style/styles.h"

#include <numbers>

#include "lumbrel/style/palette.h"

namespace lumbrel {

namespace {
constexpr float kDropShadowAlpha = 0.45f;
// Matches the shadow that fill_gradient_box draws at full alpha, so toolkit containers and
// canvas-drawn boxes sit at the same height; change both together.
ui::Shadow drop_shadow() { return {ui::rgba(0, 0, 0, kDropShadowAlpha), {0.0f, 1.0f}, 2.0f}; }
}  // namespace

ui::Gradient two_stop_vertical(ui::Color top, ui::Color bottom) {
    return ui::vertical({{0.0f, top}, {1.0f, bottom}});
}

ui::Gradient inset_gradient() {
    // Stop offsets are fractions of the height, so the dark band grows with the widget: 12 px on a
    // 100 px panel, 3 px on a 25 px field. Below the last stop the base colour simply continues.
    return ui::vertical({{0.0f, palette::darken(palette::inset_base, 0.55f)}, {0.12f, palette::inset_base}});
}

ui::ButtonStyle text_button_style(ui::ButtonStatus status) {
    // Hover and press look the same; any other status falls through to the plain colours.
    const bool lit = status == ui::ButtonStatus::Hovered || status == ui::ButtonStatus::Pressed;
    ui::ButtonStyle st;
    st.background = lit ? palette::panel_hovered : palette::panel;
    st.text_color = lit ? palette::text : palette::secondary_text;
    st.border = {palette::divider, 1.0f, ui::Radius::all(8)};
    return st;
}

ui::ContainerStyle chip_style(bool outlined, ui::Color colour) {
    ui::ContainerStyle st;
    // The two forms run the same gradient in opposite directions: outlined goes from card_top down
    // to raised_surface, plain the other way round with a shadow. The colour argument matters only
    // when outlined.
    if (outlined) {
        st.background = two_stop_vertical(palette::card_top, palette::raised_surface);
        st.border = {colour, 1.0f, ui::Radius::all(4)};
    } else {
        st.background = two_stop_vertical(palette::raised_surface, palette::card_top);
        st.border.radius = ui::Radius::all(4);
        st.shadow = drop_shadow();
    }
    return st;
}

ui::ContainerStyle badge_box_style(bool highlighted, ui::Color accent, std::optional<ui::Color> source_colour) {
    ui::ContainerStyle st;
    st.background = ui::rgba(0, 0, 0, 0.25f);
    st.border.radius = ui::Radius::all(3);
    // The highlight wins over a source colour. With neither, border colour and width stay at the
    // record's defaults and only the radius is set.
    if (highlighted) {
        st.border.color = accent;
        st.border.width = 1.0f;
    } else if (source_colour) {
        st.border.color = *source_colour;
        st.border.width = 1.0f;
    }
    return st;
}

ui::ContainerStyle shade_box_style() {
    ui::ContainerStyle st;
    st.background = ui::rgba(0, 0, 0, 0.25f);
    st.border.radius = ui::Radius::all(3);
    return st;
}

ui::ContainerStyle tooltip_style() {
    ui::ContainerStyle st;
    st.background = palette::panel_hovered;
    st.border = {palette::divider, 1.0f, ui::Radius::all(4)};
    return st;
}

ui::PickListStyle pick_list_style(ui::Color accent, ui::PickListStatus status) {
    ui::PickListStyle st;
    st.text_color = palette::text;
    st.placeholder_color = palette::caption_text;
    st.handle_color = palette::secondary_text;
    st.border.width = 1.0f;
    st.border.radius = ui::Radius::all(6);
    switch (status) {
        case ui::PickListStatus::Active:
            st.background = two_stop_vertical(palette::raised_surface, palette::card_top);
            st.border.color = palette::pick_list_border;
            break;
        case ui::PickListStatus::Hovered:
            st.background = two_stop_vertical(palette::lighten(palette::raised_surface, 0.08f),
                                              palette::lighten(palette::card_top, 0.08f));
            st.border.color = accent.with_alpha(0.6f);
            break;
        // An open list flips the resting gradient, so it reads as pressed in, and keeps the hover
        // border. There is no default case: a status added to the enum needs its own background
        // and border colour here.
        case ui::PickListStatus::Opened:
        case ui::PickListStatus::OpenedHovered:
            st.background = two_stop_vertical(palette::card_top, palette::raised_surface);
            st.border.color = accent.with_alpha(0.6f);
            break;
    }
    return st;
}

ui::MenuStyle pick_list_menu_style() {
    ui::MenuStyle st;
    st.background = palette::panel;
    st.border = {palette::divider, 1.0f, ui::Radius::all(8)};
    st.text_color = palette::secondary_text;
    st.selected_text_color = palette::text;
    st.selected_background = palette::divider;
    st.shadow = {};
    return st;
}

ui::ContainerStyle inset_panel_style() {
    ui::ContainerStyle st;
    st.background = inset_gradient();
    st.text_color = palette::text;
    st.border = {palette::inset_border, 1.0f, ui::Radius::all(4)};
    return st;
}

ui::TextInputStyle search_field_style(ui::TextInputStatus status) {
    // Both focused statuses must be listed, or the accent border would drop out while the pointer
    // rests on a focused field. Hover alone changes nothing.
    const bool focused = status == ui::TextInputStatus::Focused || status == ui::TextInputStatus::FocusedHovered;
    ui::TextInputStyle st;
    st.background = inset_gradient();
    st.border = {focused ? palette::accent.with_alpha(0.5f) : palette::inset_border, 1.0f, ui::Radius::all(4)};
    st.icon = palette::caption_text;
    st.placeholder = palette::caption_text;
    st.value = palette::text;
    st.selection = palette::accent.with_alpha(0.35f);
    return st;
}

EditorSettings editor_settings() { return {}; }

// Changes shared toolkit state, not a returned record. Only font and size are copied; antialiasing
// is not a text default.
void apply_editor_settings(const EditorSettings& settings) {
    ui::text_defaults().font = settings.default_font;
    ui::text_defaults().size = settings.default_text_size;
}

}  // namespace lumbrel
