/*
 * Composes small pieces into larger ones: titled_card makes an optional header row for card, which
 * puts card_header with its rule above the padded body, and labelled_section sets caption_text
 * over its content. Children are moved in, so an element passed to a helper belongs to the result
 * from then on. The look comes from the style functions declared first, which need no message
 * type. Only tab_strip creates messages.
 */
#pragma once
// The element helpers every view is assembled from: captions with a rule, column headings, colour
// dots, cards with a header bar, rules and dividers, and the tab strip. Each is a plain function
// of texts, colours and children, written once for every message type. Cards and the tab strip
// return their outer container so that the caller can still set its width and height.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lumbrel/style/palette.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/widgets/draw_kit.h"
#include "toolkit/ui/widgets/button.h"
#include "toolkit/ui/widgets/container.h"
#include "toolkit/ui/widgets/flex.h"
#include "toolkit/ui/widgets/text.h"

namespace lumbrel {

// Styles of the helpers below.
ui::ContainerStyle card_style();
ui::ContainerStyle card_header_style();
ui::ContainerStyle tab_strip_style();
ui::ButtonStyle tab_button_style(bool selected, ui::ButtonStatus status);
ui::ContainerStyle swatch_style(ui::Color colour);
ui::ContainerStyle rule_style(ui::Color colour);

// The texts of the helpers (line height 1.3 throughout).
ui::Text caption_label(std::string text);

template <class M>
ui::Container<M> horizontal_rule(ui::Color colour) {
    // The space is invisible; the line seen is the container's background. Its 1 px stays fixed,
    // unlike the gaps from the ui_px functions.
    auto c = ui::container<M>(ui::Element<M>(ui::space(ui::kFill, 1.0f)));
    c.width(ui::kFill).height(1.0f).style(rule_style(colour));
    return c;
}

template <class M>
ui::Container<M> vertical_divider() {
    auto c = ui::container<M>(ui::Element<M>(ui::space(1.0f, ui::kFill)));
    c.width(1.0f).height(ui::kFill).style(rule_style(palette::divider));
    return c;
}

template <class M>
ui::Element<M> caption_text(std::string text) {
    return ui::column<M>(caption_label(std::move(text)), horizontal_rule<M>(palette::divider)).spacing(ui_px_8());
}

template <class M>
ui::Element<M> column_heading(std::string text, ui::Length width) {
    // Given the width of the column below, the centred text sits over that column's middle.
    return ui::text(std::move(text))
        .font(ui::Font::geist_mono(ui::Weight::Medium))
        .size(10.5f)
        .color(palette::dim_label)
        .width(width)
        .align_x(ui::HAlign::Center);
}

template <class M>
ui::Element<M> subtitle_text(std::string text) {
    return ui::text(std::move(text)).size(11.0f).color(palette::caption_text);
}

template <class M>
ui::Container<M> colour_swatch(ui::Color colour) {
    // The 8 px side is twice the radius of 4 in swatch_style, which makes the square a round dot;
    // change both together.
    auto c = ui::container<M>(ui::Element<M>(ui::space(8.0f, 8.0f)));
    c.width(8.0f).height(8.0f).style(swatch_style(colour));
    return c;
}

template <class M>
ui::Element<M> labelled_section(std::string text, ui::Element<M> content) {
    // The gap equals the one between caption and rule inside caption_text, so the rule has the
    // same space above and below.
    return ui::column<M>(caption_text<M>(std::move(text)), std::move(content)).spacing(ui_px_8());
}

template <class M>
ui::Element<M> swatch_label_row(ui::Color colour, std::string label, ui::Element<M> control) {
    // The fixed label width lets the controls of stacked rows start at the same x: 8 + 6 + 44 + 6
    // = 64 px at scale 1.
    return ui::row<M>(colour_swatch<M>(colour),
                      ui::text(std::move(label))
                          .font(ui::Font::geist(ui::Weight::Medium))
                          .size(11.0f)
                          .color(palette::secondary_text)
                          .width(44.0f),
                      std::move(control))
        .spacing(ui_px_6())
        .align_items(ui::Alignment::Center);
}

template <class M>
ui::Container<M> portion_cell(uint16_t share, ui::Element<M> content) {
    auto c = ui::container<M>(std::move(content));
    // A share counts against those of its siblings: in a 300 px row without gaps, shares 1 and 2
    // get 100 and 200 px.
    c.width(ui::Length::fill_portion(share)).height(ui::kFill);
    return c;
}

template <class M>
ui::Element<M> card_header(ui::Element<M> content) {
    auto bar = ui::container<M>(std::move(content));
    bar.width(ui::kFill)
        .height(23.0f)
        .padding(ui::Padding{0.0f, 10.0f, 0.0f, 10.0f})
        .center_y()
        .style(card_header_style());
    // The rule adds 1 px to the bar's 23, so the header takes 24 px of the card.
    return ui::column<M>(std::move(bar), horizontal_rule<M>(palette::pick_list_border)).spacing(0.0f);
}

template <class M>
ui::Container<M> card(std::optional<ui::Element<M>> header, ui::Element<M> body) {
    // Only the body is padded, so the header above it reaches the card's edges.
    ui::Element<M> box = ui::container<M>(std::move(body)).padding(ui_px_8());
    ui::Element<M> inner =
        header ? ui::Element<M>(ui::column<M>(card_header<M>(std::move(*header)), std::move(box)).spacing(0.0f))
               : std::move(box);
    auto c = ui::container<M>(std::move(inner));
    c.style(card_style());
    return c;
}

template <class M>
ui::Container<M> titled_card(std::optional<std::string> title, std::optional<ui::Element<M>> trailing,
                             ui::Element<M> body) {
    std::optional<ui::Element<M>> header;
    // With neither a title nor a trailing element, `header` stays empty and the card has no bar.
    // An empty title string still counts as a title.
    if (title || trailing) {
        ui::Row<M> r(ui::Axis::Horizontal);
        r.spacing(ui_px_6()).align_items(ui::Alignment::Center);
        if (title) r.push(section_label(std::move(*title)));
        // Takes up the free width, which keeps the trailing element at the right even without a
        // title.
        r.push(ui::horizontal_space());
        if (trailing) r.push(std::move(*trailing));
        header.emplace(std::move(r));
    }
    return card<M>(std::move(header), std::move(body));
}

// `on_tab` is called for each label while the strip is built, not at the click, so it must be
// callable and should only make a message. A `selected` past the end marks no tab.
template <class M>
ui::Container<M> tab_strip(const std::vector<std::string>& labels, size_t selected, std::function<M(size_t)> on_tab) {
    ui::Row<M> r(ui::Axis::Horizontal);
    r.spacing(2.0f);
    for (size_t i = 0; i < labels.size(); ++i) {
        const bool is_selected = i == selected;
        // The id is made from the label, so the labels of a strip must differ to give distinct
        // ids. The height of 24 less 4 + 4 of padding leaves 16 px for a text line of 12 × 1.3 =
        // 15.6.
        r.push(ui::with_id(ui::WidgetId("tab-" + labels[i]), ui::Element<M>(ui::button<M>(ui::text(labels[i])
                                 .font(ui::Font::geist(is_selected ? ui::Weight::Medium : ui::Weight::Normal))
                                 .size(12.0f)
                                 .width(ui::kFill)
                                 .align_x(ui::HAlign::Center))
                   .width(ui::kFill)
                   .height(24.0f)
                   .padding(ui::Padding{4.0f, 8.0f, 4.0f, 8.0f})  // 5 leaves 1.6 px too few for the text
                   .on_press(on_tab(i))
                   .style([is_selected](ui::ButtonStatus s) { return tab_button_style(is_selected, s); }))));
    }
    auto c = ui::container<M>(std::move(r));
    c.padding(2.0f).style(tab_strip_style());
    return c;
}

}  // namespace lumbrel
