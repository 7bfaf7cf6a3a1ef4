#pragma once
// Notes from the editor to the audio thread (a queue the editor pushes and the audio thread drains
// without ever waiting), and the set of sounding notes the other way.
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlix {

// Bit 0: 1 = note off; bits 8..15: note; bits 32..63: velocity as a 32-bit float (note on).
using PackedNoteEvent = uint64_t;

constexpr PackedNoteEvent pack_note_on(uint8_t note, float velocity) {
    return (uint64_t(std::bit_cast<uint32_t>(velocity)) << 32) | (uint64_t(note) << 8);
}
constexpr PackedNoteEvent pack_note_off(uint8_t note) { return (uint64_t(note) << 8) | 1u; }
constexpr bool packed_is_note_off(PackedNoteEvent e) { return (e & 1u) != 0; }
constexpr uint8_t packed_note(PackedNoteEvent e) { return uint8_t(e >> 8); }
constexpr float packed_velocity(PackedNoteEvent e) { return std::bit_cast<float>(uint32_t(e >> 32)); }

// The sounding notes, 0..127, in two atomic words. The audio thread changes single bits; any
// thread may read.
class HeldNoteSet {
public:
    void set(int note) {
        if (note >= 0 && note < 128) words_[size_t(note >> 6)].fetch_or(bit(note), std::memory_order_relaxed);
    }
    void clear(int note) {
        if (note >= 0 && note < 128) words_[size_t(note >> 6)].fetch_and(~bit(note), std::memory_order_relaxed);
    }
    uint64_t word(int index) const { return words_[size_t(index & 1)].load(std::memory_order_relaxed); }

private:
    static uint64_t bit(int note) { return uint64_t(1) << (note & 63); }
    std::array<std::atomic<uint64_t>, 2> words_{};
};

struct NoteInput {
    NoteInput() { queue.reserve(64); }

    std::mutex mutex;
    std::vector<PackedNoteEvent> queue;  // grown only by the editor side
    HeldNoteSet held;
};

std::shared_ptr<NoteInput> create_note_input();

// Editor thread: waits for the lock and appends; may allocate when the queue is full.
void push_note_event(NoteInput& input, PackedNoteEvent event);

// Editor thread: flag n is bit n of the held set.
std::array<bool, 128> held_note_flags(const NoteInput& input);

// Audio thread: if the lock is free, hands every queued event to `apply` in push order and empties
// the queue (keeping its storage); otherwise leaves everything for the next block.
template <class Apply>
void drain_note_queue(NoteInput& input, Apply&& apply) {
    std::unique_lock lock(input.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (PackedNoteEvent e : input.queue) apply(e);
    input.queue.clear();
}

}  // namespace vorlix
