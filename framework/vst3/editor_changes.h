#pragma once
// The editor's value changes on their way to the instance that processes audio. While it
// processes, they wait in a lock-free queue that the audio thread empties at the start of each
// block, and the changes of one editor action (a batch: a chain reorder, a loaded sound) are
// published together, so no block runs with half of them. While it does not process, they apply
// at once.
//
// Threads: the main (GUI) thread produces. The audio thread consumes at the start of a block; so do
// the host's thread that stops processing and the main thread while nothing processes. A flag
// keeps two of them from consuming at once; none waits for another.
#include <atomic>
#include <cstdint>

#include "framework/batch_queue.h"
#include "framework/params/param.h"

namespace plug::vst3 {

class EditorChanges {
public:
    // Changes waiting for the next block. A host that neither processes nor says that it stopped
    // loses what does not fit.
    static constexpr size_t kCapacity = 1024;

    // The host's threads that switch processing on and off (activation, setProcessing), never
    // during a block. Changes left waiting when it stops apply here.
    void set_processing(bool processing) {
        processing_.store(processing, std::memory_order_relaxed);
        // Pairs with the fence in `apply_if_idle`: of a change published just now and this stop,
        // at least one side sees the other.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!processing) apply_pending();
    }

    // Main thread.
    void set(Param& param, float normalized) {
        if (!queue_.try_push({&param, normalized})) return;
        if (!queue_.in_batch()) apply_if_idle();
    }
    void begin_batch() { queue_.begin_batch(); }
    void end_batch() {
        if (queue_.end_batch()) apply_if_idle();
    }
    // Main thread, also from the editor's timer: applies what waits while nothing processes.
    void apply_if_idle() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!processing_.load(std::memory_order_relaxed)) apply_pending();
    }

    // Audio thread, at the start of a block: every published change, in order. No allocation, no
    // wait; when another thread is applying them, it leaves them to that thread.
    void apply_pending() {
        if (applying_.exchange(true, std::memory_order_acquire)) return;
        Change change;
        while (queue_.try_pop(change)) change.param->set_normalized(change.normalized);
        applying_.store(false, std::memory_order_release);
    }

    uint64_t dropped() const { return queue_.dropped(); }

private:
    struct Change {
        Param* param = nullptr;
        float normalized = 0.0f;
    };

    BatchQueue<Change, kCapacity> queue_;
    std::atomic<bool> processing_{false};
    std::atomic<bool> applying_{false};
};

}  // namespace plug::vst3
