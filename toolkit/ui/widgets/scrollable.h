/*
 * Wraps one child in a viewport of limited height. Layout measures the child with unbounded height
 * and stores the content and viewport heights in ScrollableState, which lives in the tree.
 * Drawing, events, overlays and operations then read those heights and the offset, so layout has
 * to run before them. The child is handed a layout already shifted by the offset, so cursor
 * positions need no conversion. Events go first to a running thumb drag, then to a press on the
 * bar, then to the content, and last to wheel scrolling.
 */
#pragma once
// A vertically scrolling viewport: the wheel and a draggable thumb on a 10 px scrollbar move the
// content, which is clipped to the viewport. The bar takes its room only when the content
// overflows.
#include <algorithm>

#include "toolkit/ui/widget.h"

namespace ui {

struct ScrollableStyle {
    Color rail = rgba(255, 255, 255, 0.04f);
    Color thumb = rgba(255, 255, 255, 0.18f);
    Color thumb_hovered = rgba(255, 255, 255, 0.28f);
    Color thumb_dragged = rgba(255, 255, 255, 0.36f);
};

struct ScrollableState final : Scrolling {
    // Stays within 0 and max_offset() because changes go through scroll_to(), and layout clamps it
    // again when the heights change.
    float offset = 0.0f;  // pixels scrolled from the top
    float content_height = 0.0f;
    float viewport_height = 0.0f;
    bool dragging = false;
    bool content_pressed = false;  // a button went down over the content and is still held
    float grab = 0.0f;  // cursor offset into the thumb while dragging

    // Zero when the content is shorter than the viewport, which keeps the clamp range in
    // scroll_to() valid.
    float max_offset() const { return std::max(0.0f, content_height - viewport_height); }
    void scroll_to(float y) { offset = std::clamp(y, 0.0f, max_offset()); }
    void scroll_by(float dy) override { scroll_to(offset + dy); }
};

inline constexpr float kScrollbarWidth = 10.0f;
inline constexpr float kScrollLinePixels = 60.0f;
// Without a lower bound the thumb of very long content would shrink until it could not be grabbed.
inline constexpr float kMinThumb = 20.0f;

template <class M>
class Scrollable final : public Widget<M> {
public:
    explicit Scrollable(Element<M> content) : content_(std::move(content)) {
        width_ = width_.enclose(content_->size().width);
    }
    Scrollable& width(Length l) & { width_ = l; return *this; }
    // The inner call picks the & overload, since *this is an lvalue here, so the pair does not
    // recurse; the temporary is then moved out to keep a chain going.
    Scrollable width(Length l) && { return std::move(width(l)); }
    Scrollable& height(Length l) & { height_ = l; return *this; }
    Scrollable height(Length l) && { return std::move(height(l)); }
    Scrollable& style(ScrollableStyle s) & { style_ = s; return *this; }
    Scrollable style(ScrollableStyle s) && { return std::move(style(std::move(s))); }

    Lengths size() const override { return {width_, height_}; }
    Node layout(Tree& tree, const Limits& limits) override {
        const Limits l = limits.width(width_).height(height_);
        // The height limit is infinite so that the content reports its full height instead of
        // being squeezed into the viewport.
        auto content_limits = [&](float max_w) {
            return Limits({}, {max_w, Limits::kInfinite}).compress(l.compressed_width(), true);
        };
        // The first pass offers the full width, on the assumption that no bar is needed.
        Node content = content_->layout(tree.children[0], content_limits(l.max().width));
        Size size = l.resolve(width_, height_, content.size());
        // Half a pixel of rounding does not start a second pass: content 300.4 high in a 300
        // viewport keeps its first layout.
        if (content.size().height > size.height + 0.5f) {
            // Overflow: make room for the bar.
            content = content_->layout(tree.children[0], content_limits(std::max(0.0f, l.max().width - kScrollbarWidth)));
            // The bar's width is added back because the content was measured without it; otherwise
            // a shrinking viewport would come out 10 px too narrow.
            size = l.resolve(width_, height_, {content.size().width + kScrollbarWidth, content.size().height});
        }
        auto& st = tree.get<ScrollableState>();
        st.content_height = content.size().height;
        st.viewport_height = size.height;
        // Clamped again because the content may have shrunk: offset 700 with 500 px of content in
        // a 300 px viewport becomes 200.
        st.scroll_to(st.offset);
        std::vector<Node> kids;
        kids.push_back(std::move(content));
        return Node(size, std::move(kids));
    }

    Rect rail(const Rect& b) const { return {b.right() - kScrollbarWidth, b.y, kScrollbarWidth, b.height}; }
    // The thumb's share of the rail equals the visible share of the content. With a 300 px
    // viewport, 1200 px of content and offset 450, the height is 300 * 300 / 1200 = 75 and the top
    // is 225 * 450 / 900 = 112.5.
    Rect thumb(const Rect& b, const ScrollableState& st) const {
        float h = std::max(kMinThumb, b.height * b.height / std::max(st.content_height, 1.0f));
        // In a viewport lower than kMinThumb the thumb fills the rail, leaving no travel; callers
        // check for that before dividing.
        h = std::min(h, b.height);
        float y = st.max_offset() > 0 ? (b.height - h) * st.offset / st.max_offset() : 0.0f;
        return {b.right() - kScrollbarWidth + 2, b.y + y, kScrollbarWidth - 4, h};
    }
    bool overflows(const ScrollableState& st) const { return st.max_offset() > 0.0f; }
    // Moves the content up by the offset. Every call into the content must use this layout, or
    // hits and drawing would disagree.
    Layout content_layout(const Layout& layout, const ScrollableState& st) const {
        return layout.child(0).translated(0, -st.offset);
    }

    void draw(Tree& tree, Canvas& canvas, const DrawStyle& style, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        const Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        auto& st = tree.get<ScrollableState>();
        {
            // The block ends this layer before the bar is painted, so the bar lies over the
            // content.
            CanvasLayer layer(canvas);
            canvas.clip(b);
            Cursor inner = content_cursor(b, st, cursor);
            // The narrowed viewport lets the content skip whatever is scrolled out of sight.
            content_->draw(tree.children[0], canvas, style, content_layout(layout, st), inner, viewport.intersection(b));
        }
        if (overflows(st)) {
            Rect r = rail(b);
            canvas.fill_quad(Quad{r, style_.rail, Border{Color::transparent(), 0, Radius::all(kScrollbarWidth / 2)}, {}});
            Rect t = thumb(b, st);
            // Dragging is tested first, so the thumb keeps its dragged colour when the cursor
            // slips off it.
            Color c = st.dragging ? style_.thumb_dragged : cursor.is_over(t) ? style_.thumb_hovered : style_.thumb;
            canvas.fill_quad(Quad{t, c, Border{Color::transparent(), 0, Radius::all(t.width / 2)}, {}});
        }
    }
    StateTag tag() const override { return tag_of<ScrollableState>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<ScrollableState>(); }
    std::span<Element<M>> children() override { return {&content_, 1}; }

    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        const Rect b = layout.bounds();
        auto& st = tree.get<ScrollableState>();
        // A drag is handled before the content, so its moves and its final release never reach the
        // content, even when the cursor has left the bar.
        if (st.dragging) {
            if (auto* m = std::get_if<CursorMoved>(&e)) {
                Rect t = thumb(b, st);
                float travel = b.height - t.height;
                // The inverse of thumb(): with travel 225, max offset 900 and grab 10, a cursor
                // 122.5 px below the top gives 112.5 / 225 * 900 = 450. Positions past either end
                // are clamped by scroll_to().
                if (travel > 0) st.scroll_to((m->position.y - st.grab - b.y) / travel * st.max_offset());
                shell.request_redraw();
                return Status::Captured;
            }
            if (auto* r = std::get_if<ButtonReleased>(&e); r && r->button == MouseButton::Left) {
                st.dragging = false;
                shell.request_redraw();
                return Status::Captured;
            }
        }
        if (auto* p = std::get_if<ButtonPressed>(&e);
            p && p->button == MouseButton::Left && overflows(st) && cursor.is_over(rail(b))) {
            Rect t = thumb(b, st);
            Point c = *cursor.position();
            // The thumb is drawn 2 px in from each side of the bar; a press in that margin beside
            // it still counts as a grab and causes no jump.
            if (t.contains(c) || (c.y >= t.y && c.y < t.bottom())) {
                st.grab = c.y - t.y;
            } else {
                // A press on the rail moves the thumb's middle there, then drags it.
                st.grab = t.height / 2;
                float travel = b.height - t.height;
                if (travel > 0) st.scroll_to((c.y - st.grab - b.y) / travel * st.max_offset());
            }
            st.dragging = true;
            shell.request_redraw();
            return Status::Captured;
        }
        // Set before content_cursor() is called, so the press itself and the moves after it carry
        // the real cursor.
        if (auto* p = std::get_if<ButtonPressed>(&e); p && cursor.is_over(b)) st.content_pressed = true;
        Cursor inner = content_cursor(b, st, cursor);
        // Cleared only after `inner` is computed, so the content still sees the release with its
        // real position, even outside the viewport.
        if (std::holds_alternative<ButtonReleased>(e)) st.content_pressed = false;
        // The content is asked before the wheel is handled, so a nested scrollable that captures
        // the wheel scrolls instead of this one.
        if (content_->update(tree.children[0], e, content_layout(layout, st), inner, shell, viewport.intersection(b)) ==
            Status::Captured)
            return Status::Captured;
        if (auto* w = std::get_if<WheelScrolled>(&e); w && overflows(st) && cursor.is_over(b)) {
            float dy = w->unit == WheelScrolled::Unit::Lines ? w->y * kScrollLinePixels : w->y;
            float before = st.offset;
            // A positive wheel value moves towards the top: one line of -1 adds 60 px to the
            // offset.
            st.scroll_to(st.offset - dy);
            if (st.offset != before) shell.request_redraw();
            // Captured even at either end, where the offset stays put, so a scrollable around this
            // one does not take over.
            return Status::Captured;
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        const Rect b = layout.bounds();
        const auto& st = tree.get<ScrollableState>();
        // Over the bar, or during a drag, the content is not asked, so its cursor kind does not
        // show there.
        if (st.dragging || (overflows(st) && cursor.is_over(rail(b)))) return CursorKind::Default;
        CursorKind k = content_->mouse_interaction(tree.children[0], content_layout(layout, st), content_cursor(b, st, cursor),
                                                   viewport.intersection(b));
        return k;
    }
    void overlay(Tree& tree, const Layout& layout, OverlayList<M>& out) override {
        auto& st = tree.get<ScrollableState>();
        // The shifted layout places overlays by where the content appears now, not by its
        // unscrolled position.
        content_->overlay(tree.children[0], content_layout(layout, st), out);
    }
    void operate(Tree& tree, const Layout& layout, Operation& op) override {
        auto& st = tree.get<ScrollableState>();
        // Must stay paired with leave_scrollable(): the two calls bracket the visit to the
        // content, so `op` knows which scrollable encloses what it meets.
        op.enter_scrollable(st, layout.bounds());
        content_->operate(tree.children[0], content_layout(layout, st), op);
        op.leave_scrollable();
    }

private:
    // Content scrolled out of view must not be hovered or clicked; a drag that began on the
    // content keeps its cursor wherever it goes.
    Cursor content_cursor(const Rect& b, const ScrollableState& st, Cursor cursor) const {
        // Has to come first: a held press keeps the cursor even over the bar or outside the
        // bounds.
        if (st.content_pressed) return cursor;
        if (!cursor.is_over(b) || st.dragging) return Cursor::unavailable();
        if (overflows(st) && cursor.is_over(rail(b))) return Cursor::unavailable();
        return cursor;
    }

    Element<M> content_;
    Length width_ = kShrink;
    Length height_ = kFill;
    ScrollableStyle style_;
};

template <class M>
Scrollable<M> scrollable(Element<M> content) { return Scrollable<M>(std::move(content)); }

}  // namespace ui
