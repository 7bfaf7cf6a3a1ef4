/*
 * Turns left-button and hover events over a content element into messages published through the
 * shell. Each event goes to the content first, and the status it returns decides whether a press
 * or release is considered here. Hover is a flag kept in the widget tree, and a message goes out
 * when that flag flips, not on each move. Messages left unset publish nothing, and their presses
 * and releases stay uncaptured.
 */
#pragma once
// Mouse messages around content: press, release, enter and exit, and a cursor kind. The content
// handles each event first; a capture there keeps the press and release from this area. Enter
// and exit are worked out on every cursor move, also while a button is held elsewhere.
#include <optional>

#include "toolkit/ui/widget.h"

namespace ui {

// The last hover result, kept between events. It starts false, so the first move inside the bounds
// counts as an enter.
struct MouseAreaState {
    bool hovered = false;
};

template <class M>
class MouseArea final : public Wrapper<M> {
public:
    explicit MouseArea(Element<M> content) : Wrapper<M>(std::move(content)) {}

    MouseArea& on_press(M m) & { on_press_ = std::move(m); return *this; }
    MouseArea on_press(M m) && { return std::move(on_press(std::move(m))); }
    MouseArea& on_release(M m) & { on_release_ = std::move(m); return *this; }
    MouseArea on_release(M m) && { return std::move(on_release(std::move(m))); }
    MouseArea& on_enter(M m) & { on_enter_ = std::move(m); return *this; }
    MouseArea on_enter(M m) && { return std::move(on_enter(std::move(m))); }
    MouseArea& on_exit(M m) & { on_exit_ = std::move(m); return *this; }
    MouseArea on_exit(M m) && { return std::move(on_exit(std::move(m))); }
    MouseArea& interaction(CursorKind k) & { interaction_ = k; return *this; }
    MouseArea interaction(CursorKind k) && { return std::move(interaction(k)); }

    // The tag and the state name the same type that update reads back with tree.get, so the three
    // must change together.
    StateTag tag() const override { return tag_of<MouseAreaState>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<MouseAreaState>(); }

    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        Status inner = Wrapper<M>::update(tree, e, layout, cursor, shell, viewport);
        auto& st = tree.get<MouseAreaState>();
        const Rect b = layout.bounds();
        if (std::holds_alternative<CursorMoved>(e) || std::holds_alternative<CursorLeft>(e)) {
            // CursorLeft counts as outside without asking the cursor, so leaving the window ends
            // the hover.
            bool over = std::holds_alternative<CursorMoved>(e) && cursor.is_over(b);
            // Moves at inside, inside, outside publish one enter and one exit. The flag is updated
            // even when no message is set.
            if (over != st.hovered) {
                st.hovered = over;
                if (over && on_enter_) shell.publish(*on_enter_);
                if (!over && on_exit_) shell.publish(*on_exit_);
            }
            // Hover does not capture: the content's own status is passed on, so widgets around
            // this one can track the same move.
            return inner;
        }
        if (inner == Status::Captured) return inner;
        // Without on_press the press falls through as Ignored and is left for others to handle.
        if (auto* p = std::get_if<ButtonPressed>(&e); p && p->button == MouseButton::Left && on_press_ && cursor.is_over(b)) {
            shell.publish(*on_press_);
            return Status::Captured;
        }
        // No press is remembered, so a release over the area counts wherever the button went down.
        if (auto* r = std::get_if<ButtonReleased>(&e); r && r->button == MouseButton::Left && on_release_ && cursor.is_over(b)) {
            shell.publish(*on_release_);
            return Status::Captured;
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        // The content's cursor kind wins; this area's own kind fills in where the content has
        // none.
        CursorKind inner = Wrapper<M>::mouse_interaction(tree, layout, cursor, viewport);
        if (inner != CursorKind::None) return inner;
        return interaction_ && cursor.is_over(layout.bounds()) ? *interaction_ : CursorKind::None;
    }

private:
    std::optional<M> on_press_, on_release_, on_enter_, on_exit_;
    std::optional<CursorKind> interaction_;
};

template <class M>
MouseArea<M> mouse_area(Element<M> content) { return MouseArea<M>(std::move(content)); }

}  // namespace ui
