#pragma once
// Waiting in tests for what another thread does: every wait has a deadline, so a test fails (and
// says so) instead of hanging when the awaited thing never comes.
#include <chrono>
#include <functional>
#include <thread>

namespace ui::testing {

// Polls `done` until it holds or `seconds` pass; whether it held.
inline bool wait_until(const std::function<bool()>& done, double seconds = 10.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace ui::testing
