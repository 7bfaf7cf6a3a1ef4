/*
 * Shows the plug-in's editor to a VST3 host as a view and carries the editor's edits back to the
 * host. create() makes the view with its first editor, attached() opens it in the host's window,
 * and close_editor() ends it. While attached, a timer and, where possible, a watch on the editor's
 * input descriptor both lead to idle(). In the other direction the editor calls the gesture
 * methods, which look up the parameter's host id and pass it to the controller. open_ holds the
 * ids of gestures begun but not yet ended, so each can be closed with the editor.
 */
#include "framework/vst3/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "framework/params/log.h"
#include "framework/vst3/controller.h"

namespace plug::vst3 {
namespace {

// About 62 calls a second.
constexpr uint32_t kIdlePeriodMs = 16;

#ifdef _WIN32
constexpr const char* kNativeWindow = V3_VIEW_PLATFORM_TYPE_HWND;
#else
constexpr const char* kNativeWindow = V3_VIEW_PLATFORM_TYPE_X11;
#endif

// The null test comes first because strcmp must not be given a null pointer.
bool is_native(const char* type) { return type && std::strcmp(type, kNativeWindow) == 0; }

// An inverted rectangle counts as empty: left 100 and right 40 give width 0, where the bare cast
// of -60 would give 4294967236.
EditorSize size_of(const v3_view_rect& rect) {
    return {uint32_t(std::max(rect.right - rect.left, 0)), uint32_t(std::max(rect.bottom - rect.top, 0))};
}

// Runs an editor call; whatever it throws stays on this side of the host.
template <class F>
auto guarded(const char* what, F&& call, decltype(call()) fallback) -> decltype(call()) {
    // After a throw the caller goes on with the fallback, such as -1 for the input descriptor,
    // which then means there is nothing to watch.
    try {
        return call();
    } catch (const std::exception& error) {
        log(LogLevel::Error, "vst3", std::string(what) + ": " + error.what());
    } catch (...) {
        log(LogLevel::Error, "vst3", what);
    }
    return fallback;
}

// The handler the run loop holds. It may outlive the watch (the run loop may keep a reference
// after unregistering), so it only calls back while the watch is attached.
class InputHandler final : public ComObject {
public:
    explicit InputHandler(RunLoopInput* input) : input_(input) {}
    void detach() { input_ = nullptr; }

    v3_result query(const v3_tuid iid, void** out) override {
        if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_event_handler_iid)) return hand_out(face_, out);
        return kNoInterface;
    }

private:
    static const v3_event_handler_cpp* vtable() {
        static const v3_event_handler_cpp table = [] {
            v3_event_handler_cpp t{};
            fill_unknown(t);
            // The descriptor is ignored, since a handler is registered for just one.
            t.handler.on_fd_is_set = [](void* self, int) {
                if (RunLoopInput* input = impl_of<InputHandler>(self).input_) input->fire();
            };
            return t;
        }();
        return &table;
    }

    RunLoopInput* input_;
    Face face_{vtable(), this, this};
};

// Valid only for a pointer that came from an InputHandler's query, as the cast is unchecked.
InputHandler& handler_object(v3_event_handler** handler) {
    return *static_cast<InputHandler*>(reinterpret_cast<Face*>(handler)->object);
}

}  // namespace

// ---- RunLoopInput

bool RunLoopInput::start(std::initializer_list<v3_funknown**> hosts, int fd) {
    stop();
    // Comes after stop(), so a negative descriptor also ends an earlier watch.
    if (fd < 0) return false;
    for (v3_funknown** host : hosts) {
        auto loop = query_host<v3_run_loop>(host, v3_run_loop_iid);
        if (!loop) continue;
        run_loop_.adopt(loop);
        InputHandler* handler = nullptr;
        try {
            handler = new InputHandler(this);
        } catch (...) {
            run_loop_.reset();
            return false;
        }
        void* face = nullptr;
        handler->query(v3_event_handler_iid, &face);
        handler->release();
        handler_ = static_cast<v3_event_handler**>(face);
        if (run_loop_->register_event_handler(run_loop_.get(), handler_, fd) == kOk) return true;
        // This host refused the descriptor. The handler is cut off in case the host kept a
        // reference, and the next host gets a new one.
        handler_object(handler_).detach();
        v3_cpp_obj_unref(handler_);
        handler_ = nullptr;
        run_loop_.reset();
    }
    // No host took the watch. The caller need not act on this, because the timer calls idle() as
    // well.
    return false;
}

void RunLoopInput::stop() {
    if (handler_) {
        // Detaching first makes a late call from the run loop harmless, and our count goes only
        // after the run loop has been told.
        handler_object(handler_).detach();
        run_loop_->unregister_event_handler(run_loop_.get(), handler_);
        v3_cpp_obj_unref(handler_);
        handler_ = nullptr;
    }
    run_loop_.reset();
}

// ---- PlugView

PlugView* PlugView::create(ComObject& owner, ControllerCore& controller, Plugin& plugin, const ParamTable& table,
                           ComObject* plugin_owner) {
    // The view is its own EditorHost, so it exists before the editor it asks for.
    PlugView* view = nullptr;
    try {
        view = new PlugView(owner, controller, plugin, table, plugin_owner);
        view->editor_ = plugin.create_editor(*view);
    } catch (...) {
    }
    // Reached after an exception too. If the view itself could not be made there is nothing to
    // release; if the editor threw or came back null, the view is given up and the caller gets
    // null.
    if (view && !view->editor_) {
        view->release();
        view = nullptr;
    }
    return view;
}

PlugView::PlugView(ComObject& owner, ControllerCore& controller, Plugin& plugin, const ParamTable& table,
                   ComObject* plugin_owner)
    : owner_(owner),
      plugin_owner_(plugin_owner),
      controller_(controller),
      plugin_(plugin),
      table_(table),
      timer_([this] { idle(); }),
      input_([this] { idle(); }),
      view_face_{view_vtable(), this, this},
      scale_face_{scale_vtable(), this, this} {
    // Both counts are given back in the destructor, after the last use of the references stored
    // above. plugin_owner may be null.
    owner_.add_ref();
    if (plugin_owner_) plugin_owner_->add_ref();
}

PlugView::~PlugView() {
    // Closing the editor may still end edits through the controller, so it comes first. The owners
    // are released last, because that can destroy what this view refers to.
    close_editor();
    frame_.reset();
    if (plugin_owner_) plugin_owner_->release();
    owner_.release();
}

v3_result PlugView::query(const v3_tuid iid, void** out) {
    // Each interface has its own face, because its table is different; both lead to this one
    // object and its one count.
    if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_view_iid)) return hand_out(view_face_, out);
    if (same_iid(iid, v3_plugin_view_content_scale_iid)) return hand_out(scale_face_, out);
    return kNoInterface;
}

v3_result PlugView::attached(void* parent, const char* type) {
    // A second attach without removed() between is refused and leaves the open editor as it is.
    if (!parent || !is_native(type) || attached_) return kFalse;
    const bool opened = guarded(
        "the editor could not open its window",
        [&] {
            // A view that was removed and comes back gets a new editor.
            if (!editor_) editor_ = plugin_.create_editor(*this);
            if (!editor_) return false;
            // Set before attach, so the window opens at the right scale. The value may have
            // arrived before this editor existed; 0 or less means there is none to apply.
            if (scale_ > 0.0) editor_->set_scale(scale_);
            if (!editor_->attach(reinterpret_cast<uintptr_t>(parent))) return false;
            editor_->set_visible(true);
            return true;
        },
        false);
    if (!opened) {
        // Drops the editor as well, so a later attempt starts with a new one and not with a
        // half-opened one.
        close_editor();
        return kFalse;
    }
    // Set only once the window is open: idle() and set_frame() take it as leave to use the editor
    // or start the run loop.
    attached_ = true;
    start_run_loop();
    return kOk;
}

v3_result PlugView::removed() {
    if (!attached_) return kFalse;
    close_editor();
    return kOk;
}

void PlugView::close_editor() {
    // The run loop lets go of the editor's connection before the editor closes it.
    input_.stop();
    timer_.stop();
    // Cleared before the editor goes, so that a call arriving while it closes neither idles it nor
    // starts the run loop again.
    attached_ = false;
    // Widgets end the gestures they hold while the editor closes; whatever stays open ends here.
    guarded("the editor did not close cleanly", [&] { editor_.reset(); return true; }, false);
    // After editor_.reset(), since gestures the widgets end themselves take their ids out of
    // open_. Closing the rest keeps the host from waiting on an edit that will not end.
    while (!open_.empty()) {
        controller_.end_edit(open_.back());
        open_.pop_back();
    }
}

void PlugView::idle() {
    // An edit published just as processing stopped may still wait; it applies now.
    controller_.apply_waiting_edits();
    // The editor exists from create() on, before it has a window, so attached_ is tested as well.
    if (editor_ && attached_) guarded("idle", [&] { editor_->idle(); return true; }, false);
}

v3_result PlugView::get_size(v3_view_rect* rect) const {
    if (!rect || !editor_) return kFalse;
    const EditorSize size = guarded("get_size", [&] { return editor_->size(); }, EditorSize{});
    // An empty size is reported as failure, so the host does not lay out a window of no extent.
    if (size.width == 0 || size.height == 0) return kFalse;
    *rect = v3_view_rect{0, 0, int32_t(size.width), int32_t(size.height)};
    return kOk;
}

v3_result PlugView::on_size(const v3_view_rect* rect) {
    if (!rect) return kInvalidArgument;
    if (!editor_) return kFalse;
    // Only width and height are passed on; the rectangle's position is dropped.
    return guarded("on_size", [&] { return editor_->set_size(size_of(*rect)); }, false) ? kOk : kFalse;
}

v3_result PlugView::set_frame(v3_plugin_frame** frame) {
    // Replaced before start_run_loop(), which reads frame_ to find the new run loop.
    frame_.reset(frame);
    // The run loop comes with the frame; an attached editor moves to the new one.
    if (attached_) start_run_loop();
    return kOk;
}

v3_result PlugView::can_resize() const {
    return editor_ && guarded("can_resize", [&] { return editor_->can_resize(); }, false) ? kTrue : kFalse;
}

v3_result PlugView::check_size_constraint(v3_view_rect* rect) const {
    if (!rect) return kInvalidArgument;
    if (!editor_) return kFalse;
    const EditorSize size = guarded("check_size_constraint", [&] { return editor_->adjust_size(size_of(*rect)); },
                                    EditorSize{});
    if (size.width == 0 || size.height == 0) return kFalse;
    // The top left corner stays and the other one moves. With left 10 and top 20, an editor that
    // settles on 800 by 600 gives right 810 and bottom 620.
    rect->right = rect->left + int32_t(size.width);
    rect->bottom = rect->top + int32_t(size.height);
    return kOk;
}

v3_result PlugView::set_content_scale(float scale) {
    // A refused scale is not kept for the next editor either.
    const bool accepted = editor_ ? guarded("set_content_scale_factor", [&] { return editor_->set_scale(scale); }, false)
                                  : editor_scale_supported(scale);
    if (!accepted) return kFalse;
    // Kept for attached(), which applies it to the editor it opens, also when that is a new one.
    scale_ = scale;
    return kOk;
}

void PlugView::start_run_loop() {
    // The frame's run loop, else one the host offers with its context, else the platform's.
    v3_funknown** frame = reinterpret_cast<v3_funknown**>(frame_.get());
    // Starting stops what ran before, so a new frame moves the timer over and leaves no second
    // one. The order of the list is the order of preference.
    timer_.start({frame, controller_.host_context()}, kIdlePeriodMs);
    // Input is handled as it arrives where the host watches the editor's connection; the timer
    // alone handles it otherwise, a frame later.
    const int fd = editor_ ? guarded("input_fd", [&] { return editor_->input_fd(); }, -1) : -1;
    // The watch starts anew for the same reason; an editor without a descriptor ends an earlier
    // watch.
    if (fd >= 0) {
        input_.start({frame, controller_.host_context()}, fd);
    } else {
        input_.stop();
    }
}

bool PlugView::request_resize(EditorSize size) {
    if (!frame_ || !editor_) return false;
    v3_view_rect rect{0, 0, int32_t(size.width), int32_t(size.height)};
    // The host may call on_size() or even removed() before this returns, so editor_ is tested
    // again afterwards. A refusal leaves the editor at its old size.
    if (frame_->resize_view(frame_.get(), reinterpret_cast<v3_plugin_view**>(&view_face_), &rect) != kOk) {
        return false;
    }
    // Hosts answer with onSize; for those that do not, the editor takes the size itself.
    if (editor_ && !(editor_->size() == size)) editor_->set_size(size);
    return true;
}

void PlugView::begin_gesture(const Param& param) {
    const HostParam* host = table_.find(param);
    // A second begin for an open gesture is ignored, as the host would otherwise see two begins
    // and one end.
    if (!host || std::find(open_.begin(), open_.end(), host->id) != open_.end()) return;
    try {
        // Recorded before the host hears of it. If the list cannot grow, no begin is sent, so none
        // is left without an end.
        open_.push_back(host->id);
    } catch (...) {
        return;
    }
    controller_.begin_edit(host->id);
}

void PlugView::set_normalized(const Param& param, float normalized) {
    // NaN and infinities stop here and do not reach the host or its automation.
    if (!std::isfinite(normalized)) return;
    if (const HostParam* host = table_.find(param)) controller_.perform_edit(host->id, normalized);
}

void PlugView::begin_batch() { controller_.begin_edit_batch(); }

void PlugView::end_batch() { controller_.end_edit_batch(); }

void PlugView::end_gesture(const Param& param) {
    const HostParam* host = table_.find(param);
    if (!host) return;
    // An end without its begin would reach the host unmatched.
    const auto it = std::find(open_.begin(), open_.end(), host->id);
    if (it == open_.end()) return;
    // Taken out before the host is told, so an editor closed from within that call does not end
    // this gesture again.
    open_.erase(it);
    controller_.end_edit(host->id);
}

const v3_plugin_view_cpp* PlugView::view_vtable() {
    static const v3_plugin_view_cpp table = [] {
        using V = PlugView;
        v3_plugin_view_cpp t{};
        fill_unknown(t);
        // The same test as in attached(), so a type accepted here is not turned down there for its
        // name.
        t.view.is_platform_type_supported = [](void*, const char* type) -> v3_result {
            return is_native(type) ? kTrue : kFalse;
        };
        t.view.attached = [](void* self, void* parent, const char* type) {
            return impl_of<V>(self).attached(parent, type);
        };
        t.view.removed = [](void* self) { return impl_of<V>(self).removed(); };
        // Wheel and keys are reported as not handled, which leaves them to the host.
        t.view.on_wheel = [](void*, float) -> v3_result { return kFalse; };
        t.view.on_key_down = [](void*, int16_t, int16_t, int16_t) -> v3_result { return kFalse; };
        t.view.on_key_up = [](void*, int16_t, int16_t, int16_t) -> v3_result { return kFalse; };
        t.view.get_size = [](void* self, v3_view_rect* rect) { return impl_of<V>(self).get_size(rect); };
        t.view.on_size = [](void* self, v3_view_rect* rect) { return impl_of<V>(self).on_size(rect); };
        t.view.on_focus = [](void*, v3_bool) -> v3_result { return kOk; };
        t.view.set_frame = [](void* self, v3_plugin_frame** frame) { return impl_of<V>(self).set_frame(frame); };
        t.view.can_resize = [](void* self) { return impl_of<V>(self).can_resize(); };
        t.view.check_size_constraint = [](void* self, v3_view_rect* rect) {
            return impl_of<V>(self).check_size_constraint(rect);
        };
        return t;
    }();
    return &table;
}

// Content scale is an interface of its own in VST3, so it has a table and a face apart from the
// view's. The table is built once and shared by all views.
const v3_plugin_view_content_scale_cpp* PlugView::scale_vtable() {
    static const v3_plugin_view_content_scale_cpp table = [] {
        v3_plugin_view_content_scale_cpp t{};
        fill_unknown(t);
        t.scale.set_content_scale_factor = [](void* self, float scale) {
            return impl_of<PlugView>(self).set_content_scale(scale);
        };
        return t;
    }();
    return &table;
}

}  // namespace plug::vst3
