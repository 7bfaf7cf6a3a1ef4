/*
 * Calls a function periodically on the main thread, through a host run loop or a Windows thread
 * timer. start() tries the hosts in order and keeps the first run loop that accepts the handler.
 * Each tick then goes from the handler, or from the Windows callback by way of the id map, to
 * MainThreadTimer::tick(). The host may share ownership of the handler, so stop() cuts the
 * handler's link to the timer and does not rely on its being destroyed.
 */
#include "framework/vst3/timer.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <map>
#endif

namespace plug::vst3 {
namespace {

// The handler the run loop holds. It may outlive the timer (the run loop may keep a reference
// after unregistering), so it only calls back while the timer is attached.
class TimerHandler final : public ComObject {
public:
    explicit TimerHandler(MainThreadTimer* timer) : timer_(timer) {}
    void detach() { timer_ = nullptr; }

    v3_result query(const v3_tuid iid, void** out) override {
        if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_timer_handler_iid)) return hand_out(face_, out);
        return kNoInterface;
    }

private:
    static const v3_timer_handler_cpp* vtable() {
        static const v3_timer_handler_cpp table = [] {
            v3_timer_handler_cpp t{};
            fill_unknown(t);
            t.timer.on_timer = [](void* self) {
                if (MainThreadTimer* timer = impl_of<TimerHandler>(self).timer_) timer->tick();
            };
            return t;
        }();
        return &table;
    }

    MainThreadTimer* timer_;
    Face face_{vtable(), this, this};
};

// Valid only for a pointer that came from a TimerHandler's query, as the cast is unchecked.
TimerHandler& handler_object(v3_timer_handler** handler) {
    return *static_cast<TimerHandler*>(reinterpret_cast<Face*>(handler)->object);
}

#ifdef _WIN32
// Windows passes the callback an id and no user pointer, so this map leads back to the timer. It
// has no lock and belongs to the main thread.
std::map<UINT_PTR, MainThreadTimer*>& platform_timers() {
    static std::map<UINT_PTR, MainThreadTimer*> timers;
    return timers;
}

void CALLBACK on_platform_timer(HWND, UINT, UINT_PTR id, DWORD) {
    // KillTimer does not remove a timer message already in the queue, so an id may arrive after
    // its entry is gone.
    const auto it = platform_timers().find(id);
    if (it != platform_timers().end()) it->second->tick();
}
#endif

}  // namespace

void MainThreadTimer::start(std::initializer_list<v3_funknown**> hosts, uint32_t period_ms) {
    stop();
    for (v3_funknown** host : hosts) {
        auto loop = query_host<v3_run_loop>(host, v3_run_loop_iid);
        if (!loop) continue;
        run_loop_.adopt(loop);
        TimerHandler* handler = nullptr;
        try {
            handler = new TimerHandler(this);
        } catch (...) {
            run_loop_.reset();
            // Out of memory ends the attempt with the timer idle; the remaining hosts and the
            // platform timer are not tried.
            return;
        }
        void* face = nullptr;
        handler->query(v3_timer_handler_iid, &face);
        // Drops the creation count; the one taken by the query stays with handler_ until stop().
        handler->release();
        handler_ = static_cast<v3_timer_handler**>(face);
        if (run_loop_->register_timer(run_loop_.get(), handler_, period_ms) == kOk) return;
        // A host that refused may still hold a reference, so the handler is detached before the
        // next host is tried.
        handler_object(handler_).detach();
        v3_cpp_obj_unref(handler_);
        handler_ = nullptr;
        run_loop_.reset();
    }
#ifdef _WIN32
    // Without a window Windows ignores the id passed in and returns a new one, or 0 on failure.
    platform_timer_ = SetTimer(nullptr, 0, period_ms, on_platform_timer);
    if (!platform_timer_) return;
    try {
        platform_timers()[platform_timer_] = this;
    } catch (...) {
        // Without a map entry the callback could not find this timer, so it must not go on firing.
        KillTimer(nullptr, platform_timer_);
        platform_timer_ = 0;
    }
#endif
}

void MainThreadTimer::stop() {
    if (handler_) {
        // Detached first, so that a call the run loop makes while unregistering does nothing. Our
        // own count is released last, which keeps the handler valid throughout. With nothing
        // running, stop() changes nothing.
        handler_object(handler_).detach();
        run_loop_->unregister_timer(run_loop_.get(), handler_);
        v3_cpp_obj_unref(handler_);
        handler_ = nullptr;
    }
    run_loop_.reset();
#ifdef _WIN32
    if (platform_timer_) {
        KillTimer(nullptr, platform_timer_);
        platform_timers().erase(platform_timer_);
        platform_timer_ = 0;
    }
#endif
}

bool MainThreadTimer::running() const { return handler_ != nullptr || platform_timer_ != 0; }

}  // namespace plug::vst3
