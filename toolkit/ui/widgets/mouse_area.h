#pragma once
// Mouse messages around content: press, release, enter and exit, and a cursor kind. The content
// handles each event first; a capture there keeps the press and release from this area. Enter
// and exit are worked out on every cursor move, also while a button is held elsewhere.
#include <optional>

#include "ui/widget.h"

namespace ui {

struct MouseAreaState {
    bool hovered = false;
};

template <class M>
class MouseArea final : public Widget<M> {
public:
    explicit MouseArea(Element<M> content) : content_(std::move(content)) {}

    MouseArea& on_press(M m) { on_press_ = std::move(m); return *this; }
    MouseArea& on_release(M m) { on_release_ = std::move(m); return *this; }
    MouseArea& on_enter(M m) { on_enter_ = std::move(m); return *this; }
    MouseArea& on_exit(M m) { on_exit_ = std::move(m); return *this; }
    MouseArea& interaction(CursorKind k) { interaction_ = k; return *this; }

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
    StateTag tag() const override { return tag_of<MouseAreaState>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<MouseAreaState>(); }
    std::span<Element<M>> children() override { return {&content_, 1}; }

    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        Status inner = content_->update(tree.children[0], e, layout.child(0), cursor, shell, viewport);
        auto& st = tree.get<MouseAreaState>();
        const Rect b = layout.bounds();
        if (std::holds_alternative<CursorMoved>(e) || std::holds_alternative<CursorLeft>(e)) {
            bool over = std::holds_alternative<CursorMoved>(e) && cursor.is_over(b);
            if (over != st.hovered) {
                st.hovered = over;
                if (over && on_enter_) shell.publish(*on_enter_);
                if (!over && on_exit_) shell.publish(*on_exit_);
            }
            return inner;
        }
        if (inner == Status::Captured) return inner;
        if (auto* p = std::get_if<ButtonPressed>(&e); p && p->button == MouseButton::Left && on_press_ && cursor.is_over(b)) {
            shell.publish(*on_press_);
            return Status::Captured;
        }
        if (auto* r = std::get_if<ButtonReleased>(&e); r && r->button == MouseButton::Left && on_release_ && cursor.is_over(b)) {
            shell.publish(*on_release_);
            return Status::Captured;
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        CursorKind inner = content_->mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
        if (inner != CursorKind::None) return inner;
        return interaction_ && cursor.is_over(layout.bounds()) ? *interaction_ : CursorKind::None;
    }
    void overlay(Tree& tree, const Layout& layout, OverlayList<M>& out) override {
        content_->overlay(tree.children[0], layout.child(0), out);
    }
    void operate(Tree& tree, const Layout& layout, Operation& op) override {
        content_->operate(tree.children[0], layout.child(0), op);
    }

private:
    Element<M> content_;
    std::optional<M> on_press_, on_release_, on_enter_, on_exit_;
    std::optional<CursorKind> interaction_;
};

template <class M>
MouseArea<M> mouse_area(Element<M> content) { return MouseArea<M>(std::move(content)); }

}  // namespace ui
