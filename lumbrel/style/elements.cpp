/*
 * Supplies the styles that the element helpers apply to cards, tab strips, swatches and rules, and
 * the caption text. Each function builds a fresh record from palette colours and leaves unset
 * fields at the toolkit's defaults. None depends on a message type, so they can stay out of the
 * templates.
 */
#include "lumbrel/style/elements.h"

#include "lumbrel/style/styles.h"

namespace lumbrel {

ui::ContainerStyle card_style() {
    ui::ContainerStyle st;
    st.background = ui::vertical({{0.0f, palette::card_top}, {0.4f, palette::panel}});
    st.text_color = palette::text;
    st.border.radius = ui::Radius::all(3);
    return st;
}

ui::ContainerStyle card_header_style() {
    ui::ContainerStyle st;
    st.background = palette::card_header;
    st.text_color = palette::text;
    // Two corners repeat the card's radius of 3 so that the bar follows its outline; the square
    // pair is for the edge that meets the rule.
    st.border.radius = ui::Radius{3.0f, 3.0f, 0.0f, 0.0f};
    return st;
}

ui::ContainerStyle tab_strip_style() {
    ui::ContainerStyle st;
    // The first stop keeps 45% of each channel, so 14 becomes 6.3, and the base colour is reached
    // at 15% of the height.
    st.background =
        ui::vertical({{0.0f, palette::darken(palette::tab_strip_base, 0.55f)}, {0.15f, palette::tab_strip_base}});
    st.text_color = palette::secondary_text;
    st.border.radius = ui::Radius::all(8);
    return st;
}

ui::ButtonStyle tab_button_style(bool selected, ui::ButtonStatus status) {
    ui::ButtonStyle st;
    st.border.radius = ui::Radius::all(6);
    // The order of the tests sets precedence: pressed beats selected and selected beats hovered,
    // so a selected tab does not change under the pointer until it is pressed.
    if (status == ui::ButtonStatus::Pressed) {
        st.background = two_stop_vertical(palette::card_top, palette::raised_surface);
        st.text_color = palette::text;
    } else if (selected) {
        st.background = two_stop_vertical(palette::raised_surface, palette::card_top);
        st.text_color = palette::text;
        st.shadow = {ui::rgba(0, 0, 0, 0.45f), {0.0f, 1.0f}, 2.0f};
    } else if (status == ui::ButtonStatus::Hovered) {
        st.background = ui::rgba(255, 255, 255, 0.035f);
        st.text_color = palette::text;
    } else {
        st.text_color = palette::secondary_text;
    }
    return st;
}

ui::ContainerStyle swatch_style(ui::Color colour) {
    ui::ContainerStyle st;
    st.background = colour;
    st.border.radius = ui::Radius::all(4);
    return st;
}

ui::ContainerStyle rule_style(ui::Color colour) {
    ui::ContainerStyle st;
    st.background = colour;
    return st;
}

ui::Text caption_label(std::string text) {
    return ui::text(std::move(text))
        .font(ui::Font::geist_mono(ui::Weight::Medium))
        .size(10.5f)
        .color(palette::caption_text);
}

}  // namespace lumbrel
