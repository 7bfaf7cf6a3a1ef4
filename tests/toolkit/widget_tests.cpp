/*
 * Exercises text inputs, pick lists and scrollables by sending synthetic clicks, keys and wheel
 * steps into a harness and comparing the messages or recorded drawing that comes out. A view
 * function builds the widget tree from state the test holds, and messages are plain strings, so a
 * list of them tells which widgets answered and in what order. For editing, Field closes the loop:
 * the input sends the new text as a message, the field stores it, and the view shows it again.
 * Menu placement, click classification and ellipsis cutting are checked as plain functions over
 * tables of cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/harness.h"

namespace {
using namespace ui;
using Msg = std::string;

// --- Builders ----------------------------------------------------------------------------------

TEST(Builders, AChainedBuilderCanBeHeldInAutoAndFinishedLater) {
    test::Harness<Msg> h([](Size) {
        // The setters run on a temporary that is gone after this statement, so the local must own
        // the finished builder. The clicks below would not be answered by one that referred to
        // dead contents.
        auto ok = button<Msg>(text("OK")).padding(4);
        auto area = mouse_area<Msg>(container<Msg>(text("area")).width(80).height(20)).on_press("area");
        auto list = column<Msg>().spacing(2);
        // on_press is added to a builder that was stored before, which takes std::move to make it
        // an rvalue again. Both locals are spent after this line.
        list.push(std::move(ok).on_press("ok")).push(std::move(area));
        return Element<Msg>(container<Msg>(std::move(list)).padding(Padding{0, 0, 0, 0}));
    });
    // Nothing pads the column, so it starts at the origin: y 5 lies in the button, and y 40 in the
    // 20 px area below it and the 2 px gap.
    h.click(5, 5);
    h.click(5, 40);
    EXPECT_EQ(h.received(), (std::vector<Msg>{"ok", "area"}));
}

// --- Text input ----------------------------------------------------------------------------------

struct Field {
    // The text the input shows. It is declared before h because members are constructed in that
    // order and h's view reads it. That view holds this, so a Field must stay where it was built.
    std::string value;
    std::vector<std::string> submitted;
    test::Harness<Msg> h{[this](Size) {
        return Element<Msg>(text_input<Msg>("search", value)
                                .on_input([](std::string v) { return "input:" + v; })
                                .on_submit("submit")
                                .width(200));
    }};
    Field() {
        // Stands in for an application's update: the input does not change value itself, it asks
        // by message. rfind at position 0 is a prefix test, and the prefix has six characters, so
        // "input:ab" stores "ab".
        h.program().task_fn = [this](const Msg& m) {
            if (m.rfind("input:", 0) == 0) value = m.substr(6);
            return Task::none();
        };
        h.click(190, 10);  // focus, caret at the end
    }
};

// One keystroke of a case. Type and Ctrl read text, Key and Shift read key; the other member keeps
// its default.
struct Step {
    enum Kind { Type, Key, Shift, Ctrl } kind;
    std::string text;
    NamedKey key = NamedKey::None;
};

TEST(TextInput, EditsTheValueAtTheCaret) {
    Modifiers shift{true, false, false, false};
    Modifiers ctrl{false, true, false, false};
    struct Case {
        const char* name;
        std::string start;
        std::vector<Step> steps;
        std::string expected;
    };
    // In UTF-8 é takes two bytes, so a caret that moved by bytes would split it. From "aé", one
    // step left puts the caret between the two characters, and backspace then erases the a and
    // leaves "é".
    const std::vector<Case> cases = {
        {"typing appends at the end", "ab", {{Step::Type, "c"}, {Step::Type, "d"}}, "abcd"},
        {"backspace erases before the caret", "abc", {{Step::Key, "", NamedKey::Backspace}}, "ab"},
        {"delete at the end does nothing", "abc", {{Step::Key, "", NamedKey::Delete}}, "abc"},
        {"home then delete erases the first character", "abc", {{Step::Key, "", NamedKey::Home}, {Step::Key, "", NamedKey::Delete}}, "bc"},
        {"arrows move over whole characters", "aé",
         {{Step::Key, "", NamedKey::ArrowLeft}, {Step::Key, "", NamedKey::Backspace}}, "é"},
        {"backspace removes a whole multi-byte character", "aé", {{Step::Key, "", NamedKey::Backspace}}, "a"},
        {"shift+left selects and typing replaces the selection", "abc",
         {{Step::Shift, "", NamedKey::ArrowLeft}, {Step::Shift, "", NamedKey::ArrowLeft}, {Step::Type, "X"}}, "aX"},
        {"select all then backspace clears", "hello", {{Step::Ctrl, "a"}, {Step::Key, "", NamedKey::Backspace}}, ""},
        {"end after home returns to the end", "ab",
         {{Step::Key, "", NamedKey::Home}, {Step::Key, "", NamedKey::End}, {Step::Type, "c"}}, "abc"},
        {"paste inserts the clipboard's text on one line", "<>",
         {{Step::Key, "", NamedKey::ArrowLeft}, {Step::Ctrl, "v"}}, "<one two>"},
        {"control characters are not typed", "a", {{Step::Type, "\t"}}, "a"},
    };
    for (const Case& c : cases) {
        Field f;
        f.value = c.start;
        // value was changed without a message, so the view has to run again before the click can
        // place the caret in the new text.
        f.h.ui().rebuild();
        // The paste case turns this newline into a space: "<>" with the caret in the middle
        // becomes "<one two>".
        f.h.clipboard.write("one\ntwo");
        // The constructor's click met an empty field. This one lands right of the start text,
        // which puts the caret behind its last character.
        f.h.click(190, 10);
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::Type: f.h.type(s.text); break;
                case Step::Key: f.h.key(s.key); break;
                case Step::Shift: f.h.key(s.key, shift); break;
                case Step::Ctrl:
                    // The cases use control with a and v alone, so anything but "a" is sent as the
                    // V key.
                    f.h.chord(s.text == "a" ? PhysicalKey::A : PhysicalKey::V, char32_t(s.text[0]), ctrl);
                    break;
            }
        }
        EXPECT_EQ(f.value, c.expected) << c.name;
    }
}

TEST(TextInput, EnterSubmitsAndEveryKeyIsCapturedWhileFocused) {
    Field f;
    std::vector<Status> statuses;
    // The listener notes the status of each key press and returns nullopt, so it watches without
    // adding to the received messages.
    f.h.program().subscriptions_fn = [&] {
        std::vector<Subscription<Msg>> subs;
        subs.push_back([&](const Event& e, Status s) -> std::optional<Msg> {
            if (std::holds_alternative<KeyPressed>(e)) statuses.push_back(s);
            return std::nullopt;
        });
        return subs;
    };
    f.h.ui().rebuild();
    f.h.key(NamedKey::Enter);
    f.h.key(NamedKey::ArrowUp);
    // ArrowUp is captured too but yields no message, so "submit" is still the last one.
    EXPECT_EQ(f.h.received().back(), "submit");
    EXPECT_EQ(statuses, (std::vector<Status>{Status::Captured, Status::Captured}));
    // A press elsewhere unfocuses: keys are no longer taken.
    f.h.click(350, 250);
    f.h.type("z");
    EXPECT_EQ(f.value, "");
    // The key press still reaches the listener after the focus is gone, now with a status that
    // says no widget took it.
    EXPECT_EQ(statuses.back(), Status::Ignored);
}

TEST(TextInput, AClickPlacesTheCaretNearestToIt) {
    Field f;
    f.value = "abcdef";
    f.h.ui().rebuild();
    // The boundary between c and d, at the text size of 16. One pixel to its right is still nearer
    // to it than to the boundary after d, so the bar goes in at index 3.
    float x = 5 + measure_text("abc", Font{}, 16).width;  // padding 5
    f.h.click(x + 1, 10);
    f.h.type("|");
    EXPECT_EQ(f.value, "abc|def");
}

TEST(TextInput, WithoutAnInputHandlerItIsDisabled) {
    test::Harness<Msg> h([](Size) { return Element<Msg>(text_input<Msg>("off", "x").width(200)); });
    h.click(10, 10);
    h.type("y");
    EXPECT_TRUE(h.received().empty());
    // The pointer still rests on the field from the click, so an enabled input would show its text
    // cursor here.
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Default);
}

// --- Pick list -----------------------------------------------------------------------------------

TEST(PickList, TheMenuOpensBelowAboveOrOnTheRoomierSide) {
    struct Case {
        const char* name;
        Rect box;
        float menu_height;
        Rect expected;
    };
    const Size window{400, 300};
    // Worked through for a window 300 px high: a box at y 250 ends at 280 and leaves 20 px below,
    // so a 100 px menu goes to 250 - 100 = 150. At y 200 a 500 px menu finds 70 px below and 200
    // above, so it goes above, cut to 200.
    const Case cases[] = {
        {"room below", {10, 10, 100, 30}, 100, {10, 40, 100, 100}},
        {"exactly fits below", {10, 100, 100, 30}, 170, {10, 130, 100, 170}},
        {"no room below: above", {10, 250, 100, 30}, 100, {10, 150, 100, 100}},
        {"room on neither side: below, cut", {10, 100, 100, 30}, 500, {10, 130, 100, 170}},
        {"room on neither side: above when roomier", {10, 200, 100, 30}, 500, {10, 0, 100, 200}},
    };
    for (const Case& c : cases) EXPECT_EQ(place_menu(c.box, c.menu_height, window), c.expected) << c.name;
}

Element<Msg> long_list(Size, int count, std::optional<int> selected) {
    // The 200 px spacer in the view pushes the box down to y 200, which leaves little room under
    // it. Choosing an option sends its number alone, while the text shown is "item" and the
    // number.
    std::vector<int> options;
    for (int i = 0; i < count; ++i) options.push_back(i);
    return Element<Msg>(column<Msg>(space(10, 200),
                                    pick_list<Msg, int>(options, selected, [](const int& v) { return "item " + std::to_string(v); },
                                                        [](const int& v) { return std::to_string(v); })
                                        .width(120)
                                        .text_size(10)
                                        .padding(Padding::symmetric(5, 5))));
}

TEST(PickList, ALongMenuIsCutToTheWindowAndScrolls) {
    test::Harness<Msg> h([](Size s) { return long_list(s, 40, std::nullopt); });
    h.click(20, 210);  // the box spans 200..223
    ASSERT_EQ(h.ui().overlay_count(), 1u);
    // 40 items of 23 px do not fit below (77 px) nor above (200 px): above, cut to 200 px.
    auto rec = h.draw();
    auto texts = rec.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "item 0"), texts.end());
    // Rows outside the cut menu are not drawn at all, so their texts are missing from the
    // recording.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "item 39"), texts.end());
    // The wheel acts where the pointer is, so it goes over the menu first. Of 40 * 23 = 920 px,
    // 200 are visible and 720 remain; 40 steps reach the end if each moves at least 18 px.
    h.move(20, 100);
    for (int i = 0; i < 40; ++i) h.ui().dispatch(WheelScrolled{WheelScrolled::Unit::Lines, 0, -1});
    texts = h.draw().texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "item 39"), texts.end());
    // The last item is at the bottom of the menu, just above the box.
    h.click(20, 195);
    EXPECT_EQ(h.received(), std::vector<Msg>{"39"});
}

TEST(PickList, TheChosenOptionIsShownAndTheHoveredOneHighlighted) {
    test::Harness<Msg> h([](Size s) { return long_list(s, 3, 1); });
    EXPECT_EQ(h.draw().texts(), std::vector<std::string>{"item 1"});
    h.click(20, 210);
    // Three items fit below the box: 223..292.
    h.move(20, 223 + 23 * 2 + 5);
    // The entries of quads are dereferenced below, so the recording they come from is kept in a
    // local.
    Recording drawn = h.draw();
    auto quads = drawn.all<draw::FillQuad>();
    // Box, menu, the hovered item's background.
    ASSERT_EQ(quads.size(), 3u);
    // The third row starts at 223 + 2 * 23 = 269, and the pointer at 274 is 5 px inside it.
    EXPECT_EQ(quads[2]->quad.bounds, (Rect{0, 223 + 46, 120, 23}));
}

// --- Scrollable ----------------------------------------------------------------------------------

Element<Msg> list_of(int rows) {
    // Each row is 20 px high and sends its own name, so a click at y with the content scrolled by
    // s reports row (y + s) / 20, rounded down. The viewport is 200 by 100 at the origin.
    auto col = column<Msg>();
    for (int i = 0; i < rows; ++i)
        col.push(mouse_area<Msg>(Element<Msg>(container<Msg>(text("row " + std::to_string(i))).height(20).width(kFill)))
                     .on_press("row " + std::to_string(i)));
    return Element<Msg>(container<Msg>(scrollable<Msg>(std::move(col)).height(100)).width(200));
}

TEST(Scrollable, TheWheelScrollsTheContentWithinItsRange) {
    test::Harness<Msg> h([](Size) { return list_of(20); });  // 400 px of content in 100
    h.move(50, 50);
    h.click(50, 50);
    h.ui().dispatch(WheelScrolled{WheelScrolled::Unit::Lines, 0, -1});  // 60 px down
    h.click(50, 50);
    // Far more than the range of 400 - 100 = 300 px, so the offset stops at 300 and the click at y
    // 95 meets content y 395, in row 19.
    h.ui().dispatch(WheelScrolled{WheelScrolled::Unit::Pixels, 0, -1000});
    h.click(50, 95);
    EXPECT_EQ(h.received(), (std::vector<Msg>{"row 2", "row 5", "row 19"}));
}

TEST(Scrollable, TheThumbDragsTheContentAndTheContentIsClipped) {
    test::Harness<Msg> h([](Size) { return list_of(20); });
    // The thumb is 100 * 100 / 400 = 25 px at the top of the 10 px bar (190..200).
    h.move(195, 10);
    // y 10 is inside the thumb, so the press takes hold of it, and each pixel of the drag then
    // moves the content by 300 / 75 = 4.
    h.press();
    h.move(195, 10 + 75);  // all the way down: 75 px of travel for 300 px of content
    h.release();
    h.click(50, 95);
    EXPECT_EQ(h.received(), std::vector<Msg>{"row 19"});
    auto rec = h.draw();
    ASSERT_FALSE(rec.all<draw::Clip>().empty());
    EXPECT_EQ(rec.all<draw::Clip>()[0]->rect, (Rect{0, 0, 200, 100}));
    // Rows scrolled out of view are not drawn.
    auto texts = rec.texts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "row 0"), texts.end());
}

TEST(Scrollable, ContentOutsideTheViewportCannotBeClicked) {
    test::Harness<Msg> h([](Size) {
        return Element<Msg>(column<Msg>(list_of(20), mouse_area<Msg>(Element<Msg>(space(200, 50))).on_press("below")));
    });
    // Without clipping, content y 120 would be the start of row 6. The viewport takes 100 px of
    // the column, so the area under it covers 100 to 150.
    h.click(50, 120);  // below the viewport, where hidden rows lie
    EXPECT_EQ(h.received(), std::vector<Msg>{"below"});
}

TEST(Scrollable, ShortContentShowsNoBarAndDoesNotScroll) {
    test::Harness<Msg> h([](Size) { return list_of(3); });
    h.move(50, 10);
    h.ui().dispatch(WheelScrolled{WheelScrolled::Unit::Lines, 0, -1});
    h.click(50, 10);
    EXPECT_EQ(h.received(), std::vector<Msg>{"row 0"});
    // The rows paint no background, so a filled quad here could come from nothing but a scroll
    // bar.
    EXPECT_TRUE(h.draw().all<draw::FillQuad>().empty());
}

// --- Clicks ------------------------------------------------------------------------------------

TEST(Click, APressCloseInTimeAndPlaceToTheLastIsADoubleClick) {
    struct Case {
        const char* name;
        Millis dt;
        Point at;
        MouseButton button;
        Click::Kind previous;
        Click::Kind expected;
    };
    // The time limit is inclusive and the distance limit is not: 300 ms still counts, 6 px no
    // longer does. A fourth quick click counts as a double, not as a single.
    const Case cases[] = {
        {"quick and still", 100, {0, 0}, MouseButton::Left, Click::Kind::Single, Click::Kind::Double},
        {"at 300 ms", 300, {0, 0}, MouseButton::Left, Click::Kind::Single, Click::Kind::Double},
        {"too slow", 301, {0, 0}, MouseButton::Left, Click::Kind::Single, Click::Kind::Single},
        {"moved 5.9 px", 100, {5.9f, 0}, MouseButton::Left, Click::Kind::Single, Click::Kind::Double},
        {"moved 6 px", 100, {6, 0}, MouseButton::Left, Click::Kind::Single, Click::Kind::Single},
        {"another button", 100, {0, 0}, MouseButton::Right, Click::Kind::Single, Click::Kind::Single},
        {"after a double: triple", 100, {0, 0}, MouseButton::Left, Click::Kind::Double, Click::Kind::Triple},
        {"after a triple: double", 100, {0, 0}, MouseButton::Left, Click::Kind::Triple, Click::Kind::Double},
    };
    for (const Case& c : cases) {
        // A previous click of the wanted kind at (0, 0), time 1000.
        std::optional<Click> p = Click::classify({0, 0}, MouseButton::Left, 1000, std::nullopt);
        if (c.previous == Click::Kind::Double) p = Click::classify({0, 0}, MouseButton::Left, 1000, p);
        // Each further call at the same place and time raises the kind by one step, so two more
        // turn the single into a triple.
        if (c.previous == Click::Kind::Triple) {
            p = Click::classify({0, 0}, MouseButton::Left, 1000, p);
            p = Click::classify({0, 0}, MouseButton::Left, 1000, p);
        }
        ASSERT_EQ(p->kind(), c.previous) << c.name;
        EXPECT_EQ(Click::classify(c.at, c.button, 1000 + c.dt, p).kind(), c.expected) << c.name;
    }
}

TEST(Text, ALineTooWideForItsRoomIsCutWithAnEllipsis) {
    const Font f = Font::geist();
    struct Case {
        std::string line;
        float width;
    } cases[] = {
        {"Pasted the sound", 400.0f},                       // fits: whole
        {"Paste failed: the clipboard is empty", 120.0f},   // cut
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 40.0f},  // cut between two-byte characters
        {"abc", 1.0f},                                      // no room: the ellipsis alone
    };
    for (const Case& c : cases) {
        const std::string shown = fit_with_ellipsis(c.line, f, 11.0f, c.width);
        // Measuring decides which rule applies, so the widths in the table need not match exact
        // font metrics.
        if (measure_text(c.line, f, 11.0f).width <= c.width) {
            EXPECT_EQ(shown, c.line);
            continue;
        }
        ASSERT_TRUE(shown.ends_with("\u2026")) << shown;
        // The ellipsis is one character but three bytes in UTF-8.
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_TRUE(c.line.starts_with(kept)) << shown;
        EXPECT_FALSE(kept.ends_with(" ")) << shown;
        // This is the first byte dropped. In UTF-8 a byte of the form 10xxxxxx continues a
        // character, so finding one here means the cut split it.
        EXPECT_NE(uint8_t(c.line[kept.size()]) & 0xC0, 0x80) << "cut inside a character: " << shown;
        // With 1 px of room the ellipsis alone is already too wide, so the width is checked just
        // when some text was kept. The 0.01 allows for float rounding.
        if (!kept.empty()) {
            EXPECT_LE(measure_text(shown, f, 11.0f).width, c.width + 0.01f) << shown;
        }
    }
}

}  // namespace
