/*
 * Checks how long the state behind widgets and canvas programs lives: it is kept while the same
 * kind of widget stays in the same place across rebuilds, and destroyed when the kind changes, the
 * widget goes or the interface closes. The tests build a harness around a lambda that reads local
 * variables, change a variable, call rebuild() and then compare the drawn texts or the counters
 * that the states update. Further tests cover the hand-over and cancelling of background work. The
 * static assertions at the end fix which canvas program signatures are accepted, and a wrong one
 * stops the build.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>

#include "tests/support/wait.h"
#include "tests/toolkit/harness.h"

namespace {
using namespace ui;
using Msg = int;

// Both counters are shared by the tests in this file, so a test that reads them sets them to zero
// first.
int g_alive = 0;
int g_destroyed = 0;

// A widget whose state counts clicks and reports its destruction.
struct Counter {
    int clicks = 0;
    // Copies are not counted here but their destruction is, so the numbers add up only while each
    // state is built in place.
    Counter() { ++g_alive; }
    ~Counter() {
        --g_alive;
        ++g_destroyed;
    }
};

// Tag appears nowhere but in tag(). It lets two widgets with equal code and the same state type
// count as different kinds.
template <class Tag>
class Clicky final : public Widget<Msg> {
public:
    explicit Clicky(int id) : id_(id) {}
    Lengths size() const override { return {Length(50), Length(50)}; }
    Node layout(Tree&, const Limits& l) override { return leaf_layout(l, Length(50), Length(50), {}); }
    void draw(Tree& t, Canvas& c, const DrawStyle&, const Layout& l, Cursor, const Rect&) const override {
        // The id comes from the widget, which is new after each rebuild, and the clicks from the
        // kept state. A text such as "1:2" therefore shows which widget was drawn with which
        // state.
        c.fill_text(std::to_string(id_) + ":" + std::to_string(t.get<Counter>().clicks), l.bounds().position(), TextStyle{});
    }
    // The pair serves as a type key and is never constructed; the state itself is a plain Counter.
    StateTag tag() const override { return tag_of<std::pair<Counter, Tag>>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<Counter>(); }
    Status update(Tree& t, const Event& e, const Layout& l, Cursor c, Shell<Msg>& shell, const Rect&) override {
        if (std::holds_alternative<ButtonPressed>(e) && c.is_over(l.bounds())) {
            ++t.get<Counter>().clicks;
            shell.publish(id_);
            return Status::Captured;
        }
        return Status::Ignored;
    }

private:
    int id_;
};
struct A {};
struct B {};

TEST(StateTree, StatesAreKeptByPositionAndTagAcrossRebuilds) {
    g_alive = g_destroyed = 0;
    int variant = 0;  // 0: A A; 1: A B (second changes tag); 2: A (second dropped)
    // variant is captured by reference, so a new value takes effect at the next rebuild. The row
    // has no spacing, which puts the first widget at x 0 to 50 and the second at 50 to 100, so a
    // click at x 60 hits the second.
    test::Harness<Msg> h([&](Size) {
        auto r = row<Msg>();
        r.push(Clicky<A>(1));
        if (variant == 0) r.push(Clicky<A>(2));
        if (variant == 1) r.push(Clicky<B>(2));
        return Element<Msg>(std::move(r));
    });
    h.click(10, 10);
    h.click(10, 10);
    h.click(60, 10);
    EXPECT_EQ(h.draw().texts(), (std::vector<std::string>{"1:2", "2:1"}));
    EXPECT_EQ(g_alive, 2);

    variant = 1;
    h.ui().rebuild();
    // The first state survived; the second was re-created because its tag changed.
    EXPECT_EQ(h.draw().texts(), (std::vector<std::string>{"1:2", "2:0"}));
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(g_alive, 2);

    variant = 2;
    h.ui().rebuild();
    EXPECT_EQ(h.draw().texts(), (std::vector<std::string>{"1:2"}));
    // One state went with the tag change and one with the dropped widget; the first widget's state
    // is the one still alive.
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(g_alive, 1);
}

TEST(StateTree, ClosingTheInterfaceDestroysEveryState) {
    g_alive = g_destroyed = 0;
    {
        test::Harness<Msg> h([&](Size) { return Element<Msg>(column<Msg>(Clicky<A>(1), Clicky<A>(2), Clicky<B>(3))); });
        // The states exist as soon as the interface is built, before any drawing or event.
        EXPECT_EQ(g_alive, 3);
    }
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(g_destroyed, 3);
}

// A state that hides the cursor and must show it again when dropped.
class CountingCursor final : public CursorControl {
public:
    std::optional<ScreenPoint> position() override { return ScreenPoint{5, 5}; }
    void set_position(ScreenPoint) override {}
    // hide and show balance each other, so hidden is 1 while the cursor is hidden and 0 once each
    // hide has been matched by a show.
    void hide() override { ++hidden; }
    void show() override { --hidden; }
    int hidden = 0;
};

struct Lock {
    bool locked = false;
    // Runs whenever the state is dropped, whatever the cause. It calls the current cursor control,
    // which therefore has to outlive the state.
    ~Lock() {
        if (locked) current_cursor_control().show();
    }
};

class Dragger final : public Widget<Msg> {
public:
    Lengths size() const override { return {Length(50), Length(50)}; }
    Node layout(Tree&, const Limits& l) override { return leaf_layout(l, Length(50), Length(50), {}); }
    void draw(Tree&, Canvas&, const DrawStyle&, const Layout&, Cursor, const Rect&) const override {}
    StateTag tag() const override { return tag_of<Lock>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<Lock>(); }
    Status update(Tree& t, const Event& e, const Layout& l, Cursor c, Shell<Msg>& shell, const Rect&) override {
        if (std::holds_alternative<ButtonPressed>(e) && c.is_over(l.bounds())) {
            current_cursor_control().hide();
            // Set together with hide(), so that the destructor's show() has a hide to match.
            t.get<Lock>().locked = true;
            shell.publish(0);
            return Status::Captured;
        }
        return Status::Ignored;
    }
};

TEST(StateTree, ADroppedStateShowsTheCursorItHid) {
    // Declared before the harness so that it is destroyed after it, since dropping a state may
    // still call it.
    CountingCursor cursor;
    bool present = true;
    test::Harness<Msg> h([&](Size) { return present ? Element<Msg>(Dragger()) : Element<Msg>(space(1, 1)); });
    // Has to come before the press, so that the hide reaches this counter.
    h.ui().set_services(&h.clock, &h.clipboard, &cursor);
    h.move(10, 10);
    h.press();
    EXPECT_EQ(cursor.hidden, 1);
    present = false;
    // The spacer takes the Dragger's place, so its state is dropped within this call and not when
    // the test ends.
    h.ui().rebuild();
    EXPECT_EQ(cursor.hidden, 0);
}

// A canvas program whose per-instance state holds a geometry cache.
struct Dial {
    float value;
    struct State {
        // The cache sits in the state because a Dial is made anew at each rebuild and would lose
        // it.
        GeometryCache<float> face;
        int presses = 0;
    };
    void draw(State& s, Canvas& c, const Rect& b, Cursor) const {
        // value is the cache's key: the lambda records the circle when the key has changed,
        // otherwise the recorded drawing is replayed.
        s.face.draw(c, b, value, [&](Canvas& f) { f.fill_path(Path().circle(b.center(), b.width / 2), rgb(200, 0, 0)); });
        // Drawn outside the cache, since a press changes the text without changing value and a
        // replayed text would be out of date.
        c.fill_text(std::to_string(s.presses), b.position(), TextStyle{});
    }
    Status update(State& s, const Event& e, const Rect& b, Cursor c, Shell<Msg>&) const {
        if (std::holds_alternative<ButtonPressed>(e) && c.is_over(b)) {
            ++s.presses;
            return Status::Captured;
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(const State&, const Rect& b, Cursor c) const {
        return c.is_over(b) ? CursorKind::Grab : CursorKind::None;
    }
};

TEST(StateTree, CanvasWidgetsKeepTheirStateAndCacheTheirGeometry) {
    float value = 0.5f;
    test::Harness<Msg> h([&](Size) { return Element<Msg>(canvas<Msg>(Dial{value}, Length(40), Length(40))); });
    h.move(10, 10);
    h.press();
    EXPECT_EQ(h.ui().cursor_kind(), CursorKind::Grab);
    auto first = h.draw();
    auto second = h.draw();
    EXPECT_EQ(first.texts(), std::vector<std::string>{"1"});
    EXPECT_EQ(first.all<draw::FillPath>().size(), 1u);
    EXPECT_EQ(second.all<draw::FillPath>().size(), 1u);  // replayed
    // The reference is used again after the rebuild below. That works because the program type and
    // its place stay the same, so the state is kept.
    auto& state = h.ui().state_tree().get<Dial::State>();
    EXPECT_EQ(state.face.redraw_count(), 1);
    value = 0.7f;
    h.ui().rebuild();
    h.draw();
    // The key went from 0.5 to 0.7, which forces one new recording; the two draws before it shared
    // the first.
    EXPECT_EQ(state.face.redraw_count(), 2);
}

// Two programs with one state type: a press counter each.
struct Presses {
    int count = 0;
};
// Which makes each number a type of its own while State stays the same, so the two programs can be
// told apart by program type alone.
template <int Which>
struct PressDisplay {
    using State = Presses;
    void draw(State& s, Canvas& c, const Rect& b, Cursor) const {
        c.fill_text(std::to_string(Which) + ":" + std::to_string(s.count), b.position(), TextStyle{});
    }
    Status update(State& s, const Event& e, const Rect& b, Cursor c, Shell<Msg>&) const {
        if (!std::holds_alternative<ButtonPressed>(e) || !c.is_over(b)) return Status::Ignored;
        ++s.count;
        return Status::Captured;
    }
};

TEST(StateTree, ProgramsSharingAStateTypeDoNotInheritEachOthersState) {
    bool second = false;
    test::Harness<Msg> h([&](Size) {
        // Same place, same size and same state type as the other branch: if states were matched by
        // their own type, the second program would start with two presses.
        if (second) return Element<Msg>(canvas<Msg>(PressDisplay<2>{}, Length(40), Length(40)));
        return Element<Msg>(canvas<Msg>(PressDisplay<1>{}, Length(40), Length(40)));
    });
    h.click(10, 10);
    h.click(10, 10);
    EXPECT_EQ(h.draw().texts(), std::vector<std::string>{"1:2"});
    second = true;
    h.ui().rebuild();
    EXPECT_EQ(h.draw().texts(), std::vector<std::string>{"2:0"});
}

// Optional members with a wrong signature would silently never be called: they do not compile.
struct NonConstUpdate {
    using State = Presses;
    // Each of these structs has a valid draw, so a refusal can be due only to its update or
    // mouse_interaction.
    void draw(State&, Canvas&, const Rect&, Cursor) const {}
    Status update(State&, const Event&, const Rect&, Cursor, Shell<Msg>&) { return Status::Ignored; }
};
struct UpdateForOtherMessages {
    using State = Presses;
    void draw(State&, Canvas&, const Rect&, Cursor) const {}
    Status update(State&, const Event&, const Rect&, Cursor, Shell<std::string>&) const { return Status::Ignored; }
};
struct UpdateReturningBool {
    using State = Presses;
    void draw(State&, Canvas&, const Rect&, Cursor) const {}
    bool update(State&, const Event&, const Rect&, Cursor, Shell<Msg>&) const { return false; }
};
struct OverloadedUpdate {
    using State = Presses;
    void draw(State&, Canvas&, const Rect&, Cursor) const {}
    // Neither overload takes the shell, so no call with the full argument list matches.
    Status update(State&, const Event&, Cursor) const { return Status::Ignored; }
    Status update(State&, const Event&, const Rect&, Cursor) const { return Status::Ignored; }
};
struct MouseInteractionWithMutableState {
    using State = Presses;
    void draw(State&, Canvas&, const Rect&, Cursor) const {}
    CursorKind mouse_interaction(State&, const Rect&, Cursor) const { return CursorKind::Grab; }
};
struct MouseInteractionWithoutCursor {
    using State = Presses;
    void draw(State&, Canvas&, const Rect&, Cursor) const {}
    CursorKind mouse_interaction(const State&, const Rect&) const { return CursorKind::Grab; }
};
using test_support::wait_until;

// The background work a state keeps: its result is handed over once, a job that fails gives
// nothing, and dropping the task while its job runs tells the job to stop and is over when the
// job has stopped, so nothing runs on after the state (or the editor) is gone.
TEST(BackgroundTask, HandsOverItsResultOnceAndStopsItsJobWhenDropped) {
    EXPECT_FALSE(BackgroundTask<int>().pending());

    BackgroundTask<int> answer([](const std::atomic<bool>&) { return std::optional<int>(42); });
    // A task is expected to count as pending until its result is taken, even if the job is already
    // done, so this does not depend on how fast the job runs.
    EXPECT_TRUE(answer.pending());
    ASSERT_TRUE(wait_until([&] { return answer.ready(); }));
    EXPECT_EQ(answer.take(), 42);
    EXPECT_FALSE(answer.pending());
    EXPECT_EQ(answer.take(), std::nullopt);

    // The exception must not leave the job's thread, where it would end the process. The task
    // still becomes ready, with an empty result.
    BackgroundTask<int> failing([](const std::atomic<bool>&) -> std::optional<int> { throw std::bad_alloc(); });
    ASSERT_TRUE(wait_until([&] { return failing.ready(); }));
    EXPECT_EQ(failing.take(), std::nullopt);

    // Atomic because the job writes them on another thread, and declared outside the block so that
    // they outlive the task.
    std::atomic<bool> started{false}, told_to_stop{false}, ended{false};
    {
        BackgroundTask<int> held([&](const std::atomic<bool>& cancelled) {
            started = true;
            wait_until([&] { return cancelled.load(); });
            // Read again after the wait, so that a wait that ended without the signal is not taken
            // for a cancelled one.
            told_to_stop = cancelled.load();
            ended = true;
            return std::optional<int>();
        });
        // Without this wait the task could be dropped before its job had begun, and the flags
        // would show nothing about stopping it.
        ASSERT_TRUE(wait_until([&] { return started.load(); }));
    }
    // Read without waiting, so both checks hold only if the destructor signals the job and then
    // stays until it has ended.
    EXPECT_TRUE(told_to_stop);
    EXPECT_TRUE(ended);
}

static_assert(canvas_program<Dial, Msg>);
static_assert(canvas_program<PressDisplay<1>, Msg>);
// The same program is accepted for Msg and refused for std::string, because its update takes a
// Shell<Msg>.
static_assert(!canvas_program<PressDisplay<1>, std::string>);
static_assert(!canvas_program<NonConstUpdate, Msg>);
static_assert(!canvas_program<UpdateForOtherMessages, Msg>);
static_assert(!canvas_program<UpdateReturningBool, Msg>);
static_assert(!canvas_program<OverloadedUpdate, Msg>);
static_assert(!canvas_program<MouseInteractionWithMutableState, Msg>);
static_assert(!canvas_program<MouseInteractionWithoutCursor, Msg>);

}  // namespace
