#pragma once
// Test support for any GUI test: a program built from lambdas, and a runtime driven the way the
// window shell drives it (cursor, buttons, wheel, modifiers, keys, focus loss, the editor's tick),
// with a manual clock, a clipboard in memory and a cursor control that counts hides and shows.
// Widgets are found by the name given with `ui::with_id`, so tests need not hard-code pixels.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/ui/recording.h"
#include "toolkit/ui/runtime.h"
#include "toolkit/ui/services.h"

namespace ui::testing {

template <class M>
struct LambdaProgram final : Program<M> {
    std::function<Element<M>(Size)> view_fn;
    std::function<std::vector<Subscription<M>>()> subscriptions_fn;
    std::function<Task(const M&)> task_fn;
    std::vector<M> received;

    Task update(M message) override {
        received.push_back(message);
        return task_fn ? task_fn(message) : Task::none();
    }
    Element<M> view(Size window) const override { return view_fn(window); }
    std::vector<Subscription<M>> subscriptions() const override {
        return subscriptions_fn ? subscriptions_fn() : std::vector<Subscription<M>>{};
    }
};

// A system cursor for tests: it counts hides and shows and remembers where it was put.
class FakeCursor final : public CursorControl {
public:
    std::optional<ScreenPoint> position() override { return readable ? std::optional<ScreenPoint>(at) : std::nullopt; }
    void set_position(ScreenPoint p) override {
        at = p;
        ++warps;
    }
    void hide() override { ++hides; }
    void show() override { ++shows; }
    bool visible() const { return hides == shows; }

    ScreenPoint at{500, 400};
    bool readable = true;
    int hides = 0;
    int shows = 0;
    int warps = 0;
};

// The bounds of every widget named `id`, in tree order.
class FindBounds final : public Operation {
public:
    explicit FindBounds(WidgetId id) : id_(id) {}
    void focusable(Focusable&, const std::optional<WidgetId>&) override {}
    void identified(WidgetId id, const Rect& bounds) override {
        if (id == id_) found.push_back(bounds);
    }
    std::vector<Rect> found;

private:
    WidgetId id_;
};

template <class M>
class Harness {
public:
    // Runs `view`; or, with a program of the caller's, that program.
    explicit Harness(std::function<Element<M>(Size)> view, Size window = {400, 300}) {
        auto p = std::make_unique<LambdaProgram<M>>();
        p->view_fn = std::move(view);
        lambda_ = p.get();
        start(std::move(p), window);
    }
    explicit Harness(std::unique_ptr<Program<M>> program, Size window = {400, 300}) { start(std::move(program), window); }

    UserInterface<M>& ui() { return *ui_; }
    // Only for a harness made from a view function.
    LambdaProgram<M>& program() { return *lambda_; }
    std::vector<M>& received() { return lambda_->received; }

    // --- Input, as the window shell delivers it
    void dispatch(const Event& e) { ui_->dispatch(e); }
    void move(float x, float y) { dispatch(CursorMoved{{x, y}}); }
    void move(Point p) { move(p.x, p.y); }
    void leave() { dispatch(CursorLeft{}); }
    void press(MouseButton b = MouseButton::Left) { dispatch(ButtonPressed{b}); }
    void release(MouseButton b = MouseButton::Left) { dispatch(ButtonReleased{b}); }
    void click(float x, float y) { move(x, y); press(); release(); }
    void click(Point p) { click(p.x, p.y); }
    // Press at `from`, move to `to` in `steps` equal moves, release.
    void drag(Point from, Point to, int steps = 4) {
        move(from);
        press();
        for (int i = 1; i <= steps; ++i)
            move(from.x + (to.x - from.x) * float(i) / float(steps), from.y + (to.y - from.y) * float(i) / float(steps));
        release();
    }
    // Positive `lines` scroll up.
    void wheel(float lines, float x_lines = 0.0f) { dispatch(WheelScrolled{WheelScrolled::Unit::Lines, x_lines, lines}); }
    void wheel_pixels(float y, float x = 0.0f) { dispatch(WheelScrolled{WheelScrolled::Unit::Pixels, x, y}); }
    // Holds exactly these modifiers from now on (Shift for fine drags, Ctrl-click ...).
    void modifiers(Modifiers m) {
        modifiers_ = m;
        dispatch(ModifiersChanged{m});
    }
    void key(NamedKey named) { key(named, modifiers_); }
    void key(NamedKey named, Modifiers mods) {
        KeyInfo k;
        k.named = named;
        k.modifiers = mods;
        dispatch(KeyPressed{k});
    }
    void key_release(NamedKey named) {
        KeyInfo k;
        k.named = named;
        k.modifiers = modifiers_;
        dispatch(KeyReleased{k});
    }
    // A key that types `text` (its first byte is the key's character).
    void type(std::string_view text) {
        KeyInfo k;
        k.text = SmallText(text);
        k.character = char32_t(text.empty() ? 0 : text[0]);
        k.modifiers = modifiers_;
        dispatch(KeyPressed{k});
    }
    void chord(PhysicalKey physical, char32_t ch, Modifiers mods) { dispatch(KeyPressed{physical_key(physical, ch, mods)}); }
    void chord_release(PhysicalKey physical, char32_t ch, Modifiers mods) {
        dispatch(KeyReleased{physical_key(physical, ch, mods)});
    }
    void focus_lost() { dispatch(WindowFocusLost{}); }
    // The editor's tick: the window shell's move to (0, 0) after an audio block.
    void tick() { dispatch(WindowMoved{{0.0f, 0.0f}}); }
    void resize(Size s) { dispatch(WindowResized{s}); }
    // Lets `ms` milliseconds pass on the clock that the widgets and the application read.
    void advance(Millis ms) { clock.advance(ms); }

    // --- Looking at the result
    Recording draw() {
        Recording rec;
        RecordingCanvas canvas(rec);
        ui_->draw(canvas);
        return rec;
    }
    // The bounds of the widget named `id`; nothing when there is none.
    std::optional<Rect> bounds(WidgetId id) {
        FindBounds op(id);
        ui_->operate(op);
        if (op.found.empty()) return std::nullopt;
        return op.found.front();
    }
    // The centre of the widget named `id` (the origin when there is none, which a test's
    // expectations then show).
    Point center(WidgetId id) {
        auto b = bounds(id);
        return b ? b->center() : Point{};
    }
    // Ends the runtime now, as closing the editor does (states are dropped).
    void close() { ui_.reset(); }

    ManualClock clock;
    MemoryClipboard clipboard;
    FakeCursor cursor;

private:
    static KeyInfo physical_key(PhysicalKey physical, char32_t ch, Modifiers mods) {
        KeyInfo k;
        k.physical = physical;
        k.character = ch;
        k.modifiers = mods;
        return k;
    }
    void start(std::unique_ptr<Program<M>> program, Size window) {
        ui_ = std::make_unique<UserInterface<M>>(std::move(program), window);
        ui_->set_services(&clock, &clipboard, &cursor);
    }

    LambdaProgram<M>* lambda_ = nullptr;
    std::unique_ptr<UserInterface<M>> ui_;
    Modifiers modifiers_;
};

}  // namespace ui::testing
