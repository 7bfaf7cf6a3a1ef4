#include "view.h"

#include <cstring>

#include "controller.h"

namespace plug::vst3 {
namespace {

constexpr uint32_t kIdlePeriodMs = 16;

#ifdef _WIN32
constexpr const char* kNativeWindow = V3_VIEW_PLATFORM_TYPE_HWND;
#else
constexpr const char* kNativeWindow = V3_VIEW_PLATFORM_TYPE_X11;
#endif

bool is_native(const char* type) { return type && std::strcmp(type, kNativeWindow) == 0; }

EditorSize size_of(const v3_view_rect& rect) {
    return {uint32_t(std::max(rect.right - rect.left, 0)), uint32_t(std::max(rect.bottom - rect.top, 0))};
}

}  // namespace

PlugView* PlugView::create(ComObject& owner, ControllerCore& controller, Plugin& plugin, const ParamTable& table) {
    // The view is its own EditorHost, so it exists before the editor it asks for.
    PlugView* view = nullptr;
    try {
        view = new PlugView(owner, controller, plugin, table, nullptr);
        view->editor_ = plugin.create_editor(*view);
    } catch (...) {
    }
    if (view && !view->editor_) {
        view->release();
        view = nullptr;
    }
    return view;
}

PlugView::PlugView(ComObject& owner, ControllerCore& controller, Plugin& plugin, const ParamTable& table,
                   std::unique_ptr<Editor> editor)
    : owner_(owner),
      controller_(controller),
      plugin_(plugin),
      table_(table),
      editor_(std::move(editor)),
      timer_([this] {
          if (editor_ && attached_) editor_->idle();
      }),
      view_face_{view_vtable(), this, this},
      scale_face_{scale_vtable(), this, this} {
    owner_.add_ref();
}

PlugView::~PlugView() {
    timer_.stop();
    editor_.reset();
    frame_.reset();
    owner_.release();
}

v3_result PlugView::query(const v3_tuid iid, void** out) {
    if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_view_iid)) return hand_out(view_face_, out);
    if (same_iid(iid, v3_plugin_view_content_scale_iid)) return hand_out(scale_face_, out);
    return kNoInterface;
}

v3_result PlugView::attached(void* parent, const char* type) {
    if (!parent || !is_native(type) || attached_) return kFalse;
    try {
        // A view that was removed and comes back gets a new editor.
        if (!editor_) editor_ = plugin_.create_editor(*this);
        if (!editor_) return kFalse;
        if (scale_ > 0.0) editor_->set_scale(scale_);
        if (!editor_->attach(reinterpret_cast<uintptr_t>(parent))) {
            editor_.reset();
            return kFalse;
        }
        editor_->set_visible(true);
    } catch (...) {
        editor_.reset();
        return kFalse;
    }
    attached_ = true;
    start_timer();
    return kOk;
}

v3_result PlugView::removed() {
    if (!attached_) return kFalse;
    timer_.stop();
    attached_ = false;
    editor_.reset();
    return kOk;
}

v3_result PlugView::get_size(v3_view_rect* rect) const {
    if (!rect || !editor_) return kFalse;
    const EditorSize size = editor_->size();
    *rect = v3_view_rect{0, 0, int32_t(size.width), int32_t(size.height)};
    return kOk;
}

v3_result PlugView::on_size(const v3_view_rect* rect) {
    if (!rect) return kInvalidArgument;
    if (!editor_) return kFalse;
    return editor_->set_size(size_of(*rect)) ? kOk : kFalse;
}

v3_result PlugView::set_frame(v3_plugin_frame** frame) {
    frame_.reset(frame);
    // The run loop comes with the frame; an attached editor moves to the new one.
    if (attached_) start_timer();
    return kOk;
}

v3_result PlugView::check_size_constraint(v3_view_rect* rect) const {
    if (!rect) return kInvalidArgument;
    if (!editor_) return kFalse;
    const EditorSize size = editor_->adjust_size(size_of(*rect));
    rect->right = rect->left + int32_t(size.width);
    rect->bottom = rect->top + int32_t(size.height);
    return kOk;
}

v3_result PlugView::set_content_scale(float scale) {
    if (!(scale > 0.0f)) return kFalse;
    scale_ = scale;
    if (!editor_) return kOk;
    return editor_->set_scale(scale) ? kOk : kFalse;
}

void PlugView::start_timer() {
    // The frame's run loop, else one the host offers with its context, else the platform's.
    timer_.start({reinterpret_cast<v3_funknown**>(frame_.get()), controller_.host_context()}, kIdlePeriodMs);
}

bool PlugView::request_resize(EditorSize size) {
    if (!frame_ || !editor_) return false;
    v3_view_rect rect{0, 0, int32_t(size.width), int32_t(size.height)};
    if (frame_->resize_view(frame_.get(), reinterpret_cast<v3_plugin_view**>(&view_face_), &rect) != kOk) {
        return false;
    }
    // Hosts answer with onSize; for those that do not, the editor takes the size itself.
    if (editor_ && !(editor_->size() == size)) editor_->set_size(size);
    return true;
}

void PlugView::begin_gesture(const Param& param) {
    if (const HostParam* host = table_.find(param)) controller_.begin_edit(host->id);
}

void PlugView::set_normalized(const Param& param, float normalized) {
    if (const HostParam* host = table_.find(param)) controller_.perform_edit(host->id, normalized);
}

void PlugView::end_gesture(const Param& param) {
    if (const HostParam* host = table_.find(param)) controller_.end_edit(host->id);
}

const v3_plugin_view_cpp* PlugView::view_vtable() {
    static const v3_plugin_view_cpp table = [] {
        using V = PlugView;
        v3_plugin_view_cpp t{};
        fill_unknown(t);
        t.view.is_platform_type_supported = [](void*, const char* type) -> v3_result {
            return is_native(type) ? kTrue : kFalse;
        };
        t.view.attached = [](void* self, void* parent, const char* type) {
            return impl_of<V>(self).attached(parent, type);
        };
        t.view.removed = [](void* self) { return impl_of<V>(self).removed(); };
        t.view.on_wheel = [](void*, float) -> v3_result { return kFalse; };
        t.view.on_key_down = [](void*, int16_t, int16_t, int16_t) -> v3_result { return kFalse; };
        t.view.on_key_up = [](void*, int16_t, int16_t, int16_t) -> v3_result { return kFalse; };
        t.view.get_size = [](void* self, v3_view_rect* rect) { return impl_of<V>(self).get_size(rect); };
        t.view.on_size = [](void* self, v3_view_rect* rect) { return impl_of<V>(self).on_size(rect); };
        t.view.on_focus = [](void*, v3_bool) -> v3_result { return kOk; };
        t.view.set_frame = [](void* self, v3_plugin_frame** frame) { return impl_of<V>(self).set_frame(frame); };
        t.view.can_resize = [](void* self) -> v3_result {
            const auto& editor = impl_of<V>(self).editor_;
            return editor && editor->can_resize() ? kTrue : kFalse;
        };
        t.view.check_size_constraint = [](void* self, v3_view_rect* rect) {
            return impl_of<V>(self).check_size_constraint(rect);
        };
        return t;
    }();
    return &table;
}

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
