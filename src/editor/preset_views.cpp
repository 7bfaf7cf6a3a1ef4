/*
 * Builds the widget trees for the preset browser and for the header's preset selector, from the
 * browser state and the id of the current sound. The state is only read: a press or an edit leaves
 * as a message, and its effect shows when the views are built again from the changed state. The
 * filter yields two lists of ids, one with the type applied for the rows and one without it for
 * the counts on the type chips. Small style functions turn a selected flag and a button status
 * into colours, and the chip and row builders capture that flag when they are built.
 */
#include "src/editor/preset_views.h"

#include <algorithm>
#include <numbers>

#include "lumbrel/style/elements.h"
#include "lumbrel/style/styles.h"

namespace vorlix {

using B = PresetBrowserMessage;
using namespace lumbrel;

namespace {

// The bytes are the UTF-8 form of U+E136, a private-use code point, so the caret shows only in
// text set in `Font::phosphor()`, as `view_preset_selector` does.
constexpr const char* kChevronDown = "\xEE\x84\xB6";  // Phosphor caret-down

// The id is cast straight to the enum, with no range test, so it must be an id of the bank. The
// result is a plain number so that it compares with the type counter in `view_preset_browser`.
uint8_t category_of(uint8_t id) { return uint8_t(presets::factory_preset_category(presets::FactoryPreset(id))); }
std::string type_word(uint8_t id) {
    return std::string(presets::preset_category_word(presets::factory_preset_category(presets::FactoryPreset(id))));
}
std::string name_of(uint8_t id) { return std::string(presets::factory_preset_name(presets::factory_preset(id))); }

// Pressed counts as lit too, so a button keeps its highlight while it is held down.
bool lit(ui::ButtonStatus s) { return s == ui::ButtonStatus::Hovered || s == ui::ButtonStatus::Pressed; }

ui::Shadow drop_shadow() { return {ui::rgba(0, 0, 0, 0.45f), {0.0f, 1.0f}, 2.0f}; }

// The separator goes before every word but the first, so no words give an empty string and a
// single word stands alone. A row whose sound has no tags therefore gets a blank last column.
std::string join(const std::vector<std::string_view>& words, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) out += sep;
        out += words[i];
    }
    return out;
}

}  // namespace

// The selected test comes first, so the current sound's row keeps its accent tint when hovered. A
// row that is neither selected nor lit gets no background and shows the panel behind it.
ui::ButtonStyle preset_row_style(bool selected, ui::ButtonStatus status) {
    ui::ButtonStyle st;
    st.text_color = palette::text;
    if (selected)
        st.background = ui::horizontal({{0.0f, palette::accent.with_alpha(0.14f)}, {1.0f, palette::accent.with_alpha(0.03f)}});
    else if (lit(status)) st.background = ui::rgba(255, 255, 255, 0.03f);
    return st;
}

// Selected beats hovered, so the chosen chip does not change under the pointer. A disabled chip
// takes the last branch whether selected or not, because `lit` is false for it.
ui::ButtonStyle type_chip_style(bool selected, ui::ButtonStatus status) {
    ui::ButtonStyle st;
    st.border.radius = ui::Radius::all(6);
    if (selected && status != ui::ButtonStatus::Disabled) {
        st.background = two_stop_vertical(palette::raised_surface, palette::card_top);
        st.text_color = palette::text;
        st.shadow = drop_shadow();
    } else if (lit(status)) {
        st.background = ui::rgba(255, 255, 255, 0.035f);
        st.text_color = palette::text;
    } else {
        st.background = ui::rgba(0, 0, 0, 0.18f);
        st.text_color = palette::secondary_text;
    }
    return st;
}

// Selected or pressed chips look pushed in: the two gradient colours swap ends and the shadow
// goes. Hovering only lightens both colours, so a selected chip still reacts to the pointer.
// Pressing an unselected chip sinks it but leaves its text dim until the tag is really on.
ui::ButtonStyle filter_chip_style(bool selected, ui::ButtonStatus status) {
    const float t = status == ui::ButtonStatus::Hovered ? 0.08f : 0.0f;
    auto l = [t](ui::Color c) { return palette::lighten(c, t); };
    ui::ButtonStyle st;
    st.border.radius = ui::Radius::all(5);
    if (status != ui::ButtonStatus::Disabled && (selected || status == ui::ButtonStatus::Pressed)) {
        st.background = two_stop_vertical(l(palette::card_top), l(palette::raised_surface));
        st.text_color = selected ? palette::text : palette::secondary_text;
    } else {
        st.background = two_stop_vertical(l(palette::raised_surface), l(palette::card_top));
        st.text_color = palette::secondary_text;
        st.shadow = drop_shadow();
    }
    return st;
}

// At rest there is no background, so the three parts of the selector read as one inset panel until
// one of them is hovered or pressed.
ui::ButtonStyle selector_button_style(ui::ButtonStatus status) {
    ui::ButtonStyle st;
    st.border.radius = ui::Radius::all(6);
    if (lit(status)) {
        st.background = palette::panel_hovered;
        st.text_color = palette::text;
    } else {
        st.text_color = palette::secondary_text;
    }
    return st;
}

ui::ContainerStyle key_cap_style() {
    ui::ContainerStyle st;
    st.background = two_stop_vertical(palette::raised_surface, palette::card_top);
    st.border.radius = ui::Radius::all(3);
    st.shadow = drop_shadow();
    return st;
}

// The radius is half the side, 2.5 of 5, which turns the square into a round dot. Change the two
// together.
BrowserElement chip_dot(ui::Color colour) {
    auto c = ui::container<B>(BrowserElement(ui::space(5.0f, 5.0f)));
    ui::ContainerStyle st;
    st.background = colour;
    st.border.radius = ui::Radius::all(2.5f);
    c.width(5.0f).height(5.0f).style(st);
    return c;
}

// `type` is what a press will choose and `chosen` is the filter's present type; both may be
// `kAnyCategory`, which is how the "All" chip is made. A count of zero dims the label.
BrowserElement view_type_chip(uint8_t chosen, std::string label, size_t count, uint8_t type) {
    const bool selected = chosen == type;
    // The label fills the free width, which pushes the counts of all chips to the same right edge.
    BrowserElement content =
        ui::row<B>(chip_dot(selected ? palette::accent : palette::inactive_marker),
                   ui::text(std::move(label))
                       .font(ui::Font::geist(selected ? ui::Weight::Medium : ui::Weight::Normal))
                       .size(12.0f)
                       .width(ui::kFill)
                       .color(count > 0 ? palette::text : palette::dim_label),
                   ui::text(std::to_string(count)).font(ui::Font::geist_mono()).size(11.0f).color(palette::caption_text))
            .spacing(ui_px_6())
            .align_items(ui::Alignment::Center);
    auto b = ui::button<B>(std::move(content));
    b.width(ui::kFill).padding(ui::Padding{5.0f, 8.0f, 5.0f, 8.0f}).style([selected](ui::ButtonStatus s) {
        return type_chip_style(selected, s);
    });
    // A type with nothing to show gets no message. The chosen type is exempt: if the search
    // empties it, its count falls to 0 but the chip stays live and keeps its selected look.
    if (count > 0 || selected) b.on_press(browser::SetCategory{type});
    return b;
}

BrowserElement view_preset_row(uint8_t id, uint8_t current) {
    const bool here = id == current;
    // Every row has the bar, with an empty background unless it is the current sound. Leaving it
    // out of the other rows would shift their text sideways by its width and the spacing.
    auto bar = ui::container<B>(BrowserElement(ui::space(3.0f, ui::kFill)));
    ui::ContainerStyle bar_style;
    bar_style.background = here ? ui::Background(palette::accent) : ui::Background();
    bar.width(3.0f).height(ui::kFill).style(bar_style);
    // Rows are laid out separately, so the name and type columns line up down the list only
    // because their widths are fixed. The tag words take what is left.
    BrowserElement content =
        ui::row<B>(std::move(bar),
                   ui::text(name_of(id))
                       .font(ui::Font::geist(here ? ui::Weight::Medium : ui::Weight::Normal))
                       .size(12.0f)
                       .width(220.0f)
                       .color(here ? palette::accent : palette::secondary_text),
                   ui::text(type_word(id))
                       .font(ui::Font::geist_mono())
                       .size(10.5f)
                       .width(90.0f)
                       .color(here ? palette::secondary_text : palette::dim_label),
                   ui::text(join(character_tag_names(presets::factory_preset_character(presets::FactoryPreset(id))),
                                 " \u00b7 "))
                       .size(11.0f)
                       .width(ui::kFill)
                       .color(here ? palette::secondary_text : palette::caption_text))
            .spacing(ui_px_10())
            .align_items(ui::Alignment::Center)
            .height(ui::kFill);
    // The fixed height gives the bar and the content, which both fill, something to fill.
    auto b = ui::button<B>(std::move(content));
    b.width(ui::kFill).height(26.0f).padding(ui::Padding{0.0f, ui_px_10(), 0.0f, 0.0f}).on_press(browser::Pick{id}).style(
        [here](ui::ButtonStatus s) { return preset_row_style(here, s); });
    return b;
}

// Draws one cap for each key and then the label, so {"↑", "↓"} with "audition" gives two caps and
// one word. It is a legend only and emits nothing.
BrowserElement view_key_hint(const std::vector<std::string>& keys, std::string label) {
    ui::Row<B> r(ui::Axis::Horizontal);
    r.spacing(ui_px_4()).align_items(ui::Alignment::Center);
    for (const std::string& k : keys) {
        auto cap = ui::container<B>(
            BrowserElement(ui::text(k).font(ui::Font::geist_mono()).size(10.5f).color(palette::secondary_text)));
        cap.padding(ui::Padding{1.0f, 5.0f, 1.0f, 5.0f}).style(key_cap_style());
        r.push(std::move(cap));
    }
    r.push(ui::text(std::move(label)).size(11.0f).color(palette::caption_text));
    return r;
}

// `current` only marks a row; it does not affect which sounds are listed. Suppose a type is chosen
// and the search and tags pass 3 of its sounds and 5 of another type: the chips read 8 for "All",
// 3 and 5, while the list holds 3 rows.
BrowserElement view_preset_browser(const PresetBrowserState& state, uint8_t current) {
    const std::vector<uint8_t> any_type = browser_matches_any_type(state);
    const std::vector<uint8_t> matches = browser_matches(state);
    const uint8_t chosen = state.filter.category;

    // The Type card.
    ui::Column<B> chips(ui::Axis::Vertical);
    chips.spacing(3.0f);
    chips.push(view_type_chip(chosen, "All", any_type.size(), kAnyCategory));
    for (uint8_t type = 0; type < presets::kPresetCategoryCount; ++type) {
        // Tests the whole bank, not the matches: a type without any sound gets no chip, but one
        // emptied by the search stays with a count of 0, so chips do not come and go while typing.
        if (std::none_of(state.order.begin(), state.order.end(), [&](uint8_t id) { return category_of(id) == type; }))
            continue;
        // Counted with the type filter ignored, so each chip tells how many rows choosing it would
        // give. Counting `matches` would show 0 on every type but the chosen one.
        const size_t count = size_t(std::count_if(any_type.begin(), any_type.end(), [&](uint8_t id) { return category_of(id) == type; }));
        chips.push(view_type_chip(chosen, std::string(presets::preset_category_word(presets::PresetCategory(type))), count, type));
    }
    chips.width(ui::kFill);
    auto clear = ui::button<B>(BrowserElement(ui::text("Clear").size(11.0f)));
    const bool clear_filter = browser_filter_is_clear(state.filter);
    clear.padding(ui::Padding{1.0f, 7.0f, 1.0f, 7.0f}).style([](ui::ButtonStatus s) { return filter_chip_style(false, s); });
    // Without a message there is nothing to press. A search of only white space counts as clear,
    // so it does not enable the button.
    if (!clear_filter) clear.on_press(browser::ClearFilters{});
    auto scroll = ui::scrollable<B>(std::move(chips));
    scroll.height(ui::kFill).width(ui::kFill);
    auto type_card = titled_card<B>("Type", BrowserElement(std::move(clear)), std::move(scroll));
    type_card.width(176.0f).height(ui::kFill);

    // The Presets card.
    ui::Column<B> body(ui::Axis::Vertical);
    body.spacing(ui_px_8()).width(ui::kFill).height(ui::kFill);
    // The field shows the text held in the state, so an edit must go through `SearchChanged` and
    // be stored there to stay visible at the next build.
    auto search = ui::text_input<B>(kSearchPlaceholder, state.filter.search);
    search.id(kPresetSearchId)
        .text_size(12.0f)
        .padding(ui::Padding{8.0f, 10.0f, 8.0f, 10.0f})
        .width(ui::kFill)
        .on_input([](std::string text) -> B { return browser::SearchChanged{std::move(text)}; })
        .on_submit(browser::Confirm{})
        .style(search_field_style);
    body.push(std::move(search));

    // Taken from the whole bank, so tag chips stay in place while the filter narrows the list. If
    // no sound has a tag, the row is left out along with its caption.
    const uint16_t present = character_tags_present(state.order);
    if (present != 0) {
        ui::Row<B> tags(ui::Axis::Horizontal);
        tags.spacing(ui_px_4()).align_items(ui::Alignment::Center);
        tags.push(ui::text("Character").size(11.0f).color(palette::caption_text));
        // `bit` is a position and not a mask: tag 3 is tested with 1 << 3 = 8 but sent as
        // `ToggleCharacter{3}`. The masks are 16 bits wide, so there is room for 16 tags at most.
        for (uint8_t bit = 0; bit < presets::kPresetCharacterCount; ++bit) {
            if (!(present & (1u << bit))) continue;
            const bool on = state.filter.characters & (1u << bit);
            auto chip = ui::button<B>(
                ui::row<B>(chip_dot(on ? palette::accent : palette::inactive_marker),
                           ui::text(std::string(presets::preset_character_word(bit))).size(11.0f))
                    .spacing(ui_px_6())
                    .align_items(ui::Alignment::Center));
            chip.padding(ui::Padding{2.0f, 8.0f, 2.0f, 8.0f})
                .on_press(browser::ToggleCharacter{bit})
                .style([on](ui::ButtonStatus s) { return filter_chip_style(on, s); });
            tags.push(std::move(chip));
        }
        body.push(std::move(tags));
    }

    // A lambda called at once, because the two outcomes are different widgets and must both become
    // a `BrowserElement`. With no matches the message replaces the scrolling list, and
    // `kPresetListId` is then not in the tree.
    BrowserElement list = [&]() -> BrowserElement {
        if (matches.empty()) {
            auto none = ui::container<B>(BrowserElement(ui::text(kNoMatchText).size(12.0f).color(palette::caption_text)));
            none.padding(ui_px_12());
            return none;
        }
        ui::Column<B> rows(ui::Axis::Vertical);
        rows.spacing(0.0f).width(ui::kFill);
        // The row's id must come from `preset_row_id`, or stepping to a sound would find no row to
        // scroll to.
        for (uint8_t id : matches) rows.push(ui::with_id(preset_row_id(id), view_preset_row(id, current)));
        auto s = ui::scrollable<B>(std::move(rows));
        s.width(ui::kFill).height(ui::kFill);
        return ui::with_id(ui::WidgetId(kPresetListId), BrowserElement(std::move(s)));
    }();
    // Padded above and below only, so a row's tint reaches both sides of the panel.
    auto frame = ui::container<B>(std::move(list));
    frame.padding(ui::Padding{ui_px_4(), 0.0f, ui_px_4(), 0.0f}).style(inset_panel_style());
    body.push(std::move(frame));
    body.push(ui::row<B>(view_key_hint({"\u2191", "\u2193"}, "audition"), view_key_hint({"Enter"}, "keep"),
                         view_key_hint({"Esc"}, "go back"))
                  .spacing(ui_px_12())
                  .align_items(ui::Alignment::Center));

    // Rows listed out of the whole bank, for example "3 of 150". Unlike the "All" chip's count,
    // the first number respects the chosen type.
    const std::string count = std::to_string(matches.size()) + " of " + std::to_string(state.order.size());
    auto presets_card = titled_card<B>(
        "Presets", BrowserElement(ui::text(count).font(ui::Font::geist_mono()).size(11.0f).color(palette::caption_text)),
        std::move(body));
    presets_card.width(ui::kFill).height(ui::kFill);

    return ui::row<B>(std::move(type_card), std::move(presets_card)).spacing(3.0f).height(ui::kFill);
}

// With matches {4, 9, 12} and current 9 the result is 2 of 3. If current is 7, which the filter
// hides, the place is counted in the full order instead, for example 31 of 150.
SelectorPlace selector_place(const PresetBrowserState& state, uint8_t current) {
    std::vector<uint8_t> list = browser_matches(state);
    if (std::find(list.begin(), list.end(), current) == list.end()) list = state.order;
    // Searched again because `list` may have just been replaced. An id in neither list gives
    // position 0, which is why found positions start at 1.
    auto it = std::find(list.begin(), list.end(), current);
    return {it == list.end() ? 0 : size_t(it - list.begin()) + 1, list.size()};
}

std::string selector_place_text(const PresetBrowserState& state, uint8_t current) {
    const SelectorPlace place = selector_place(state, current);
    return type_word(current) + " \u00b7 " + std::to_string(place.position) + "/" + std::to_string(place.count);
}

// `modified` does two things: it adds the star after the name and it changes what a press on the
// name sends.
ui::Container<B> view_preset_selector(const PresetBrowserState& state, uint8_t current, bool modified) {
    ui::Row<B> name_row(ui::Axis::Horizontal);
    name_row.spacing(ui_px_4()).align_items(ui::Alignment::Center);
    name_row.push(ui::text(name_of(current)).size(12.0f).color(palette::text));
    if (modified) name_row.push(ui::text("*").size(12.0f).color(palette::accent));
    // Filling the width and aligning right keeps the place and the caret at the right edge,
    // however long the name is.
    name_row.push(ui::text(selector_place_text(state, current))
                      .size(11.0f)
                      .color(palette::caption_text)
                      .width(ui::kFill)
                      .align_x(ui::HAlign::Right));
    name_row.push(ui::text(kChevronDown).font(ui::Font::phosphor()).size(11.0f).color(palette::caption_text));
    name_row.width(ui::kFill);

    // `next` picks both the step direction and the widget id, so the two arrows cannot be given
    // mismatched ones.
    auto arrow = [](const char* glyph, bool next) {
        auto b = ui::button<B>(
            BrowserElement(ui::text(glyph).size(16.0f).width(ui::kFill).align_x(ui::HAlign::Center)));
        b.width(28.0f).padding(ui::Padding{2.0f, 0.0f, 2.0f, 0.0f}).style(selector_button_style).on_press(browser::Step{next});
        return ui::with_id(ui::WidgetId(next ? kSelectorNextId : kSelectorPrevId), BrowserElement(std::move(b)));
    };
    // An edited sound is no longer the factory sound its id names, so `Toggle` then carries
    // `kNoFactoryPreset` instead of an id that would stand for the unedited one.
    auto name = ui::button<B>(std::move(name_row));
    name.width(ui::kFill)
        .padding(ui::Padding{4.0f, 6.0f, 4.0f, 6.0f})
        .style(selector_button_style)
        .on_press(browser::Toggle{modified ? kNoFactoryPreset : current});
    BrowserElement buttons = ui::row<B>(arrow("\u2039", false), ui::with_id(ui::WidgetId(kSelectorNameId), BrowserElement(std::move(name))),
                                        arrow("\u203a", true))
                                 .spacing(2.0f)
                                 .align_items(ui::Alignment::Center);
    auto c = ui::container<B>(std::move(buttons));
    c.height(32.0f).padding(ui::Padding{2.0f, 4.0f, 2.0f, 4.0f}).center_y().style(inset_panel_style());
    return c;
}

}  // namespace vorlix
