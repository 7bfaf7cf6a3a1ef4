#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lumbrel/style/elements.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/style/styles.h"
#include "ui/recording.h"

namespace lumbrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(UiScale, ZoomFollowsTheSmallerRatioWithinOneToOnePointSevenFive) {
    struct Case {
        float w, h, bw, bh, expected;
    } cases[] = {
        {1120, 800, 1120, 800, 1.0f},  {1680, 1200, 1120, 800, 1.5f}, {2240, 1600, 1120, 800, 1.75f},
        {560, 400, 1120, 800, 1.0f},   {2240, 800, 1120, 800, 1.0f},  {4000, 4000, 1120, 800, 1.75f},
        {1680, 1200, 0, 800, 1.0f},    {1680, 1200, 1120, -1, 1.0f},  {kNaN, 1200, 1120, 800, 1.5f},
        {kNaN, kNaN, 1120, 800, 1.0f}, {INFINITY, INFINITY, 1120, 800, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zoom_for_size(c.w, c.h, c.bw, c.bh), c.expected) << c.w << "x" << c.h;
}

TEST(UiScale, ScaledSpacingsRoundHalvesAwayAndRestoreAfterTheBuild) {
    struct Case {
        float scale;
        float px16, px12, px10, px8, px6, px4;
    } cases[] = {
        {1.0f, 16, 12, 10, 8, 6, 4},
        {1.5f, 24, 18, 15, 12, 9, 6},
        {1.75f, 28, 21, 18, 14, 11, 7},  // 10.5 -> 11, 17.5 -> 18
        {0.5f, 8, 6, 5, 4, 3, 2},
    };
    for (const Case& c : cases) {
        ScopedUiScale scope(c.scale);
        EXPECT_EQ(ui_px_16(), c.px16);
        EXPECT_EQ(ui_px_12(), c.px12);
        EXPECT_EQ(ui_px_10(), c.px10);
        EXPECT_EQ(ui_px_8(), c.px8);
        EXPECT_EQ(ui_px_6(), c.px6);
        EXPECT_EQ(ui_px_4(), c.px4);
    }
    EXPECT_EQ(current_ui_scale(), 1.0f);
    EXPECT_EQ(ui_px_16(), 16.0f);
    EXPECT_EQ(ui_px_4(), 4.0f);
}

TEST(UiScale, TextsOfPercentagesAndFixedDecimals) {
    EXPECT_EQ(fmt_percent(0.5f), "50%");
    EXPECT_EQ(fmt_percent(0.75f), "75%");
    EXPECT_EQ(fmt_percent(0.9f), "90%");
    EXPECT_EQ(fmt_percent(1.0f), "100%");
    EXPECT_EQ(fmt_percent(1.25f), "125%");
    // Exact halves round to even, the same on every platform.
    EXPECT_EQ(fmt_fixed(12.5, 0), "12");
    EXPECT_EQ(fmt_fixed(13.5, 0), "14");
    EXPECT_EQ(fmt_fixed(0.125, 2), "0.12");
    EXPECT_EQ(fmt_fixed(2.55, 2), "2.55");
    EXPECT_EQ(fmt_fixed(8.0, 2), "8.00");
}

TEST(Styles, TextButtonLightsOnlyWhenHoveredOrPressed) {
    for (auto s : {ui::ButtonStatus::Active, ui::ButtonStatus::Disabled}) {
        auto st = text_button_style(s);
        EXPECT_EQ(st.background, ui::Background(palette::panel));
        EXPECT_EQ(st.text_color, palette::secondary_text);
        EXPECT_EQ(st.border.color, palette::divider);
    }
    for (auto s : {ui::ButtonStatus::Hovered, ui::ButtonStatus::Pressed}) {
        auto st = text_button_style(s);
        EXPECT_EQ(st.background, ui::Background(palette::panel_hovered));
        EXPECT_EQ(st.text_color, palette::text);
    }
    // Disabled looks exactly like idle.
    auto idle = text_button_style(ui::ButtonStatus::Active);
    auto disabled = text_button_style(ui::ButtonStatus::Disabled);
    EXPECT_EQ(idle.background, disabled.background);
    EXPECT_EQ(idle.text_color, disabled.text_color);
    EXPECT_EQ(idle.border, disabled.border);
}

TEST(Styles, PickListBorderByStatus) {
    const ui::Color accent = palette::accent;
    EXPECT_EQ(pick_list_style(accent, ui::PickListStatus::Active).border.color, palette::pick_list_border);
    EXPECT_EQ(pick_list_style(accent, ui::PickListStatus::Hovered).border.color, accent.with_alpha(0.6f));
    EXPECT_EQ(pick_list_style(accent, ui::PickListStatus::Opened).border.color, accent.with_alpha(0.6f));
    EXPECT_EQ(pick_list_style(accent, ui::PickListStatus::OpenedHovered).border.color, accent.with_alpha(0.6f));
    // Open, hovered or not, is the same pressed-in gradient.
    EXPECT_EQ(pick_list_style(accent, ui::PickListStatus::Opened).background,
              pick_list_style(accent, ui::PickListStatus::OpenedHovered).background);
    auto hovered = pick_list_style(accent, ui::PickListStatus::Hovered).background.gradient;
    EXPECT_EQ(hovered.stop(0).color, palette::lighten(palette::raised_surface, 0.08f));
}

TEST(Styles, SearchFieldShowsTheAccentOnlyWhileFocused) {
    struct Case {
        ui::TextInputStatus status;
        bool accent;
    } cases[] = {{ui::TextInputStatus::Active, false},
                 {ui::TextInputStatus::Hovered, false},
                 {ui::TextInputStatus::Disabled, false},
                 {ui::TextInputStatus::Focused, true},
                 {ui::TextInputStatus::FocusedHovered, true}};
    for (const Case& c : cases)
        EXPECT_EQ(search_field_style(c.status).border.color,
                  c.accent ? palette::accent.with_alpha(0.5f) : palette::inset_border);
}

TEST(Styles, ContainerStylesOfTheModulationViews) {
    auto plain = chip_style(false, palette::accent);
    EXPECT_EQ(plain.border.width, 0.0f);
    EXPECT_GT(plain.shadow.color.a, 0.0f);
    auto outlined = chip_style(true, ui::rgb(34, 201, 220));
    EXPECT_EQ(outlined.border.color, ui::rgb(34, 201, 220));
    EXPECT_EQ(outlined.shadow.color.a, 0.0f);

    EXPECT_EQ(badge_box_style(true, palette::accent, ui::rgb(1, 2, 3)).border.color, palette::accent);
    EXPECT_EQ(badge_box_style(false, palette::accent, ui::rgb(1, 2, 3)).border.color, ui::rgb(1, 2, 3));
    EXPECT_EQ(badge_box_style(false, palette::accent, std::nullopt).border.width, 0.0f);
    EXPECT_EQ(inset_panel_style().border.color, palette::inset_border);
    auto inset = inset_gradient();
    ASSERT_EQ(inset.stop_count(), 2);
    EXPECT_EQ(inset.stop(0).color, palette::darken(palette::inset_base, 0.55f));
    EXPECT_EQ(inset.stop(1).offset, 0.12f);
}

TEST(Styles, TabButtonsByStatusAndSelection) {
    EXPECT_EQ(tab_button_style(false, ui::ButtonStatus::Active).background, ui::Background());
    EXPECT_EQ(tab_button_style(false, ui::ButtonStatus::Active).text_color, palette::secondary_text);
    EXPECT_EQ(tab_button_style(false, ui::ButtonStatus::Hovered).background,
              ui::Background(ui::rgba(255, 255, 255, 0.035f)));
    EXPECT_GT(tab_button_style(true, ui::ButtonStatus::Active).shadow.color.a, 0.0f);
    EXPECT_GT(tab_button_style(true, ui::ButtonStatus::Hovered).shadow.color.a, 0.0f);
    // Pressed wins over selected: the pressed-in gradient without a shadow.
    EXPECT_EQ(tab_button_style(true, ui::ButtonStatus::Pressed).shadow.color.a, 0.0f);
}

// Element helpers, laid out in a window of the base size.
using Msg = int;

ui::Node lay_out(ui::Element<Msg>& e, ui::Size window) {
    ui::Tree tree = ui::build_tree(*e);
    return e->layout(tree, ui::Limits({}, window));
}

TEST(Elements, TitledCardWithoutHeaderIsThePaddedBodyAlone) {
    ui::Element<Msg> body = ui::space(100.0f, 50.0f);
    ui::Element<Msg> c = titled_card<Msg>(std::nullopt, std::nullopt, std::move(body));
    ui::Node n = lay_out(c, {1120, 800});
    EXPECT_EQ(n.size(), (ui::Size{116.0f, 66.0f}));
}

TEST(Elements, CardWithAHeaderFillsTheOfferedWidth) {
    for (auto trailing : {false, true}) {
        ui::Element<Msg> body = ui::space(100.0f, 50.0f);
        std::optional<ui::Element<Msg>> t;
        if (trailing) t.emplace(subtitle_text<Msg>("note"));
        ui::Element<Msg> c =
            titled_card<Msg>(trailing ? std::nullopt : std::optional<std::string>("Title"), std::move(t), std::move(body));
        ui::Node n = lay_out(c, {400, 800});
        EXPECT_EQ(n.size().width, 400.0f);
        // Header bar 23 + rule 1 + padded body.
        EXPECT_EQ(n.size().height, 24.0f + 66.0f);
    }
}

TEST(Elements, SpacingsScaleButFixedSizesDoNot) {
    ScopedUiScale scope(1.75f);
    ui::Element<Msg> body = ui::space(100.0f, 50.0f);
    ui::Element<Msg> c = titled_card<Msg>(std::string("T"), std::nullopt, std::move(body));
    ui::Node n = lay_out(c, {400, 800});
    EXPECT_EQ(n.size().height, 24.0f + 50.0f + 2 * 14.0f);
    ui::Element<Msg> sw = colour_swatch<Msg>(palette::accent);
    EXPECT_EQ(lay_out(sw, {400, 800}).size(), (ui::Size{8, 8}));
}

TEST(Elements, TabStripPublishesEveryTabAlsoWithNoneSelected) {
    std::vector<std::string> labels{"Main", "Mod", "FX"};
    ui::Element<Msg> strip = tab_strip<Msg>(labels, 7, [](size_t i) { return int(i) + 10; });
    ui::Tree tree = ui::build_tree(*strip);
    ui::Node n = strip->layout(tree, ui::Limits({}, {200, 100}));
    EXPECT_EQ(n.size().height, 28.0f);
    std::vector<Msg> out;
    ui::ShellServices services;
    ui::Shell<Msg> shell(out, services);
    ui::Layout root(n, {});
    ui::Rect tab = root.child(0).child(2).bounds();
    ui::Cursor cur = ui::Cursor::at({tab.x + tab.width / 2, tab.y + tab.height / 2});
    strip->update(tree, ui::ButtonPressed{ui::MouseButton::Left}, root, cur, shell, {0, 0, 200, 100});
    strip->update(tree, ui::ButtonReleased{ui::MouseButton::Left}, root, cur, shell, {0, 0, 200, 100});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 12);
}

}  // namespace
}  // namespace lumbrel
