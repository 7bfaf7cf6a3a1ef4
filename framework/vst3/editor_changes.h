#pragma once
// The editor's value changes on their way to the instance that processes audio. While it
// processes, they wait in one slot per parameter (`framework/edit_slots.h`) that the audio thread
// empties at the start of each block, after the host's changes there, and the changes of one
// editor action (a batch: a chain reorder, a loaded sound) are taken together, so no block runs
// with half of them. Nothing is dropped. While it does not process, they apply at once.
//
// Threads: the main (GUI) thread produces, and reads what waits. The audio thread consumes at the
// start of a block; so do the host's thread that stops processing and the main thread while
// nothing processes. The slots keep two of them from consuming at once; none waits for another.
#include <atomic>
#include <cstdint>
#include <optional>

#include "framework/edit_slots.h"
#include "framework/params/param_map.h"

namespace plug::vst3 {

class EditorChanges {
public:
    // `map` is the processing instance's; it outlives this.
    explicit EditorChanges(const ParamMap& map) : map_(map), positions_(map), slots_(map.size()) {}

    // The host's threads that switch processing on and off (activation, setProcessing), never
    // during a block. Changes left waiting when it stops apply here.
    void set_processing(bool processing) {
        processing_.store(processing, std::memory_order_relaxed);
        // Pairs with the fence in `apply_if_idle`: of a change published just now and this stop,
        // at least one side sees the other.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!processing) apply_pending();
    }

    // Main thread. Parameters of another instance are ignored.
    void set(const Param& param, float normalized) {
        const int index = positions_.index_of(param);
        if (index < 0) return;
        slots_.set(size_t(index), normalized);
        if (!slots_.in_batch()) apply_if_idle();
    }
    void begin_batch() { slots_.begin_batch(); }
    void end_batch() {
        if (slots_.end_batch()) apply_if_idle();
    }
    // Main thread, also from the editor's timer: applies what waits while nothing processes.
    void apply_if_idle() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!processing_.load(std::memory_order_relaxed)) apply_pending();
    }
    // Main thread: the value a parameter is about to take, if a change to it waits.
    std::optional<float> waiting(size_t index) const { return slots_.latest(index); }
    std::optional<float> waiting(const Param& param) const {
        const int index = positions_.index_of(param);
        return index < 0 ? std::nullopt : slots_.latest(size_t(index));
    }
    // Main thread: a state load supersedes every change that waits.
    void discard() { slots_.discard_values(); }

    // Audio thread, at the start of a block: every published change. No allocation, no wait; while
    // the editor publishes or another thread applies, they wait for the next chance.
    void apply_pending() {
        slots_.take([this](size_t index, uint8_t marks, float normalized) {
            if (marks & EditMarks::kValue) map_[index].param->set_normalized(normalized);
        });
    }

private:
    const ParamMap& map_;
    MapPositions positions_;
    EditSlots slots_;
    std::atomic<bool> processing_{false};
};

}  // namespace plug::vst3
