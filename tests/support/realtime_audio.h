#pragma once
// A host's audio thread for the editor tests: 256-frame blocks at 48 kHz, paced in real time, with
// the power of each block's left channel kept, so that a test hears what a click changed.
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace test_support {

class RealtimeAudio {
public:
    // A derived thread stops in its own destructor, before what its blocks use is gone.
    ~RealtimeAudio() { stop(); }
    static constexpr uint32_t kBlock = 256;
    static constexpr size_t kMaxBlocks = 4000;

    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    size_t blocks() const { return blocks_.load(std::memory_order_acquire); }
    // Plays the note again at the next block (a loaded sound silences the voices).
    void retrigger() { retrigger_.store(true); }
    // Root mean square of blocks [from, to).
    double rms(size_t from, size_t to) const {
        double sum = 0.0;
        for (size_t b = from; b < to; ++b) sum += block_power_[b];
        return std::sqrt(sum / double(to - from));
    }

protected:
    // Starts the thread: `block(b, note)` processes block `b` (playing the host's note when `note`:
    // at the first block and after retrigger) and returns its left channel; `done` runs after the
    // last block, on the same thread.
    void start(std::function<const float*(size_t, bool)> block, std::function<void()> done = [] {}) {
        thread_ = std::thread([this, block = std::move(block), done = std::move(done)] {
            auto next = std::chrono::steady_clock::now();
            for (size_t b = 0; b < kMaxBlocks && !stop_.load(); ++b) {
                const float* left = block(b, b == 0 || retrigger_.exchange(false));
                double power = 0.0;
                for (uint32_t i = 0; i < kBlock; ++i) power += double(left[i]) * left[i];
                block_power_[b] = power / kBlock;
                blocks_.store(b + 1, std::memory_order_release);
                next += std::chrono::microseconds(kBlock * 1000000 / 48000);
                std::this_thread::sleep_until(next);
            }
            done();
        });
    }

private:
    std::array<double, kMaxBlocks> block_power_{};
    std::atomic<size_t> blocks_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> retrigger_{false};
    std::thread thread_;
};

}  // namespace test_support
