#pragma once
// A CLAP host as far as the built plug-in's editor needs one: timer-support, gui and params, on the
// calling thread, recording the parameter events the plug-in sends it. For the editor's tests and
// benchmarks.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include <clap/events.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

namespace clap_gui_test {

struct Sent {
    uint16_t type = 0;
    clap_id id = 0;
    double value = 0.0;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// A host as far as the editor needs one. Main thread, except the output events and request_flush.
struct FakeHost {
    FakeHost() {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "clap gui test host";
        host.vendor = "Molvaneth";
        host.url = "";
        host.version = "1";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto& self = of(h);
            if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return self.offer_timer ? &timer_ext : nullptr;
            if (!std::strcmp(id, CLAP_EXT_GUI)) return &gui_ext;
            if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &params_ext;
            return nullptr;
        };
        host.request_restart = [](const clap_host_t*) {};
        host.request_process = [](const clap_host_t*) {};
        host.request_callback = [](const clap_host_t*) {};
        out.ctx = this;
        out.try_push = [](const clap_output_events_t* list, const clap_event_header_t* e) {
            auto& self = *static_cast<FakeHost*>(list->ctx);
            if (self.sent_count >= self.sent.size()) return false;
            Sent s{e->type, 0, 0.0};
            if (e->type == CLAP_EVENT_PARAM_VALUE) {
                s.id = reinterpret_cast<const clap_event_param_value_t*>(e)->param_id;
                s.value = reinterpret_cast<const clap_event_param_value_t*>(e)->value;
            } else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END) {
                s.id = reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id;
            }
            self.sent[self.sent_count.load()] = s;
            self.sent_count.fetch_add(1, std::memory_order_release);
            return true;
        };
    }
    static FakeHost& of(const clap_host_t* h) { return *static_cast<FakeHost*>(h->host_data); }
    std::vector<Sent> received() const { return {sent.begin(), sent.begin() + long(sent_count.load())}; }

    static const clap_host_timer_support_t timer_ext;
    static const clap_host_gui_t gui_ext;
    static const clap_host_params_t params_ext;

    clap_host_t host{};
    clap_output_events_t out{};
    bool offer_timer = true;
    // Whether the host grants the editor's resize requests (it then takes the size it asked for).
    bool grant_resize = false;
    std::vector<clap_id> timers;
    clap_id next_timer = 1;
    uint32_t timer_period = 0;
    std::atomic<int> flush_requests{0};
    // Written by whichever thread processes; sized up front so that pushing never allocates.
    std::array<Sent, 4096> sent{};
    std::atomic<size_t> sent_count{0};
};

inline const clap_host_timer_support_t FakeHost::timer_ext = {
    [](const clap_host_t* h, uint32_t period_ms, clap_id* id) {
        auto& self = of(h);
        self.timer_period = period_ms;
        *id = self.next_timer++;
        self.timers.push_back(*id);
        return true;
    },
    [](const clap_host_t* h, clap_id id) {
        auto& timers = of(h).timers;
        const auto it = std::find(timers.begin(), timers.end(), id);
        if (it == timers.end()) return false;
        timers.erase(it);
        return true;
    }};
inline const clap_host_gui_t FakeHost::gui_ext = {
    [](const clap_host_t*) {},
    [](const clap_host_t* h, uint32_t, uint32_t) { return of(h).grant_resize; },
    [](const clap_host_t*) { return false; },
    [](const clap_host_t*) { return false; },
    [](const clap_host_t*, bool) {}};
inline const clap_host_params_t FakeHost::params_ext = {
    [](const clap_host_t*, clap_param_rescan_flags) {},
    [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [](const clap_host_t* h) { of(h).flush_requests.fetch_add(1); }};

}  // namespace clap_gui_test
