/*
 * Runs the plug-in's editor in a window the host provides and carries its parameter edits back to
 * the host. The tables at the end route host calls here: create makes the editor and its timer,
 * set_parent gives it a window, and destroy takes both down. Edits go the other way: gesture calls
 * only mark slots_, and drain, called from process or flush, takes the marks, sets the parameters
 * and sends the events. host_open_ records which gestures the host has heard begin, so begins and
 * ends stay paired across drains. ids_, slots_ and host_open_ are all indexed by map position.
 */
#include "framework/clap/clap_gui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "framework/clap/adapter.h"
#include "framework/clap/param_values.h"
#include "framework/params/log.h"

namespace plug::clap_adapter {
namespace {

constexpr std::string_view kLogTarget = "plug::clap";

#ifdef _WIN32
// The one window system this build supports. It has to match the field native_parent reads below,
// since clap_window_t keeps its handles in a union.
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
uintptr_t native_parent(const clap_window_t& window) { return reinterpret_cast<uintptr_t>(window.win32); }
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
uintptr_t native_parent(const clap_window_t& window) { return uintptr_t(window.x11); }
#endif

// Runs an editor call; whatever it throws stays on this side of the host.
template <class F>
auto guarded(const char* what, F&& call, decltype(call()) fallback) -> decltype(call()) {
    // The fallback has the call's own return type, so lambdas around calls that return nothing end
    // with `return true`, and false then means that the call threw.
    try {
        return call();
    } catch (const std::exception& error) {
        log(LogLevel::Error, kLogTarget, std::string(what) + ": " + error.what());
    } catch (...) {
        log(LogLevel::Error, kLogTarget, what);
    }
    return fallback;
}

// size is that of the whole event, not of the header, because the host copies events by it. The
// time is always 0, which puts editor changes at the start of the block.
clap_event_header_t event_header(uint32_t size, uint16_t type) {
    return clap_event_header_t{size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

}  // namespace

ClapGui::ClapGui(const clap_host_t* host, Plugin& plugin, const ParamMap& map)
    : host_(host), plugin_(plugin), map_(map), positions_(map), slots_(map.size()), host_open_(map.size(), 0) {
    // Hashed once here, so that drain does not have to hash strings on the audio thread.
    ids_.reserve(map_.size());
    for (const ParamEntry& entry : map_) ids_.push_back(hash_param_id(entry.id));
}

ClapGui::~ClapGui() { destroy(); }

void ClapGui::init() {
    if (host_ && host_->get_extension) {
        host_gui_ = static_cast<const clap_host_gui_t*>(host_->get_extension(host_, CLAP_EXT_GUI));
        host_timer_ = static_cast<const clap_host_timer_support_t*>(host_->get_extension(host_, CLAP_EXT_TIMER_SUPPORT));
        host_params_ = static_cast<const clap_host_params_t*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
    }
    // Makes an editor and drops it at once, only to learn whether the plug-in has one. The editor
    // that is shown is made later by create, so building one must be repeatable and must not need
    // a window.
    has_editor_ = guarded("the editor could not be made", [this] { return plugin_.create_editor(*this) != nullptr; }, false);
}

// ---- clap.gui

bool ClapGui::is_api_supported(const char* api, bool is_floating) {
    return api && !is_floating && std::strcmp(api, kWindowApi) == 0;
}

const char* ClapGui::preferred_api() { return kWindowApi; }

bool ClapGui::create(const char* api, bool is_floating) {
    // One editor at a time: a second create is refused until destroy has run.
    if (editor_ || !is_api_supported(api, is_floating)) return false;
    // The editor draws and reads its input from the host's timer; without one it would freeze.
    if (!host_timer_ || !host_timer_->register_timer || !host_timer_->unregister_timer) {
        log(LogLevel::Error, kLogTarget, "the host offers no timer: the editor cannot run");
        return false;
    }
    editor_ = guarded("the editor could not be made", [this] { return plugin_.create_editor(*this); },
                      std::unique_ptr<Editor>());
    if (!editor_) return false;
    clap_id id = CLAP_INVALID_ID;
    // The timer comes after the editor, so a plug-in that returns none leaves no timer behind. If
    // the host refuses or hands out no valid id, the editor goes again and the next create starts
    // afresh.
    if (!host_timer_->register_timer(host_, kTimerPeriodMs, &id) || id == CLAP_INVALID_ID) {
        log(LogLevel::Error, kLogTarget, "the host refused the editor's timer");
        editor_.reset();
        return false;
    }
    timer_id_ = id;
    return true;
}

// Takes things down in reverse: the timer first, so no tick reaches a closing editor, then the
// editor, then its open gestures. A second call finds no timer and no editor, so the destructor
// may call this after the host already has. host_timer_ needs no check, because create tested it
// before it got an id.
void ClapGui::destroy() {
    if (timer_id_ != CLAP_INVALID_ID) {
        host_timer_->unregister_timer(host_, timer_id_);
        timer_id_ = CLAP_INVALID_ID;
    }
    // Widgets end the gestures they hold while the editor closes; whatever stays open ends here.
    editor_.reset();
    attached_ = false;
    close_open_gestures();
}

bool ClapGui::set_scale(double scale) {
    return editor_ && guarded("set_scale", [&] { return editor_->set_scale(scale); }, false);
}

bool ClapGui::get_size(uint32_t& width, uint32_t& height) const {
    if (!editor_) return false;
    // A zero side counts as failure, and width and height are then left as they were.
    const EditorSize size = guarded("get_size", [&] { return editor_->size(); }, EditorSize{});
    if (size.width == 0 || size.height == 0) return false;
    width = size.width;
    height = size.height;
    return true;
}

bool ClapGui::can_resize() const {
    return editor_ && guarded("can_resize", [&] { return editor_->can_resize(); }, false);
}

bool ClapGui::adjust_size(uint32_t& width, uint32_t& height) const {
    if (!editor_) return false;
    // width and height go in as the host's wish and come out as the nearest size the editor
    // reports. They are overwritten only once the answer is known to be usable.
    const EditorSize size = guarded("adjust_size", [&] { return editor_->adjust_size({width, height}); }, EditorSize{});
    if (size.width == 0 || size.height == 0) return false;
    width = size.width;
    height = size.height;
    return true;
}

bool ClapGui::set_size(uint32_t width, uint32_t height) {
    return editor_ && guarded("set_size", [&] { return editor_->set_size({width, height}); }, false);
}

bool ClapGui::set_parent(const clap_window_t& window) {
    // The name is compared before native_parent reads the union, as a handle of another window
    // system would be misread.
    if (!editor_ || !window.api || std::strcmp(window.api, kWindowApi) != 0) return false;
    const bool opened =
        guarded("the editor could not open its window", [&] { return editor_->attach(native_parent(window)); }, false);
    // A second parent is refused; the window in the first stays open.
    attached_ = attached_ || opened;
    return opened;
}

bool ClapGui::show(bool visible) {
    // Without a window (set_parent failed, or never came) there is nothing to show.
    if (!editor_ || !attached_) return false;
    return guarded("show", [&] { editor_->set_visible(visible); return true; }, false);
}

void ClapGui::on_timer(clap_id timer_id) {
    // Ticks for another timer, or ones that arrive after destroy, are ignored.
    if (!editor_ || timer_id != timer_id_) return;
    guarded("idle", [&] { editor_->idle(); return true; }, false);
}

bool ClapGui::request_resize(EditorSize size) {
    // The result is the host's answer; a host without this interface counts as a refusal.
    if (!host_gui_ || !host_gui_->request_resize) return false;
    return host_gui_->request_resize(host_, size.width, size.height);
}

// ---- gestures: GUI thread in, process or flush out

int ClapGui::index_of(const Param& param) const { return positions_.index_of(param); }

void ClapGui::published() {
    // A batch waits for its end before anyone may take it.
    if (!slots_.in_batch()) request_flush();
}

void ClapGui::request_flush() {
    // While processing, the next block takes the gestures; otherwise the host has to flush.
    if (!processing_.load(std::memory_order_acquire) && host_params_ && host_params_->request_flush) {
        host_params_->request_flush(host_);
    }
}

void ClapGui::begin_batch() { slots_.begin_batch(); }

void ClapGui::end_batch() {
    // A batch leads to at most one flush request, however many parameters changed inside it.
    if (slots_.end_batch()) request_flush();
}

void ClapGui::begin_gesture(const Param& param) {
    const int index = index_of(param);
    if (index >= 0 && slots_.begin_gesture(size_t(index))) published();
}

void ClapGui::set_normalized(const Param& param, float normalized) {
    const int index = index_of(param);
    // clamp passes NaN through unchanged, so it has to be refused before; a plain overshoot such
    // as 1.3 simply becomes 1.0.
    if (index < 0 || !std::isfinite(normalized)) return;
    // Hosts see stepped parameters as step indices; both sides keep the same step.
    const float clamped = std::clamp(normalized, 0.0f, 1.0f);
    // The parameter itself is not touched here. drain sets it on the side that takes the gestures,
    // so the edit lands between blocks and not in the middle of one.
    slots_.set(size_t(index), from_clap_value(param, to_clap_value(param, clamped)));
    published();
}

void ClapGui::end_gesture(const Param& param) {
    // An end without its begin would reach the host unmatched.
    const int index = index_of(param);
    if (index >= 0 && slots_.end_gesture(size_t(index))) published();
}

void ClapGui::close_open_gestures() {
    // Wrapped in a batch so that all the ends become visible together and the host is asked once,
    // not once per parameter.
    slots_.begin_batch();
    for (uint32_t i = 0; i < map_.size(); ++i) slots_.end_gesture(i);
    if (slots_.end_batch()) request_flush();
}

float ClapGui::value(uint32_t index) const {
    if (index >= map_.size()) return 0.0f;
    const Param& param = *map_[index].param;
    // A value still waiting wins over the parameter's own, so the host does not read the old one
    // between an edit and the next drain.
    const std::optional<float> waiting = slots_.latest(index);
    return waiting ? param.settled_normalized(*waiting) : param.normalized_value();
}

// Both callers hold the busy guard, which is what lets host_open_ be plain data although process
// and flush may run on different threads. With no output list the parameters and host_open_ are
// still updated and only the events are left out.
void ClapGui::drain(const clap_output_events_t* out) {
    const bool can_send = out && out->try_push;
    const auto send_gesture = [&](clap_id id, uint16_t type) {
        if (!can_send) return;
        clap_event_param_gesture_t event{};
        event.header = event_header(sizeof event, type);
        event.param_id = id;
        out->try_push(out, &event.header);
    };
    // Between two drains a parameter may have seen several gestures; the host hears them folded
    // into one begin, the latest value and one end, or an end and a new begin where one ended and
    // another began. Every gesture it hears carries the value.
    slots_.take([&](size_t index, uint8_t marks, float normalized) {
        Param& param = *map_[index].param;
        const clap_id id = ids_[index];
        const auto send_value = [&] {
            if (!can_send) return;
            clap_event_param_value_t event{};
            event.header = event_header(sizeof event, CLAP_EVENT_PARAM_VALUE);
            event.param_id = id;
            event.cookie = nullptr;
            // The -1 fields are CLAP's wildcards: the value applies to the parameter as a whole
            // and not to a single note.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = to_clap_value(param, normalized);
            out->try_push(out, &event.header);
        };
        // The marks tell what happened since the last drain, host_open_ what the host knew before
        // it. A whole click between two drains has began, value and ended and gives begin, value,
        // end. A longer drag gives begin and value first, then values alone, then an end.
        const bool began = marks & EditMarks::kBegan, ended = marks & EditMarks::kEnded,
                   changed = marks & EditMarks::kValue;
        if (changed) param.set_normalized(normalized);
        // The host still holds the earlier gesture open, and that one ended before another began.
        // It is closed first with the latest value; the new gesture opens below and gets the same
        // value, so neither is empty.
        if (host_open_[index] && ended && began) {
            if (changed) send_value();
            send_gesture(id, CLAP_EVENT_PARAM_GESTURE_END);
            host_open_[index] = 0;
        }
        // Skipped when the host already has the gesture open, so it never hears two begins in a
        // row.
        if (began && !host_open_[index]) {
            send_gesture(id, CLAP_EVENT_PARAM_GESTURE_BEGIN);
            host_open_[index] = 1;
        }
        if (changed) send_value();
        // kOpen means a gesture is still held now, so the end seen belongs to an earlier one. For
        // begin, end, begin between two drains the host hears one begin and the value, and the end
        // follows in a later drain.
        if (host_open_[index] && ended && !(marks & EditMarks::kOpen)) {
            send_gesture(id, CLAP_EVENT_PARAM_GESTURE_END);
            host_open_[index] = 0;
        }
    });
}

// ---- the extension tables

const clap_plugin_gui_t ClapPlugin::gui_ext = {
    [](const clap_plugin_t*, const char* api, bool is_floating) { return ClapGui::is_api_supported(api, is_floating); },
    [](const clap_plugin_t*, const char** api, bool* is_floating) {
        if (!api || !is_floating) return false;
        *api = ClapGui::preferred_api();
        *is_floating = false;
        return true;
    },
    [](const clap_plugin_t* p, const char* api, bool is_floating) { return self(p).gui_.create(api, is_floating); },
    [](const clap_plugin_t* p) { self(p).gui_.destroy(); },
    [](const clap_plugin_t* p, double scale) { return self(p).gui_.set_scale(scale); },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
        return width && height && self(p).gui_.get_size(*width, *height);
    },
    [](const clap_plugin_t* p) { return self(p).gui_.can_resize(); },
    [](const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
        if (!hints) return false;
        // Both directions are free and no ratio is kept, so the ratio fields carry no meaning.
        // Limits the editor sets itself are applied through adjust_size.
        hints->can_resize_horizontally = true;
        hints->can_resize_vertically = true;
        hints->preserve_aspect_ratio = false;
        hints->aspect_ratio_width = 0;
        hints->aspect_ratio_height = 0;
        return true;
    },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
        return width && height && self(p).gui_.adjust_size(*width, *height);
    },
    [](const clap_plugin_t* p, uint32_t width, uint32_t height) { return self(p).gui_.set_size(width, height); },
    [](const clap_plugin_t* p, const clap_window_t* window) { return window && self(p).gui_.set_parent(*window); },
    // Floating windows are not offered, so there is nothing to stay on top of.
    [](const clap_plugin_t*, const clap_window_t*) { return false; },
    [](const clap_plugin_t*, const char*) {},
    [](const clap_plugin_t* p) { return self(p).gui_.show(true); },
    [](const clap_plugin_t* p) { return self(p).gui_.show(false); },
};

// Offered only together with gui_ext, as the editor's idle work is the only thing that runs on it.
const clap_plugin_timer_support_t ClapPlugin::timer_ext = {
    [](const clap_plugin_t* p, clap_id timer_id) { self(p).gui_.on_timer(timer_id); },
};

}  // namespace plug::clap_adapter
