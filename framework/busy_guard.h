#pragma once
// Keeps initialize, reset and process of one instance apart. The audio thread only tries; the
// main thread waits a bounded time. Only a host that breaks the threading rules makes them meet.
#include <atomic>
#include <chrono>
#include <thread>

namespace plug {

class BusyGuard {
public:
    BusyGuard(std::atomic<bool>& busy, bool wait) : busy_(busy) {
        held_ = !busy_.exchange(true, std::memory_order_acquire);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!held_ && wait && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            held_ = !busy_.exchange(true, std::memory_order_acquire);
        }
    }
    ~BusyGuard() {
        if (held_) busy_.store(false, std::memory_order_release);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    explicit operator bool() const { return held_; }

private:
    std::atomic<bool>& busy_;
    bool held_ = false;
};

}  // namespace plug
