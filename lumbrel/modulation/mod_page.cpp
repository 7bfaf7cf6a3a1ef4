/*
 * Builds the whole modulation page afresh on each call and keeps nothing between calls.
 * `view_mod_page` takes one snapshot of the matrix's slots, which feeds the route lists in the
 * four card headers and the slot counter, while the routing rows are given the matrix itself.
 * Envelope, LFO and play controls speak in parameter gestures, so their sections are mapped
 * through `ModMessage::param` before they join the chips and buttons, which send ModMessages
 * directly. All changes therefore leave as messages; no function here writes a parameter or a
 * slot.
 */
#include "lumbrel/modulation/mod_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lumbrel/modulation/overlay.h"
#include "lumbrel/modulation/routing_rows.h"
#include "lumbrel/modulation/sections.h"
#include "lumbrel/modulation/source_colours.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/style/styles.h"
#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/knob.h"
#include "toolkit/ui/widgets/button.h"
#include "toolkit/ui/widgets/container.h"
#include "toolkit/ui/widgets/flex.h"
#include "toolkit/ui/widgets/mouse_area.h"
#include "toolkit/ui/widgets/tooltip.h"

namespace lumbrel {
namespace {

using korvane::params::ModDest;
using Kind = ModMessage::Kind;

// Enters only into the height reserved for the routing body: four times this plus `ui_px_4()`,
// with rows or without.
constexpr float kRowHeight = 24.0f;
constexpr size_t kRowsPerColumn = 4;

// The mapping lets a knob that emits parameter gestures sit in a tree of ModMessages.
ui::Element<ModMessage> play_knob(plug::Param* param, std::string label, bool bipolar) {
    return section_knob(param, std::move(label), 36.0f, bipolar).map(ModMessage::param);
}

ui::Element<ModMessage> caption(std::string text, ui::Font font = ui::Font::geist()) {
    return ui::text(std::move(text)).font(font).size(11.0f).color(palette::caption_text);
}

}  // namespace

std::string routed_dests_text(const ModSlots& slots, uint8_t source) {
    std::vector<uint8_t> named;
    for (const ModSlotValues& s : slots) {
        // Destination 0 means the slot leads nowhere, so a slot with a source and an amount but no
        // destination is not listed.
        if (s.source != source || s.bypass || s.destination == 0) continue;
        // The finite test has to stand beside the zero test: NaN compares unequal to zero and
        // would otherwise be listed as a route.
        if (!std::isfinite(s.amount) || s.amount == 0.0f) continue;
        // Keeps the order in which slots first name a destination: slots going to 5, 2 and 5 again
        // give 5, 2.
        if (std::find(named.begin(), named.end(), s.destination) == named.end()) named.push_back(s.destination);
    }
    // Leaves before the arrow is added, so an unrouted source shows no arrow pointing at nothing.
    if (named.empty()) return {};
    std::string text = " \u2192 ";
    for (size_t i = 0; i < named.size(); ++i) {
        if (i > 0) text += ", ";
        text += korvane::params::fmt_mod_dest(ModDest(named[i]));
    }
    return text;
}

ui::Element<ModMessage> view_source_card(const ModSlots& slots, std::string title, uint8_t source,
                                         ui::Element<ModMessage> section) {
    // The cards use codes 0 to 3; a higher code borrows the colour of source 0, while the messages
    // and the route list below still use the code as given.
    const ui::Color colour = source_colour(source <= 3 ? source : 0);
    auto chip = ui::row<ModMessage>(colour_swatch<ModMessage>(colour), section_label(std::move(title)));
    chip.spacing(ui_px_8()).align_items(ui::Alignment::Center);
    // Just the chip and title react to the press and hover, not the card, so presses on the
    // controls in `section` do not pick up the source.
    auto area = ui::mouse_area<ModMessage>(std::move(chip));
    area.on_press(ModMessage::source(Kind::SourcePressed, source))
        .on_enter(ModMessage::source(Kind::SourceEntered, source))
        .on_exit(ModMessage::source(Kind::SourceExited, source))
        .interaction(ui::CursorKind::Grab);
    auto tip = ui::tooltip<ModMessage>(std::move(area), tooltip_text("Drag onto a control, or click to arm"),
                                       ui::TooltipPosition::Top);
    tip.gap(0.0f).padding(5.0f);
    // The stretching space between them holds the chip at the left and pushes the route list to
    // the right edge.
    auto header = ui::row<ModMessage>(std::move(tip), ui::horizontal_space(), caption(routed_dests_text(slots, source)));
    header.spacing(ui_px_8()).align_items(ui::Alignment::Center);
    auto c = card<ModMessage>(ui::Element<ModMessage>(std::move(header)), std::move(section));
    // The four cards reach down to the routing card, however tall the page is.
    c.width(ui::kFill).height(ui::kFill);
    return c;
}

ui::Element<ModMessage> view_mod_page(const ModUiState& state, const korvane::params::EnvParams& env1,
                                      const korvane::params::EnvParams& env2, const korvane::params::LfoParams& lfo1,
                                      const korvane::params::LfoParams& lfo2, const ModMatrixParams& matrix,
                                      const plug::IntParam& bend_range, const korvane::params::VelocityParams* velocity) {
    // Read once, so the four route lists and the counter agree with each other within one build.
    const ModSlots slots = read_mod_slots(matrix);
    const ui::Color accent = state.accent;

    // Title, source code and parameters are paired by hand here. The code decides the colour, the
    // route list and what the chip's messages carry, so it must go with the section beside it.
    auto sources = ui::row<ModMessage>(
        view_source_card(slots, "Env 1", 0, view_env_section_compact(env1, accent).map(ModMessage::param)),
        view_source_card(slots, "Env 2", 1, view_env_section_compact(env2, accent).map(ModMessage::param)),
        view_source_card(slots, "LFO 1", 2, view_lfo_section(lfo1, accent).map(ModMessage::param)),
        view_source_card(slots, "LFO 2", 3, view_lfo_section(lfo2, accent).map(ModMessage::param)));
    sources.spacing(3.0f).height(ui::kFill);

    // The cast only meets the pointer type `play_knob` takes; the knob's output is still mapped to
    // a message.
    auto play = ui::row<ModMessage>(play_knob(const_cast<plug::IntParam*>(&bend_range), "Bend", false));
    if (velocity) {
        play.push(play_knob(velocity->sens.get(), "Vel sens", false));
        play.push(play_knob(velocity->curve.get(), "Vel curve", true));
    }
    play.spacing(0.0f);

    const std::vector<size_t> used = collect_slot_indices(slots);
    // A full matrix turns the counter to the accent colour and leaves "+ Add" without a message to
    // send.
    const bool full = used.size() == kSlotCount;
    ui::Element<ModMessage> add =
        ui::button<ModMessage>(ui::text("+ Add").size(11.0f))
            .padding(ui::Padding{1.0f, 8.0f, 1.0f, 8.0f})
            .style(text_button_style)
            .on_press_maybe(full ? std::nullopt : std::optional<ModMessage>(ModMessage::of(Kind::AddRoute)));
    auto header = ui::row<ModMessage>(
        section_label("Routing"), ui::horizontal_space(),
        ui::text(std::to_string(used.size()) + " / " + std::to_string(kSlotCount) + " slots")
            .font(ui::Font::geist_mono())
            .size(11.0f)
            .color(full ? accent : palette::caption_text),
        std::move(add));
    header.spacing(ui_px_8()).align_items(ui::Alignment::Center);

    ui::Element<ModMessage> body;
    if (!used.empty()) {
        const RouteRowContext ctx{kRowsPerColumn, state, matrix};
        // The left column fills first: 6 used slots split into 4 and 2, and 3 into 3 and none. The
        // minimum also keeps `first` and `subspan` within the list.
        const size_t split = std::min(used.size(), kRowsPerColumn);
        const std::span<const size_t> all(used);
        auto columns = ui::row<ModMessage>(view_route_rows(ctx, all.first(split)), vertical_divider<ModMessage>(),
                                           view_route_rows(ctx, all.subspan(split)));
        // The divider between the columns spans the rows' height, not the page's.
        columns.spacing(ui_px_12()).height((ui_px_4() + kRowHeight) * float(kRowsPerColumn));
        auto box = ui::container<ModMessage>(std::move(columns));
        box.width(ui::kFill);
        body = std::move(box);
    } else {
        // As high as the rows would be, so the card keeps its size when the last routing goes.
        auto box = ui::container<ModMessage>(
            caption("Nothing routed. Drag a source onto a control, click one to arm it, or Add."));
        box.width(ui::kFill).height((ui_px_4() + kRowHeight) * float(kRowsPerColumn));
        body = std::move(box);
    }

    auto play_section = ui::container<ModMessage>(labelled_section<ModMessage>("Play", std::move(play)));
    // Comes to 60 for each knob: three with the velocity settings, Bend alone without them.
    play_section.width(velocity ? 180.0f : 60.0f);

    auto routing_body = ui::row<ModMessage>(std::move(body), std::move(play_section));
    routing_body.spacing(ui_px_12());
    auto routing = card<ModMessage>(ui::Element<ModMessage>(std::move(header)), std::move(routing_body));
    routing.width(ui::kFill);

    auto page = ui::column<ModMessage>(std::move(sources), std::move(routing));
    page.spacing(3.0f).height(ui::kFill);
    return page;
}

}  // namespace lumbrel
