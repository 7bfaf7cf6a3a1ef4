#pragma once
// The widget contract. Widgets are plain records rebuilt by `view` on every rebuild; what they
// must remember between rebuilds (hover, focus, drags) lives in a state tree kept by position and
// type tag. A state whose tag changes at its position, or whose widget disappears, is destroyed.
//
// Every widget sees every event: containers hand each event to their children (the top layer
// first) until one captures it; a widget may publish messages, capture the event and request a
// redraw through the shell.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/ui/canvas.h"
#include "toolkit/ui/click.h"
#include "toolkit/ui/event.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/services.h"

namespace ui {

// Names a widget for tasks, such as focusing it.
class WidgetId {
public:
    constexpr explicit WidgetId(std::string_view name) {
        for (char c : name) value_ = (value_ ^ uint8_t(c)) * 1099511628211ull;
    }
    friend constexpr bool operator==(const WidgetId&, const WidgetId&) = default;

private:
    uint64_t value_ = 1469598103934665603ull;
};

// --- State tree ------------------------------------------------------------------------------

using StateTag = const void*;
template <class T>
inline constexpr char kTagAnchor = 0;
// The tag of a state (or widget) type: unique per type.
template <class T>
constexpr StateTag tag_of() { return &kTagAnchor<T>; }

struct StateBase {
    virtual ~StateBase() = default;
};
template <class T>
struct StateHolder final : StateBase {
    template <class... A>
    explicit StateHolder(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
};
template <class T, class... A>
std::unique_ptr<StateBase> make_state(A&&... a) {
    return std::make_unique<StateHolder<T>>(std::forward<A>(a)...);
}

struct Tree {
    StateTag tag = nullptr;
    std::unique_ptr<StateBase> state;
    std::vector<Tree> children;

    template <class T>
    T& get() { return static_cast<StateHolder<T>*>(state.get())->value; }
    template <class T>
    const T& get() const { return static_cast<const StateHolder<T>*>(state.get())->value; }
};

// --- Shell -----------------------------------------------------------------------------------

struct ShellServices {
    const Clock* clock = nullptr;
    Clipboard* clipboard = nullptr;
};

// What a widget's update may do: publish messages, request a redraw, and reach the clock and
// the clipboard.
template <class M>
class Shell {
public:
    Shell(std::vector<M>& messages, const ShellServices& services) : messages_(messages), services_(services) {}

    void publish(M message) { messages_.push_back(std::move(message)); }
    void request_redraw() { redraw_ = true; }
    bool redraw_requested() const { return redraw_; }
    Millis now() const { return services_.clock ? services_.clock->now() : 0.0; }
    Clipboard& clipboard() const {
        static thread_local NoClipboard none;
        return services_.clipboard ? *services_.clipboard : none;
    }
    const ShellServices& services() const { return services_; }

private:
    std::vector<M>& messages_;
    const ShellServices& services_;
    bool redraw_ = false;
};

// --- Drawing, overlays, operations -------------------------------------------------------------

// Inherited down the tree while drawing: the text colour a container gives its content.
struct DrawStyle {
    Color text_color = Color::white();
};

// Something drawn above the whole tree (an open menu, a tooltip). Built from the widget tree after
// each layout and valid until the next rebuild. Coordinates are window coordinates.
template <class M>
class Overlay {
public:
    virtual ~Overlay() = default;
    virtual void layout(Size window) = 0;
    virtual void draw(Canvas& canvas, const DrawStyle& style, Cursor cursor) = 0;
    virtual Status update(const Event&, Cursor, Shell<M>&) { return Status::Ignored; }
    virtual CursorKind mouse_interaction(Cursor) const { return CursorKind::None; }
    // Whether the point lies on an interactive part; the tree below then sees no cursor.
    virtual bool is_over(Point) const { return false; }
};
template <class M>
using OverlayList = std::vector<std::unique_ptr<Overlay<M>>>;

// A widget state that can take the keyboard focus.
class Focusable {
public:
    virtual ~Focusable() = default;
    virtual bool is_focused() const = 0;
    virtual void focus() = 0;
    virtual void unfocus() = 0;
};

// A widget state that scrolls its content vertically.
class Scrolling {
public:
    virtual ~Scrolling() = default;
    // Moves the content up by `dy` pixels (down when negative), within its range.
    virtual void scroll_by(float dy) = 0;
};

// Walks the tree (tasks run after a rebuild).
class Operation {
public:
    virtual ~Operation() = default;
    virtual void focusable(Focusable& state, const std::optional<WidgetId>& id) = 0;
    // A widget named with `id` (see `with_id`, and text inputs with an id) and its bounds.
    virtual void identified(WidgetId /*id*/, const Rect& /*bounds*/) {}
    // A scrolling viewport of `bounds`; its content is walked between the two calls.
    virtual void enter_scrollable(Scrolling& /*state*/, const Rect& /*bounds*/) {}
    virtual void leave_scrollable() {}
};

// Focuses the widget with `id` and unfocuses every other.
class FocusOperation final : public Operation {
public:
    explicit FocusOperation(WidgetId id) : id_(id) {}
    void focusable(Focusable& state, const std::optional<WidgetId>& id) override {
        if (id && *id == id_) state.focus(); else state.unfocus();
    }
    void identified(WidgetId, const Rect&) override {}

private:
    WidgetId id_;
};

// Scrolls the innermost viewport around the widget named `id` just far enough to show it (its top
// first when it is taller than the viewport).
class ScrollIntoViewOperation final : public Operation {
public:
    explicit ScrollIntoViewOperation(WidgetId id) : id_(id) {}
    void focusable(Focusable&, const std::optional<WidgetId>&) override {}
    void enter_scrollable(Scrolling& state, const Rect& bounds) override { viewports_.push_back({&state, bounds}); }
    void leave_scrollable() override { viewports_.pop_back(); }
    void identified(WidgetId id, const Rect& bounds) override {
        if (!(id == id_) || done_ || viewports_.empty()) return;
        done_ = true;
        const auto& [state, view] = viewports_.back();
        if (bounds.y < view.y) state->scroll_by(bounds.y - view.y);
        else if (bounds.bottom() > view.bottom())
            state->scroll_by(std::min(bounds.bottom() - view.bottom(), bounds.y - view.y));
    }

private:
    WidgetId id_;
    bool done_ = false;
    std::vector<std::pair<Scrolling*, Rect>> viewports_;
};

// --- Widgets -----------------------------------------------------------------------------------

template <class M>
class Element;

template <class M>
void diff_children(Tree& tree, std::span<Element<M>> children);

template <class M>
class Widget {
public:
    virtual ~Widget() = default;

    // The lengths the widget asks for.
    virtual Lengths size() const = 0;
    virtual Node layout(Tree& tree, const Limits& limits) = 0;
    // `viewport` is the visible part of the window; widgets outside it may skip drawing.
    virtual void draw(Tree& tree, Canvas& canvas, const DrawStyle& style, const Layout& layout, Cursor cursor,
                      const Rect& viewport) const = 0;

    // The type tag of the state; widgets of one type share it.
    virtual StateTag tag() const = 0;
    virtual std::unique_ptr<StateBase> state() const { return nullptr; }
    virtual std::span<Element<M>> children() { return {}; }
    // Brings `tree` (whose tag matches) in line with this widget's children.
    virtual void diff(Tree& tree) { diff_children<M>(tree, children()); }

    virtual Status update(Tree&, const Event&, const Layout&, Cursor, Shell<M>&, const Rect& /*viewport*/) {
        return Status::Ignored;
    }
    virtual CursorKind mouse_interaction(const Tree&, const Layout&, Cursor, const Rect& /*viewport*/) const {
        return CursorKind::None;
    }
    virtual void overlay(Tree&, const Layout&, OverlayList<M>&) {}
    virtual void operate(Tree&, const Layout&, Operation&) {}
};

template <class M>
Tree build_tree(Widget<M>& w) {
    Tree t;
    t.tag = w.tag();
    t.state = w.state();
    w.diff(t);
    return t;
}

template <class M>
void diff_tree(Tree& tree, Widget<M>& w) {
    if (tree.tag != w.tag()) tree = build_tree(w);
    else w.diff(tree);
}

// A widget of no message type (text, space) drawn in any tree.
class Leaf {
public:
    virtual ~Leaf() = default;
    virtual Lengths size() const = 0;
    virtual Node layout(const Limits& limits) const = 0;
    virtual void draw(Canvas& canvas, const DrawStyle& style, const Layout& layout, const Rect& viewport) const = 0;
};

template <class M, class L>
class LeafWidget final : public Widget<M> {
public:
    explicit LeafWidget(L leaf) : leaf_(std::move(leaf)) {}
    Lengths size() const override { return leaf_.size(); }
    Node layout(Tree&, const Limits& limits) override { return leaf_.layout(limits); }
    void draw(Tree&, Canvas& c, const DrawStyle& s, const Layout& l, Cursor, const Rect& v) const override {
        leaf_.draw(c, s, l, v);
    }
    StateTag tag() const override { return tag_of<L>(); }

private:
    L leaf_;
};

template <class A, class B, class F>
class MapWidget;

// An owned widget of message type M.
template <class M>
class Element {
public:
    using Message = M;

    Element() = default;
    // An element takes over a widget record: a temporary builder chain (`button(x).on_press(m)`)
    // or a named one (moved from).
    template <class W>
        requires std::derived_from<std::remove_cvref_t<W>, Widget<M>>
    Element(W&& widget) : widget_(std::make_unique<std::remove_cvref_t<W>>(std::move(widget))) {}
    template <class L>
        requires std::derived_from<std::remove_cvref_t<L>, Leaf>
    Element(L&& leaf) : widget_(std::make_unique<LeafWidget<M, std::remove_cvref_t<L>>>(std::move(leaf))) {}
    explicit Element(std::unique_ptr<Widget<M>> w) : widget_(std::move(w)) {}

    Widget<M>* operator->() const { return widget_.get(); }
    Widget<M>& operator*() const { return *widget_; }
    Widget<M>* get() const { return widget_.get(); }
    explicit operator bool() const { return widget_ != nullptr; }

    // The same element publishing f(message) instead of each message.
    template <class F>
    Element<std::invoke_result_t<F, M>> map(F f) && {
        using B = std::invoke_result_t<F, M>;
        return Element<B>(std::make_unique<MapWidget<M, B, F>>(std::move(*this), std::move(f)));
    }

private:
    std::unique_ptr<Widget<M>> widget_;
};

template <class M>
void diff_children(Tree& tree, std::span<Element<M>> children) {
    // Destroying the surplus states runs their destructors.
    if (tree.children.size() > children.size()) tree.children.resize(children.size());
    for (size_t i = 0; i < tree.children.size(); ++i) diff_tree(tree.children[i], *children[i]);
    for (size_t i = tree.children.size(); i < children.size(); ++i) tree.children.push_back(build_tree(*children[i]));
}

// The plumbing of a widget around one child, whose tree is `tree.children[0]` and whose layout is
// `layout.child(0)`: by default the child takes the widget's whole size and receives every event,
// and its cursor kinds, overlays and operations are the widget's. Widgets override what they add.
template <class M>
class Wrapper : public Widget<M> {
public:
    explicit Wrapper(Element<M> content) : content_(std::move(content)) {}

    Lengths size() const override { return content_->size(); }
    Node layout(Tree& tree, const Limits& limits) override {
        Node inner = content_->layout(tree.children[0], limits);
        Size s = inner.size();
        std::vector<Node> kids;
        kids.push_back(std::move(inner));
        return Node(s, std::move(kids));
    }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle& style, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        content_->draw(tree.children[0], canvas, style, layout.child(0), cursor, viewport);
    }
    std::span<Element<M>> children() override { return {&content_, 1}; }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        return content_->update(tree.children[0], e, layout.child(0), cursor, shell, viewport);
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        return content_->mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
    }
    void overlay(Tree& tree, const Layout& layout, OverlayList<M>& out) override {
        content_->overlay(tree.children[0], layout.child(0), out);
    }
    void operate(Tree& tree, const Layout& layout, Operation& op) override {
        content_->operate(tree.children[0], layout.child(0), op);
    }

protected:
    Element<M> content_;
};

// --- Mapping messages --------------------------------------------------------------------------

template <class A, class B, class F>
class MapOverlay final : public Overlay<B> {
public:
    MapOverlay(std::unique_ptr<Overlay<A>> inner, const F& f) : inner_(std::move(inner)), f_(f) {}
    void layout(Size window) override { inner_->layout(window); }
    void draw(Canvas& c, const DrawStyle& s, Cursor cursor) override { inner_->draw(c, s, cursor); }
    Status update(const Event& e, Cursor cursor, Shell<B>& shell) override {
        std::vector<A> local;
        Shell<A> inner_shell(local, shell.services());
        Status s = inner_->update(e, cursor, inner_shell);
        for (A& a : local) shell.publish(f_(std::move(a)));
        if (inner_shell.redraw_requested()) shell.request_redraw();
        return s;
    }
    CursorKind mouse_interaction(Cursor c) const override { return inner_->mouse_interaction(c); }
    bool is_over(Point p) const override { return inner_->is_over(p); }

private:
    std::unique_ptr<Overlay<A>> inner_;
    const F& f_;
};

// Transparent: the child's state is this widget's state.
template <class A, class B, class F>
class MapWidget final : public Widget<B> {
public:
    MapWidget(Element<A> child, F f) : child_(std::move(child)), f_(std::move(f)) {}

    Lengths size() const override { return child_->size(); }
    Node layout(Tree& t, const Limits& l) override { return child_->layout(t, l); }
    void draw(Tree& t, Canvas& c, const DrawStyle& s, const Layout& l, Cursor cur, const Rect& v) const override {
        child_->draw(t, c, s, l, cur, v);
    }
    StateTag tag() const override { return child_->tag(); }
    std::unique_ptr<StateBase> state() const override { return child_->state(); }
    void diff(Tree& t) override { child_->diff(t); }
    Status update(Tree& t, const Event& e, const Layout& l, Cursor cur, Shell<B>& shell, const Rect& v) override {
        std::vector<A> local;
        Shell<A> inner(local, shell.services());
        Status s = child_->update(t, e, l, cur, inner, v);
        for (A& a : local) shell.publish(f_(std::move(a)));
        if (inner.redraw_requested()) shell.request_redraw();
        return s;
    }
    CursorKind mouse_interaction(const Tree& t, const Layout& l, Cursor c, const Rect& v) const override {
        return child_->mouse_interaction(t, l, c, v);
    }
    void overlay(Tree& t, const Layout& l, OverlayList<B>& out) override {
        OverlayList<A> inner;
        child_->overlay(t, l, inner);
        for (auto& o : inner) out.push_back(std::make_unique<MapOverlay<A, B, F>>(std::move(o), f_));
    }
    void operate(Tree& t, const Layout& l, Operation& op) override { child_->operate(t, l, op); }

private:
    Element<A> child_;
    F f_;
};

// Names its child for operations (tests find its bounds by the name). Transparent: the child's
// state is this widget's state, so naming a widget keeps its state.
template <class M>
class Identified final : public Widget<M> {
public:
    Identified(WidgetId id, Element<M> child) : id_(id), child_(std::move(child)) {}

    Lengths size() const override { return child_->size(); }
    Node layout(Tree& t, const Limits& l) override { return child_->layout(t, l); }
    void draw(Tree& t, Canvas& c, const DrawStyle& s, const Layout& l, Cursor cur, const Rect& v) const override {
        child_->draw(t, c, s, l, cur, v);
    }
    StateTag tag() const override { return child_->tag(); }
    std::unique_ptr<StateBase> state() const override { return child_->state(); }
    void diff(Tree& t) override { child_->diff(t); }
    Status update(Tree& t, const Event& e, const Layout& l, Cursor cur, Shell<M>& shell, const Rect& v) override {
        return child_->update(t, e, l, cur, shell, v);
    }
    CursorKind mouse_interaction(const Tree& t, const Layout& l, Cursor c, const Rect& v) const override {
        return child_->mouse_interaction(t, l, c, v);
    }
    void overlay(Tree& t, const Layout& l, OverlayList<M>& out) override { child_->overlay(t, l, out); }
    void operate(Tree& t, const Layout& l, Operation& op) override {
        op.identified(id_, l.bounds());
        child_->operate(t, l, op);
    }

private:
    WidgetId id_;
    Element<M> child_;
};

template <class M>
Element<M> with_id(WidgetId id, Element<M> child) {
    return Element<M>(std::make_unique<Identified<M>>(id, std::move(child)));
}

// Cursor kinds combine inside out: the innermost widget that states one wins.
inline CursorKind prefer_inner(CursorKind inner, CursorKind outer) {
    return inner != CursorKind::None ? inner : outer;
}

}  // namespace ui
