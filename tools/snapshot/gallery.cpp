/*
 * Builds a single page of sample widgets from fixed content: a header with buttons and a zoom
 * list, a scrolling preset list, three dials and a search field. view() works from the inside out,
 * finishing each group and moving it into its parent, so a group cannot be used again once it has
 * been placed. The widgets report what happened through a message that carries no data, and the
 * program's update ignores it. What changes on screen therefore comes from the widgets' own state
 * and their style functions.
 */
#include "tools/snapshot/gallery.h"

#include <numbers>
#include <string>

namespace snapshot {
namespace {
using M = GalleryMessage;
constexpr ui::Color kAccent = ui::rgb(255, 138, 61);

// Shared by the preset browser and the outer panel, so a change here alters both.
ui::ContainerStyle card() {
    ui::ContainerStyle s;
    s.background = ui::vertical({{0, ui::rgb(27, 30, 34)}, {1, ui::rgb(21, 23, 26)}});
    s.border = ui::Border{ui::rgb(36, 40, 45), 1, ui::Radius{8, 8, 8, 8}};
    s.shadow = ui::Shadow{ui::rgba(0, 0, 0, 0.45f), {0, 2}, 6};
    return s;
}

// Receives the button's current status. Hovered and Pressed share the lit colours and any other
// status gets the dim ones. The border is the same in both cases, so a status change alters
// colours but not geometry.
ui::ButtonStyle text_button(ui::ButtonStatus s) {
    ui::ButtonStyle st;
    bool lit = s == ui::ButtonStatus::Hovered || s == ui::ButtonStatus::Pressed;
    st.background = lit ? ui::rgb(28, 31, 35) : ui::rgb(21, 23, 26);
    st.text_color = lit ? ui::rgb(233, 235, 238) : ui::rgb(154, 160, 168);
    st.border = ui::Border{ui::rgb(36, 40, 45), 1, ui::Radius::all(8)};
    return st;
}

// A canvas drawing with no state of its own. The value is a fraction from 0 to 1 and is not
// clamped here; above 1 the accent arc would run past the end of its track.
struct Dial {
    float value;
    struct State {};
    void draw(State&, ui::Canvas& c, const ui::Rect& b, ui::Cursor) const {
        constexpr float pi = std::numbers::pi_v<float>;
        ui::Point centre = b.center();
        // The 4 px margin leaves room for the dashed ring. In a 48 by 48 box r is 20, the ring
        // sits at 23, and half its 1 px line brings it to 23.5, inside the 24 available.
        float r = std::min(b.width, b.height) / 2 - 4;
        c.stroke_path(ui::Path().clock_arc(centre, r, 1.25f * pi, 2.75f * pi), ui::Stroke(ui::rgb(36, 40, 45), 3));
        // The full sweep is 1.5 pi, or 270 degrees. A value of 0.65 ends at 1.25 pi + 0.975 pi =
        // 2.225 pi, and 1.0 ends at 2.75 pi, exactly where the track does. It must be drawn after
        // the track to lie on top of it.
        c.stroke_path(ui::Path().clock_arc(centre, r, 1.25f * pi, 1.25f * pi + value * 1.5f * pi), ui::Stroke(kAccent, 3));
        c.fill_path(ui::Path().circle(centre, r - 6),
                    ui::Paint(ui::vertical({{0, ui::rgb(38, 42, 48)}, {1, ui::rgb(27, 30, 34)}}), b));
        ui::Stroke dashed(kAccent.with_alpha(0.8f), 1);
        dashed.dashed(3, 2.5f);
        c.stroke_path(ui::Path().circle(centre, r + 3), dashed);
    }
};
}  // namespace

ui::Element<M> Gallery::view(ui::Size) const {
    ui::ContainerStyle root;
    root.background = ui::rgb(8, 9, 10);
    root.text_color = ui::rgb(233, 235, 238);

    std::vector<std::string> zooms = {"50%", "75%", "90%", "100%", "125%"};
    // The options are plain strings, so the label function returns its argument. Picked drops the
    // chosen text, and the selection passed here is "100%" on each call.
    ui::Element<M> picker = ui::pick_list<M, std::string>(zooms, std::string("100%"), [](const std::string& s) { return s; },
                                                           [](const std::string&) { return M::Picked; })
                                .font(ui::Font::geist_mono())
                                .text_size(11)
                                .padding(ui::Padding{8, 10, 8, 10})
                                .width(90);
    ui::Element<M> header = ui::row<M>(ui::text("Vorlix").font(ui::Font::geist(ui::Weight::SemiBold)).size(16),
                                       ui::text("pulsar synthesis").size(11).color(ui::rgb(126, 132, 140)),
                                       ui::horizontal_space(),
                                       ui::button<M>(ui::text("Copy").size(11)).on_press(M::Pressed).style(text_button).padding(ui::Padding{8, 10, 8, 10}),
                                       ui::button<M>(ui::text("Paste").size(11)).style(text_button).padding(ui::Padding{8, 10, 8, 10}),
                                       std::move(picker))
                                .spacing(8)
                                .align_items(ui::Alignment::Center);

    // Twelve rows of 12 px text with 6 px padding above and below need about 12 * 24 = 288 px,
    // more than the 150 px given to the scrollable, so there is something to scroll.
    auto list = ui::column<M>();
    for (int i = 0; i < 12; ++i)
        list.push(ui::container<M>(ui::text("Preset " + std::to_string(i + 1)).size(12)).padding(6).width(ui::kFill));
    ui::Element<M> browser = ui::container<M>(ui::scrollable<M>(std::move(list)).height(150)).style(card()).padding(4).width(200);

    ui::Element<M> dials = ui::row<M>(ui::canvas<M>(Dial{0.2f}, 48, 48), ui::canvas<M>(Dial{0.65f}, 48, 48),
                                      ui::canvas<M>(Dial{1.0f}, 48, 48))
                               .spacing(12);
    ui::TextInputStyle field;
    field.border.color = kAccent.with_alpha(0.5f);
    ui::Element<M> search = ui::text_input<M>("Search presets", "").on_input([](std::string) { return M::Typed; })
                                .icon("\uE30C", ui::Font::phosphor(), 14, 6)
                                .text_size(12)
                                .style([field](ui::TextInputStatus) { return field; })
                                .width(220);
    ui::Element<M> body = ui::row<M>(std::move(browser),
                                     ui::column<M>(std::move(search), std::move(dials),
                                                   ui::text("Geist Mono 11 px: 440.0 Hz").font(ui::Font::geist_mono()).size(11))
                                         .spacing(16))
                              .spacing(16);
    ui::Element<M> panel = ui::container<M>(ui::column<M>(std::move(header), std::move(body)).spacing(16))
                               .style(card())
                               .padding(16)
                               .width(ui::kFill);
    return ui::container<M>(std::move(panel)).style(root).padding(16).width(ui::kFill).height(ui::kFill);
}

}  // namespace snapshot
