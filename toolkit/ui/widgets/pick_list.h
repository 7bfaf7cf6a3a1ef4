/*
 * Shows a selected value in a box and lets the user replace it from a list. The two parts share
 * one PickListState in the widget tree: a press on the box flips its open flag, and while that is
 * set overlay() builds a menu that borrows both the widget and the state. The menu's layout must
 * run before its drawing and event handling, which use the rectangle and scroll range it computes.
 * Choosing publishes a message and does not change the selected value held here; a new value comes
 * in through the constructor.
 */
#pragma once
// A box showing the chosen option that opens a menu of all options above everything. The menu
// is as wide as the box, opens below it, or above when there is no room below, and scrolls when
// it does not fit the window. Choosing an option publishes `on_select` and closes the menu.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/ui/widget.h"
#include "toolkit/ui/widgets/container.h"

namespace ui {

// Open and hovered are independent, which gives four combinations; PickList::status picks one for
// the style function.
enum class PickListStatus : uint8_t { Active, Hovered, Opened, OpenedHovered };

struct PickListStyle {
    Color text_color = Color::white();
    Color placeholder_color = rgb(126, 132, 140);
    Color handle_color = rgb(154, 160, 168);
    Background background = rgb(38, 42, 48);
    Border border{rgb(10, 11, 12), 1.0f, Radius::all(6)};
};

// The selected colours mark the option under the cursor, or the chosen one while no option is
// hovered.
struct MenuStyle {
    Background background = rgb(21, 23, 26);
    Border border{rgb(36, 40, 45), 1.0f, Radius::all(8)};
    Color text_color = rgb(154, 160, 168);
    Color selected_text_color = rgb(233, 235, 238);
    Background selected_background = rgb(36, 40, 45);
    Shadow shadow;
};

// Kept in the tree so that it outlasts a single menu object: scroll and hover survive when
// overlay() builds another menu.
struct PickListState {
    bool open = false;
    bool hovered = false;
    // Index into the options, used for highlighting alone. Choosing works from the press position
    // instead.
    std::optional<size_t> hovered_option;
    // Distance from the top of the option list to the top of the menu, in the same units as the
    // layout. The menu's layout clamps it.
    float scroll = 0.0f;
};

// Where the menu of a box goes in a window: below when it fits, else above when it fits there,
// else on the roomier side, cut to the room (and then scrolled).
Rect place_menu(const Rect& box, float menu_height, Size window);

template <class M, class T>
class PickList;

// Holds references to the list and its state, so it must not outlive either of them. What has to
// persist is written to the state, as the menu's own fields are recomputed by layout.
template <class M, class T>
class PickListMenu final : public Overlay<M> {
public:
    PickListMenu(const PickList<M, T>& list, PickListState& state, Rect box) : list_(list), state_(state), box_(box) {}

    // With text size 16, line height 1.5 and 10 of vertical padding in total, an item is 16 * 1.5
    // + 10 = 34 high. PickList::update repeats this formula to set the opening scroll, so the two
    // must agree.
    float item_height() const { return list_.text_size_ * list_.line_height_ + list_.padding_.vertical(); }
    void layout(Size window) override {
        float h = item_height() * float(list_.options_.size());
        menu_ = place_menu(box_, h, window);
        // Ten items of 34 need 340; a menu cut to 200 leaves 140 to scroll. A menu with room for
        // all its items gets 0.
        max_scroll_ = std::max(0.0f, h - menu_.height);
        // The opening scroll is set without knowing the menu's height, so it is brought into range
        // here: 272 becomes 140 in that case.
        state_.scroll = std::clamp(state_.scroll, 0.0f, max_scroll_);
    }
    std::optional<size_t> option_at(Point p) const {
        // Checking the bounds first also keeps the offset below from going negative before it is
        // converted to an unsigned index.
        if (!menu_.contains(p)) return std::nullopt;
        // A point 50 below the menu's top with a scroll of 34 gives 84 / 34, truncated to index 2.
        // The check on the next line covers points past the last option.
        size_t i = size_t((p.y - menu_.y + state_.scroll) / item_height());
        return i < list_.options_.size() ? std::optional<size_t>(i) : std::nullopt;
    }
    void draw(Canvas& canvas, const DrawStyle&, Cursor) override {
        const MenuStyle& st = list_.menu_style_;
        canvas.fill_quad(Quad{menu_, st.background, st.border, st.shadow});
        // Items at the top and bottom edge may be partly scrolled out, so they are clipped to the
        // menu. The background quad is drawn before the clip, which leaves its shadow uncut.
        CanvasLayer layer(canvas);
        canvas.clip(menu_);
        const float ih = item_height();
        for (size_t i = 0; i < list_.options_.size(); ++i) {
            Rect item{menu_.x, menu_.y + float(i) * ih - state_.scroll, menu_.width, ih};
            if (!item.intersects(menu_)) continue;
            // Hovering moves the highlight away from the chosen option; it returns there when the
            // cursor is over no option.
            bool selected = state_.hovered_option ? *state_.hovered_option == i : list_.is_selected(i);
            if (selected) canvas.fill_quad(Quad{item, st.selected_background, {}, {}});
            TextStyle ts{list_.font_, list_.text_size_, list_.line_height_, selected ? st.selected_text_color : st.text_color,
                         HAlign::Left, VAlign::Center};
            canvas.fill_text(list_.label_(list_.options_[i]), {item.x + list_.padding_.left, item.center().y}, ts);
        }
    }
    Status update(const Event& e, Cursor cursor, Shell<M>& shell) override {
        if (std::holds_alternative<CursorMoved>(e) || std::holds_alternative<CursorLeft>(e)) {
            // A cursor without a position, or one outside the menu, clears the hover. Comparing
            // with the old index avoids a redraw for moves within one item.
            auto idx = cursor.position() ? option_at(*cursor.position()) : std::nullopt;
            if (idx != state_.hovered_option) {
                state_.hovered_option = idx;
                shell.request_redraw();
            }
            // Moves go on to the tree, which sees no cursor under the menu.
            return Status::Ignored;
        }
        if (auto* p = std::get_if<ButtonPressed>(&e)) {
            if (p->button == MouseButton::Left && cursor.position()) {
                // The option is looked up at the press position, so a choice does not depend on an
                // earlier move event. Other buttons, and presses outside the menu, publish nothing
                // but still close it.
                if (auto idx = option_at(*cursor.position())) shell.publish(list_.on_select_(list_.options_[*idx]));
            }
            // Any press closes the menu; one outside it does nothing else.
            state_.open = false;
            state_.hovered_option.reset();
            shell.request_redraw();
            return Status::Captured;
        }
        if (auto* w = std::get_if<WheelScrolled>(&e); w && cursor.is_over(menu_)) {
            // One wheel line moves by one whole item; the other unit is taken as a distance
            // already.
            float dy = w->unit == WheelScrolled::Unit::Lines ? w->y * item_height() : w->y;
            // A positive wheel value lowers the scroll, towards the first option, and the clamp
            // stops it at both ends.
            state_.scroll = std::clamp(state_.scroll - dy, 0.0f, max_scroll_);
            // The items move under a resting cursor, so the hovered option is worked out again
            // without waiting for a move.
            if (cursor.position()) state_.hovered_option = option_at(*cursor.position());
            shell.request_redraw();
            return Status::Captured;
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(Cursor cursor) const override {
        return cursor.is_over(menu_) ? CursorKind::Pointer : CursorKind::None;
    }
    // Covers the menu alone, not the box that opened it.
    bool is_over(Point p) const override { return menu_.contains(p); }
    const Rect& menu_bounds() const { return menu_; }

private:
    const PickList<M, T>& list_;
    PickListState& state_;
    Rect box_;
    Rect menu_;
    float max_scroll_ = 0.0f;
};

// The closed box and the owner of what the menu shows: options, labels, fonts and styles are read
// from here by PickListMenu.
template <class M, class T>
class PickList final : public Widget<M> {
public:
    using Label = std::function<std::string(const T&)>;
    using OnSelect = std::function<M(const T&)>;

    // The selected value need not be among the options. Both functions are called without a check,
    // so an empty one throws std::bad_function_call on use; the style function, by contrast, may
    // stay empty.
    PickList(std::vector<T> options, std::optional<T> selected, Label label, OnSelect on_select)
        : options_(std::move(options)), selected_(std::move(selected)), label_(std::move(label)), on_select_(std::move(on_select)) {}

    PickList& placeholder(std::string p) & { placeholder_ = std::move(p); return *this; }
    PickList placeholder(std::string p) && { return std::move(placeholder(std::move(p))); }
    PickList& font(Font f) & { font_ = f; return *this; }
    PickList font(Font f) && { return std::move(font(f)); }
    PickList& text_size(float s) & { text_size_ = s; return *this; }
    PickList text_size(float s) && { return std::move(text_size(s)); }
    PickList& line_height(float f) & { line_height_ = f; return *this; }
    PickList line_height(float f) && { return std::move(line_height(f)); }
    PickList& padding(Padding p) & { padding_ = p; return *this; }
    PickList padding(Padding p) && { return std::move(padding(p)); }
    PickList& width(Length l) & { width_ = l; return *this; }
    PickList width(Length l) && { return std::move(width(l)); }
    PickList& style(std::function<PickListStyle(PickListStatus)> fn) & { style_ = std::move(fn); return *this; }
    PickList style(std::function<PickListStyle(PickListStatus)> fn) && { return std::move(style(std::move(fn))); }
    PickList& menu_style(MenuStyle s) & { menu_style_ = s; return *this; }
    PickList menu_style(MenuStyle s) && { return std::move(menu_style(std::move(s))); }

    // Values are compared by label, so T needs no equality operator. Options with equal labels all
    // count as selected.
    bool is_selected(size_t i) const { return selected_ && label_(options_[i]) == label_(*selected_); }
    // Width reserved at the right for the chevron, both when measuring the box and when clipping
    // its text.
    static constexpr float kHandleWidth = 14.0f;

    Lengths size() const override { return {width_, kShrink}; }
    Node layout(Tree&, const Limits& limits) override {
        // The placeholder and all options are measured, so the natural width does not change with
        // the choice. A widest label of 80 with 20 of horizontal padding gives 80 + 14 + 20 = 114.
        float widest = measure_text(placeholder_, font_, text_size_, line_height_).width;
        for (const T& o : options_) widest = std::max(widest, measure_text(label_(o), font_, text_size_, line_height_).width);
        Size intrinsic{widest + kHandleWidth + padding_.horizontal(), text_size_ * line_height_ + padding_.vertical()};
        return leaf_layout(limits, width_, kShrink, intrinsic);
    }
    PickListStatus status(const PickListState& st, bool over) const {
        if (st.open) return over ? PickListStatus::OpenedHovered : PickListStatus::Opened;
        return over ? PickListStatus::Hovered : PickListStatus::Active;
    }
    void draw(Tree& tree, Canvas& canvas, const DrawStyle&, const Layout& layout, Cursor cursor,
              const Rect& viewport) const override {
        const Rect b = layout.bounds();
        if (!b.intersects(viewport)) return;
        const auto& st = tree.get<PickListState>();
        // Hover comes from the cursor passed in, not from st.hovered, which update uses to notice
        // a change and ask for a redraw.
        PickListStyle s = style_ ? style_(status(st, cursor.is_over(b))) : PickListStyle{};
        canvas.fill_quad(Quad{b, s.background, s.border, {}});
        const bool has = selected_.has_value();
        TextStyle ts{font_, text_size_, line_height_, has ? s.text_color : s.placeholder_color, HAlign::Left, VAlign::Center};
        // A box narrower than its padding and handle would give a negative width: 30 - 20 - 14 is
        // -4, which becomes 0.
        Rect text_box{b.x + padding_.left, b.y, std::max(0.0f, b.width - padding_.horizontal() - kHandleWidth), b.height};
        canvas.fill_text_clipped(has ? label_(*selected_) : placeholder_, {text_box.x, b.center().y}, ts, text_box);
        // The handle: a small chevron pointing down.
        float cx = b.right() - padding_.right - 4.0f, cy = b.center().y;
        Path chevron;
        chevron.move_to({cx - 3.5f, cy - 1.75f}).line_to({cx, cy + 1.75f}).line_to({cx + 3.5f, cy - 1.75f});
        canvas.stroke_path(chevron, Stroke(s.handle_color, 1.5f));
    }
    StateTag tag() const override { return tag_of<PickListState>(); }
    std::unique_ptr<StateBase> state() const override { return make_state<PickListState>(); }
    Status update(Tree& tree, const Event& e, const Layout& layout, Cursor cursor, Shell<M>& shell, const Rect&) override {
        auto& st = tree.get<PickListState>();
        const Rect b = layout.bounds();
        if (std::holds_alternative<CursorMoved>(e) || std::holds_alternative<CursorLeft>(e)) {
            bool over = cursor.is_over(b);
            if (over != st.hovered) {
                st.hovered = over;
                shell.request_redraw();
            }
        } else if (auto* p = std::get_if<ButtonPressed>(&e); p && p->button == MouseButton::Left && cursor.is_over(b)) {
            // Flips the flag alone; the menu itself comes from the next overlay() call that finds
            // it set.
            st.open = !st.open;
            // Dropping the old hover lets a newly opened menu highlight the chosen option.
            st.hovered_option.reset();
            if (st.open) {
                // Open with the chosen option in view.
                st.scroll = 0.0f;
                // Puts the chosen item at the menu's top: index 3 with items of 34 gives 102. With
                // several matches the last one wins, and without a match the scroll stays 0.
                for (size_t i = 0; i < options_.size(); ++i)
                    if (is_selected(i)) st.scroll = float(i) * (text_size_ * line_height_ + padding_.vertical());
            }
            shell.request_redraw();
            return Status::Captured;
        }
        return Status::Ignored;
    }
    CursorKind mouse_interaction(const Tree&, const Layout& layout, Cursor cursor, const Rect&) const override {
        return cursor.is_over(layout.bounds()) ? CursorKind::Pointer : CursorKind::None;
    }
    void overlay(Tree& tree, const Layout& layout, OverlayList<M>& out) override {
        auto& st = tree.get<PickListState>();
        // The menu keeps references to this widget and to the tree's state, so both must stay in
        // place as long as the overlay is in use.
        if (st.open) out.push_back(std::make_unique<PickListMenu<M, T>>(*this, st, layout.bounds()));
    }

private:
    // The menu reads the private fields directly instead of holding copies.
    friend class PickListMenu<M, T>;
    std::vector<T> options_;
    std::optional<T> selected_;
    Label label_;
    OnSelect on_select_;
    std::string placeholder_;
    Font font_;
    float text_size_ = 16.0f;
    float line_height_ = kDefaultLineHeight;
    Padding padding_ = Padding::symmetric(5, 10);
    Length width_ = kShrink;
    std::function<PickListStyle(PickListStatus)> style_;
    MenuStyle menu_style_;
};

// M and T both have to be spelled out when lambdas are passed, since template arguments cannot be
// deduced through std::function from a lambda.
template <class M, class T>
PickList<M, T> pick_list(std::vector<T> options, std::optional<T> selected, std::function<std::string(const T&)> label,
                         std::function<M(const T&)> on_select) {
    return PickList<M, T>(std::move(options), std::move(selected), std::move(label), std::move(on_select));
}

}  // namespace ui
