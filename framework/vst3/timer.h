#pragma once
// A periodic call on the host's main thread: through the run loop the host offers with its
// context (IRunLoop), else, on Windows, through a thread timer of the main thread's message
// loop. Without either it stays idle. Main thread.
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "framework/vst3/com.h"

namespace plug::vst3 {

class MainThreadTimer {
public:
    explicit MainThreadTimer(std::function<void()> tick) : tick_(std::move(tick)) {}
    MainThreadTimer(const MainThreadTimer&) = delete;
    MainThreadTimer& operator=(const MainThreadTimer&) = delete;
    ~MainThreadTimer() { stop(); }

    // Takes the run loop of the first of `hosts` that offers one, else the platform's timer.
    void start(std::initializer_list<v3_funknown**> hosts, uint32_t period_ms);
    void stop();
    bool running() const;

    void tick() {
        if (tick_) tick_();
    }

private:
    std::function<void()> tick_;
    HostRef<v3_run_loop> run_loop_;
    v3_timer_handler** handler_ = nullptr;  // our handler object, registered with `run_loop_`
    uintptr_t platform_timer_ = 0;
};

}  // namespace plug::vst3
