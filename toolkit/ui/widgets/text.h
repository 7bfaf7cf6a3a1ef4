/*
 * Text measures its whole string at layout and paints it at draw from an anchor point that depends
 * on the alignment. It keeps no state in the tree, so both steps work from the same fields and
 * must use the same font, size and line height to agree. Space goes through the same leaf layout
 * with an empty content size and paints nothing, which makes it useful for gaps and for pushing
 * neighbours apart.
 */
#pragma once
// A run of text in one font, measured with the real font. Lines break only at '\n'.
#include <optional>
#include <string>

#include "toolkit/ui/widget.h"

namespace ui {

class Text final : public Leaf {
public:
    explicit Text(std::string content) : content_(std::move(content)) {}

    Text& font(Font f) & { font_ = f; return *this; }
    Text font(Font f) && { return std::move(font(f)); }
    Text& size(float s) & { size_ = s; return *this; }
    Text size(float s) && { return std::move(size(s)); }
    Text& line_height(float factor) & { line_height_ = factor; return *this; }
    Text line_height(float factor) && { return std::move(line_height(factor)); }
    Text& color(Color c) & { color_ = c; return *this; }
    Text color(Color c) && { return std::move(color(c)); }
    Text& width(Length l) & { width_ = l; return *this; }
    Text width(Length l) && { return std::move(width(l)); }
    Text& height(Length l) & { height_ = l; return *this; }
    Text height(Length l) && { return std::move(height(l)); }
    Text& align_x(HAlign a) & { align_x_ = a; return *this; }
    Text align_x(HAlign a) && { return std::move(align_x(a)); }
    Text& align_y(VAlign a) & { align_y_ = a; return *this; }
    Text align_y(VAlign a) && { return std::move(align_y(a)); }
    // One line cut with "…" where it is wider than its bounds.
    Text& ellipsis() & { ellipsis_ = true; return *this; }
    Text ellipsis() && { return std::move(ellipsis()); }

    const std::string& content() const { return content_; }
    // The default is looked up on each call rather than stored, so layout and drawing both follow
    // text_defaults().
    float text_size() const { return size_ > 0 ? size_ : text_defaults().size; }

    Lengths size() const override { return {width_, height_}; }
    Node layout(const Limits& limits) const override {
        // The limits play no part in measuring, and the ellipsis setting does not either: the full
        // text is the wanted size, and cutting happens only in draw().
        Size measured = measure_text(content_, font_, text_size(), line_height_);
        return leaf_layout(limits, width_, height_, measured);
    }
    void draw(Canvas& canvas, const DrawStyle& style, const Layout& layout, const Rect& viewport) const override {
        Rect b = layout.bounds();
        if (!b.intersects(viewport) || content_.empty()) return;
        TextStyle ts;
        ts.font = font_;
        ts.size = text_size();
        ts.line_height = line_height_;
        // Text without its own colour takes the one passed down by the enclosing widget.
        ts.color = color_.value_or(style.text_color);
        ts.align_x = align_x_;
        ts.align_y = align_y_;
        // The anchor must match ts.align_x: for bounds at x 10 with width 100 it is 10 for Left,
        // 60 for Center and 110 for Right.
        float x = align_x_ == HAlign::Left ? b.x : align_x_ == HAlign::Center ? b.x + b.width * 0.5f : b.right();
        float y = align_y_ == VAlign::Top ? b.y : align_y_ == VAlign::Center ? b.y + b.height * 0.5f : b.bottom();
        // The cut uses the final bounds and the resolved size, so it follows the width that layout
        // granted.
        canvas.fill_text(ellipsis_ ? fit_with_ellipsis(content_, font_, ts.size, b.width) : content_, {x, y}, ts);
    }

private:
    std::string content_;
    Font font_;
    float size_ = 0.0f;  // 0: the default size
    float line_height_ = kDefaultLineHeight;
    std::optional<Color> color_;
    Length width_ = kShrink;
    Length height_ = kShrink;
    HAlign align_x_ = HAlign::Left;
    VAlign align_y_ = VAlign::Top;
    bool ellipsis_ = false;
};

inline Text text(std::string content) { return Text(std::move(content)); }

// Empty room of the given lengths.
class Space final : public Leaf {
public:
    Space(Length w, Length h) : width_(w), height_(h) {}
    Lengths size() const override { return {width_, height_}; }
    // The content size is zero, so a shrinking side takes no room of its own and a filling side
    // takes what the limits offer.
    Node layout(const Limits& limits) const override { return leaf_layout(limits, width_, height_, {}); }
    void draw(Canvas&, const DrawStyle&, const Layout&, const Rect&) const override {}

private:
    Length width_;
    Length height_;
};

inline Space space(Length w = kShrink, Length h = kShrink) { return Space(w, h); }
// Fills the width and adds no height, so in a row it pushes the widgets after it to the far end.
inline Space horizontal_space() { return Space(kFill, kShrink); }
inline Space vertical_space() { return Space(kShrink, kFill); }

}  // namespace ui
