#pragma once
// A widget drawn by a program with a state of its own per instance. The program is a plain type:
//   using State = ...;                                       (default-constructible)
//   void draw(State&, Canvas&, const Rect& bounds, Cursor) const;   (may fill caches in State)
//   Status update(State&, const Event&, const Rect& bounds, Cursor, Shell<M>&) const;   (optional)
//   CursorKind mouse_interaction(const State&, const Rect& bounds, Cursor) const;      (optional)
// An optional member that is declared with another signature does not compile: it would never be
// called. The state belongs to the program type, so two programs that share a state type never
// inherit each other's state when one replaces the other at a position.
#include <concepts>
#include <type_traits>

#include "toolkit/ui/widget.h"

namespace ui {
namespace canvas_detail {

// Whether P declares a member of the name at all (any signature, overloaded or a template): the
// name is ambiguous in a class that also inherits a probe's member of that name.
struct UpdateProbe { void update(); };
struct MouseInteractionProbe { void mouse_interaction(); };
template <class P> struct WithUpdateProbe : P, UpdateProbe {};
template <class P> struct WithMouseInteractionProbe : P, MouseInteractionProbe {};

template <class P>
concept declares_update = (std::is_final_v<P> && requires { &P::update; }) ||
                          (!std::is_final_v<P> && !requires { &WithUpdateProbe<P>::update; });
template <class P>
concept declares_mouse_interaction =
    (std::is_final_v<P> && requires { &P::mouse_interaction; }) ||
    (!std::is_final_v<P> && !requires { &WithMouseInteractionProbe<P>::mouse_interaction; });

template <class P, class M>
concept program_update = requires(const P& p, typename P::State& s, const Event& e, const Rect& b, Cursor c, Shell<M>& sh) {
    { p.update(s, e, b, c, sh) } -> std::same_as<Status>;
};
template <class P>
concept program_mouse_interaction = requires(const P& p, const typename P::State& s, const Rect& b, Cursor c) {
    { p.mouse_interaction(s, b, c) } -> std::same_as<CursorKind>;
};
template <class P>
concept program_draw = requires(const P& p, typename P::State& s, Canvas& canvas, const Rect& b, Cursor c) {
    { p.draw(s, canvas, b, c) } -> std::same_as<void>;
};

}  // namespace canvas_detail

// Whether P is a canvas program for messages M, with its optional members declared correctly.
template <class P, class M>
concept canvas_program = std::is_class_v<P> && requires { typename P::State; } &&
                         std::default_initializable<typename P::State> && canvas_detail::program_draw<P> &&
                         (!canvas_detail::declares_update<P> || canvas_detail::program_update<P, M>) &&
                         (!canvas_detail::declares_mouse_interaction<P> || canvas_detail::program_mouse_interaction<P>);

template <class M, class P>
class CanvasView final : public Widget<M> {
public:
    static_assert(std::is_class_v<P>, "a canvas program is a class");
    static_assert(requires { typename P::State; }, "a canvas program declares `using State = ...;`");
    using State = typename P::State;
    static_assert(std::default_initializable<State>, "a canvas program's State must be default-constructible");
    static_assert(canvas_detail::program_draw<P>,
                  "a canvas program needs `void draw(State&, Canvas&, const Rect&, Cursor) const`");
    static_assert(!canvas_detail::declares_update<P> || canvas_detail::program_update<P, M>,
                  "a canvas program's update must be "
                  "`Status update(State&, const Event&, const Rect&, Cursor, Shell<M>&) const`");
    static_assert(!canvas_detail::declares_mouse_interaction<P> || canvas_detail::program_mouse_interaction<P>,
                  "a canvas program's mouse_interaction must be "
                  "`CursorKind mouse_interaction(const State&, const Rect&, Cursor) const`");

    CanvasView(P program, Length width, Length height) : program_(std::move(program)), width_(width), height_(height) {}

    Lengths size() const override { return {width_, height_}; }
    Node layout(Tree&, const Limits& limits) override { return leaf_layout(limits, width_, height_, {}); }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle&, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        const Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        program_.draw(tree.get<State>(), canvas, b, cursor);
    }
    StateTag tag() const override { return tag_of<P>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell, const Rect&) override {
        if constexpr (canvas_detail::declares_update<P>)
            return program_.update(tree.get<State>(), e, layout.bounds(), cursor, shell);
        else
            return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect&) const override {
        if constexpr (canvas_detail::declares_mouse_interaction<P>)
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
