#pragma once
// A fixed-size, lock-free queue with one producer and one consumer at a time, through which the
// editor's parameter changes reach the audio thread. The producer may group items into a batch
// (the changes of one editor action): they become visible to the consumer together, with one
// release store, when the outermost batch ends, so a consumer that takes what it sees never takes
// half of a batch. Neither side ever waits; a push into a full queue is refused and counted.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plug {

template <class Item, size_t Capacity>
class BatchQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    static constexpr size_t capacity() { return Capacity; }

    // Producer. Refuses (and counts) the item unless more than `keep_free` slots are free, so
    // that a caller can hold room back for the items that must not be lost. Outside a batch the
    // consumer sees the item at once.
    bool try_push(const Item& item, size_t keep_free = 0) {
        const size_t used = written_ - tail_.load(std::memory_order_acquire);
        if (used + keep_free >= Capacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots_[written_ & (Capacity - 1)] = item;
        ++written_;
        if (batch_depth_ == 0) publish();
        return true;
    }

    // Producer: the items pushed until the matching `end_batch` reach the consumer together.
    // Batches nest; the outermost one counts.
    void begin_batch() { ++batch_depth_; }
    // Producer: true when this ended the outermost batch and so published items.
    bool end_batch() {
        if (batch_depth_ == 0 || --batch_depth_ > 0) return false;
        if (written_ == head_.load(std::memory_order_relaxed)) return false;
        publish();
        return true;
    }
    bool in_batch() const { return batch_depth_ > 0; }

    // Consumer: the published items, oldest first.
    bool try_pop(Item& out) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        out = slots_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Any thread: the published items not yet taken; approximate while the other side works.
    size_t size() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire); }
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void publish() { head_.store(written_, std::memory_order_release); }

    std::array<Item, Capacity> slots_{};
    alignas(64) std::atomic<size_t> head_{0};  // published; written by the producer
    size_t written_ = 0;                       // producer: pushed, published or not
    int batch_depth_ = 0;                      // producer
    alignas(64) std::atomic<size_t> tail_{0};  // written by the consumer
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace plug
