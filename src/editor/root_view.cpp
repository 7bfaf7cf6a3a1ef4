/*
 * Assembles the whole editor window as one widget tree from the GUI state. `view_editor` passes
 * the window size to `view_scaled`, which sets the zoom before `view_root` builds anything, since
 * the `ui_px_` sizes are read while widgets are made. `view_root` then makes the page, header,
 * strip and overlay, and `view_page_and_keyboard` stacks them above the keyboard or puts the
 * preset browser in their middle. Parts that speak their own message type, such as the browser and
 * the shell, are mapped to `EditorMessage` where they are joined in.
 */
#include "src/editor/root_view.h"

#include <cmath>

#include "lumbrel/fx_rack/fx_page_view.h"
#include "lumbrel/modulation/fx_knob_factory.h"
#include "lumbrel/modulation/mod_page.h"
#include "lumbrel/modulation/modulated_knob.h"
#include "lumbrel/modulation/overlay.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/style/styles.h"
#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/keyboard.h"
#include "src/editor/controls.h"
#include "src/editor/editor_update.h"
#include "src/editor/preset_views.h"
#include "src/editor/synth_page.h"
#include "src/vorlix_display/synth_displays.h"

namespace vorlix {

using M = EditorMessage;
using namespace lumbrel;

namespace {

EditorElement view_page(const VorlixGui& g) {
    // Dereferenced without a test here, in `train_strip` and in `view_root`, so `params` must be
    // set before any view is built.
    auto& p = *g.params;
    switch (g.page) {
        case kMainPage: return view_synth_page(g);
        case kModPage:
            return lumbrel::view_mod_page(g.modulation, p.env1, p.env2, p.lfo1, p.lfo2, p.mod, p.bend, &p.vel)
                .map(wrap_mod_message);
        // Takes the FX page and any other page number. `view_header` clamps the selected tab to
        // match, so the tab and the page agree.
        default:
            return lumbrel::view_fx_page<M>(g.fx_page, p.fx, wrap_fx_page_message,
                                            lumbrel::fx_knob_factory<M>(g.modulation, p.mod, p.fx, wrap_mod_message),
                                            lumbrel::fx_mod_value_fn(g.modulation, p.fx, p.mod), wrap_param_gesture);
    }
}

EditorElement train_strip(const VorlixGui& g) {
    auto& p = *g.params;
    TrainView train = fill_train_snapshot(p, g.train_readout);
    // Set after the snapshot is filled, because that call returns the whole struct.
    train.height = ui::kFill;
    auto rate_controls = ui::container<M>(view_train_controls(g));
    rate_controls.width(ui::kFill).center_x();
    auto output = ui::container<M>(EditorElement(
        ui::row<M>(plain_knob(p.detune, {"Detune", 44.0f}), plain_knob(p.gain, {"Gain", 44.0f})).spacing(0.0f)));
    output.width(ui::kFill).center_x();
    auto train_cell = ui::container<M>(display<M>(train));
    // The three cells share the width in parts of 4, 21 and 3, 28 in all. With 700 left after the
    // gaps they get 100, 525 and 75.
    train_cell.width(ui::Length::fill_portion(21)).height(ui::kFill);
    EditorElement cells = ui::row<M>(portion_cell<M>(4, labelled_section<M>("Rate", std::move(rate_controls))),
                                     std::move(train_cell),
                                     portion_cell<M>(3, labelled_section<M>("Output", std::move(output))))
                              .spacing(ui_px_12())
                              .height(ui::kFill);
    auto padded = ui::container<M>(std::move(cells));
    padded.padding(ui_px_8()).width(ui::kFill).height(ui::kFill);
    EditorElement header = card_header<M>(
        ui::row<M>(section_label("Train"), ui::horizontal_space()).spacing(ui_px_6()).align_items(ui::Alignment::Center));
    // When `ui_px_8()` gives 12, the height below comes to 150 + 3 × 4 = 162.
    auto strip = ui::container<M>(EditorElement(ui::column<M>(std::move(header), std::move(padded)).spacing(0.0f)));
    // 150 at scale 1; the scaled padding and caption spacing (3 × 8) grow with the window.
    strip.height(150.0f + 3.0f * (ui_px_8() - 8.0f)).width(ui::kFill).style(card_style());
    return strip;
}

EditorElement view_overlay(const VorlixGui& g) { return lumbrel::view_mod_overlay(g.modulation).map(wrap_mod_message); }

EditorElement view_keyboard(const ShellState& shell) {
    // Without a range from the shell the keys run from 36 to 96. The upper end is capped at 127,
    // the last MIDI note.
    const auto range = shell.key_range.value_or(std::pair<uint8_t, uint8_t>(36, 96));
    lumbrel::Keyboard<ShellMessage> k;
    k.fixed_range = lumbrel::NoteRange{range.first, std::min<uint8_t>(range.second, 127)};
    k.held = shell.held_keys;
    // Letters are drawn only while the computer keyboard is present in the shell state.
    if (const auto& kb = shell.computer_keyboard) {
        // The key letters, upper case, on the notes they play at the keyboard's octave.
        static constexpr std::array<char32_t, ComputerKeyboard::kKeyCount> kLetters{
            'A', 'W', 'S', 'E', 'D', 'F', 'T', 'G', 'Y', 'H', 'U', 'J', 'K', 'O', 'L', 'P', ';', '\''};
        // The letters are in semitone order, so the index is the distance from the lowest key. At
        // octave 4, A is 4 × 12 + 0 + 12 = 60 and W is 61. At octave 9, G lands on 127 and the
        // letters after it get no label. The sum is an int so that the test sees the true value
        // before it is narrowed to 8 bits.
        for (size_t i = 0; i < kLetters.size(); ++i) {
            const int note = kb->octave * 12 + int(i) + 12;
            if (note <= 127) k.key_labels.push_back({uint8_t(note), kLetters[i]});
        }
    }
    k.height = shell.keyboard_height;
    k.on_press = on_key_pressed;
    k.on_release = on_key_released;
    return ui::with_id(ui::WidgetId("on-screen-keyboard"), lumbrel::keyboard(std::move(k)).map(wrap_shell_message));
}

// `page`, `strip` and `overlay` arrive already built, and are simply dropped while the browser is
// open. The header and keyboard stay in both cases, so the selector and the keys remain usable
// while browsing.
EditorElement view_page_and_keyboard(const ShellState& shell, EditorElement header, EditorElement page,
                                     std::optional<EditorElement> strip, EditorElement overlay, uint8_t current) {
    EditorElement middle = [&]() -> EditorElement {
        if (shell.browser.open)
            return view_preset_browser(shell.browser, current).map(wrap_browser_message);
        // Two columns are nested for the sake of spacing: 3 between strip and page, but none
        // before the overlay box, which brings its own padding. The inner column fills the height,
        // so the overlay sits at the bottom.
        ui::Column<M> col(ui::Axis::Vertical);
        col.spacing(3.0f).height(ui::kFill);
        if (strip) col.push(std::move(*strip));
        col.push(std::move(page));
        auto overlay_box = ui::container<M>(std::move(overlay));
        overlay_box.padding(ui::Padding{ui_px_4(), ui_px_8(), ui_px_4(), ui_px_8()});
        return ui::column<M>(std::move(col), std::move(overlay_box)).spacing(0.0f).height(ui::kFill);
    }();
    EditorElement body = ui::column<M>(std::move(header), std::move(middle),
                                       view_keyboard(shell))
                             .padding(ui::Padding{0.0f, 3.0f, 3.0f, 3.0f})
                             .spacing(3.0f)
                             .height(ui::kFill);
    auto root = ui::container<M>(std::move(body));
    root.width(ui::kFill).height(ui::kFill).style(rule_style(palette::root_background));
    return root;
}

}  // namespace

// Holds what is particular to this synth, so `view_header` can work from the record alone. The
// widths are left at their defaults.
HeaderSpec header_record(const VorlixGui& g) {
    HeaderSpec h;
    h.buttons = {{"Copy", editor::Copy{}}, {"Paste", editor::Paste{}}};
    h.subtitle = "pulsar synthesis";
    h.title = "Vorlix";
    h.tab_labels = {"Main", "Mod", "FX"};
    h.selected_tab = g.page;
    h.scope_source = g.link.scope;
    return h;
}

ui::Element<ShellMessage> view_ui_scale_picker(float current) {
    std::vector<float> options(kUiScaleOptions.begin(), kUiScaleOptions.end());
    // Stays empty when the current scale is not one of the options, and the list then shows no
    // selection. The match allows for rounding, and stores the option's own value, not `current`,
    // so that it equals a list entry exactly.
    std::optional<float> selected;
    for (float o : options)
        if (std::fabs(o - current) < 1e-4f) selected = o;
    auto pick = ui::pick_list<ShellMessage, float>(std::move(options), selected, [](const float& v) { return fmt_percent(v); },
                                                   [](const float& v) -> ShellMessage { return on_ui_scale_selected(v); });
    pick.font(ui::Font::geist_mono())
        .text_size(11.0f)
        .padding(ui::Padding{8.0f, 10.0f, 8.0f, 10.0f})
        .style([](ui::PickListStatus s) { return pick_list_style(palette::accent, s); })
        .menu_style(pick_list_menu_style());
    return pick;
}

EditorElement view_header(const ShellState& shell, const HeaderSpec& header, uint8_t current, bool modified) {
    ui::Row<M> title(ui::Axis::Horizontal);
    title.spacing(ui_px_8()).align_items(ui::Alignment::Center).width(header.title_width);
    title.push(ui::text(header.title).font(ui::Font::geist(ui::Weight::SemiBold)).size(16.0f).color(palette::text));
    if (header.subtitle) title.push(ui::text(*header.subtitle).size(11.0f).color(palette::caption_text));

    auto selector = ui::container<M>(ui::Element<PresetBrowserMessage>(view_preset_selector(shell.browser, current, modified))
                                         .map(wrap_browser_message));
    selector.width(header.selector_width);

    ui::Row<M> buttons(ui::Axis::Horizontal);
    buttons.spacing(ui_px_6());
    // The widget id is built from the label, giving "header-Copy" and "header-Paste". Two buttons
    // with the same label would share an id, and renaming one changes its id.
    for (const auto& [label, message] : header.buttons) {
        auto b = ui::button<M>(EditorElement(ui::text(label).size(11.0f)));
        b.height(32.0f).padding(ui::Padding{8.0f, 10.0f, 8.0f, 10.0f}).style(text_button_style).on_press(message);
        buttons.push(ui::with_id(ui::WidgetId("header-" + label), EditorElement(std::move(b))));
    }

    // The tab index is cast straight to a page, so the labels must stand in page order. Page
    // numbers above 2 select the last of the three tabs.
    auto tabs = tab_strip<M>(header.tab_labels, size_t(std::min<EditorPage>(header.selected_tab, 2)),
                             [](size_t i) { return wrap_page_select(EditorPage(i)); });
    tabs.width(header.tabs_width);

    ui::Row<M> row(ui::Axis::Horizontal);
    // The side padding is 3 short because the body in `view_page_and_keyboard` already adds 3 on
    // each side; together they make `ui_px_16()`.
    row.spacing(ui_px_12())
        .padding(ui::Padding{0.0f, ui_px_16() - 3.0f, 0.0f, ui_px_16() - 3.0f})
        .height(52.0f)
        .align_items(ui::Alignment::Center);
    row.push(std::move(title));
    row.push(std::move(selector));
    row.push(std::move(buttons));
    // Takes up the spare width, which pushes the tabs, scope and scale picker to the right.
    row.push(ui::horizontal_space());
    row.push(std::move(tabs));
    if (header.scope_source) {
        ScopeView scope;
        scope.scope = header.scope_source;
        scope.colour = palette::accent;
        row.push(display<M>(std::move(scope)));
    }
    // With no context the picker is given a scale of 1.
    const float scale = shell.context ? shell.context->user_scale() : 1.0f;
    row.push(std::move(view_ui_scale_picker(scale)).map(wrap_shell_message));
    return row;
}

EditorElement view_root(const VorlixGui& g) {
    const uint8_t current = current_factory_id(*g.params);
    EditorElement page = view_page(g);
    EditorElement header = view_header(g.shell, header_record(g), current, g.modified);
    std::optional<EditorElement> strip;
    // The main page goes without the strip and has its height for itself.
    if (g.page != kMainPage) strip.emplace(train_strip(g));
    EditorElement body =
        view_page_and_keyboard(g.shell, std::move(header), std::move(page), std::move(strip), view_overlay(g), current);
    // Wrapped around the finished body, so it spans the header and keyboard as well as the page.
    return lumbrel::view_with_drag_ghost<M>(g.modulation, std::move(body), wrap_mod_message);
}

EditorElement view_scaled(const VorlixGui& g, float width, float height) {
    // Must be a named local: it has to live until `view_root` returns, and an unnamed temporary
    // would end with this statement, before any widget is made.
    ScopedUiScale scale(zoom_for_size(width, height, kBaseWidth, kBaseHeight));
    return view_root(g);
}

EditorElement view_editor(const VorlixGui& g, ui::Size window) { return view_scaled(g, window.width, window.height); }

}  // namespace vorlix
