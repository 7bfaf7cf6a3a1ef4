/*
 * Passes layout, drawing, events and operations to the content alone; the tip appears only as an
 * overlay. `update` records hover and cursor position in a `TooltipState` held in the tree, and
 * `overlay` reads that state and, while hovered, adds a `TooltipOverlay` that borrows the tip and
 * its subtree. The overlay must be laid out before it is drawn, because `layout` computes the box
 * that `draw` fills.
 */
#pragma once
// Content that shows a tip above everything while the cursor is over it. The tip sits on the given
// side of the content, `gap` away, in a box of `padding` and `style`, and is kept within the window.
#include "toolkit/ui/widget.h"
#include "toolkit/ui/widgets/container.h"

namespace ui {

enum class TooltipPosition : uint8_t { Top, Bottom, Left, Right, FollowCursor };

struct TooltipState {
    bool hovered = false;
    // The last position a move or leave event supplied, kept when the cursor has none; it may lie
    // outside the content.
    Point cursor;
};

template <class M>
class TooltipOverlay final : public Overlay<M> {
public:
    TooltipOverlay(Widget<M>& tip, Tree& tree, Rect anchor, Point cursor, TooltipPosition pos, float gap, Padding padding,
                   const ContainerStyle& style)
        : tip_(tip), tree_(tree), anchor_(anchor), cursor_(cursor), pos_(pos), gap_(gap), padding_(padding), style_(style) {}

    // Must run before `draw` and `box()`, which use the `node_` and `box_` it leaves. The tip may
    // take the window less the padding, so that the padded box still fits.
    void layout(Size window) override {
        Limits limits({}, {std::max(0.0f, window.width - padding_.horizontal()), std::max(0.0f, window.height - padding_.vertical())});
        node_ = tip_.layout(tree_, limits.compress(true, true));
        const float w = node_.size().width + padding_.horizontal();
        const float h = node_.size().height + padding_.vertical();
        Point c = anchor_.center();
        // Centred on the anchor both ways; a side then replaces one axis, FollowCursor both.
        float x = c.x - w * 0.5f, y = c.y - h * 0.5f;
        switch (pos_) {
            case TooltipPosition::Top: y = anchor_.y - gap_ - h; break;
            case TooltipPosition::Bottom: y = anchor_.bottom() + gap_; break;
            case TooltipPosition::Left: x = anchor_.x - gap_ - w; break;
            case TooltipPosition::Right: x = anchor_.right() + gap_; break;
            case TooltipPosition::FollowCursor: x = cursor_.x - w * 0.5f; y = cursor_.y - gap_ - h; break;
        }
        // Shifts the box without trying another side, so it may end up over the content: for Top,
        // an anchor at y 5, gap 4 and a box 30 high give -29, which becomes 0. The inner max keeps
        // the upper bound from falling below the lower one, as std::clamp requires; a box larger
        // than the window starts at 0.
        x = std::clamp(x, 0.0f, std::max(0.0f, window.width - w));
        y = std::clamp(y, 0.0f, std::max(0.0f, window.height - h));
        box_ = {x, y, w, h};
        // `draw` supplies the whole offset, so the node must add none of its own.
        node_.move_to({0, 0});
    }
    void draw(Canvas& canvas, const DrawStyle& style, Cursor cursor) override {
        draw_box(canvas, box_, style_.background, style_.border, style_.shadow);
        // A text colour set in the tooltip's style wins; otherwise the tip inherits the
        // surrounding one.
        DrawStyle inner{style_.text_color.value_or(style.text_color)};
        Layout l(node_, {box_.x + padding_.left, box_.y + padding_.top});
        tip_.draw(tree_, canvas, inner, l, cursor, {0, 0, 1e6f, 1e6f});
    }
    const Rect& box() const { return box_; }

private:
    // The tip and its tree are borrowed and must outlive this overlay; the other values are
    // copies.
    Widget<M>& tip_;
    Tree& tree_;
    Rect anchor_;
    Point cursor_;
    TooltipPosition pos_;
    float gap_;
    Padding padding_;
    ContainerStyle style_;
    Node node_;
    Rect box_;
};

template <class M>
class Tooltip final : public Widget<M> {
public:
    Tooltip(Element<M> content, Element<M> tip, TooltipPosition position) : position_(position) {
        children_.push_back(std::move(content));
        children_.push_back(std::move(tip));
    }
    Tooltip& gap(float g) & { gap_ = g; return *this; }
    // Inside this overload `*this` is an lvalue, so the call picks the & version and does not
    // recurse. Returning by value keeps a chain on a temporary from ending in a dangling
    // reference.
    Tooltip gap(float g) && { return std::move(gap(g)); }
    Tooltip& padding(Padding p) & { padding_ = p; return *this; }
    Tooltip padding(Padding p) && { return std::move(padding(p)); }
    Tooltip& padding(float p) & { padding_ = Padding::all(p); return *this; }
    Tooltip padding(float p) && { return std::move(padding(p)); }
    Tooltip& style(ContainerStyle s) & { style_ = s; return *this; }
    Tooltip style(ContainerStyle s) && { return std::move(style(std::move(s))); }

    Lengths size() const override { return children_[0]->size(); }
    Node layout(Tree& tree, const Limits& limits) override {
        // The limits pass through unchanged and the content's size becomes the tooltip's, so the
        // tip takes no room. This node is the sole child, hence `layout.child(0)` in the other
        // methods.
        Node inner = children_[0]->layout(tree.children[0], limits);
        Size s = inner.size();
        std::vector<Node> kids;
        kids.push_back(std::move(inner));
        return Node(s, std::move(kids));
    }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle& style, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        children_[0]->draw(tree.children[0], canvas, style, layout.child(0), cursor, viewport);
    }
    StateTag tag() const override { return tag_of<TooltipState>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<TooltipState>(); }
    std::span<Element<M>> children() override { return children_; }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        // The content sees the event first and its status is returned as it is: tracking the hover
        // consumes nothing.
        Status s = children_[0]->update(tree.children[0], e, layout.child(0), cursor, shell, viewport);
        auto& st = tree.get<TooltipState>();
        if (std::holds_alternative<CursorMoved>(e) || std::holds_alternative<CursorLeft>(e)) {
            bool over = std::holds_alternative<CursorMoved>(e) && cursor.is_over(layout.bounds());
            // Entering or leaving changes whether there is a tip; when it follows the cursor, each
            // move over the content also changes its place.
            if (over != st.hovered || (over && position_ == TooltipPosition::FollowCursor)) shell.request_redraw();
            st.hovered = over;
            if (auto p = cursor.position()) st.cursor = *p;
        }
        return s;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        return children_[0]->mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
    }
    void overlay(Tree& tree, const Layout& layout, OverlayList<M>& out) override {
        children_[0]->overlay(tree.children[0], layout.child(0), out);
        const auto& st = tree.get<TooltipState>();
        if (st.hovered)
            out.push_back(std::make_unique<TooltipOverlay<M>>(*children_[1], tree.children[1], layout.bounds(), st.cursor,
                                                              position_, gap_, padding_, style_));
    }
    void operate(Tree& tree, const Layout& layout, Operation& op) override {
        children_[0]->operate(tree.children[0], layout.child(0), op);
    }

private:
    // [0] is the content, [1] the tip; `tree.children` is indexed the same way.
    std::vector<Element<M>> children_;
    TooltipPosition position_;
    float gap_ = 0.0f;
    Padding padding_;
    ContainerStyle style_;
};

template <class M>
Tooltip<M> tooltip(Element<M> content, Element<M> tip, TooltipPosition position) {
    return Tooltip<M>(std::move(content), std::move(tip), position);
}

}  // namespace ui
