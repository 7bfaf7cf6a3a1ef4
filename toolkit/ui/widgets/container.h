/*
 * Wraps one content element in a decorated box and passes layout and drawing on to it. The
 * constructor takes its first lengths from the content, and the chained setters then adjust them
 * before the widget is used. In layout the size caps narrow the limits, then padding and alignment
 * place the content as child 0. In draw the box is painted first, so the content lands on top of
 * it, with the text colour and visible area passed down.
 */
#pragma once
// A box around one element: padding, alignment, a background (colour or gradient), a border with
// per-corner radii, a shadow, a text colour its content inherits, and optional clipping.
#include <optional>

#include "toolkit/ui/widget.h"

namespace ui {

// Leaving text_color unset lets the content keep the colour handed down from above; setting it
// overrides that colour for the whole content.
struct ContainerStyle {
    std::optional<Color> text_color;
    Background background;
    Border border;
    Shadow shadow;
};

// Draws a style's box (shadow, background, border) over `bounds`.
inline void draw_box(Canvas& canvas, const Rect& bounds, const Background& bg, const Border& border, const Shadow& shadow) {
    // Nothing is submitted when all three parts are absent. One part is enough to draw: a border
    // of width 1 with no background and a fully transparent shadow still yields a quad.
    if (bg.is_none() && border.width <= 0.0f && shadow.color.a <= 0.0f) return;
    canvas.fill_quad(Quad{bounds, bg, border, shadow});
}

// The content sits at index 0 in both tree.children and the layout's children, and layout and draw
// rely on that pairing.
template <class M>
class Container final : public Wrapper<M> {
public:
    explicit Container(Element<M> content) : Wrapper<M>(std::move(content)) {
        // The size is read through content_, since the parameter has been moved from by now. Both
        // lengths start at kShrink and are then adapted to the content's; a later width() or
        // height() call replaces the result outright.
        Lengths s = content_->size();
        width_ = width_.enclose(s.width);
        height_ = height_.enclose(s.height);
    }

    Container& width(Length l) & { width_ = l; return *this; }
    // On a temporary, the inner call picks the & overload, because *this is an lvalue there, and
    // the result is moved out by value. A chain of setters therefore never returns a reference to
    // a dead temporary. The other pairs work alike.
    Container width(Length l) && { return std::move(width(l)); }
    Container& height(Length l) & { height_ = l; return *this; }
    Container height(Length l) && { return std::move(height(l)); }
    Container& max_width(float w) & { max_width_ = w; return *this; }
    Container max_width(float w) && { return std::move(max_width(w)); }
    Container& max_height(float h) & { max_height_ = h; return *this; }
    Container max_height(float h) && { return std::move(max_height(h)); }
    Container& padding(Padding p) & { padding_ = p; return *this; }
    Container padding(Padding p) && { return std::move(padding(p)); }
    Container& padding(float p) & { padding_ = Padding::all(p); return *this; }
    Container padding(float p) && { return std::move(padding(p)); }
    Container& align_x(Alignment a) & { align_x_ = a; return *this; }
    Container align_x(Alignment a) && { return std::move(align_x(a)); }
    Container& align_y(Alignment a) & { align_y_ = a; return *this; }
    Container align_y(Alignment a) && { return std::move(align_y(a)); }
    Container& center_x() & { align_x_ = Alignment::Center; return *this; }
    Container center_x() && { return std::move(center_x()); }
    Container& center_y() & { align_y_ = Alignment::Center; return *this; }
    Container center_y() && { return std::move(center_y()); }
    Container& style(ContainerStyle s) & { style_ = s; return *this; }
    Container style(ContainerStyle s) && { return std::move(style(std::move(s))); }
    Container& clip(bool c) & { clip_ = c; return *this; }
    Container clip(bool c) && { return std::move(clip(c)); }

    Lengths size() const override { return {width_, height_}; }
    Node layout(Tree& tree, const Limits& limits) override {
        // The caps go onto a copy of the incoming limits before padded_layout deals with padding
        // and alignment. An unset cap leaves the parent's limit as it is.
        Limits l = limits;
        if (max_width_) l = l.max_width(*max_width_);
        if (max_height_) l = l.max_height(*max_height_);
        return padded_layout(l, width_, height_, padding_, align_x_, align_y_,
                             [&](const Limits& inner) { return content_->layout(tree.children[0], inner); });
    }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle& style, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        draw_box(canvas, b, style_.background, style_.border, style_.shadow);
        DrawStyle inner{style_.text_color.value_or(style.text_color)};
        if (clip_) {
            // The layer object lives to the end of this block, so the content is drawn while the
            // layer and its clip are in force.
            CanvasLayer layer(canvas);
            canvas.clip(b);
            // The content gets the overlap as its viewport, so it can skip what the clip would
            // hide: a box from x 150 to 250 in a viewport ending at 200 passes on 150 to 200.
            content_->draw(tree.children[0], canvas, inner, layout.child(0), cursor, viewport.intersection(b));
        } else {
            content_->draw(tree.children[0], canvas, inner, layout.child(0), cursor, viewport);
        }
    }
    StateTag tag() const override { return tag_of<Container>(); }

private:
    using Wrapper<M>::content_;
    Length width_ = kShrink;
    Length height_ = kShrink;
    std::optional<float> max_width_;
    std::optional<float> max_height_;
    Padding padding_;
    Alignment align_x_ = Alignment::Start;
    Alignment align_y_ = Alignment::Start;
    ContainerStyle style_;
    bool clip_ = false;
};

template <class M>
Container<M> container(Element<M> content) { return Container<M>(std::move(content)); }

}  // namespace ui
