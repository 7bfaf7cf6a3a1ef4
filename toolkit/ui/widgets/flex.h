/*
 * Stores child elements in order and treats them as one widget along an axis chosen at
 * construction. Pushing a child also feeds its lengths into the flex's own, unless the caller has
 * fixed them. Layout collects the children's lengths and leaves the placing to flex_layout, which
 * calls back to lay out single children. Drawing, events, overlays and operations then walk the
 * children by index, so child i, tree child i and layout child i must stay the same element.
 */
#pragma once
// Rows and columns: children side by side along one axis, with spacing, padding, alignment across
// and optional clipping. Every child sees every event (siblings do not overlap).
#include "toolkit/ui/widget.h"

namespace ui {

template <class M>
class Flex final : public Widget<M> {
public:
    explicit Flex(Axis axis) { spec_.axis = axis; }

    // The child's size is read before the move, as the element may not be used afterwards. It must
    // not be empty.
    Flex& push(Element<M> child) & {
        Lengths s = child->size();
        // Width and height adapt separately. With an explicit width and no explicit height, a
        // pushed child still changes the height. The flags also make setter order irrelevant:
        // width() before the pushes is kept, and width() after them overwrites what they gathered.
        if (!width_set_) spec_.width = spec_.width.enclose(s.width);
        if (!height_set_) spec_.height = spec_.height.enclose(s.height);
        children_.push_back(std::move(child));
        return *this;
    }
    Flex push(Element<M> child) && { return std::move(push(std::move(child))); }
    Flex& spacing(float s) & { spec_.spacing = s; return *this; }
    Flex spacing(float s) && { return std::move(spacing(s)); }
    Flex& padding(Padding p) & { spec_.padding = p; return *this; }
    Flex padding(Padding p) && { return std::move(padding(p)); }
    Flex& padding(float p) & { spec_.padding = Padding::all(p); return *this; }
    Flex padding(float p) && { return std::move(padding(p)); }
    Flex& width(Length l) & { spec_.width = l; width_set_ = true; return *this; }
    Flex width(Length l) && { return std::move(width(l)); }
    Flex& height(Length l) & { spec_.height = l; height_set_ = true; return *this; }
    Flex height(Length l) && { return std::move(height(l)); }
    Flex& align_items(Alignment a) & { spec_.align_items = a; return *this; }
    Flex align_items(Alignment a) && { return std::move(align_items(a)); }
    Flex& clip(bool c) & { clip_ = c; return *this; }
    Flex clip(bool c) && { return std::move(clip(c)); }

    Lengths size() const override { return {spec_.width, spec_.height}; }
    Node layout(Tree& tree, const Limits& limits) override {
        // The lengths are gathered afresh at each layout, so sizes_[i] describes children_[i] even
        // if a child's size has changed since the last one. Clearing the member vector keeps its
        // capacity for reuse.
        sizes_.clear();
        for (auto& c : children_) sizes_.push_back(c->size());
        return flex_layout(spec_, limits, sizes_,
                           [&](size_t i, const Limits& l) { return children_[i]->layout(tree.children[i], l); });
    }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle& style, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        Rect view = viewport;
        // Held outside the if so that the layer, once opened, lasts through the drawing loop to
        // the end of the function; a local inside the block would end before the first child is
        // drawn.
        std::optional<CanvasLayer> layer;
        if (clip_) {
            layer.emplace(canvas);
            canvas.clip(b);
            view = viewport.intersection(b);
        }
        for (size_t i = 0; i < children_.size(); ++i)
            children_[i]->draw(tree.children[i], canvas, style, layout.child(i), cursor, view);
    }
    // Rows and columns are the same class, so the tag does not tell them apart.
    StateTag tag() const override { return tag_of<Flex>(); }
    // The span points into children_; a later push can reallocate the vector and leave it
    // dangling.
    std::span<Element<M>> children() override { return children_; }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        // Siblings do not overlap: every child sees the event, and a capture by any is the row's.
        Status status = Status::Ignored;
        // The loop has no early exit. If the second of three children captures, the third still
        // gets the event, and the result is Captured whatever the third returns.
        for (size_t i = 0; i < children_.size(); ++i) {
            if (children_[i]->update(tree.children[i], e, layout.child(i), cursor, shell, viewport) == Status::Captured)
                status = Status::Captured;
        }
        return status;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        // The first child in order with a kind other than None decides, and later ones are not
        // asked.
        for (size_t i = 0; i < children_.size(); ++i) {
            CursorKind k = children_[i]->mouse_interaction(tree.children[i], layout.child(i), cursor, viewport);
            if (k != CursorKind::None) return k;
        }
        return CursorKind::None;
    }
    void overlay(Tree& tree, const Layout& layout, OverlayList<M>& out) override {
        // Overlays are appended in child order, nested ones included, to the one list shared with
        // the caller.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->overlay(tree.children[i], layout.child(i), out);
    }
    void operate(Tree& tree, const Layout& layout, Operation& op) override {
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->operate(tree.children[i], layout.child(i), op);
    }

private:
    FlexSpec spec_;
    std::vector<Element<M>> children_;
    std::vector<Lengths> sizes_;
    bool width_set_ = false;
    bool height_set_ = false;
    bool clip_ = false;
};

// Row and Column are aliases of one type and do not fix the direction; the Axis given to the
// constructor does.
template <class M>
using Row = Flex<M>;
template <class M>
using Column = Flex<M>;

// M cannot be deduced from the children, so callers spell it out, as in row<Message>(a, b). The
// fold pushes from left to right, which keeps the argument order.
template <class M, class... E>
Flex<M> row(E&&... children) {
    Flex<M> f(Axis::Horizontal);
    (f.push(Element<M>(std::forward<E>(children))), ...);
    return f;
}
template <class M, class... E>
Flex<M> column(E&&... children) {
    Flex<M> f(Axis::Vertical);
    (f.push(Element<M>(std::forward<E>(children))), ...);
    return f;
}

}  // namespace ui
