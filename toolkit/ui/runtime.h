#pragma once
// The application model and its runtime.
//
// An application has state, one message type M, `update` (the only place state changes; it may
// return a task), `view` (the element tree, rebuilt from the state and the window's logical size)
// and subscriptions (filters over every window event together with its capture status).
//
// One event at a time: overlays first, then the tree from its top layer down; the messages it
// produced, in order; then the subscriptions' messages; then `update` for each; then, if a message
// changed what the view shows (or the window was resized), the view is rebuilt, diffed against the
// state tree and laid out, and the tasks that `update` returned run on the new tree. An update that
// changed nothing shown says so with `Task::unchanged()`: no rebuild and no frame follow. A widget
// that only asks for a redraw (hover) gets one without a rebuild. The window hands over its queued
// events together, and a run of cursor moves is dispatched as its last move. Every press gets its
// release: when the focus goes while a button is down, the runtime releases it where no widget is.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/ui/background_task.h"
#include "toolkit/ui/text.h"
#include "toolkit/ui/widget.h"

namespace ui {

// Work for the runtime after the next rebuild: focus a widget by id, or scroll one into view.
class Task {
public:
    static Task none() { return {}; }
    // The update changed nothing the view shows: no rebuild for it.
    static Task unchanged() {
        Task t;
        t.rebuild_ = false;
        return t;
    }
    static Task focus(WidgetId id) { Task t; t.focus_.push_back(id); return t; }
    static Task scroll_into_view(WidgetId id) { Task t; t.scroll_.push_back(id); return t; }
    Task& then(Task other) {
        focus_.insert(focus_.end(), other.focus_.begin(), other.focus_.end());
        scroll_.insert(scroll_.end(), other.scroll_.begin(), other.scroll_.end());
        rebuild_ = rebuild_ || other.rebuild_;
        return *this;
    }
    bool empty() const { return focus_.empty() && scroll_.empty(); }
    // Whether the view must be built again after the update.
    bool rebuilds() const { return rebuild_ || !focus_.empty() || !scroll_.empty(); }
    const std::vector<WidgetId>& focus_requests() const { return focus_; }
    const std::vector<WidgetId>& scroll_requests() const { return scroll_; }

private:
    std::vector<WidgetId> focus_;
    std::vector<WidgetId> scroll_;
    bool rebuild_ = true;
};

// A filter over every window event and whether a widget captured it.
template <class M>
using Subscription = std::function<std::optional<M>(const Event&, Status)>;

template <class M>
class Program {
public:
    virtual ~Program() = default;
    virtual Task update(M message) = 0;
    virtual Element<M> view(Size window) const = 0;
    virtual std::vector<Subscription<M>> subscriptions() const { return {}; }
    // After every rebuild, once the states of the widgets that left the view are gone: what they
    // left behind (an End that a dropped drag still owes) goes out now, not with the next message.
    virtual void rebuilt() {}
};

// What a window shell drives, whatever the message type.
class Driver {
public:
    virtual ~Driver() = default;
    virtual void dispatch(const Event& event) = 0;
    // Dispatches queued events in order, dropping each that `next` supersedes (a run of cursor
    // moves arrives as its last move).
    void dispatch_all(std::span<const Event> events) {
        for (size_t i = 0; i < events.size(); ++i)
            if (i + 1 == events.size() || !superseded_by(events[i], events[i + 1])) dispatch(events[i]);
    }
    virtual void draw(Canvas& canvas) = 0;
    virtual CursorKind cursor_kind() const = 0;
    // True once after anything changed that needs drawing.
    virtual bool take_redraw() = 0;
    virtual Size window_size() const = 0;
    virtual void set_services(const Clock* clock, Clipboard* clipboard, CursorControl* cursor) = 0;
    // Runs an operation over the current tree (tools find widgets by name with it).
    virtual void operate(Operation&) {}
    // The frame's scale (physical pixels per logical one), at which text is measured; a change
    // lays the view out again.
    virtual void set_scale(float) {}
};

template <class M>
class UserInterface final : public Driver {
public:
    UserInterface(std::unique_ptr<Program<M>> program, Size window) : program_(std::move(program)), window_(window) {
        services_.clock = &steady_clock_;
        services_.clipboard = &no_clipboard_;
        rebuild();
    }
    ~UserInterface() override {
        // States may show a hidden cursor on destruction.
        ScopedCursorControl scope(cursor_control_);
        overlays_.clear();
        tree_ = Tree{};
    }

    void set_services(const Clock* clock, Clipboard* clipboard, CursorControl* cursor) override {
        services_.clock = clock ? clock : &steady_clock_;
        services_.clipboard = clipboard ? clipboard : &no_clipboard_;
        cursor_control_ = cursor;
    }

    void set_scale(float scale) override {
        if (!(scale > 0.0f) || scale == scale_) return;
        scale_ = scale;
        rebuild();
    }

    void dispatch(const Event& event) override {
        if (std::holds_alternative<WindowFocusLost>(event)) release_held_buttons();
        if (!track_buttons(event)) return;
        ScopedCursorControl scope(cursor_control_);
        ScopedTextScale text_scale(scale_);
        if (auto* m = std::get_if<CursorMoved>(&event)) cursor_ = Cursor::at(m->position);
        else if (std::holds_alternative<CursorLeft>(event)) cursor_ = Cursor::unavailable();
        bool resized = false;
        if (auto* r = std::get_if<WindowResized>(&event)) {
            resized = !(r->size == window_);
            window_ = r->size;
        }

        std::vector<M> messages;
        Shell<M> shell(messages, services_);
        Status status = Status::Ignored;
        for (size_t i = overlays_.size(); i-- > 0 && status == Status::Ignored;)
            status = overlays_[i]->update(event, cursor_, shell);
        if (status == Status::Ignored)
            status = root_->update(tree_, event, Layout(node_, {}), base_cursor(), shell, window_rect());
        for (const auto& filter : subscriptions_)
            if (auto m = filter(event, status)) messages.push_back(std::move(*m));

        Task tasks = Task::unchanged();
        for (M& m : messages) tasks.then(program_->update(std::move(m)));
        if (tasks.rebuilds() || resized) {
            rebuild();
            for (WidgetId id : tasks.focus_requests()) {
                FocusOperation op(id);
                root_->operate(tree_, Layout(node_, {}), op);
            }
            for (WidgetId id : tasks.scroll_requests()) {
                ScrollIntoViewOperation op(id);
                root_->operate(tree_, Layout(node_, {}), op);
            }
            // Overlays follow what the scrolling moved.
            if (!tasks.scroll_requests().empty()) collect_overlays();
        } else if (shell.redraw_requested()) {
            // No update changed what the view shows: it stays; only what widget states show moves
            // (hover, an opened menu), so the overlays are gathered again.
            collect_overlays();
            redraw_ = true;
        }
    }


    void draw(Canvas& canvas) override {
        ScopedCursorControl scope(cursor_control_);
        ScopedTextScale text_scale(scale_);
        DrawStyle style{Color::white()};
        root_->draw(tree_, canvas, style, Layout(node_, {}), base_cursor(), window_rect());
        for (auto& o : overlays_) o->draw(canvas, style, cursor_);
    }

    CursorKind cursor_kind() const override {
        if (auto p = cursor_.position()) {
            for (size_t i = overlays_.size(); i-- > 0;) {
                if (overlays_[i]->is_over(*p)) {
                    CursorKind k = overlays_[i]->mouse_interaction(cursor_);
                    return k == CursorKind::None ? CursorKind::Default : k;
                }
            }
        }
        CursorKind k = root_->mouse_interaction(tree_, Layout(node_, {}), base_cursor(), window_rect());
        return k == CursorKind::None ? CursorKind::Default : k;
    }

    bool take_redraw() override {
        bool r = redraw_;
        redraw_ = false;
        return r;
    }
    Size window_size() const override { return window_; }

    // For tests and tools.
    Program<M>& program() { return *program_; }
    const Node& layout_root() const { return node_; }
    Tree& state_tree() { return tree_; }
    Cursor cursor() const { return cursor_; }
    size_t overlay_count() const { return overlays_.size(); }
    int rebuild_count() const { return rebuilds_; }
    // Runs an operation over the current tree.
    void operate(Operation& op) override { root_->operate(tree_, Layout(node_, {}), op); }
    // Rebuilds the view now (e.g. after state changed outside `update`).
    void rebuild() {
        ScopedCursorControl scope(cursor_control_);
        ScopedTextScale text_scale(scale_);
        overlays_.clear();
        Element<M> next = program_->view(window_);
        diff_tree(tree_, *next);
        root_ = std::move(next);
        node_ = root_->layout(tree_, Limits({}, window_).compress(false, false));
        collect_overlays();
        subscriptions_ = program_->subscriptions();
        redraw_ = true;
        ++rebuilds_;
        program_->rebuilt();
    }

private:
    static uint8_t bit(MouseButton b) { return uint8_t(1u << unsigned(b)); }

    // Whether the event goes on to the widgets: not a release that went out already.
    bool track_buttons(const Event& event) {
        if (auto* p = std::get_if<ButtonPressed>(&event)) {
            held_ |= bit(p->button);
            released_early_ &= uint8_t(~bit(p->button));
        } else if (auto* r = std::get_if<ButtonReleased>(&event)) {
            if (released_early_ & bit(r->button)) {
                released_early_ &= uint8_t(~bit(r->button));
                return false;
            }
            held_ &= uint8_t(~bit(r->button));
        }
        return true;
    }

    // The window will not see the releases of the buttons held when the focus went (a dialog,
    // another window, the mouse captured elsewhere): they go out now, the cursor gone first, so
    // that every drag ends and shows the cursor it hid, and nothing is clicked or dropped. The
    // window's own releases, should they come later, are not delivered again.
    void release_held_buttons() {
        const uint8_t held = held_;
        if (!held) return;
        if (cursor_.available()) dispatch(CursorLeft{});
        for (uint8_t b = 0; b <= uint8_t(MouseButton::Other); ++b)
            if (held & bit(MouseButton(b))) dispatch(ButtonReleased{MouseButton(b)});
        released_early_ |= held;
    }

    void collect_overlays() {
        overlays_.clear();
        root_->overlay(tree_, Layout(node_, {}), overlays_);
        for (auto& o : overlays_) o->layout(window_);
    }
    Rect window_rect() const { return {0, 0, window_.width, window_.height}; }
    // The tree sees no cursor where an overlay is.
    Cursor base_cursor() const {
        if (auto p = cursor_.position())
            for (auto& o : overlays_)
                if (o->is_over(*p)) return Cursor::unavailable();
        return cursor_;
    }

    std::unique_ptr<Program<M>> program_;
    Size window_;
    Element<M> root_;
    Tree tree_;
    Node node_;
    OverlayList<M> overlays_;
    std::vector<Subscription<M>> subscriptions_;
    Cursor cursor_;
    float scale_ = 1.0f;
    bool redraw_ = true;
    int rebuilds_ = 0;
    SteadyClock steady_clock_;
    NoClipboard no_clipboard_;
    ShellServices services_;
    CursorControl* cursor_control_ = nullptr;
    uint8_t held_ = 0;            // buttons pressed and not released, one bit each
    uint8_t released_early_ = 0;  // buttons released when the focus went, still down for the window
};

}  // namespace ui
