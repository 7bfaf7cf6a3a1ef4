/*
 * Draws a styled box behind one child and turns a left press followed by a release over the box
 * into a message. The child sees each event first, and the button acts only on those it did not
 * capture. Whether a press is under way is kept in the state tree, since the widget itself is
 * rebuilt, while the message, sizes and style come from the latest build. Drawing derives the
 * status afresh from the message, the cursor and that state.
 */
#pragma once
// A clickable box around content. A press and a release over it publish `on_press`; without a
// message it is disabled. Its style follows its status.
#include <functional>
#include <optional>

#include "toolkit/ui/widget.h"
#include "toolkit/ui/widgets/container.h"

namespace ui {

enum class ButtonStatus : uint8_t { Active, Hovered, Pressed, Disabled };

struct ButtonStyle {
    Background background;
    Color text_color = Color::white();
    Border border;
    Shadow shadow;
};

using ButtonStyleFn = std::function<ButtonStyle(ButtonStatus)>;

// `pressed` lasts from a captured press to the next left release that reaches the button.
// `hovered` only serves to detect a change on cursor events; drawing tests the cursor itself.
struct ButtonState {
    bool pressed = false;
    bool hovered = false;
};

template <class M>
class Button final : public Wrapper<M> {
public:
    // The default shrink lengths are already set here and are adjusted to what the content asks
    // for. A later `width` or `height` call replaces the result.
    explicit Button(Element<M> content) : Wrapper<M>(std::move(content)) {
        Lengths s = content_->size();
        width_ = width_.enclose(s.width);
        height_ = height_.enclose(s.height);
    }

    Button& on_press(M message) & { on_press_ = std::move(message); return *this; }
    // Inside the body `*this` is an lvalue, so this calls the overload above and moves the result
    // out. Returning by value keeps a chain on a temporary from ending in a dangling reference.
    Button on_press(M message) && { return std::move(on_press(std::move(message))); }
    // An empty optional disables the button.
    Button& on_press_maybe(std::optional<M> message) & { on_press_ = std::move(message); return *this; }
    Button on_press_maybe(std::optional<M> message) && { return std::move(on_press_maybe(std::move(message))); }
    Button& width(Length l) & { width_ = l; return *this; }
    Button width(Length l) && { return std::move(width(l)); }
    Button& height(Length l) & { height_ = l; return *this; }
    Button height(Length l) && { return std::move(height(l)); }
    Button& padding(Padding p) & { padding_ = p; return *this; }
    Button padding(Padding p) && { return std::move(padding(p)); }
    Button& padding(float p) & { padding_ = Padding::all(p); return *this; }
    Button padding(float p) && { return std::move(padding(p)); }
    Button& style(ButtonStyleFn fn) & { style_ = std::move(fn); return *this; }
    Button style(ButtonStyleFn fn) && { return std::move(style(std::move(fn))); }
    Button& clip(bool c) & { clip_ = c; return *this; }
    Button clip(bool c) && { return std::move(clip(c)); }

    Lengths size() const override { return {width_, height_}; }
    // The content's node has to be the first child of the result, because drawing and the
    // inherited methods read `layout.child(0)`.
    Node layout(Tree& tree, const Limits& limits) override {
        return padded_layout(limits, width_, height_, padding_, Alignment::Center, Alignment::Center,
                             [&](const Limits& inner) { return content_->layout(tree.children[0], inner); });
    }
    ButtonStatus status(const Tree& tree, const Layout& layout, Cursor cursor) const {
        if (!on_press_) return ButtonStatus::Disabled;
        // A held button dragged off its box looks Active, and Pressed again once the cursor
        // returns, as `pressed` stays set meanwhile.
        if (cursor.is_over(layout.bounds()))
            return tree.get<ButtonState>().pressed ? ButtonStatus::Pressed : ButtonStatus::Hovered;
        return ButtonStatus::Active;
    }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle&, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        ButtonStyle st = style_ ? style_(status(tree, layout, cursor)) : default_style(status(tree, layout, cursor));
        draw_box(canvas, b, st.background, st.border, st.shadow);
        // Declared outside the `if` so that the layer lives until the content has been drawn.
        std::optional<CanvasLayer> layer;
        if (clip_) {
            layer.emplace(canvas);
            canvas.clip(b);
        }
        // The content gets the style's text colour in place of the one inherited from above.
        content_->draw(tree.children[0], canvas, DrawStyle{st.text_color}, layout.child(0), cursor, viewport);
    }
    StateTag tag() const override { return tag_of<ButtonState>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<ButtonState>(); }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell,
                  const Rect& viewport) override {
        // The child goes first, so a press captured by a button nested in the content does not
        // also press this one.
        if (Wrapper<M>::update(tree, e, layout, cursor, shell, viewport) == Status::Captured)
            return Status::Captured;
        auto& st = tree.get<ButtonState>();
        if (auto* p = std::get_if<ButtonPressed>(&e); p && p->button == MouseButton::Left) {
            if (on_press_ && cursor.is_over(layout.bounds())) {
                st.pressed = true;
                shell.request_redraw();
                return Status::Captured;
            }
        } else if (auto* r = std::get_if<ButtonReleased>(&e); r && r->button == MouseButton::Left) {
            // A release ends the press wherever the cursor is. Pressing inside, dragging out and
            // releasing there clears `pressed` and captures the event, but publishes nothing.
            if (st.pressed) {
                st.pressed = false;
                shell.request_redraw();
                // The message is checked again because a rebuild since the press may have removed
                // it. It is published as a copy, so the same widget can be clicked again.
                if (on_press_ && cursor.is_over(layout.bounds())) shell.publish(*on_press_);
                return Status::Captured;
            }
        } else if (std::holds_alternative<CursorMoved>(e) || std::holds_alternative<CursorLeft>(e)) {
            // The look follows hovering.
            bool over = cursor.is_over(layout.bounds());
            // Redraws only when the cursor crosses the edge, not on each move within the box.
            if (over != st.hovered) {
                st.hovered = over;
                shell.request_redraw();
            }
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree& tree, const Layout& layout, Cursor cursor, const Rect& viewport) const override {
        CursorKind inner = Wrapper<M>::mouse_interaction(tree, layout, cursor, viewport);
        if (inner != CursorKind::None) return inner;
        return on_press_ && cursor.is_over(layout.bounds()) ? CursorKind::Pointer : CursorKind::None;
    }

    // Used when no style function is set. Pressed and Disabled share a background and differ in
    // text colour.
    static ButtonStyle default_style(ButtonStatus s) {
        ButtonStyle st;
        st.border.radius = Radius::all(4);
        switch (s) {
            case ButtonStatus::Active: st.background = rgb(52, 58, 66); break;
            case ButtonStatus::Hovered: st.background = rgb(66, 73, 82); break;
            case ButtonStatus::Pressed: st.background = rgb(40, 44, 50); break;
            case ButtonStatus::Disabled: st.background = rgb(40, 44, 50); st.text_color = rgb(120, 124, 130); break;
        }
        return st;
    }

private:
    using Wrapper<M>::content_;
    std::optional<M> on_press_;
    Length width_ = kShrink;
    Length height_ = kShrink;
    Padding padding_ = Padding::symmetric(5, 10);
    ButtonStyleFn style_;
    bool clip_ = false;
};

template <class M>
Button<M> button(Element<M> content) { return Button<M>(std::move(content)); }

}  // namespace ui
