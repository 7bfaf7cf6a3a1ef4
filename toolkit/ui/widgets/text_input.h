/*
 * Edits never change the widget's own value: update() works on a copy and publishes the result,
 * and the new text shows once the application builds the field again with it. Caret, selection
 * anchor, focus and scroll live in TextInputState in the tree and so outlast the widget. Drawing
 * adjusts the scroll to keep the caret visible, and the next click uses that scroll to turn a
 * cursor position into a byte of the text. Layout reserves one line plus padding and icon,
 * whatever the length of the value.
 */
#pragma once
// A one-line text field. A click focuses it and places the caret; while focused it takes every
// key press: typing inserts, Backspace and Delete erase, the arrows, Home and End move (with
// Shift they select), Ctrl+A selects all, Ctrl+V pastes, and Enter publishes `on_submit`. Each
// edit publishes `on_input` with the new value; without `on_input` the field is disabled.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/ui/text_editing.h"
#include "toolkit/ui/widget.h"
#include "toolkit/ui/widgets/container.h"

namespace ui {

enum class TextInputStatus : uint8_t { Active, Hovered, Focused, FocusedHovered, Disabled };

struct TextInputStyle {
    Background background = rgb(10, 11, 13);
    Border border{rgb(5, 5, 6), 1.0f, Radius::all(4)};
    Color icon = rgb(126, 132, 140);
    Color placeholder = rgb(126, 132, 140);
    Color value = rgb(233, 235, 238);
    Color selection = rgba(255, 138, 61, 0.35f);
};

struct TextInputState final : Focusable {
    bool focused = false;
    bool hovered = false;
    // A byte index into the value, not a character count. It may lie past the end after focus(),
    // so it must be clamped before it is used as an index.
    size_t caret = 0;
    std::optional<size_t> anchor;
    // Pixels by which the text is shifted left. draw() sets it and update() reads it to place
    // clicks.
    float scroll = 0.0f;

    bool is_focused() const override { return focused; }
    // Focused from outside (a task), the caret goes after the kept text, so typing adds to it.
    void focus() override {
        // Focusing a field that already has focus keeps its caret and selection.
        if (!focused) {
            caret = std::string::npos;  // clamped to the value's end where the value is known
            anchor.reset();
        }
        focused = true;
    }
    void unfocus() override {
        focused = false;
        // Dropping the anchor means that no old selection returns with the next focus.
        anchor.reset();
    }
};

template <class M>
class TextInput final : public Widget<M> {
public:
    TextInput(std::string placeholder, std::string value) : placeholder_(std::move(placeholder)), value_(std::move(value)) {}

    TextInput& id(WidgetId i) & { id_ = i; return *this; }
    TextInput id(WidgetId i) && { return std::move(id(i)); }
    TextInput& on_input(std::function<M(std::string)> f) & { on_input_ = std::move(f); return *this; }
    TextInput on_input(std::function<M(std::string)> f) && { return std::move(on_input(std::move(f))); }
    TextInput& on_submit(M m) & { on_submit_ = std::move(m); return *this; }
    TextInput on_submit(M m) && { return std::move(on_submit(std::move(m))); }
    TextInput& font(Font f) & { font_ = f; return *this; }
    TextInput font(Font f) && { return std::move(font(f)); }
    TextInput& text_size(float s) & { size_ = s; return *this; }
    TextInput text_size(float s) && { return std::move(text_size(s)); }
    TextInput& line_height(float f) & { line_height_ = f; return *this; }
    TextInput line_height(float f) && { return std::move(line_height(f)); }
    TextInput& padding(Padding p) & { padding_ = p; return *this; }
    TextInput padding(Padding p) && { return std::move(padding(p)); }
    TextInput& padding(float p) & { padding_ = Padding::all(p); return *this; }
    TextInput padding(float p) && { return std::move(padding(p)); }
    TextInput& width(Length l) & { width_ = l; return *this; }
    TextInput width(Length l) && { return std::move(width(l)); }
    // A glyph drawn at the left (e.g. an icon of the Phosphor font).
    TextInput& icon(std::string glyph, Font f, float size, float spacing) & {
        icon_ = std::move(glyph);
        icon_font_ = f;
        icon_size_ = size;
        icon_spacing_ = spacing;
        return *this;
    }
    TextInput icon(std::string glyph, Font f, float size, float spacing) && { return std::move(icon(std::move(glyph), f, size, spacing)); }
    TextInput& style(std::function<TextInputStyle(TextInputStatus)> fn) & { style_ = std::move(fn); return *this; }
    TextInput style(std::function<TextInputStyle(TextInputStatus)> fn) && { return std::move(style(std::move(fn))); }

    Lengths size() const override { return {width_, kShrink}; }
    Node layout(Tree&, const Limits& limits) override {
        // The value's width is left out, so typing never resizes the field. With a 16 px icon, 6
        // px spacing and 5 px padding, the wanted width is 22 + 10 = 32.
        Size intrinsic{icon_width() + padding_.horizontal(), size_ * line_height_ + padding_.vertical()};
        return leaf_layout(limits, width_, kShrink, intrinsic);
    }
    float icon_width() const { return icon_.empty() ? 0.0f : icon_size_ + icon_spacing_; }
    Rect text_area(const Rect& b) const {
        float left = b.x + padding_.left + icon_width();
        // Clamped at zero, since a field narrower than its icon and padding would otherwise get a
        // negative text width.
        return {left, b.y + padding_.top, std::max(0.0f, b.right() - padding_.right - left), std::max(0.0f, b.height - padding_.vertical())};
    }
    // Width of the first `byte` bytes of the value.
    float offset_of(size_t byte) const {
        // One entry more than there are bytes, because both the empty prefix and the whole value
        // need a width.
        std::vector<float> widths(value_.size() + 1);
        measure_prefixes(value_, font_, size_, widths.data());
        // The clamp turns the npos left by focus() into the width of the whole value.
        return widths[std::min(byte, value_.size())];
    }
    // Finds the character boundary nearest to `x`, measured from the start of the unscrolled text.
    // With boundaries at 0, 8 and 16 px, x = 11 is 3 px from the second and 5 px from the third,
    // so byte 1 wins for one-byte characters; on a tie the earlier one stays.
    size_t byte_at(float x) const {
        std::vector<float> widths(value_.size() + 1);
        measure_prefixes(value_, font_, size_, widths.data());
        size_t best = 0;
        float best_d = 1e30f;
        // Stepping by boundaries rather than bytes keeps the caret from landing inside a
        // multi-byte character.
        for (size_t i = 0; i <= value_.size(); i = next_boundary(value_, i)) {
            float d = std::abs(widths[i] - x);
            if (d < best_d) { best_d = d; best = i; }
            // Leaves before next_boundary() is called at the end of the value, where there is no
            // further boundary to find.
            if (i == value_.size()) break;
        }
        return best;
    }
    TextInputStatus status(const TextInputState& st, bool over) const {
        // Checked first, so a field without `on_input` looks disabled whether or not it is focused
        // or hovered.
        if (!on_input_) return TextInputStatus::Disabled;
        if (st.focused) return over ? TextInputStatus::FocusedHovered : TextInputStatus::Focused;
        return over ? TextInputStatus::Hovered : TextInputStatus::Active;
    }

    void draw(Tree& tree, Canvas& canvas, const DrawStyle&, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        const Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        auto& st = tree.get<TextInputState>();
        TextInputStyle s = style_ ? style_(status(st, cursor.is_over(b))) : TextInputStyle{};
        canvas.fill_quad(Quad{b, s.background, s.border, {}});
        const float cy = b.center().y;
        if (!icon_.empty())
            canvas.fill_text(icon_, {b.x + padding_.left, cy}, TextStyle{icon_font_, icon_size_, line_height_, s.icon, HAlign::Left, VAlign::Center});
        const Rect area = text_area(b);
        // The editor gets a copy, because draw() only needs the selection from it and must leave
        // the value as it is.
        std::string shown = value_;
        TextEditor editor(shown, st.caret, st.anchor);
        // Keep the caret in view.
        float caret_x = offset_of(st.caret);
        // Scrolls just far enough: in a 100 px area a caret at 130 with scroll 0 gives scroll 30,
        // and a caret at 10 with scroll 30 gives scroll 10.
        if (caret_x - st.scroll > area.width) st.scroll = caret_x - area.width;
        if (caret_x - st.scroll < 0) st.scroll = caret_x;
        // After text is erased, this closes the gap at the right: 110 px of text in a 100 px area
        // with scroll 30 goes back to 10. It runs last, and the caret stays in view because it
        // never lies beyond the end of the text.
        if (offset_of(value_.size()) - st.scroll < area.width) st.scroll = std::max(0.0f, offset_of(value_.size()) - area.width);
        CanvasLayer layer(canvas);
        // One pixel wider than the text area, so the 1 px caret at the far right edge is not
        // clipped away.
        canvas.clip(area.expanded(1.0f));
        const float line = size_ * line_height_;
        if (st.focused) {
            // The selection is painted before the text so that the glyphs stay on top of it.
            if (auto sel = editor.selection()) {
                float x0 = offset_of(sel->first) - st.scroll, x1 = offset_of(sel->second) - st.scroll;
                canvas.fill_rect({area.x + x0, cy - line * 0.5f, x1 - x0, line}, s.selection);
            }
        }
        TextStyle ts{font_, size_, line_height_, value_.empty() ? s.placeholder : s.value, HAlign::Left, VAlign::Center};
        // The placeholder ignores the scroll, which belongs to the value.
        canvas.fill_text(value_.empty() ? placeholder_ : value_, {area.x - (value_.empty() ? 0.0f : st.scroll), cy}, ts);
        // The caret is hidden while there is a selection. It is 1.2 times the text size high and
        // centred on the line: at size 16 it starts 9.6 px above the middle and is 19.2 px high.
        if (st.focused && !editor.selection())
            canvas.fill_rect({area.x + caret_x - st.scroll, cy - size_ * 0.6f, 1.0f, size_ * 1.2f}, s.value);
    }
    StateTag tag() const override { return tag_of<TextInputState>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<TextInputState>(); }

    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell, const Rect&) override {
        auto& st = tree.get<TextInputState>();
        const Rect b = layout.bounds();
        if (std::holds_alternative<CursorMoved>(e) || std::holds_alternative<CursorLeft>(e)) {
            bool over = cursor.is_over(b);
            // The stored flag exists to redraw only when the cursor enters or leaves; draw() tests
            // the cursor itself for the look.
            if (over != st.hovered) {
                st.hovered = over;
                shell.request_redraw();
            }
            // Ignored so that other widgets can follow the cursor as well.
            return Status::Ignored;
        }
        if (auto* p = std::get_if<ButtonPressed>(&e); p && p->button == MouseButton::Left) {
            if (on_input_ && cursor.is_over(b)) {
                std::string value = value_;
                TextEditor editor(value, st.caret, st.anchor);
                st.focused = true;
                // Turns the window position into a text position: a click 30 px into the text area
                // with scroll 50 looks up 80 px.
                editor.place(byte_at(cursor.position()->x - text_area(b).x + st.scroll), false);
                shell.request_redraw();
                return Status::Captured;
            }
            // A press elsewhere takes the focus away but is not captured, so whatever was pressed
            // can still react to it.
            if (st.focused) {
                st.unfocus();
                shell.request_redraw();
            }
            return Status::Ignored;
        }
        auto* k = std::get_if<KeyPressed>(&e);
        // Keys count only for a focused field with `on_input`; anything else is left to other
        // widgets.
        if (!k || !st.focused || !on_input_) return Status::Ignored;
        const KeyInfo& key = k->key;
        // Either modifier works, which covers Command on macOS as well as Ctrl.
        const bool command = key.modifiers.ctrl || key.modifiers.logo;
        std::string value = value_;
        TextEditor editor(value, st.caret, st.anchor);
        const bool shift = key.modifiers.shift;
        switch (key.named) {
            case NamedKey::Enter:
                // Publishes a copy of the message, so each further Enter can send it again; the
                // value is left alone.
                if (on_submit_) shell.publish(*on_submit_);
                break;
            case NamedKey::Backspace: editor.backspace(); break;
            case NamedKey::Delete: editor.delete_forward(); break;
            case NamedKey::ArrowLeft: editor.move_left(shift); break;
            case NamedKey::ArrowRight: editor.move_right(shift); break;
            case NamedKey::Home: editor.move_home(shift); break;
            case NamedKey::End: editor.move_end(shift); break;
            default:
                // Either match is enough: the key's position covers layouts that yield another
                // letter there, and the character covers layouts that put the letter elsewhere.
                if (command && (key.physical == PhysicalKey::A || key.character == U'a')) {
                    editor.select_all();
                } else if (command && (key.physical == PhysicalKey::V || key.character == U'v')) {
                    auto pasted = shell.clipboard().read();
                    // When the clipboard cannot be read the value stays as it is, yet the key
                    // press is still captured.
                    if (pasted.ok()) {
                        // One line: line breaks become spaces, other control characters go.
                        std::string clean;
                        for (char c : pasted.value()) {
                            // Each character is replaced on its own, so "a\r\nb" becomes "a", two
                            // spaces and "b".
                            if (c == '\n' || c == '\r' || c == '\t') clean += ' ';
                            else if ((unsigned char)c >= 0x20 && c != 0x7F) clean += c;
                        }
                        editor.insert(clean);
                    }
                } else if (!command && is_printable(key.text.view())) {
                    // Reached only without Ctrl or the logo key, so unknown shortcuts insert no
                    // letters.
                    editor.insert(key.text.view());
                }
        }
        // Compares the text rather than the key, so moving the caret publishes nothing and neither
        // does Backspace in an empty field. A paste sends one message, however long it is.
        if (value != value_) shell.publish(on_input_(value));
        shell.request_redraw();
        // Captured even for keys that did nothing here, so shortcuts handled elsewhere do not fire
        // while someone is typing.
        return Status::Captured;
    }
    CursorKind mouse_interaction(const Tree&, const Layout& layout, Cursor cursor, const Rect&) const override {
        if (!cursor.is_over(layout.bounds())) return CursorKind::None;
        // A disabled field still reports a cursor kind, so within a Stack it hides the cursor from
        // the layers below.
        return on_input_ ? CursorKind::Text : CursorKind::Default;
    }
    void operate(Tree& tree, const Layout& layout, Operation& op) override {
        if (id_) op.identified(*id_, layout.bounds());
        // Offered with or without an id; without one the operation receives an empty optional.
        op.focusable(tree.get<TextInputState>(), id_);
    }

private:
    std::string placeholder_;
    std::string value_;
    std::optional<WidgetId> id_;
    std::function<M(std::string)> on_input_;
    std::optional<M> on_submit_;
    Font font_;
    // Used directly by layout, drawing and hit testing, so unlike Text a size of 0 does not stand
    // for the default.
    float size_ = 16.0f;
    float line_height_ = kDefaultLineHeight;
    Padding padding_ = Padding::all(5);
    Length width_ = kFill;
    std::string icon_;
    Font icon_font_;
    float icon_size_ = 16.0f;
    float icon_spacing_ = 6.0f;
    std::function<TextInputStyle(TextInputStatus)> style_;
};

template <class M>
TextInput<M> text_input(std::string placeholder, std::string value) {
    return TextInput<M>(std::move(placeholder), std::move(value));
}

}  // namespace ui
