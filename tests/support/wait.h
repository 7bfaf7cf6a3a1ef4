#pragma once
// Waiting in tests: every wait ends at a deadline, so a regression fails its test instead of
// hanging the whole run, and a loaded machine gets time instead of a fixed sleep's guess.
#include <chrono>
#include <thread>

namespace test_support {

// Long enough for a loaded CI machine; a condition that has not held by then never will.
inline constexpr std::chrono::milliseconds kDeadline{10000};

// Runs `step` (e.g. one turn of an event loop) and checks `done` until it holds or `deadline`
// passes; true when it held. Between rounds other threads get a millisecond.
template <class Done, class Step>
bool wait_until(Done&& done, Step&& step, std::chrono::milliseconds deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        step();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <class Done>
bool wait_until(Done&& done, std::chrono::milliseconds deadline = kDeadline) {
    return wait_until(done, [] {}, deadline);
}

// The same without sleeping, for a partner thread whose turn takes microseconds: yields until
// `done` holds or `deadline` passes; true when it held.
template <class Done>
bool spin_until(Done&& done, std::chrono::milliseconds deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace test_support
