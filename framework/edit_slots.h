#pragma once
// The editor's parameter changes on their way to the thread that processes: one slot per parameter
// with its latest value and marks for what happened to it since it was last taken. Nothing is ever
// dropped, whatever the host's block size, and any number of editor actions between two blocks
// come down to their last values.
//
// The changes of one editor action (between `begin_batch` and the matching `end_batch`; brackets
// nest, the outermost counts) are staged on the producer's side and published together, so a
// consumer takes a batch whole or not yet. Outside a batch every change is published at once.
//
// Threads: the GUI (main) thread produces, and reads back what it gave (`latest`). One consumer at
// a time takes: the audio thread at a block's start, a parameter flush, or the main thread while
// nothing processes. Publishing and taking exclude each other through one flag. A consumer never
// waits: when a publish is running it takes at its next chance. The producer waits only while a
// take runs, which neither allocates nor blocks.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace plug {

// What happened to a parameter since the consumer last took it.
struct EditMarks {
    static constexpr uint8_t kBegan = 1;  // a gesture began
    static constexpr uint8_t kValue = 2;  // a value was set; the slot holds the latest
    static constexpr uint8_t kEnded = 4;  // a gesture ended
    static constexpr uint8_t kOpen = 8;   // a gesture is open as of the publish
};

class EditSlots {
public:
    explicit EditSlots(size_t count)
        : count_(count),
          marks_(std::make_unique<std::atomic<uint8_t>[]>(count)),
          values_(std::make_unique<std::atomic<float>[]>(count)),
          order_(std::make_unique<uint32_t[]>(count)),
          staged_marks_(count, 0),
          staged_values_(count, 0.0f),
          open_(count, 0) {
        staged_.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            marks_[i].store(0, std::memory_order_relaxed);
            values_[i].store(0.0f, std::memory_order_relaxed);
        }
    }
    EditSlots(const EditSlots&) = delete;
    EditSlots& operator=(const EditSlots&) = delete;

    // ---- producer (GUI thread). Indices at or past `size()` are ignored.

    // False when the gesture is open already (nothing changes).
    bool begin_gesture(size_t index) {
        if (index >= count_ || open_[index]) return false;
        open_[index] = 1;
        stage(index, EditMarks::kBegan);
        return true;
    }
    void set(size_t index, float normalized) {
        if (index >= count_) return;
        staged_values_[index] = normalized;
        stage(index, EditMarks::kValue);
    }
    // False when no gesture is open (nothing changes).
    bool end_gesture(size_t index) {
        if (index >= count_ || !open_[index]) return false;
        open_[index] = 0;
        stage(index, EditMarks::kEnded);
        return true;
    }

    void begin_batch() { ++batch_depth_; }
    // True when this ended the outermost batch and published something.
    bool end_batch() {
        if (batch_depth_ == 0 || --batch_depth_ > 0) return false;
        return publish();
    }
    bool in_batch() const { return batch_depth_ > 0; }

    // The newest value the editor gave that a consumer may not have taken yet.
    std::optional<float> latest(size_t index) const {
        if (index >= count_) return std::nullopt;
        if (staged_marks_[index] & EditMarks::kValue) return staged_values_[index];
        // The consumer applies a value before it clears the mark: once the mark reads clear, the
        // parameter holds the value.
        if (marks_[index].load(std::memory_order_acquire) & EditMarks::kValue) {
            return values_[index].load(std::memory_order_relaxed);
        }
        return std::nullopt;
    }

    // Forgets every value not yet taken, staged or published; gestures begun and ended stay
    // marked. A state load supersedes the edits made before it.
    void discard_values() {
        for (const uint32_t index : staged_) staged_marks_[index] &= uint8_t(~EditMarks::kValue);
        lock();
        size_t kept = 0;
        for (size_t n = 0; n < order_count_; ++n) {
            const uint32_t i = order_[n];
            if (marks_[i].fetch_and(uint8_t(~EditMarks::kValue), std::memory_order_relaxed) & uint8_t(~EditMarks::kValue)) {
                order_[kept++] = i;
            } else {
                marks_[i].store(0, std::memory_order_relaxed);
            }
        }
        order_count_ = kept;
        unlock();
    }

    // ---- consumer (one at a time)

    // Any thread: whether a publish left something to take.
    bool has_published() const { return pending_.load(std::memory_order_acquire); }

    // Calls `take(index, marks, value)` for every parameter changed since the last take, in the
    // order the editor first changed them, and clears them. False (nothing taken) while a publish
    // runs.
    template <class Take>
    bool take(Take&& take) {
        if (!pending_.load(std::memory_order_acquire)) return true;
        if (busy_.exchange(true, std::memory_order_acquire)) return false;
        pending_.store(false, std::memory_order_relaxed);
        for (size_t n = 0; n < order_count_; ++n) {
            const uint32_t i = order_[n];
            const uint8_t marks = marks_[i].load(std::memory_order_relaxed);
            if (marks == 0) continue;
            take(size_t(i), marks, values_[i].load(std::memory_order_relaxed));
            marks_[i].store(0, std::memory_order_release);
        }
        order_count_ = 0;
        busy_.store(false, std::memory_order_release);
        return true;
    }

private:
    void stage(size_t index, uint8_t mark) {
        if (staged_marks_[index] == 0) staged_.push_back(uint32_t(index));
        staged_marks_[index] |= mark;
        if (batch_depth_ == 0) publish();
    }

    bool publish() {
        if (staged_.empty()) return false;
        lock();
        for (const uint32_t index : staged_) {
            const uint8_t staged = staged_marks_[index];
            staged_marks_[index] = 0;
            if (staged == 0) continue;  // its value was discarded
            if (staged & EditMarks::kValue) values_[index].store(staged_values_[index], std::memory_order_relaxed);
            const uint8_t open = open_[index] ? EditMarks::kOpen : 0;
            const uint8_t before = marks_[index].load(std::memory_order_relaxed);
            if (before == 0) order_[order_count_++] = index;
            marks_[index].store(uint8_t((before & ~EditMarks::kOpen) | staged | open), std::memory_order_relaxed);
        }
        staged_.clear();
        pending_.store(true, std::memory_order_relaxed);
        unlock();
        return true;
    }

    // A take is short and never blocks, so the producer spins, yielding while it lasts.
    void lock() {
        for (int spins = 0; busy_.exchange(true, std::memory_order_acquire); ++spins) {
            if (spins > 64) std::this_thread::yield();
        }
    }
    void unlock() { busy_.store(false, std::memory_order_release); }

    const size_t count_;
    // Published: written under the flag by the producer, read and cleared under it by the consumer.
    std::unique_ptr<std::atomic<uint8_t>[]> marks_;
    std::unique_ptr<std::atomic<float>[]> values_;
    std::unique_ptr<uint32_t[]> order_;  // the indices with marks, in the order first published
    size_t order_count_ = 0;
    std::atomic<bool> pending_{false};
    std::atomic<bool> busy_{false};
    // Producer only.
    std::vector<uint8_t> staged_marks_;
    std::vector<float> staged_values_;
    std::vector<uint32_t> staged_;  // indices with staged marks, in the order first staged
    std::vector<uint8_t> open_;     // gestures begun and not yet ended
    int batch_depth_ = 0;
};

}  // namespace plug
