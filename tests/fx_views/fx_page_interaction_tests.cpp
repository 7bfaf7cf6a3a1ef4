// The effects page driven as the window drives it: selecting rows, dragging them to reorder the
// chain, and the controls inside a row that must not start a reorder.
#include <gtest/gtest.h>

#include "tests/fx_views/fx_page_harness.h"

namespace {

using namespace fx_test;

// Row centres of the chain card at scale 1 (card header, padding, 30 px rows 3 px apart).
constexpr float kRowY0 = 55.0f;
constexpr float kRowStep = 33.0f;
constexpr float kNameX = 120.0f;
constexpr float kToggleX = 57.0f;
constexpr float kKnobX = 262.0f;
float row_y(int slot) { return kRowY0 + kRowStep * float(slot); }

std::array<int, 8> slot_values(const FxParams& fx) {
    std::array<int, 8> v{};
    for (size_t i = 0; i < 8; ++i) v[i] = fx.order[i].kind->value();
    return v;
}

TEST(FxPageDrag, ReverbRowDraggedToTheTop) {
    FxPageUi page;
    page.move(kNameX, row_y(5));
    page.press();
    EXPECT_EQ(page.program->state.selected, uint8_t(FxKind::Reverb));
    for (int slot = 4; slot >= 0; --slot) page.move(kNameX, row_y(slot));
    // While dragged over, the hovered row is the drop target.
    EXPECT_EQ(page.program->state.hovered_slot, 0u);
    page.release();
    EXPECT_EQ(slot_values(page.fx), (std::array<int, 8>{6, 1, 2, 3, 4, 5, 7, 8}));
    EXPECT_TRUE(page.program->host.balanced());
    EXPECT_EQ(page.program->state.pressed, kNoFx);
}

TEST(FxPageDrag, ReleasedOutsideTheRackMovesNothing) {
    FxPageUi page;
    page.move(kNameX, row_y(2));
    page.press();
    page.move(kNameX, row_y(6));
    page.move(600.0f, 300.0f);  // over the panel
    page.release();
    EXPECT_EQ(slot_values(page.fx), (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(page.program->host.gestures.empty());
    EXPECT_EQ(page.program->state.selected, uint8_t(FxKind::Chorus));
}

TEST(FxPageDrag, LosingTheFocusMidDragMovesNothing) {
    FxPageUi page;
    page.move(kNameX, row_y(5));
    page.press();
    for (int slot = 4; slot >= 0; --slot) page.move(kNameX, row_y(slot));
    ASSERT_EQ(page.program->state.hovered_slot, 0u);
    page.focus_lost();  // the button still down: the drag is dropped, not dropped on the top row
    EXPECT_EQ(page.program->state.pressed, kNoFx);
    page.move(kNameX, row_y(1));
    page.release();
    EXPECT_EQ(slot_values(page.fx), (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(page.program->host.gestures.empty());
}

TEST(FxPageDrag, RowControlsNeitherSelectNorReorder) {
    FxPageUi page;
    // The toggle of the Flanger row: flips the effect, selects nothing.
    page.move(kToggleX, row_y(3));
    page.press();
    page.release();
    EXPECT_EQ(page.program->state.selected, uint8_t(FxKind::Distortion));
    EXPECT_TRUE(page.fx.flanger.on->value() != page.fx.flanger.on->default_value());

    // A Mix drag on the Filter row that ends over another row moves no effect.
    page.fx.filter.on->set_value(true);
    page.ui->rebuild();
    page.move(kKnobX, row_y(0));
    page.press();
    page.move(kKnobX, row_y(0) + 20.0f);
    page.move(kKnobX, row_y(4));
    page.release();
    EXPECT_EQ(slot_values(page.fx), (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(page.program->state.selected, uint8_t(FxKind::Distortion));
    EXPECT_TRUE(page.program->host.balanced());
}

}  // namespace
