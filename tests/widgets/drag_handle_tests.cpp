// The displays' drag handles: reach, nearest wins, hover reports, double clicks, and drags that
// end wherever the button is released.
#include <gtest/gtest.h>

#include <vector>

#include "lumbrel/widgets/drag_handles.h"

namespace {
using namespace lumbrel;
using K = HandleEvent::Kind;

const ui::Rect kBounds{0, 0, 100, 100};

HandleEvent feed(HandleDragState& s, const ui::Event& e, ui::Point at, const std::vector<ui::Point>& handles,
                 ui::Millis now = 0) {
    return update_drag_handles(s, e, ui::Cursor::at(at), kBounds, handles, now);
}
const ui::Event kMove = ui::CursorMoved{};
const ui::Event kPress = ui::ButtonPressed{ui::MouseButton::Left};
const ui::Event kRelease = ui::ButtonReleased{ui::MouseButton::Left};

TEST(DragHandles, ReachIsTenPixelsIncludedAndTheNearestWins) {
    const std::vector<ui::Point> handles = {{56, 50}, {46, 50}, {40, 40}};
    EXPECT_EQ(hit_test_handles(handles, {50, 50}), 1u);               // 4 px beats 6 px, whatever the order
    EXPECT_EQ(hit_test_handles({{{60, 50}, {40, 50}}}, {50, 50}), 0u);  // a tie: the earlier
    EXPECT_EQ(hit_test_handles({{{60, 50}}}, {50, 50}), 0u);            // exactly 10 px
    EXPECT_EQ(hit_test_handles({{{60.01f, 50}}}, {50, 50}), std::nullopt);
    EXPECT_EQ(hit_test_handles({}, {50, 50}), std::nullopt);
}

TEST(DragHandles, HoverReportsARedrawOncePerChange) {
    HandleDragState s;
    const std::vector<ui::Point> handles = {{20, 20}, {40, 20}};
    EXPECT_EQ(feed(s, kMove, {20, 22}, handles).kind, K::Redraw);
    EXPECT_EQ(feed(s, kMove, {21, 22}, handles).kind, K::Nothing);
    EXPECT_EQ(feed(s, kMove, {38, 22}, handles).kind, K::Redraw);
    EXPECT_EQ(feed(s, kMove, {70, 70}, handles).kind, K::Redraw);
    EXPECT_FALSE(s.hovered);
    EXPECT_EQ(s.hover_index, 1u);
    // Near a handle but outside the display: not hovered.
    HandleDragState outside;
    EXPECT_EQ(feed(outside, kMove, {-3, 20}, {{{2, 20}}}).kind, K::Nothing);
    EXPECT_FALSE(outside.hovered);
}

TEST(DragHandles, ADragReportsPositionsOutsideTheDisplayAndEndsOnAnyRelease) {
    HandleDragState s;
    const std::vector<ui::Point> handles = {{20, 20}};
    EXPECT_EQ(feed(s, kPress, {22, 20}, handles), (HandleEvent{K::Pressed, 0}));
    EXPECT_EQ(feed(s, kMove, {300, -40}, handles), (HandleEvent{K::Dragged, 0, {300, -40}}));
    // Released outside the window: the cursor is unavailable, the drag still ends.
    EXPECT_EQ(update_drag_handles(s, kRelease, ui::Cursor::unavailable(), kBounds, handles, 0),
              (HandleEvent{K::Released, 0}));
    EXPECT_EQ(feed(s, kRelease, {20, 20}, handles).kind, K::Nothing);
}

// The window reports the cursor where it is before every release: that is no step of the drag,
// or a display setting the values under the cursor would undo what the host set meanwhile (a
// restored state). Moving on, and moving back, are steps again.
TEST(DragHandles, TheCursorReportedWhereItWasIsNoDragStep) {
    HandleDragState s;
    const std::vector<ui::Point> handles = {{20, 20}};
    EXPECT_EQ(feed(s, kPress, {22, 20}, handles).kind, K::Pressed);
    EXPECT_EQ(feed(s, kMove, {22, 20}, handles).kind, K::Nothing);
    EXPECT_EQ(feed(s, kMove, {30, 20}, handles), (HandleEvent{K::Dragged, 0, {30, 20}}));
    EXPECT_EQ(feed(s, kMove, {30, 20}, handles).kind, K::Nothing);
    EXPECT_EQ(feed(s, kMove, {22, 20}, handles), (HandleEvent{K::Dragged, 0, {22, 20}}));
    EXPECT_EQ(feed(s, kRelease, {22, 20}, handles).kind, K::Released);
}

TEST(DragHandles, ADoubleClickResetsAndStartsNoDrag) {
    HandleDragState s;
    const std::vector<ui::Point> handles = {{20, 20}};
    EXPECT_EQ(feed(s, kPress, {20, 20}, handles, 1000).kind, K::Pressed);
    EXPECT_EQ(feed(s, kRelease, {20, 20}, handles, 1050).kind, K::Released);
    EXPECT_EQ(feed(s, kPress, {21, 20}, handles, 1200), (HandleEvent{K::DoubleClicked, 0}));
    EXPECT_EQ(feed(s, kMove, {30, 30}, handles, 1210).kind, K::Nothing);  // no drag runs
    EXPECT_EQ(feed(s, kRelease, {30, 30}, handles, 1220).kind, K::Nothing);
    EXPECT_EQ(feed(s, kPress, {90, 90}, handles, 1300).kind, K::Nothing);  // nothing in reach
}

// Two presses count as a double click within 300 ms and closer than 6 px, measured as a straight
// line: 4 px right and 4 px down (5.7 px) is one, 5 px right and 5 px down (7.1 px) is not.
TEST(DragHandles, TheDoubleClickDistanceIsEuclidean) {
    for (auto [dx, dy, is_double] : {std::tuple{4.0f, 4.0f, true}, std::tuple{5.0f, 5.0f, false}}) {
        HandleDragState s;
        const std::vector<ui::Point> handles = {{20, 20}};
        feed(s, kPress, {18, 18}, handles, 1000);
        feed(s, kRelease, {18, 18}, handles, 1010);
        EXPECT_EQ(feed(s, kPress, {18 + dx, 18 + dy}, handles, 1100).kind, is_double ? K::DoubleClicked : K::Pressed);
    }
}

}  // namespace
