/*
 * Checks how the UI hands input to layered widgets, open menus and subscriptions, and what follows
 * from it: messages, cursor shape, rebuilds and redraws. A test wraps a view function in a
 * harness, drives it with pointer, key or raw window events, then compares what it published or
 * recorded with an exact list, so order and repeats count as much as content. Tests that need
 * subscriptions or tasks install them on h.program() after construction; those that set
 * subscriptions_fn call rebuild() before sending input. Pointer positions are worked out by hand
 * from the widget sizes in each view, so a changed width, height, text size or padding means
 * working them out again.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/harness.h"

namespace {
using namespace ui;
using Msg = std::string;
using H = test::Harness<Msg>;

// The fixed default size lets the tests aim by plain coordinates: placed at the origin, the button
// covers x 0 to 100 and y 0 to 40, so (10, 10) hits it and (300, 200) misses it.
Element<Msg> labelled_button(const char* label, Msg m, Length w = 100, Length h = 40) {
    return button<Msg>(text(label)).on_press(m).width(w).height(h);
}

// Both buttons have the same size and lie at the same place, so the click is over both. A press or
// release leaking to the lower layer would show up as an extra "below".
TEST(Dispatch, TheTopLayerCapturesAndLowerLayersSeeNothing) {
    H h([](Size) {
        return Element<Msg>(stack<Msg>().push(labelled_button("below", "below")).push(labelled_button("above", "above")));
    });
    h.click(10, 10);
    EXPECT_EQ(h.received(), std::vector<Msg>{"above"});
}

// The area wraps exactly the button's rectangle, so the click lies in both. The area's two
// messages differ to tell which half of the click leaked, should the button stop capturing one of
// them.
TEST(Dispatch, ContentHandlesAnEventBeforeItsMouseArea) {
    H h([](Size) {
        return Element<Msg>(mouse_area<Msg>(labelled_button("b", "button")).on_press("area press").on_release("area release"));
    });
    h.click(10, 10);
    // The button captured both: the area published nothing.
    EXPECT_EQ(h.received(), std::vector<Msg>{"button"});
}

// The space handles no events, so both halves of the first click fall through to the area around
// it. The second click lies outside the 100 x 40 area and must add nothing, hence two messages
// rather than four.
TEST(Dispatch, AMouseAreaPublishesWhenItsContentIgnoresTheEvent) {
    H h([](Size) {
        return Element<Msg>(mouse_area<Msg>(Element<Msg>(space(100, 40))).on_press("press").on_release("release"));
    });
    h.click(10, 10);
    h.click(300, 200);  // outside
    EXPECT_EQ(h.received(), (std::vector<Msg>{"press", "release"}));
}

// The row puts the first area at x 0 to 100 and the second at 100 to 200. The press at 10 is still
// held when the cursor reaches 150, so a widget that captured the moves during a hold would starve
// the second area of its enter; 250 lies beyond both and gives the exit.
TEST(Dispatch, EnterAndExitFollowTheCursorAlsoWhileAButtonIsHeldElsewhere) {
    H h([](Size) {
        return Element<Msg>(row<Msg>(mouse_area<Msg>(Element<Msg>(space(100, 40))).on_press("source"),
                                     mouse_area<Msg>(Element<Msg>(space(100, 40))).on_enter("enter").on_exit("exit")));
    });
    h.move(10, 10);
    h.press();  // held on the first area
    h.move(150, 10);
    h.move(160, 12);  // still inside: no second enter
    h.move(250, 10);
    h.release();
    EXPECT_EQ(h.received(), (std::vector<Msg>{"source", "enter", "exit"}));
}

// No move to a point outside is sent here: CursorLeft alone has to produce the exit, and
// afterwards the UI holds no cursor position at all.
TEST(Dispatch, LeavingTheWindowExitsAMouseArea) {
    H h([](Size) { return Element<Msg>(mouse_area<Msg>(Element<Msg>(space(100, 40))).on_enter("enter").on_exit("exit")); });
    h.move(10, 10);
    h.ui().dispatch(CursorLeft{});
    EXPECT_EQ(h.received(), (std::vector<Msg>{"enter", "exit"}));
    EXPECT_FALSE(h.ui().cursor().available());
}

// With text size 10 and padding 5 the closed box is 10 * 1.3 + 10 = 23 px high, so the button
// covers y 23 to 123. Three options of 23 px make the open menu cover y 23 to 92, wholly over the
// button. Tests that use this view take their click positions from these numbers.
Element<Msg> picker_over_button(std::optional<int> selected) {
    std::vector<int> options = {1, 2, 3};
    auto list = pick_list<Msg, int>(options, selected, [](const int& v) { return std::to_string(v); },
                                    [](const int& v) { return "pick " + std::to_string(v); })
                    .width(100)
                    .text_size(10)
                    .padding(Padding::symmetric(5, 5));
    // The button sits right below the pick list, where its menu opens.
    return Element<Msg>(column<Msg>(std::move(list), labelled_button("below", "button", 100, 100)));
}

TEST(Dispatch, AnOpenMenuTakesEventsBeforeTheTree) {
    H h([](Size) { return picker_over_button(1); });
    h.click(50, 10);  // open
    // y = 51 is 28 px into the menu, and 28 / 23 lands in the second row. The same point is over
    // the button, which would publish "button" if the tree saw the click too.
    ASSERT_EQ(h.ui().overlay_count(), 1u);
    // Item height 10 * 1.3 + 10 = 23; the menu starts at the box's bottom (23).
    h.click(50, 23 + 23 + 5);  // the second option, over the button
    EXPECT_EQ(h.received(), std::vector<Msg>{"pick 2"});
    EXPECT_EQ(h.ui().overlay_count(), 0u);
}

TEST(Dispatch, TheTreeSeesNoCursorWhereAnOverlayIs) {
    H h([](Size) {
        std::vector<int> options = {1, 2, 3};
        auto list = pick_list<Msg, int>(options, 1, [](const int& v) { return std::to_string(v); },
                                        [](const int& v) { return "pick " + std::to_string(v); })
                        .width(100)
                        .text_size(10)
                        .padding(Padding::symmetric(5, 5));
        // The area starts at y 23, right under the closed box, and reaches to 123. The menu covers
        // its part down to 92, which leaves 92 to 123 where the area can still see the cursor
        // while the menu is open.
        return Element<Msg>(column<Msg>(std::move(list), mouse_area<Msg>(Element<Msg>(space(100, 100)))
                                                             .on_enter("enter")
                                                             .on_exit("exit")
                                                             .interaction(CursorKind::Crosshair)));
    });
    h.move(50, 60);
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Crosshair);
    h.click(50, 10);  // opens the menu over the area's top (23..92)
    // Reaching the box and opening the menu already made the area publish; dropping those messages
    // leaves just the two moves below to be compared.
    h.received().clear();
    // y = 100 is past the menu's end at 92 but still inside the area, so the area enters. The next
    // move, to 61, stays within the area's own rectangle, yet the menu lies over it there, and the
    // area must take that as an exit.
    h.move(50, 100);  // below the menu
    h.move(50, 61);   // under the menu
    EXPECT_EQ(h.received(), (std::vector<Msg>{"enter", "exit"}));
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Pointer);  // the menu's
}

// Nothing is selected at first, so a press that wrongly counted as a choice would appear as a
// "pick" message. Closing the menu is the only effect the test accepts.
TEST(Dispatch, APressOutsideAnOpenMenuClosesItAndGoesNoFurther) {
    H h([](Size) { return picker_over_button(std::nullopt); });
    h.click(50, 10);
    h.click(300, 250);
    EXPECT_EQ(h.ui().overlay_count(), 0u);
    EXPECT_TRUE(h.received().empty());
}

// Both layers contain (20, 20), and the pinned one is on top with a press handler of its own. An
// ordinary upper layer would take the press; a pinned one is skipped, so "ghost" must not appear
// and the cursor shape comes from the button beneath.
TEST(Dispatch, APinnedLayerPassesEventsThrough) {
    H h([](Size) {
        return Element<Msg>(stack<Msg>()
                                .push(labelled_button("base", "base", 200, 200))
                                .push_pinned(mouse_area<Msg>(Element<Msg>(space(100, 100))).on_press("ghost"), {0, 0}));
    });
    h.move(20, 20);
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Pointer);
    h.press();
    h.release();
    EXPECT_EQ(h.received(), std::vector<Msg>{"base"});
}

// The upper area has no press or enter handler; stating a cursor shape is enough to make it count
// as interactive. At (10, 10) the cursor is still inside the lower 200 x 200 area, but that layer
// is told there is no cursor and so publishes its exit.
TEST(Dispatch, AnInteractiveUpperLayerHidesTheCursorFromLowerOnes) {
    H h([](Size) {
        return Element<Msg>(stack<Msg>()
                                .push(mouse_area<Msg>(Element<Msg>(space(200, 200))).on_enter("lower enter").on_exit("lower exit"))
                                .push(mouse_area<Msg>(Element<Msg>(space(50, 50))).interaction(CursorKind::Grab)));
    });
    h.move(100, 100);  // only the lower layer is here
    h.move(10, 10);    // the upper layer states a cursor here
    EXPECT_EQ(h.received(), (std::vector<Msg>{"lower enter", "lower exit"}));
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Grab);
}

TEST(Dispatch, MessagesReachUpdateInOrderWidgetsFirstThenSubscriptions) {
    H h([](Size) { return labelled_button("b", "button"); });
    std::vector<std::pair<std::string, Status>> seen;
    h.program().subscriptions_fn = [&] {
        std::vector<Subscription<Msg>> subs;
        // The filter runs for captured events as well and gets the status the widgets returned, so
        // it can tell a release the button used from one that nobody wanted. It answers both,
        // which is why "filter" appears twice and follows "button" in the first click.
        subs.push_back([&](const Event& e, Status s) -> std::optional<Msg> {
            if (!std::holds_alternative<ButtonReleased>(e)) return std::nullopt;
            seen.push_back({"release", s});
            return Msg("filter");
        });
        return subs;
    };
    h.ui().rebuild();
    h.click(10, 10);
    h.click(300, 200);
    EXPECT_EQ(h.received(), (std::vector<Msg>{"button", "filter", "filter"}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second, Status::Captured);
    EXPECT_EQ(seen[1].second, Status::Ignored);
}

// The column puts the button at y 0 to 40 and the bare space at 40 to 80, all inside the area.
// Over the button its pointer beats the area's crosshair; over the space nothing inside states a
// shape, so the area's applies; outside both the default returns.
TEST(Dispatch, TheInnermostWidgetThatStatesACursorWins) {
    H h([](Size) {
        return Element<Msg>(mouse_area<Msg>(Element<Msg>(column<Msg>(labelled_button("b", "b"), space(100, 40))))
                                .interaction(CursorKind::Crosshair));
    });
    h.move(10, 10);
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Pointer);
    h.move(10, 60);
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Crosshair);
    h.move(300, 250);
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Default);
}

// A button without on_press is the disabled one: it neither publishes nor shows the pointer shape.
TEST(Dispatch, ADisabledButtonPublishesNothing) {
    H h([](Size) { return Element<Msg>(button<Msg>(text("x")).width(100).height(40)); });
    h.click(10, 10);
    EXPECT_TRUE(h.received().empty());
    h.move(10, 10);
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Default);
}

TEST(Dispatch, AButtonPublishesOnlyWhenReleasedOverIt) {
    H h([](Size) { return labelled_button("b", "button"); });
    h.move(10, 10);
    h.press();
    h.move(300, 200);
    h.release();
    EXPECT_TRUE(h.received().empty());
}

// The UI itself makes up the releases for buttons still held when the focus goes. The cursor
// leaves first, so those releases find no widget under them: a button publishes when released over
// it, and releasing before the cursor left would count as a click.
TEST(Dispatch, LosingTheFocusReleasesTheHeldButtonsWhereNoWidgetIs) {
    std::vector<std::string> seen;
    H h([](Size) { return labelled_button("b", "clicked"); });
    h.program().subscriptions_fn = [&] {
        return std::vector<Subscription<Msg>>{[&](const Event& e, Status) -> std::optional<Msg> {
            if (std::holds_alternative<CursorLeft>(e)) seen.push_back("cursor left");
            if (auto* r = std::get_if<ButtonReleased>(&e)) seen.push_back(r->button == MouseButton::Left ? "left up" : "right up");
            if (std::holds_alternative<WindowFocusLost>(e)) seen.push_back("focus lost");
            return std::nullopt;
        }};
    };
    h.ui().rebuild();
    // Nothing held: the focus goes, the cursor stays.
    h.move(10, 10);
    h.focus_lost();
    EXPECT_EQ(seen, std::vector<std::string>{"focus lost"});
    EXPECT_TRUE(h.ui().cursor().available());

    // Both buttons down over the button, then a dialog takes the focus: released, nothing clicked.
    seen.clear();
    h.press();
    h.press(MouseButton::Right);
    h.focus_lost();
    EXPECT_EQ(seen, (std::vector<std::string>{"cursor left", "left up", "right up", "focus lost"}));
    // The window's own releases come later: each button was released once already.
    h.move(10, 10);
    // The cursor is back over the button, so a release delivered a second time would add to seen.
    // The count staying at 4 shows that the late releases are swallowed.
    h.release();
    h.release(MouseButton::Right);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(h.received().empty());

    // A release that never came is forgotten at the button's next press.
    seen.clear();
    // The made-up release leaves the UI expecting a late real one. The second press must cancel
    // that expectation; otherwise the release after it would be swallowed, and both the last "left
    // up" and "clicked" would be lost.
    h.press();
    h.focus_lost();
    h.move(10, 10);
    h.press();
    h.release();
    EXPECT_EQ(seen, (std::vector<std::string>{"cursor left", "left up", "focus lost", "left up"}));
    EXPECT_EQ(h.received(), std::vector<Msg>{"clicked"});
}

// The view prints the width it was given, so the drawn text proves that the view function ran
// again with the new size and not merely that the stored size changed.
TEST(Dispatch, ResizingRebuildsTheViewForTheNewSize) {
    H h([](Size s) { return Element<Msg>(text(std::to_string(int(s.width)))); });
    h.ui().dispatch(WindowResized{{640, 480}});
    EXPECT_EQ(h.ui().window_size(), (Size{640, 480}));
    EXPECT_EQ(h.draw().texts(), std::vector<std::string>{"640"});
}

TEST(Dispatch, AFocusTaskRunsAfterTheRebuild) {
    std::string value;
    H h([&](Size) {
        // No update writes to value, so the field is rebuilt with the same content each time and
        // on_input reports just the character typed last: "b", not a longer text.
        return Element<Msg>(text_input<Msg>("type", value).id(WidgetId("field")).on_input([](std::string v) { return v; }));
    });
    h.program().task_fn = [](const Msg& m) { return m == "focus" ? Task::focus(WidgetId("field")) : Task::none(); };
    h.program().subscriptions_fn = [] {
        std::vector<Subscription<Msg>> subs;
        subs.push_back([](const Event& e, Status) -> std::optional<Msg> {
            if (auto* k = std::get_if<KeyPressed>(&e); k && k->key.named == NamedKey::F1) return Msg("focus");
            return std::nullopt;
        });
        return subs;
    };
    h.ui().rebuild();
    h.type("a");
    EXPECT_EQ(h.received(), std::vector<Msg>{});  // not focused yet
    h.key(NamedKey::F1);
    // The field accepts this key only if the focus was set on the tree that exists after the
    // "focus" message was handled; the same kind of key was ignored before it.
    h.type("b");
    EXPECT_EQ(h.received(), (std::vector<Msg>{"focus", "b"}));
}

TEST(Dispatch, AScrollTaskShowsTheNamedWidgetInItsViewport) {
    // Thirty rows of 20 px in a list 100 px high; a message names the row to show.
    H h([](Size) {
        auto rows = column<Msg>();
        for (int i = 0; i < 30; ++i)
            rows.push(with_id<Msg>(WidgetId("row-" + std::to_string(i)), Element<Msg>(space(50, 20))));
        // The 10 px space puts the viewport at y 10 to 110. The rows are 30 * 20 = 600 px high, so
        // the scroll offset ranges from 0 to 500, and row i is drawn at 10 + 20 * i - offset.
        return Element<Msg>(column<Msg>(space(50, 10), scrollable<Msg>(std::move(rows)).height(100)));
    });
    h.program().task_fn = [](const Msg& m) { return Task::scroll_into_view(WidgetId("row-" + m)); };
    h.program().subscriptions_fn = [] {
        std::vector<Subscription<Msg>> subs;
        subs.push_back([](const Event& e, Status) -> std::optional<Msg> {
            if (auto* k = std::get_if<KeyPressed>(&e)) return Msg(k->key.text.view());
            return std::nullopt;
        });
        return subs;
    };
    h.ui().rebuild();
    struct Case {
        const char* row;
        float top;  // where the row is then drawn
    } cases[] = {
        {"3", 70},   // in view already: nothing moves
        {"9", 90},   // below: scrolled just far enough to show its bottom edge
        {"25", 90},
        {"20", 10},  // above: scrolled just far enough to show its top edge
        {"29", 90},  // the last row, at the end of the range
        {"0", 10},
    };
    // The cases share one harness and depend on their order, as each starts from the offset the
    // last one left. Row 9 ends at 200, so the offset becomes 200 - 100 = 100 and it is drawn at
    // 10 + 180 - 100 = 90. Row 25 moves the offset to 420; row 20 begins at 400, above that, so
    // the offset drops to 400 and the row is drawn at 10.
    for (const Case& c : cases) {
        // The subscription turns the key's whole text into the message, so "25" has to arrive as
        // one key press to name row-25.
        h.type(c.row);
        auto b = h.bounds(WidgetId(std::string("row-") + c.row));
        ASSERT_TRUE(b) << c.row;
        EXPECT_FLOAT_EQ(b->y, c.top) << c.row;
    }
}

TEST(Harness, FindsWidgetsByNameAndKeepsTheirState) {
    test::Harness<Msg> h([](Size) {
        return Element<Msg>(column<Msg>(space(100, 30),
                                        with_id<Msg>(WidgetId("ok"), button<Msg>(text("OK")).on_press("ok").width(60).height(20)))
                                .padding(10));
    });
    auto b = h.bounds(WidgetId("ok"));
    ASSERT_TRUE(b);
    // The padding gives x = 10, and 10 of padding plus the 30 px space gives y = 40. An unknown
    // name yields an empty result instead of a rectangle.
    EXPECT_EQ(*b, (Rect{10, 40, 60, 20}));
    EXPECT_FALSE(h.bounds(WidgetId("missing")));
    h.click(h.center(WidgetId("ok")));
    EXPECT_EQ(h.received(), std::vector<Msg>{"ok"});
}

TEST(Harness, DeliversEveryKindOfInputToTheSubscriptions) {
    std::vector<std::string> seen;
    test::Harness<Msg> h([](Size) { return Element<Msg>(space(10, 10)); });
    h.program().subscriptions_fn = [&] {
        return std::vector<Subscription<Msg>>{[&](const Event& e, Status) -> std::optional<Msg> {
            if (auto* w = std::get_if<WheelScrolled>(&e)) seen.push_back("wheel " + std::to_string(int(w->y)));
            if (auto* m = std::get_if<ModifiersChanged>(&e)) seen.push_back(m->modifiers.shift ? "shift" : "no shift");
            if (auto* k = std::get_if<KeyPressed>(&e)) seen.push_back(k->key.modifiers.shift ? "key+shift" : "key");
            if (std::holds_alternative<KeyReleased>(e)) seen.push_back("key up");
            if (std::holds_alternative<WindowFocusLost>(e)) seen.push_back("focus lost");
            // A tick reaches the subscriptions as a WindowMoved to (0, 0), the event other tests
            // here also use to publish a message without touching a widget.
            if (auto* w = std::get_if<WindowMoved>(&e); w && w->position == Point{0, 0}) seen.push_back("tick");
            return std::nullopt;
        }};
    };
    h.ui().rebuild();
    h.wheel(-2);
    // The modifiers stay set in the harness until changed, so the Escape press that follows
    // carries shift without being told so.
    h.modifiers({.shift = true});
    h.key(NamedKey::Escape);
    h.key_release(NamedKey::Escape);
    h.modifiers({});
    h.focus_lost();
    h.tick();
    EXPECT_EQ(seen, (std::vector<std::string>{"wheel -2", "shift", "key+shift", "key up", "no shift", "focus lost", "tick"}));
}

TEST(Dispatch, ARedrawWithoutMessagesKeepsTheViewButShowsTheNewLook) {
    int views = 0;
    H h([&](Size) {
        ++views;
        return picker_over_button(1);
    });
    const int built = views;
    const int rebuilds = h.ui().rebuild_count();
    // take_redraw() reports a pending redraw and clears it. Taking it here discards the request
    // left from construction, so the later check sees only what the hover caused.
    h.ui().take_redraw();
    h.move(50, 60);  // hovers the button
    EXPECT_TRUE(h.ui().take_redraw());
    h.click(50, 10);  // opens the menu: no message either
    EXPECT_EQ(h.ui().overlay_count(), 1u);
    EXPECT_EQ(views, built);
    EXPECT_EQ(h.ui().rebuild_count(), rebuilds);
    // y = 28 is 5 px into the menu, in its first row. Choosing the option already selected still
    // publishes, and the message alone is enough to build the view once more.
    h.click(50, 23 + 5);  // a choice is a message: the view is built again
    EXPECT_EQ(h.received(), std::vector<Msg>{"pick 1"});
    EXPECT_EQ(views, built + 1);
    EXPECT_EQ(h.ui().overlay_count(), 0u);
}

TEST(Dispatch, AnUpdateThatChangedNothingShownRebuildsNothingAndAsksForNoFrame) {
    int views = 0;
    H h([&](Size) {
        ++views;
        return labelled_button("b", "button");
    });
    // "tick" changes nothing shown; a button press does.
    h.program().task_fn = [](const Msg& m) { return m == "tick" ? Task::unchanged() : Task::none(); };
    h.program().subscriptions_fn = [&] {
        std::vector<Subscription<Msg>> subs;
        subs.push_back([](const Event& e, Status) -> std::optional<Msg> {
            if (std::holds_alternative<WindowMoved>(e)) return Msg("tick");
            return std::nullopt;
        });
        return subs;
    };
    h.ui().rebuild();
    h.ui().take_redraw();
    const int built = views;
    h.tick();
    h.tick();
    EXPECT_EQ(h.received(), (std::vector<Msg>{"tick", "tick"}));
    EXPECT_EQ(views, built);
    EXPECT_FALSE(h.ui().take_redraw());

    // One changed message among unchanged ones of the same event still rebuilds once.
    h.program().subscriptions_fn = [&] {
        std::vector<Subscription<Msg>> subs;
        subs.push_back([](const Event& e, Status) -> std::optional<Msg> {
            if (std::holds_alternative<WindowMoved>(e)) return Msg("tick");
            return std::nullopt;
        });
        subs.push_back([](const Event& e, Status) -> std::optional<Msg> {
            if (std::holds_alternative<WindowMoved>(e)) return Msg("moved");
            return std::nullopt;
        });
        return subs;
    };
    h.ui().rebuild();
    h.ui().take_redraw();
    const int rebuilt = views;
    h.tick();
    EXPECT_EQ(views, rebuilt + 1);
    EXPECT_TRUE(h.ui().take_redraw());
    // A follow-up task after an unchanged update still runs on a fresh tree.
    EXPECT_TRUE(Task::unchanged().then(Task::focus(WidgetId("x"))).rebuilds());
    // Chaining keeps the promise that nothing changed only when both parts make it; a focus task
    // in the chain needs the rebuild.
    EXPECT_FALSE(Task::unchanged().then(Task::unchanged()).rebuilds());
}

TEST(Dispatch, QueuedCursorMovesArriveAsTheLastOfEachRun) {
    struct Moves {
        using State = std::vector<Point>;
        void draw(State&, Canvas&, const Rect&, Cursor) const {}
        Status update(State& s, const Event& e, const Rect&, Cursor, Shell<Msg>&) const {
            if (auto* m = std::get_if<CursorMoved>(&e)) s.push_back(m->position);
            // The press is recorded as (-1, -1), a point no queued move uses, so the list shows
            // where it fell between the moves.
            if (std::holds_alternative<ButtonPressed>(e)) s.push_back({-1, -1});
            return Status::Ignored;
        }
    };
    H h([](Size) { return Element<Msg>(canvas<Msg>(Moves{}, Length(100), Length(100))); });
    const Event queued[] = {CursorMoved{{1, 1}}, CursorMoved{{2, 2}}, CursorMoved{{3, 3}}, ButtonPressed{MouseButton::Left},
                            CursorMoved{{4, 4}}, CursorMoved{{5, 5}}};
    // Of the six events three reach the canvas: the run 1, 2, 3 shrinks to (3, 3), the press ends
    // that run, and 4, 5 shrink to (5, 5). Merging across the press would lose (3, 3), and the
    // press would be handled at the wrong position.
    h.ui().dispatch_all(queued);
    EXPECT_EQ(h.ui().state_tree().get<Moves::State>(), (std::vector<Point>{{3, 3}, {-1, -1}, {5, 5}}));
    EXPECT_EQ(h.ui().cursor().position(), (Point{5, 5}));
}

}  // namespace
