#pragma once
// A widget drawn by a program with a state of its own per instance. The program is a plain type:
//   using State = ...;                                       (default-constructible)
//   void draw(State&, Canvas&, const Rect& bounds, Cursor) const;   (may fill caches in State)
//   Status update(State&, const Event&, const Rect& bounds, Cursor, Shell<M>&) const;   (optional)
//   CursorKind mouse_interaction(const State&, const Rect& bounds, Cursor) const;      (optional)
#include "ui/widget.h"

namespace ui {

template <class M, class P>
class CanvasView final : public Widget<M> {
public:
    using State = typename P::State;

    CanvasView(P program, Length width, Length height) : program_(std::move(program)), width_(width), height_(height) {}

    Lengths size() const override { return {width_, height_}; }
    Node layout(Tree&, const Limits& limits) override { return leaf_layout(limits, width_, height_, {}); }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle&, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        const Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        program_.draw(tree.get<State>(), canvas, b, cursor);
    }
    StateTag tag() const override { return tag_of<State>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell, const Rect&) override {
        if constexpr (requires(const P& p, State& s, Shell<M>& sh) { p.update(s, e, Rect{}, cursor, sh); })
            return program_.update(tree.get<State>(), e, layout.bounds(), cursor, shell);
        else
            return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect&) const override {
        if constexpr (requires(const P& p, const State& s) { p.mouse_interaction(s, Rect{}, cursor); })
            return program_.mouse_interaction(tree.get<State>(), layout.bounds(), cursor);
        else
            return CursorKind::None;
    }

private:
    P program_;
    Length width_;
    Length height_;
};

template <class M, class P>
CanvasView<M, P> canvas(P program, Length width = kFill, Length height = kFill) {
    return CanvasView<M, P>(std::move(program), width, height);
}

}  // namespace ui
