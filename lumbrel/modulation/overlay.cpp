/*
 * Builds the visible parts of modulation routing (source chips, the overlay bar, route badges and
 * their tooltips) and turns hovering and pressing them into ModMessages. The view functions are
 * rebuilt from ModUiState and the matrix and remember nothing. What must outlast a rebuild sits in
 * the widget tree: TargetArea remembers which destination it reported as entered, and
 * ChipHoverScope which chip. Both use that memory to send the matching exit when a rebuild changes
 * or removes what lies under the cursor.
 */
#include "lumbrel/modulation/overlay.h"

#include <algorithm>
#include <cmath>

#include "lumbrel/modulation/source_colours.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/style/styles.h"
#include "lumbrel/widgets/draw_kit.h"
#include "toolkit/ui/widgets/button.h"
#include "toolkit/ui/widgets/container.h"
#include "toolkit/ui/widgets/flex.h"
#include "toolkit/ui/widgets/mouse_area.h"
#include "toolkit/ui/widgets/tooltip.h"

namespace lumbrel {
namespace {

using korvane::params::ModDest;
using korvane::params::ModSource;
using Kind = ModMessage::Kind;

// Shared by the chips and the overlay bar, so the bar keeps its height when chips give way to
// other content.
constexpr float kChipHeight = 22.0f;
constexpr float kChipPadding = 7.0f;
constexpr float kTextSize = 11.0f;

ui::Text small_text(std::string s, ui::Color colour, ui::Font font = ui::Font::geist()) {
    return ui::text(std::move(s)).font(font).size(kTextSize).color(colour);
}

std::string source_name(uint8_t s) { return korvane::params::fmt_mod_source(ModSource(s)); }

// The bar of `amount_bar`: drawn, not laid out from children.
class AmountBar final : public ui::Leaf {
public:
    // `filled` must already lie in 0..1, as `amount_bar` ensures. `draw` does not clamp it, and a
    // larger value would paint above the bar's top.
    AmountBar(ui::Color colour, float filled, float width) : colour_(colour), filled_(filled), width_(width) {}
    // Filling the height lets one class serve the 22 high chips and the 16 high badges; the row
    // around it must therefore have a definite height.
    ui::Lengths size() const override { return {width_, ui::kFill}; }
    ui::Node layout(const ui::Limits& limits) const override { return ui::leaf_layout(limits, width_, ui::kFill, {}); }
    void draw(ui::Canvas& canvas, const ui::DrawStyle&, const ui::Layout& layout, const ui::Rect& viewport) const override {
        const ui::Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        // The darkened colour is the full track, and the level is painted over it from the bottom
        // up: a bar 16 high at 0.25 gets a bright strip of 4 at its foot.
        canvas.fill_rect(b, lerp_color(colour_, ui::Color::black(), 0.5f));
        const float h = b.height * filled_;
        if (h > 0.0f) canvas.fill_rect({b.x, b.bottom() - h, b.width, h}, colour_);
    }

private:
    ui::Color colour_;
    float filled_;  // 0..1
    float width_;
};

ui::Element<ModMessage> text_button(std::string label, ui::Padding padding, ModMessage on_press) {
    return ui::button<ModMessage>(small_text(std::move(label), palette::secondary_text))
        .padding(padding)
        .style(text_button_style)
        .on_press(on_press);
}

// A chip's box: 22 high, the bar at its left edge and the content padded beside it.
ui::Element<ModMessage> chip_box(ui::Element<ModMessage> bar, ui::Element<ModMessage> content, bool outlined,
                                 ui::Color colour) {
    auto padded = ui::container<ModMessage>(std::move(content));
    padded.padding(ui::Padding{0.0f, kChipPadding, 0.0f, kChipPadding}).height(ui::kFill).center_y();
    // The row must fill the box, since the bar takes its height from the row.
    auto box = ui::container<ModMessage>(ui::row<ModMessage>(std::move(bar), std::move(padded)).height(ui::kFill));
    box.height(kChipHeight).style(chip_style(outlined, colour));
    return box;
}

ui::Element<ModMessage> tooltip_above(ui::Element<ModMessage> content, ui::Element<ModMessage> tip, float gap) {
    auto t = ui::tooltip<ModMessage>(std::move(content), std::move(tip), ui::TooltipPosition::Top);
    t.gap(gap);
    return t;
}

// Lives in the widget tree, so it survives when the view is rebuilt and a new TargetArea with
// another `dest_` takes the old one's place.
struct TargetAreaState {
    bool hovered = false;
    uint8_t dest = kNoDest;  // the destination whose enter was sent
};

// Looks and behaves like its content and adds only the enter and exit messages for a destination.
// Layout, drawing, overlays and operations pass straight through to the content.
class TargetArea final : public ui::Widget<ModMessage> {
public:
    TargetArea(ui::Element<ModMessage> content, uint8_t dest) : content_(std::move(content)), dest_(dest) {}

    ui::Lengths size() const override { return content_->size(); }
    ui::Node layout(ui::Tree& tree, const ui::Limits& limits) override {
        // The area takes exactly the content's size, so hovering is judged by the content's
        // bounds. The content stays the single child node because the other methods reach it as
        // `layout.child(0)`.
        ui::Node inner = content_->layout(tree.children[0], limits);
        const ui::Size s = inner.size();
        std::vector<ui::Node> kids;
        kids.push_back(std::move(inner));
        return ui::Node(s, std::move(kids));
    }
    void draw(ui::Tree& tree, ui::Canvas& canvas, const ui::DrawStyle& style, const ui::Layout& layout,
              ui::Cursor cursor, const ui::Rect& viewport) const override {
        content_->draw(tree.children[0], canvas, style, layout.child(0), cursor, viewport);
    }
    ui::StateTag tag() const override { return ui::tag_of<TargetAreaState>(); }
    std::unique_ptr<ui::StateBase> state() const override { return ui::make_state<TargetAreaState>(); }
    // This one-entry list matches `tree.children[0]` and `layout.child(0)`; the state and layout
    // trees must keep the same shape.
    std::span<ui::Element<ModMessage>> children() override { return {&content_, 1}; }
    ui::Status update(ui::Tree& tree, const ui::Event& e, const ui::Layout& layout, ui::Cursor cursor,
                      ui::Shell<ModMessage>& shell, const ui::Rect& viewport) override {
        // The content handles the event first and its status is returned unchanged, so hover
        // tracking neither consumes an event nor depends on whether the content did.
        const ui::Status inner = content_->update(tree.children[0], e, layout.child(0), cursor, shell, viewport);
        const bool moved = std::holds_alternative<ui::CursorMoved>(e);
        // Hover is judged on cursor events alone. If a rebuild changes the destination under a
        // resting cursor, the switch is reported at the next movement.
        if (!moved && !std::holds_alternative<ui::CursorLeft>(e)) return inner;
        auto& st = tree.get<TargetAreaState>();
        // When the cursor has left the window, `moved` is false, so this counts as outside
        // whatever position `cursor` holds.
        const bool over = moved && cursor.is_over(layout.bounds());
        // The exit names the stored destination, not the current one. If the area is rebuilt from
        // 3 to 5 under the cursor, the next move sends the exit of 3 and, because `hovered` is
        // cleared here, the enter of 5 right after it. The order matters: a receiver that tracks
        // one hovered target must not have the new one cleared by a late exit.
        if (st.hovered && (!over || st.dest != dest_)) {
            shell.publish(ModMessage::target(Kind::TargetExited, st.dest));
            st.hovered = false;
        }
        if (over && !st.hovered) {
            shell.publish(ModMessage::target(Kind::TargetEntered, dest_));
            st.hovered = true;
            st.dest = dest_;
        }
        return inner;
    }
    ui::CursorKind mouse_interaction(const ui::Tree& tree, const ui::Layout& layout, ui::Cursor cursor,
                                     const ui::Rect& viewport) const override {
        return content_->mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
    }
    // What the content floats above the page reaches the list only through this call.
    void overlay(ui::Tree& tree, const ui::Layout& layout, ui::OverlayList<ModMessage>& out) override {
        content_->overlay(tree.children[0], layout.child(0), out);
    }
    void operate(ui::Tree& tree, const ui::Layout& layout, ui::Operation& op) override {
        content_->operate(tree.children[0], layout.child(0), op);
    }

private:
    ui::Element<ModMessage> content_;
    uint8_t dest_;
};

// The overlay's chips go when a source is armed (the armed chip and "Done" take their place), and
// the chip under the cursor goes without the cursor ever leaving it. The overlay remembers which
// chip the cursor entered and, while its chips are gone, reports that chip as left, so no control
// stays lit for a hover that ended.
struct ChipHoverState {
    // The chip whose enter has been passed on and whose exit is still owed, or kNoSource.
    uint8_t entered = kNoSource;
};

class ChipHoverScope final : public ui::Wrapper<ModMessage> {
public:
    ChipHoverScope(ui::Element<ModMessage> content, bool chips_shown)
        : Wrapper(std::move(content)), chips_shown_(chips_shown) {}

    ui::StateTag tag() const override { return ui::tag_of<ChipHoverState>(); }
    std::unique_ptr<ui::StateBase> state() const override { return ui::make_state<ChipHoverState>(); }
    ui::Status update(ui::Tree& tree, const ui::Event& e, const ui::Layout& layout, ui::Cursor cursor,
                      ui::Shell<ModMessage>& shell, const ui::Rect& viewport) override {
        // The content publishes into a local list, so its messages can be inspected before they go
        // on to the real shell.
        std::vector<ModMessage> inner;
        ui::Shell<ModMessage> inner_shell(inner, shell.services());
        const ui::Status status = Wrapper::update(tree, e, layout, cursor, inner_shell, viewport);
        auto& st = tree.get<ChipHoverState>();
        // Runs at the first event after the chips have gone, ahead of that event's own messages.
        // Clearing `entered` makes sure the exit is sent once.
        if (!chips_shown_ && st.entered != kNoSource) {
            shell.publish(ModMessage::source(Kind::SourceExited, st.entered));
            st.entered = kNoSource;
        }
        // An exit clears the memory only if it names the remembered chip. Moving from chip 1 to
        // chip 2 may deliver the enter of 2 before the exit of 1, and 2 must then stay remembered.
        // Messages are passed on in their original order.
        for (ModMessage& m : inner) {
            if (m.kind == Kind::SourceEntered) st.entered = m.code;
            else if (m.kind == Kind::SourceExited && m.code == st.entered) st.entered = kNoSource;
            shell.publish(std::move(m));
        }
        // A redraw asked for by the content is noted on the local shell and would be lost if it
        // were not repeated on the outer one.
        if (inner_shell.redraw_requested()) shell.request_redraw();
        return status;
    }

private:
    bool chips_shown_;
};

}  // namespace

// Short names for the badge strip. A destination not listed gets an empty label, so its badge
// shows only the bars of its routes.
std::string_view route_badge_label(uint8_t dest) {
    switch (ModDest(dest)) {
        case ModDest::Pitch: return "Pitch";
        case ModDest::Pan: return "Pan";
        case ModDest::Amp: return "Amp";
        case ModDest::Rate: return "Rate";
        case ModDest::Formants: return "All";
        case ModDest::MaskProb: return "Prob";
        default: return "";
    }
}

// Without a value the bar is full and serves as a colour mark. With one it shows the magnitude, so
// -0.25 and 0.25 look the same.
ui::Element<ModMessage> amount_bar(ui::Color colour, std::optional<float> value, float width) {
    float filled = 1.0f;
    if (value) {
        // NaN reads as empty, not as a bar of undefined height.
        const float v = std::isnan(*value) ? 0.0f : std::min(std::fabs(*value), 1.0f);
        // Rounds to thousandths, so 0.33333 becomes 0.333 and smaller differences yield the same
        // bar. Infinity has already been cut to 1 above.
        filled = float(std::clamp(std::lround(v * 1000.0f), 0L, 1000L)) / 1000.0f;
    }
    return AmountBar(colour, filled, width);
}

ui::Text source_badge_label(uint8_t source, ui::Color colour) {
    return ui::text(std::string(korvane::params::mod_source_info(ModSource(source)).code))
        .font(ui::Font::geist_mono(ui::Weight::Medium))
        .size(10.5f)
        .color(colour);
}

ui::Element<ModMessage> tooltip_text(std::string text) {
    auto box = ui::container<ModMessage>(small_text(std::move(text), palette::text));
    box.padding(ui::Padding::symmetric(4.0f, 8.0f)).style(tooltip_style());
    return box;
}

// Makes one chip for each entry of `sources`, in that order. Null `levels` gives full bars rather
// than empty ones.
ui::Element<ModMessage> view_source_chips(const std::shared_ptr<const LiveFloats>& levels,
                                          std::span<const uint8_t> sources) {
    auto chips = ui::row<ModMessage>();
    chips.spacing(ui_px_6()).align_items(ui::Alignment::Center);
    for (uint8_t s : sources) {
        std::optional<float> level;
        // The source code doubles as the index into the levels. The value is read while the chip
        // is built and stored in the bar, so the bar moves only when the view is built again.
        if (levels) level = levels->load(s);
        auto box = chip_box(amount_bar(source_colour(s), level, 4.0f), source_badge_label(s, palette::text), false,
                            source_colour(s));
        auto area = ui::mouse_area<ModMessage>(std::move(box));
        // One press message serves both arming and dragging; which of the two it becomes is not
        // decided here.
        area.on_press(ModMessage::source(Kind::SourcePressed, s))
            .on_enter(ModMessage::source(Kind::SourceEntered, s))
            .on_exit(ModMessage::source(Kind::SourceExited, s))
            .interaction(ui::CursorKind::Grab);
        const std::string code(korvane::params::mod_source_info(ModSource(s)).code);
        // The id is built from the source's code, so it stays the same across rebuilds and
        // wherever the chip stands in the row.
        chips.push(ui::with_id(ui::WidgetId("mod-chip-" + code),
                               tooltip_above(std::move(area), tooltip_text(source_name(s)), 4.0f)));
    }
    return chips;
}

// An outlined chip with the full name and a full bar, as it shows no level. The overlay also uses
// it for the armed source.
ui::Element<ModMessage> view_source_ghost(uint8_t s) {
    const ui::Color colour = source_colour(s);
    auto content = ui::row<ModMessage>(source_badge_label(s, palette::text), small_text(source_name(s), palette::text));
    content.spacing(ui_px_6()).align_items(ui::Alignment::Center);
    return chip_box(amount_bar(colour, std::nullopt, 4.0f), std::move(content), true, colour);
}

// Shows one of two bars: the armed source with its instructions, or the chips to choose from. Both
// are returned inside a ChipHoverScope, so the widget keeps its type and its remembered chip when
// the bar switches; that memory is what lets it send the exit still owed.
ui::Element<ModMessage> view_mod_overlay(const ModUiState& state) {
    auto bar = ui::row<ModMessage>();
    bar.spacing(ui_px_6()).height(kChipHeight).align_items(ui::Alignment::Center);
    if (state.armed != kNoSource) {
        const uint8_t a = state.armed;
        auto chip = ui::mouse_area<ModMessage>(view_source_ghost(a));
        // Sends the same press as the ordinary chip but no enter or exit. The exit of the chip it
        // replaces comes from the scope, which is told below that the chips are gone.
        chip.on_press(ModMessage::source(Kind::SourcePressed, a)).interaction(ui::CursorKind::Pointer);
        bar.push(std::move(chip));
        bar.push(small_text("Drag a control to set its " + source_name(a) + " amount; click to add or remove it",
                            source_colour(a)));
        bar.push(ui::horizontal_space());
        bar.push(text_button("Done", ui::Padding::symmetric(2.0f, 10.0f), ModMessage::of(Kind::Dismiss)));
        return ChipHoverScope(std::move(bar), false);
    }

    // A set of offered sources replaces both groups along with their captions and the divider;
    // otherwise the voice and play sources are shown side by side.
    if (state.offered_sources) {
        bar.push(view_source_chips(state.source_levels, *state.offered_sources));
    } else {
        auto divider = ui::container<ModMessage>(ui::Element<ModMessage>(ui::space(1.0f, 14.0f)));
        divider.width(1.0f).height(14.0f).style(rule_style(palette::divider));
        bar.push(small_text("Voice", palette::caption_text));
        bar.push(view_source_chips(state.source_levels, kVoiceSources));
        bar.push(std::move(divider));
        bar.push(small_text("Play", palette::caption_text));
        bar.push(view_source_chips(state.source_levels, kPlaySources));
    }
    // The branch below dereferences `notice_text`, so a live notice must always have a text.
    const bool live = state.notice_live();
    if (!live) {
        bar.push(small_text("Click to arm, or drag onto a control", palette::dim_label));
        bar.push(ui::horizontal_space());
    } else {
        // The notice takes the room left at the right end and is cut to fit it.
        bar.push(small_text(*state.notice_text, state.notice_warning ? state.accent : palette::secondary_text)
                     .width(ui::kFill)
                     .align_x(ui::HAlign::Right)
                     .ellipsis());
        if (state.notice_mod_page)
            bar.push(text_button("Mod page", ui::Padding::symmetric(2.0f, 8.0f), ModMessage::of(Kind::OpenModPage)));
    }
    return ChipHoverScope(std::move(bar), true);
}

// Adds the route tooltip only at rest. While a source is dragged or armed, or when nothing is
// routed here, the element comes back as it was, and `hint` is then dropped too.
ui::Element<ModMessage> view_source_badges(uint8_t dragged, uint8_t armed, ui::Element<ModMessage> element,
                                           const std::vector<RouteToDest>& routes, std::optional<std::string> hint) {
    if (dragged != kNoSource || armed != kNoSource || routes.empty()) return element;
    auto lines = ui::column<ModMessage>();
    lines.spacing(ui_px_4());
    for (const RouteToDest& r : routes) {
        auto badge_row = ui::row<ModMessage>(amount_bar(source_colour(r.source), std::nullopt, 3.0f),
                                             source_badge_label(r.source, palette::secondary_text));
        badge_row.spacing(ui_px_4()).height(16.0f).align_items(ui::Alignment::Center);
        auto badge = ui::container<ModMessage>(std::move(badge_row));
        badge.style(shade_box_style());
        // Looked up for each route, because the destination's amount kind decides how the amount
        // is written out.
        const auto& info = korvane::params::mod_dest_info(ModDest(r.dest));
        auto line = ui::row<ModMessage>(
            std::move(badge), small_text(source_name(r.source) + " \u2192 " + std::string(info.label), palette::text),
            small_text(korvane::params::format_mod_amount(info.amount_kind, r.amount), palette::text,
                       ui::Font::geist_mono()),
            small_text("slot " + std::to_string(r.slot + 1), palette::caption_text));
        line.spacing(ui_px_8()).align_items(ui::Alignment::Center);
        lines.push(std::move(line));
    }
    if (hint) lines.push(small_text(std::move(*hint), palette::caption_text));
    auto box = ui::container<ModMessage>(std::move(lines));
    box.padding(ui::Padding::symmetric(6.0f, 8.0f)).style(tooltip_style());
    return tooltip_above(std::move(element), std::move(box), 4.0f);
}

ui::Element<ModMessage> drop_target_area(ui::Element<ModMessage> content, uint8_t dest) {
    return TargetArea(std::move(content), dest);
}

// Builds a strip of badges, one per entry of `dests`, that can be clicked or dropped on. The slots
// are read once for the whole strip, so its badges show the same state of the matrix.
ui::Element<ModMessage> view_route_badges(const ModUiState& state, std::span<const uint8_t> dests,
                                          const ModMatrixParams& matrix) {
    const ModSlots slots = read_mod_slots(matrix);
    std::optional<ui::Color> active;
    // A dragged source takes precedence over an armed one for the colour; with neither, `active`
    // stays empty.
    if (state.dragged != kNoSource) active = source_colour(state.dragged);
    else if (state.armed != kNoSource) active = source_colour(state.armed);

    auto strip = ui::row<ModMessage>();
    strip.spacing(ui_px_6()).align_items(ui::Alignment::Center);
    for (uint8_t d : dests) {
        // `routes_to_dests` takes a list of destinations, so the single one is wrapped in an
        // array.
        const uint8_t one[] = {d};
        auto routes = routes_to_dests(slots, one);
        const bool lit = is_target_highlighted(state, d, matrix);
        auto inner = ui::row<ModMessage>();
        inner.spacing(2.0f).height(16.0f).align_items(ui::Alignment::Center);
        for (const RouteToDest& r : routes) inner.push(amount_bar(source_colour(r.source), std::nullopt, 3.0f));
        inner.push(ui::space(ui_px_4(), ui::kShrink));
        // Highlighting wins over the routing state; otherwise the label is dim without routes and
        // brighter with at least one.
        const ui::Color label_colour = lit ? state.accent : routes.empty() ? palette::dim_label : palette::secondary_text;
        inner.push(small_text(std::string(route_badge_label(d)), label_colour, ui::Font::geist(ui::Weight::Medium)));
        auto box = ui::container<ModMessage>(std::move(inner));
        box.padding(ui::Padding{0.0f, 6.0f, 0.0f, 6.0f}).style(badge_box_style(lit, state.accent, active));
        // Nested from the inside out: box, tooltip, press area, drop target. The outer two are put
        // on whether or not the tooltip is, so an unrouted badge still takes clicks and drops.
        auto with_tip = view_source_badges(state.dragged, state.armed, std::move(box), routes, std::nullopt);
        auto press = ui::mouse_area<ModMessage>(std::move(with_tip));
        press.on_press(ModMessage::target(Kind::TargetClicked, d)).interaction(ui::CursorKind::Pointer);
        strip.push(drop_target_area(std::move(press), d));
    }
    return strip;
}

}  // namespace lumbrel
