/*
 * Turns modulation slots into rows of live controls. view_route_rows walks the slot indices, and
 * view_row takes a range-checked snapshot of each slot's parameters with read_row and builds that
 * row's badge, pickers, slider and buttons from it. Nothing is written here: controls send
 * messages carrying either a parameter with its new normalized value or the row's index. The
 * pickers' option bytes are the enumeration indices themselves, so the helpers that build the
 * lists, label them and send a choice must agree on the numbering.
 */
#include "lumbrel/modulation/routing_rows.h"

#include <algorithm>

#include "lumbrel/modulation/overlay.h"
#include "lumbrel/modulation/source_colours.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/style/styles.h"
#include "lumbrel/widgets/param_slider.h"
#include "toolkit/ui/widgets/button.h"
#include "toolkit/ui/widgets/container.h"
#include "toolkit/ui/widgets/flex.h"
#include "toolkit/ui/widgets/mouse_area.h"
#include "toolkit/ui/widgets/pick_list.h"
#include "toolkit/ui/widgets/tooltip.h"

namespace lumbrel {
namespace {

using korvane::params::kModDestCount;
using korvane::params::kModSourceCount;
using korvane::params::ModDest;
using korvane::params::ModSource;
using Kind = ModMessage::Kind;

constexpr float kRowHeight = 24.0f;
constexpr ui::Color kBypassed = palette::dim_label;

// One slot's parameters as plain values. `source` counts from 0 and has no "none", while 0 in
// `dest` and `via` means none, which is why `via` holds the source index plus one.
struct RowValues {
    uint8_t source = 0, dest = 0, via = 0;
    float amount = 0.0f;
    bool flip = false, bypass = false;
};

// The ranges are tested on the ints, before narrowing to a byte could turn -1 into 255 or 256 into
// 0. Out-of-range values fall back to 0: the first source, no destination, no via. The upper bound
// of `via` is inclusive because of its shift by one: with 13 sources, 13 is valid and means source
// 12.
RowValues read_row(const ModSlotParams& slot) {
    const int src = int(slot.src->plain_value()), dst = int(slot.dst->plain_value()), via = int(slot.via->plain_value());
    RowValues v;
    v.source = uint8_t(src >= 0 && src < kModSourceCount ? src : 0);
    v.dest = uint8_t(dst >= 1 && dst < kModDestCount ? dst : 0);
    v.via = uint8_t(via >= 1 && via <= kModSourceCount ? via : 0);
    v.amount = slot.amt->plain_value();
    v.flip = slot.flip->value();
    v.bypass = slot.byp->value();
    return v;
}

// Takes a plain value, such as an enumeration index or 0/1 for a switch, and lets the parameter
// itself convert it, since gestures carry normalized values.
ModMessage set_once(plug::Param* param, float plain) {
    return ModMessage::param(ParamGesture::set_once(ParamRef{param}, param->plain_to_normalized(plain)));
}

ui::Element<ModMessage> with_tip(ui::Element<ModMessage> content, std::string tip) {
    auto t = ui::tooltip<ModMessage>(std::move(content), tooltip_text(std::move(tip)), ui::TooltipPosition::Top);
    t.gap(0.0f).padding(5.0f);
    return t;
}

// A picker over option bytes that sends the chosen byte as the enumeration index.
ui::Element<ModMessage> picker(std::vector<uint8_t> options, uint8_t selected, float width, ui::Color accent,
                               plug::EnumParam* param, std::function<std::string(const uint8_t&)> label) {
    // The selection callback keeps the bare `param` pointer, so the parameter has to outlive the
    // returned element.
    ui::Element<ModMessage> list =
        ui::pick_list<ModMessage, uint8_t>(std::move(options), selected, std::move(label),
                                           [param](const uint8_t& o) { return set_once(param, float(o)); })
            .text_size(11.0f)
            .padding(ui::Padding::symmetric(2.0f, 6.0f))
            .width(width)
            .style([accent](ui::PickListStatus s) { return pick_list_style(accent, s); })
            .menu_style(pick_list_menu_style());
    return list;
}

ui::ContainerStyle routing_row_style(bool hovered) {
    ui::ContainerStyle s;
    s.background = hovered ? ui::Color::white().with_alpha(0.035f) : ui::Color::black().with_alpha(0.16f);
    s.border.radius = ui::Radius::all(5.0f);
    return s;
}

ui::Element<ModMessage> view_row(const RouteRowContext& ctx, size_t k, std::span<const uint8_t> sources) {
    const ModSlotParams& slot = ctx.matrix.slots[k];
    const RowValues v = read_row(slot);
    // Bypass replaces the source's colour here, which greys both the badge bar and the slider's
    // accent below.
    const ui::Color colour = v.bypass ? kBypassed : source_colour(v.source);
    const bool hovered = ctx.state.hovered_row == k;
    // The match is on the source and destination pair, not on the slot, so every row holding that
    // pair shows "gate" in place of the clear button.
    const bool is_protected = ModRoutePair{v.source, v.dest} == ctx.state.protected_route;
    // `!=` works as an exclusive or: flip inverts the source's natural polarity. A one-way source
    // with flip on swings both ways; a bipolar source with flip on swings one way, and with flip
    // off both ways.
    const bool both_ways = v.flip != korvane::params::is_bipolar_source(v.source);
    // The destination decides how the amount is written out, so the same amount can read
    // differently after a change of destination.
    const auto& dest_info = korvane::params::mod_dest_info(ModDest(v.dest));

    // Without a value the bar is filled completely, so here it is a plain colour stripe and says
    // nothing about the amount.
    auto badge_content = ui::row<ModMessage>(
        amount_bar(colour, std::nullopt, 4.0f),
        source_badge_label(v.source, v.bypass ? kBypassed : palette::secondary_text).width(16.0f));
    badge_content.spacing(ui_px_6()).height(ui::kFill).align_items(ui::Alignment::Center);
    // The click sends the opposite of the snapshot, a value fixed when the row is built. The row
    // must be rebuilt after the change before another click can switch back.
    ui::Element<ModMessage> badge = ui::button<ModMessage>(std::move(badge_content))
                                        .padding(0.0f)
                                        .height(ui::kFill)
                                        .style(text_button_style)
                                        .on_press(set_once(slot.byp.get(), v.bypass ? 0.0f : 1.0f));

    // Bypass only disables the slider; the amount parameter is left alone, so the route returns
    // with its old amount.
    ParamSlider slider;
    slider.width = 52.0f;
    slider.param = ParamRef{slot.amt.get()};
    slider.accent = colour;
    slider.text_size = 11.0f;
    slider.bipolar = true;
    slider.disabled = v.bypass;

    // The label shows the resulting polarity, but the click inverts the flip switch. A bipolar
    // source with flip at 0 shows "±", and the click sends 1.
    ui::Element<ModMessage> polarity =
        ui::button<ModMessage>(
            ui::text(both_ways ? "\u00b1" : "+").font(ui::Font::geist_mono(ui::Weight::Medium)).size(11.0f))
            .padding(ui::Padding{0.0f, 5.0f, 0.0f, 5.0f})
            .style([](ui::ButtonStatus s) { return tab_button_style(true, s); })
            .on_press(set_once(slot.flip.get(), v.flip ? 0.0f : 1.0f));

    // Both branches are wrapped in the element type because the conditional operator needs one
    // common type.
    ui::Element<ModMessage> end =
        is_protected ? ui::Element<ModMessage>(ui::text("gate").size(11.0f).color(palette::caption_text).width(24.0f))
                     : ui::Element<ModMessage>(ui::button<ModMessage>(ui::text("\u00d7").size(12.0f))
                                                   .padding(ui::Padding{0.0f, 6.0f, 0.0f, 6.0f})
                                                   .style(text_button_style)
                                                   .on_press(ModMessage::row(Kind::ClearSlot, k)));

    const auto source_label = [](const uint8_t& s) { return korvane::params::fmt_mod_source(ModSource(s)); };
    const auto dest_label = [](const uint8_t& d) { return korvane::params::fmt_mod_dest(ModDest(d)); };
    auto row = ui::row<ModMessage>(
        with_tip(std::move(badge), v.bypass ? "Bypassed: click to turn on" : "Click to bypass"),
        picker(std::vector<uint8_t>(sources.begin(), sources.end()), v.source, 84.0f, ctx.state.accent,
               slot.src.get(), source_label),
        picker(routable_destinations(), v.dest, 96.0f, ctx.state.accent, slot.dst.get(), dest_label),
        picker(offered_via_choices(sources), v.via, 50.0f, ctx.state.accent, slot.via.get(), fmt_via_code),
        param_slider(std::move(slider)).map(ModMessage::param),
        ui::text(korvane::params::format_mod_amount(dest_info.amount_kind, v.amount))
            .font(ui::Font::geist_mono())
            .size(11.0f)
            .color(v.bypass ? kBypassed : palette::text)
            .width(56.0f)
            .align_x(ui::HAlign::Right),
        with_tip(std::move(polarity), both_ways ? "Swings both ways: click for one way" : "Swings one way: click for both"),
        std::move(end));
    row.height(kRowHeight).spacing(ui_px_4()).align_items(ui::Alignment::Center);

    auto box = ui::container<ModMessage>(std::move(row));
    box.padding(ui::Padding{0.0f, 4.0f, 0.0f, 0.0f}).clip(true).style(routing_row_style(hovered));
    // The hover area wraps the finished box, so the whole row reacts, and both messages carry `k`
    // to tell rows apart.
    auto area = ui::mouse_area<ModMessage>(std::move(box));
    area.on_enter(ModMessage::row(Kind::RowEntered, k)).on_exit(ModMessage::row(Kind::RowExited, k));
    return area;
}

}  // namespace

// Counts from 1 because destination 0 means none.
std::vector<uint8_t> routable_destinations() {
    std::vector<uint8_t> d;
    for (int i = 1; i < kModDestCount; ++i) d.push_back(uint8_t(i));
    return d;
}

// Walks the sources in index order and looks each one up in `offered`, so the result ignores the
// order and duplicates of the input. Offered {3, 0} gives {0, 1, 4}: no via, then sources 0 and 3,
// each shifted by one.
std::vector<uint8_t> offered_via_choices(std::span<const uint8_t> offered) {
    std::vector<uint8_t> v{0};
    for (int s = 0; s < kModSourceCount; ++s)
        if (std::find(offered.begin(), offered.end(), uint8_t(s)) != offered.end()) v.push_back(uint8_t(s + 1));
    return v;
}

// Undoes the shift before the lookup: via 5 shows the code of source 4. The range test must come
// first, since 0 would otherwise become source -1.
std::string fmt_via_code(const uint8_t& via) {
    if (via < 1 || via > kModSourceCount) return "\u2014";
    return "\u00d7 " + std::string(korvane::params::mod_source_info(ModSource(via - 1)).code);
}

// A list that is present but empty is returned as it is, leaving the source picker without
// options; only an absent list means all sources.
std::vector<uint8_t> offered_sources(const ModUiState& state) {
    if (state.offered_sources) return *state.offered_sources;
    std::vector<uint8_t> all;
    for (int s = 0; s < kModSourceCount; ++s) all.push_back(uint8_t(s));
    return all;
}

ui::Element<ModMessage> view_route_rows(const RouteRowContext& ctx, std::span<const size_t> slots) {
    const std::vector<uint8_t> sources = offered_sources(ctx.state);
    auto column = ui::column<ModMessage>();
    // The height follows `rows_per_column`, not the number of slots, so a column with few rows
    // stays as high as a full one. One gap is counted per row: with a gap of 4, four rows reserve
    // 28 × 4 = 112, of which rows and inner gaps use 108.
    column.spacing(ui_px_4()).width(ui::kFill).height((ui_px_4() + kRowHeight) * float(ctx.rows_per_column));
    // Indices past the slot table are skipped here, because view_row indexes the table unchecked.
    for (size_t k : slots)
        if (k < kSlotCount) column.push(view_row(ctx, k, sources));
    return column;
}

}  // namespace lumbrel
