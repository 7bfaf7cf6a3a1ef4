/*
 * Pins down the look of the editor's widgets as numbers: the zoom chosen for a window, the
 * spacings and texts derived from it, the colours, borders and shadows per widget status, and the
 * laid-out sizes of the element helpers. The style tests call plain functions and compare the
 * returned structs, with is_gradient covering backgrounds that need a tolerance. The element tests
 * build a widget tree, lay it out within a window and read sizes from the resulting node; the last
 * one also sends mouse events through it. The UI scale is shared state set through ScopedUiScale,
 * so a test that changes it holds the scope for as long as it builds and measures.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "lumbrel/style/elements.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/style/scale.h"
#include "lumbrel/style/styles.h"
#include "toolkit/ui/recording.h"

namespace lumbrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The zoom is the smaller of w/bw and h/bh, held within 1 to 1.75: 2240 x 800 gives 2 and 1, hence
// 1, while 2240 x 1600 gives 2 twice and is capped. A base side of zero or less gives 1. A NaN
// ratio is passed over in favour of the other (1200/800 = 1.5), and with both NaN or both infinite
// the result is 1, not the cap.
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

// The 10.5 case is the telling one: rounding halves to even would give 10, whereas 17.5 becomes 18
// under either rule.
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
        // The scope ends with each turn of the loop, so every case starts from the restored scale.
        ScopedUiScale scope(c.scale);
        EXPECT_EQ(ui_px_16(), c.px16);
        EXPECT_EQ(ui_px_12(), c.px12);
        EXPECT_EQ(ui_px_10(), c.px10);
        EXPECT_EQ(ui_px_8(), c.px8);
        EXPECT_EQ(ui_px_6(), c.px6);
        EXPECT_EQ(ui_px_4(), c.px4);
    }
    // The last case ran at 0.5, so a scale of 1 here shows that the scope's end put it back.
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
    // Together with 12.5 giving 12, this tells rounding to even from rounding halves up, which
    // would give 13 and 14.
    EXPECT_EQ(fmt_fixed(13.5, 0), "14");
    EXPECT_EQ(fmt_fixed(0.125, 2), "0.12");
    EXPECT_EQ(fmt_fixed(2.55, 2), "2.55");
    EXPECT_EQ(fmt_fixed(8.0, 2), "8.00");
}

// The editor's colours as its look gives them: RGB 0 to 255.
const ui::Color kAccent = ui::rgb(255, 138, 61);
const ui::Color kBright = ui::rgb(233, 235, 238);
const ui::Color kSecondary = ui::rgb(154, 160, 168);
const ui::Color kRaised = ui::rgb(38, 42, 48);
const ui::Color kCardTop = ui::rgb(27, 30, 34);
// Expected colour of borders that are not drawn. Borders are compared whole, so these cases fix
// the colour and radius as well as the zero width.
const ui::Color kNoColour = ui::Color::transparent();
const ui::Shadow kNoShadow{};
// Shared by the plain chip and the selected tab, which are meant to look equally raised.
const ui::Shadow kChipShadow{ui::rgba(0, 0, 0, 0.45f), {0.0f, 1.0f}, 2.0f};

struct Stop {
    float offset;
    float r, g, b;  // 0 to 255, as the look gives them (fractions where a colour is mixed)
};

// A linear gradient at `angle` with these stops, each channel within a rounding of the mixing.
::testing::AssertionResult is_gradient(const ui::Background& background, float angle, std::vector<Stop> stops) {
    // Each mismatch returns at once with its own message, so EXPECT_TRUE reports the first thing
    // that differs. The kind is checked before the gradient is read.
    if (background.kind != ui::Background::Kind::Linear) return ::testing::AssertionFailure() << "not a gradient";
    const ui::Gradient& g = background.gradient;
    if (std::fabs(g.angle() - angle) > 1e-6f) return ::testing::AssertionFailure() << "angle " << g.angle();
    if (g.stop_count() != int(stops.size())) return ::testing::AssertionFailure() << g.stop_count() << " stops";
    for (size_t i = 0; i < stops.size(); ++i) {
        const ui::ColorStop& got = g.stop(int(i));
        const Stop& want = stops[i];
        const float channels[3][2] = {{got.color.r, want.r}, {got.color.g, want.g}, {got.color.b, want.b}};
        // Offset and alpha must match exactly; only the colour channels get a tolerance, 0.001 on
        // the 0 to 255 scale, because mixing leaves rounding errors.
        bool same = got.offset == want.offset && got.color.a == 1.0f;
        for (const auto& c : channels) same = same && std::fabs(c[0] * 255.0f - c[1]) < 1e-3f;
        if (!same)
            return ::testing::AssertionFailure() << "stop " << i << " is " << got.offset << ": " << got.color.r * 255.0f
                                                 << ", " << got.color.g * 255.0f << ", " << got.color.b * 255.0f << ", "
                                                 << got.color.a;
    }
    return ::testing::AssertionSuccess();
}

// Half a turn in radians: the first stop lies at the top and the last at the bottom. Light to dark
// therefore reads as raised, dark to light as pressed in.
constexpr float kDown = std::numbers::pi_v<float>;
// 38, 42, 48 and 27, 30, 34 lightened by 0.08: each channel 8 % of the way to 255.
constexpr float lightened(float c) { return c + (255.0f - c) * 0.08f; }

// Disabled looks the same as Active, and border and shadow stay the same in all four statuses, so
// lighting up changes only the background and the text.
TEST(Styles, TextButtonLightsOnlyWhenHoveredOrPressed) {
    using S = ui::ButtonStatus;
    for (S status : {S::Active, S::Hovered, S::Pressed, S::Disabled}) {
        const bool lit = status == S::Hovered || status == S::Pressed;
        const ui::ButtonStyle st = text_button_style(status);
        EXPECT_EQ(st.background, ui::Background(lit ? ui::rgb(28, 31, 35) : ui::rgb(21, 23, 26))) << int(status);
        EXPECT_EQ(st.text_color, lit ? kBright : kSecondary) << int(status);
        EXPECT_EQ(st.border, (ui::Border{ui::rgb(36, 40, 45), 1.0f, ui::Radius::all(8.0f)})) << int(status);
        EXPECT_EQ(st.shadow, kNoShadow) << int(status);
    }
}

TEST(Styles, PickListBorderByStatus) {
    using S = ui::PickListStatus;
    // The accent's own RGB at 60 % opacity. Hovering a closed list shows this border too, so
    // Active is the one status with the dark border.
    const ui::Color open_border = ui::rgba(255, 138, 61, 0.6f);
    for (S status : {S::Active, S::Hovered, S::Opened, S::OpenedHovered}) {
        const ui::PickListStyle st = pick_list_style(kAccent, status);
        EXPECT_EQ(st.text_color, kBright);
        EXPECT_EQ(st.placeholder_color, ui::rgb(126, 132, 140));
        EXPECT_EQ(st.handle_color, kSecondary);
        EXPECT_EQ(st.border.width, 1.0f);
        EXPECT_EQ(st.border.radius, ui::Radius::all(6.0f));
        EXPECT_EQ(st.border.color, status == S::Active ? ui::rgb(10, 11, 12) : open_border) << int(status);
    }
    EXPECT_TRUE(is_gradient(pick_list_style(kAccent, S::Active).background, kDown, {{0.0f, 38, 42, 48}, {1.0f, 27, 30, 34}}));
    // Hovering keeps the raised direction and lightens both ends: 38 becomes 38 + 217 * 0.08 =
    // 55.36, and 27 becomes 45.24.
    EXPECT_TRUE(is_gradient(pick_list_style(kAccent, S::Hovered).background, kDown,
                            {{0.0f, lightened(38), lightened(42), lightened(48)},
                             {1.0f, lightened(27), lightened(30), lightened(34)}}));
    // Open, hovered or not: pressed in.
    for (S status : {S::Opened, S::OpenedHovered})
        EXPECT_TRUE(is_gradient(pick_list_style(kAccent, status).background, kDown, {{0.0f, 27, 30, 34}, {1.0f, 38, 42, 48}}));
}

// The expected colours come from the palette, not from literal numbers, so a change of palette
// moves both sides and this test still checks which of the two is chosen.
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
    const ui::Color cyan = ui::rgb(34, 201, 220);
    // The colour is passed but must not show: without the outline the border is transparent and
    // has no width.
    const ui::ContainerStyle plain = chip_style(false, cyan);
    EXPECT_TRUE(is_gradient(plain.background, kDown, {{0.0f, 38, 42, 48}, {1.0f, 27, 30, 34}}));
    EXPECT_EQ(plain.border, (ui::Border{kNoColour, 0.0f, ui::Radius::all(4.0f)}));
    EXPECT_EQ(plain.shadow, kChipShadow);
    // The outline comes with the pressed-in gradient and loses the shadow. Just the shadow's alpha
    // is checked, since at 0 nothing is drawn whatever its other values.
    const ui::ContainerStyle outlined = chip_style(true, cyan);
    EXPECT_TRUE(is_gradient(outlined.background, kDown, {{0.0f, 27, 30, 34}, {1.0f, 38, 42, 48}}));
    EXPECT_EQ(outlined.border, (ui::Border{cyan, 1.0f, ui::Radius::all(4.0f)}));
    EXPECT_EQ(outlined.shadow.color.a, 0.0f);

    // The route-badge box: the accent when highlighted, else the source's colour, else no border.
    const ui::Color source = ui::rgb(1, 2, 3);
    // The first row shows the highlight winning over a source colour, the second that it needs
    // none. The radius stays 3 even where no border is drawn.
    const std::pair<ui::ContainerStyle, ui::Border> badges[] = {
        {badge_box_style(true, kAccent, source), {kAccent, 1.0f, ui::Radius::all(3.0f)}},
        {badge_box_style(true, kAccent, std::nullopt), {kAccent, 1.0f, ui::Radius::all(3.0f)}},
        {badge_box_style(false, kAccent, source), {source, 1.0f, ui::Radius::all(3.0f)}},
        {badge_box_style(false, kAccent, std::nullopt), {kNoColour, 0.0f, ui::Radius::all(3.0f)}},
    };
    for (const auto& [style, border] : badges) {
        EXPECT_EQ(style.background, ui::Background(ui::rgba(0, 0, 0, 0.25f)));
        EXPECT_EQ(style.border, border);
    }
    // Same shade and border as a badge with neither highlight nor source.
    EXPECT_EQ(shade_box_style().background, ui::Background(ui::rgba(0, 0, 0, 0.25f)));
    EXPECT_EQ(shade_box_style().border, (ui::Border{kNoColour, 0.0f, ui::Radius::all(3.0f)}));
    EXPECT_EQ(tooltip_style().background, ui::Background(ui::rgb(28, 31, 35)));
    EXPECT_EQ(tooltip_style().border, (ui::Border{ui::rgb(36, 40, 45), 1.0f, ui::Radius::all(4.0f)}));

    // The inset panel: 10, 11, 13 darkened 55 % towards black at the top, reaching it at 0.12.
    const ui::ContainerStyle inset = inset_panel_style();
    // Darkening by 55 % leaves 45 % of each channel: 10, 11 and 13 become 4.5, 4.95 and 5.85.
    EXPECT_TRUE(is_gradient(inset.background, kDown, {{0.0f, 4.5f, 4.95f, 5.85f}, {0.12f, 10, 11, 13}}));
    EXPECT_EQ(inset.text_color, kBright);
    EXPECT_EQ(inset.border, (ui::Border{ui::rgb(5, 5, 6), 1.0f, ui::Radius::all(4.0f)}));
    EXPECT_EQ(inset.shadow.color.a, 0.0f);
}

// The branches below follow the order of precedence: pressed, then selected, then hovered, then at
// rest. Moving one changes which look is expected where two conditions hold.
TEST(Styles, TabButtonsByStatusAndSelection) {
    using S = ui::ButtonStatus;
    for (bool selected : {false, true}) {
        for (S status : {S::Active, S::Hovered, S::Pressed, S::Disabled}) {
            SCOPED_TRACE(::testing::Message() << "selected " << selected << ", status " << int(status));
            const ui::ButtonStyle st = tab_button_style(selected, status);
            EXPECT_EQ(st.border, (ui::Border{kNoColour, 0.0f, ui::Radius::all(6.0f)}));
            if (status == S::Pressed) {
                // Pressed wins over selected: pressed in, without a shadow.
                EXPECT_TRUE(is_gradient(st.background, kDown, {{0.0f, 27, 30, 34}, {1.0f, 38, 42, 48}}));
                EXPECT_EQ(st.text_color, kBright);
                EXPECT_EQ(st.shadow.color.a, 0.0f);
            } else if (selected) {
                // Covers Active, Hovered and Disabled alike: a selected tab does not react to
                // hovering.
                EXPECT_TRUE(is_gradient(st.background, kDown, {{0.0f, 38, 42, 48}, {1.0f, 27, 30, 34}}));
                EXPECT_EQ(st.text_color, kBright);
                EXPECT_EQ(st.shadow, kChipShadow);
            } else if (status == S::Hovered) {
                EXPECT_EQ(st.background, ui::Background(ui::rgba(255, 255, 255, 0.035f)));
                EXPECT_EQ(st.text_color, kBright);
            } else {
                // Active and Disabled tabs that are not selected have no background at all, not
                // even a transparent colour.
                EXPECT_TRUE(st.background.is_none());
                EXPECT_EQ(st.text_color, kSecondary);
            }
        }
    }
}

// Element helpers, laid out in a window of the base size.
using Msg = int;

// Lays the element out with no minimum size and the window as the maximum. The tree is dropped on
// return, so this serves for measuring; a test that sends events has to keep its own tree.
ui::Node lay_out(ui::Element<Msg>& e, ui::Size window) {
    ui::Tree tree = ui::build_tree(*e);
    return e->layout(tree, ui::Limits({}, window));
}

TEST(Elements, TitledCardWithoutHeaderIsThePaddedBodyAlone) {
    ui::Element<Msg> body = ui::space(100.0f, 50.0f);
    ui::Element<Msg> c = titled_card<Msg>(std::nullopt, std::nullopt, std::move(body));
    // Padding is 8 on every side: 100 + 16 by 50 + 16. Without a header the card hugs its body and
    // leaves the rest of the window's width alone.
    ui::Node n = lay_out(c, {1120, 800});
    EXPECT_EQ(n.size(), (ui::Size{116.0f, 66.0f}));
}

TEST(Elements, CardWithAHeaderFillsTheOfferedWidth) {
    // Either part alone must bring up the header: one turn has just the title, the other just the
    // trailing element.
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
    // The 24 of the header and the 50 of the body stay as they are, while the padding grows from 8
    // to 8 * 1.75 = 14 a side, 102 in total.
    EXPECT_EQ(n.size().height, 24.0f + 50.0f + 2 * 14.0f);
    ui::Element<Msg> sw = colour_swatch<Msg>(palette::accent);
    // A swatch that followed the scale would measure 14 here.
    EXPECT_EQ(lay_out(sw, {400, 800}).size(), (ui::Size{8, 8}));
}

TEST(Elements, TabStripPublishesEveryTabAlsoWithNoneSelected) {
    std::vector<std::string> labels{"Main", "Mod", "FX"};
    // Index 7 matches none of the three tabs, so none is selected. Adding 10 makes the message
    // differ from the bare index, which shows that the callback produced it.
    ui::Element<Msg> strip = tab_strip<Msg>(labels, 7, [](size_t i) { return int(i) + 10; });
    ui::Tree tree = ui::build_tree(*strip);
    ui::Node n = strip->layout(tree, ui::Limits({}, {200, 100}));
    EXPECT_EQ(n.size().height, 28.0f);
    std::vector<Msg> out;
    ui::ShellServices services;
    ui::Shell<Msg> shell(out, services);
    ui::Layout root(n, {});
    // Third tab, FX, reached through the strip's nesting of nodes; a change in that nesting means
    // changing this path.
    ui::Rect tab = root.child(0).child(2).bounds();
    ui::Cursor cur = ui::Cursor::at({tab.x + tab.width / 2, tab.y + tab.height / 2});
    // A click takes both events, with the cursor at the tab's centre and the same tree for each.
    strip->update(tree, ui::ButtonPressed{ui::MouseButton::Left}, root, cur, shell, {0, 0, 200, 100});
    strip->update(tree, ui::ButtonReleased{ui::MouseButton::Left}, root, cur, shell, {0, 0, 200, 100});
    // Exactly one message for the whole click. The assertion has to stop the test here, as out[0]
    // would not exist in an empty list.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 12);
}

}  // namespace
}  // namespace lumbrel
