#pragma once
// Races an editor against an audio thread: this thread (the GUI) sends editor actions one after
// another while another thread runs blocks flat out, and every block says whether it ran a state
// that no whole action left behind.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

struct ActionRace {
    int sent = 0;  // a loaded machine may leave time for fewer actions than asked
    int torn = 0;  // blocks that ran half of an action
};

// Sends actions 1..`actions` through `send`, for a few seconds at most. After each it waits until
// two more blocks ran, so that actions do not pile up in a queue. `block` runs one block and
// returns false when that block ran half of an action.
inline ActionRace race_actions_against_blocks(int actions, const std::function<void(int)>& send,
                                              const std::function<bool()>& block) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::atomic<bool> sending{true};
    std::atomic<int> blocks{0};
    ActionRace race;
    std::thread audio([&] {
        for (bool last = false; !last;) {
            last = !sending.load(std::memory_order_acquire);
            race.torn += !block();
            blocks.fetch_add(1, std::memory_order_release);
        }
    });
    bool late = false;
    for (int action = 1; action <= actions && !late; ++action) {
        const int before = blocks.load(std::memory_order_acquire);
        send(action);
        race.sent = action;
        while (blocks.load(std::memory_order_acquire) < before + 2 && !late) {
            late = std::chrono::steady_clock::now() > deadline;
        }
    }
    sending.store(false, std::memory_order_release);
    audio.join();
    return race;
}

}  // namespace test_support
