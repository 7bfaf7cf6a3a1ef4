#pragma once
// The editor's parameter gestures on their way to the host: a fixed-size, lock-free queue with one
// producer (the GUI thread) and one consumer at a time (process, or a parameter flush, which the
// host never runs at the same time). Neither side ever waits; a push into a full queue is
// dropped and counted.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plug::clap_adapter {

struct Gesture {
    enum class Kind : uint8_t { Begin, Set, End };
    Kind kind = Kind::Set;
    uint32_t param_index = 0;  // position in the plug-in's parameter map
    float normalized = 0.0f;   // Set only
};

template <size_t Capacity>
class GestureQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    static constexpr size_t capacity() { return Capacity; }

    // Producer. Refuses (and counts) the gesture unless more than `keep_free` slots are free, so
    // that a caller can hold room back for the gestures that must not be lost.
    bool try_push(const Gesture& gesture, size_t keep_free = 0) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t used = head - tail_.load(std::memory_order_acquire);
        if (used + keep_free >= Capacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots_[head & (Capacity - 1)] = gesture;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer.
    bool try_pop(Gesture& out) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        out = slots_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Any thread; approximate while the other side works.
    size_t size() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire); }
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::array<Gesture, Capacity> slots_{};
    alignas(64) std::atomic<size_t> head_{0};  // written by the producer
    alignas(64) std::atomic<size_t> tail_{0};  // written by the consumer
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace plug::clap_adapter
