/*
 * Layout takes the stack's size from one base layer and gives the others that room, while pinned
 * layers are measured without limits. Drawing runs from bottom to top, whereas events and cursor
 * queries run from top to bottom. Both draw and update ask a layer's mouse_interaction() to decide
 * whether the layers below still get the cursor, so hover looks and event handling agree. The
 * layer list, the pin list and the tree's children are matched by index.
 */
#pragma once
// Layers drawn one over another. Events reach the top layer first; a capture stops the layers
// below, and where an upper layer shows a cursor kind the layers below see no cursor. A pinned
// layer sits at a point of the stack, sized to its content, and takes no events at all.
#include <optional>

#include "toolkit/ui/widget.h"

namespace ui {

template <class M>
class Stack final : public Widget<M> {
public:
    Stack() = default;

    Stack& push(Element<M> layer) & {
        Lengths s = layer->size();
        // Each regular layer is folded into the stack's own length until the caller sets one; from
        // then on later layers no longer change it.
        if (!width_set_) width_ = width_.enclose(s.width);
        if (!height_set_) height_ = height_.enclose(s.height);
        layers_.push_back(std::move(layer));
        pins_.push_back(std::nullopt);
        return *this;
    }
    Stack push(Element<M> layer) && { return std::move(push(std::move(layer))); }
    // A non-interactive layer whose top-left corner is at `at` (relative to the stack).
    Stack& push_pinned(Element<M> layer, Point at) & {
        // The stack's lengths are left alone, so a pinned layer never makes the stack larger.
        layers_.push_back(std::move(layer));
        pins_.push_back(at);
        return *this;
    }
    Stack push_pinned(Element<M> layer, Point at) && { return std::move(push_pinned(std::move(layer), at)); }
    Stack& width(Length l) & { width_ = l; width_set_ = true; return *this; }
    Stack width(Length l) && { return std::move(width(l)); }
    Stack& height(Length l) & { height_ = l; height_set_ = true; return *this; }
    Stack height(Length l) && { return std::move(height(l)); }

    Lengths size() const override { return {width_, height_}; }
    Node layout(Tree& tree, const Limits& limits) override {
        const Limits l = limits.width(width_).height(height_);
        std::vector<Node> nodes(layers_.size());
        // The first regular layer decides the size; the others are laid out within it.
        size_t base = layers_.size();
        // Stops at the first layer without a pin; `base` stays at layers_.size() when the stack is
        // empty or holds only pinned layers.
        for (size_t i = 0; i < layers_.size() && base == layers_.size(); ++i)
            if (!pins_[i]) base = i;
        // Used as it is only without a base layer, when there is no content to size by.
        Size extent = l.resolve(width_, height_, {});
        if (base < layers_.size()) {
            nodes[base] = layers_[base]->layout(tree.children[base], l.loose());
            extent = l.resolve(width_, height_, nodes[base].size());
        }
        for (size_t i = 0; i < layers_.size(); ++i) {
            if (i == base) continue;
            if (pins_[i]) {
                // Infinite limits let a pinned layer take its natural size, even beyond the
                // stack's edges.
                Limits free({}, {Limits::kInfinite, Limits::kInfinite});
                nodes[i] = layers_[i]->layout(tree.children[i], free.compress(true, true));
                nodes[i].move_to(*pins_[i]);
            } else {
                // The base layer's size is the upper limit here, so this loop must run after the
                // base is laid out.
                nodes[i] = layers_[i]->layout(tree.children[i], Limits({}, extent));
            }
        }
        return Node(extent, std::move(nodes));
    }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle& style, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        // Lower layers see the cursor only where no upper layer is interactive.
        std::vector<Cursor> cursors(layers_.size(), cursor);
        Cursor c = cursor;
        // Cursors are worked out from the top down before anything is painted, because painting
        // runs the other way. The test `i-- > 0` ends the loop without wrapping the unsigned
        // index.
        for (size_t i = layers_.size(); i-- > 0;) {
            cursors[i] = c;
            if (!pins_[i] && c.available() &&
                layers_[i]->mouse_interaction(tree.children[i], layout.child(i), c, viewport) != CursorKind::None)
                c = Cursor::unavailable();
        }
        // Pinned layers get no cursor, and a viewport reaching from -1e6 to 1e6 on both axes, so a
        // viewport test inside them does not skip them when they lie outside the real one.
        for (size_t i = 0; i < layers_.size(); ++i)
            layers_[i]->draw(tree.children[i], canvas, style, layout.child(i), pins_[i] ? Cursor::unavailable() : cursors[i],
                             pins_[i] ? Rect{-1e6f, -1e6f, 2e6f, 2e6f} : viewport);
    }
    StateTag tag() const override { return tag_of<Stack>(); }
    std::span<Element<M>> children() override { return layers_; }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        Cursor c = cursor;
        for (size_t i = layers_.size(); i-- > 0;) {
            if (pins_[i]) continue;
            if (layers_[i]->update(tree.children[i], e, layout.child(i), c, shell, viewport) == Status::Captured)
                return Status::Captured;
            // Asked even though the layer ignored the event: a layer that shows a cursor kind
            // still hides the cursor from those below. They do receive the event, only without a
            // position.
            if (c.available() &&
                layers_[i]->mouse_interaction(tree.children[i], layout.child(i), c, viewport) != CursorKind::None)
                c = Cursor::unavailable();
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        for (size_t i = layers_.size(); i-- > 0;) {
            if (pins_[i]) continue;
            CursorKind k = layers_[i]->mouse_interaction(tree.children[i], layout.child(i), cursor, viewport);
            // The topmost regular layer with an answer wins, matching the order used by update().
            if (k != CursorKind::None) return k;
        }
        return CursorKind::None;
    }
    void overlay(Tree& tree, const Layout& layout, OverlayList<M>& out) override {
        // Bottom to top and with pinned layers included, unlike event handling.
        for (size_t i = 0; i < layers_.size(); ++i) layers_[i]->overlay(tree.children[i], layout.child(i), out);
    }
    void operate(Tree& tree, const Layout& layout, Operation& op) override {
        for (size_t i = 0; i < layers_.size(); ++i) layers_[i]->operate(tree.children[i], layout.child(i), op);
    }

private:
    std::vector<Element<M>> layers_;
    // Parallel to layers_: each push adds one entry to both, and an empty entry marks a regular
    // layer.
    std::vector<std::optional<Point>> pins_;
    Length width_ = kShrink;
    Length height_ = kShrink;
    bool width_set_ = false;
    bool height_set_ = false;
};

template <class M>
Stack<M> stack() { return Stack<M>(); }

}  // namespace ui
