#pragma once
// Cuts a host block into the pieces the plug-in processes, for both adapters: at every offset where
// a parameter changes, and into pieces no longer than the set-up maximum. Each piece gets the events
// that fall into it, with offsets from its start; at one offset the changes come before the notes.
// Events at or past the block's end are carried into the next block, at their offset there, over
// whatever the host does in between: neither a new activation nor a reset need end the plug-in's
// notes, so a carried note-off must still end its note (and a carried note-on still start one).
//
// A block without frames renders nothing and calls the plug-in not at all: its changes are applied
// at once (a flush), its events wait for the next block.
//
// Audio thread: fixed capacity, allocated at construction; nothing allocates, locks or throws after.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/plugin.h"
#include "framework/time_order.h"

namespace plug {

// The longest piece the plug-in is handed at once, whatever the host's largest block.
inline constexpr uint32_t kMaxPieceFrames = 8192;

// The events of the block being processed, in time order, plus the events that lay at or past the
// end of the previous blocks, which are carried into the next one with their offsets moved back.
// Fixed capacity: events beyond it are dropped and counted.
class BlockEvents {
public:
    static constexpr uint32_t kCapacity = 4096;

    BlockEvents()
        : pending_(std::make_unique<NoteEvent[]>(kCapacity)), carried_(std::make_unique<NoteEvent[]>(kCapacity)) {}

    // Starts a block: the carried events become the first of the block.
    void begin_block() {
        std::copy_n(carried_.get(), carried_count_, pending_.get());
        pending_count_ = carried_count_;
        carried_count_ = 0;
        cursor_ = 0;
    }
    // False (and the event is dropped) when the buffer is full.
    bool add(const NoteEvent& event) {
        if (pending_count_ == kCapacity) {
            ++dropped_;
            return false;
        }
        pending_[pending_count_++] = event;
        return true;
    }
    // Puts the block's events in time order (equal offsets keep their arrival order) and sets aside
    // those at or past `frames` for the next block.
    void finish_block(uint32_t frames) {
        NoteEvent* events = pending_.get();
        sort_by_time(events, pending_count_, [](const NoteEvent& event) { return event.timing; });
        uint32_t due = 0;
        while (due < pending_count_ && events[due].timing < frames) ++due;
        carried_count_ = 0;
        for (uint32_t i = due; i < pending_count_; ++i) {
            NoteEvent later = events[i];
            later.timing -= frames;
            carried_[carried_count_++] = later;
        }
        pending_count_ = due;
        cursor_ = 0;
    }
    // The next `length` frames' events, with offsets relative to `start`. Segments are taken in order
    // and together cover the block.
    std::span<const NoteEvent> next_segment(uint32_t start, uint32_t length) {
        const uint32_t first = cursor_;
        const uint64_t end = uint64_t(start) + length;
        while (cursor_ < pending_count_ && pending_[cursor_].timing < end) {
            // Late (before the segment's start): delivered at its first frame, never before it.
            pending_[cursor_].timing = pending_[cursor_].timing >= start ? pending_[cursor_].timing - start : 0;
            ++cursor_;
        }
        return {pending_.get() + first, cursor_ - first};
    }

    uint32_t carried() const { return carried_count_; }
    uint64_t dropped() const { return dropped_; }

private:
    std::unique_ptr<NoteEvent[]> pending_;
    std::unique_ptr<NoteEvent[]> carried_;
    uint32_t pending_count_ = 0;
    uint32_t carried_count_ = 0;
    uint32_t cursor_ = 0;
    uint64_t dropped_ = 0;
};

// One block at a time: `begin_block`, the host's events and changes (`add_event`, `add_change`),
// optionally `apply_block_start`, then `run`. `Change` is the adapter's own record of a parameter
// change; the scheduler only keeps it with its offset and hands it back to be applied.
template <class Change>
class BlockScheduler {
public:
    // Changes one block can place at their offsets; `add_change` refuses the rest.
    static constexpr uint32_t kMaxChanges = 4096;

    BlockScheduler() : changes_(std::make_unique<Timed[]>(kMaxChanges)) {}

    // Starts a block: the events carried from the last one come first.
    void begin_block() {
        events_.begin_block();
        change_count_ = 0;
        next_change_ = 0;
        started_ = false;
    }
    // False when the event buffer is full: the event is dropped (and counted).
    bool add_event(const NoteEvent& event) { return events_.add(event); }
    // False when the block holds as many changes as it can place: the caller applies this one now.
    bool add_change(uint32_t offset, const Change& change) {
        if (change_count_ == kMaxChanges) return false;
        changes_[change_count_++] = {offset, change};
        return true;
    }

    // Puts the changes in time order (equal offsets keep their arrival order) and applies those at
    // the block's start, so that the caller can apply values of its own after them. `run` does
    // this itself when the caller has not.
    template <class Apply>
    void apply_block_start(Apply&& apply) {
        sort_by_time(changes_.get(), change_count_, [](const Timed& timed) { return timed.offset; });
        started_ = true;
        apply_until(0, apply);
    }

    // Processes a block of `frames`: calls `apply(change)` as each change's offset is reached and
    // `render(start, length, events)` for each piece, in order, with `length` at most `max_piece`
    // (and kMaxPieceFrames). Changes at or past the block's end apply after its last piece.
    template <class Apply, class Render>
    void run(uint32_t frames, uint32_t max_piece, Apply&& apply, Render&& render) {
        if (!started_) apply_block_start(apply);
        events_.finish_block(frames);
        const uint32_t cap = std::clamp<uint32_t>(max_piece, 1, kMaxPieceFrames);
        for (uint32_t done = 0; done < frames;) {
            apply_until(done, apply);
            uint32_t length = std::min(frames - done, cap);
            if (next_change_ < change_count_) length = std::min(length, changes_[next_change_].offset - done);
            EventQueue queue(events_.next_segment(done, length));
            render(done, length, queue);
            done += length;
        }
        apply_until(UINT32_MAX, apply);
    }

private:
    struct Timed {
        uint32_t offset = 0;
        Change change{};
    };

    template <class Apply>
    void apply_until(uint32_t frame, Apply& apply) {
        for (; next_change_ < change_count_ && changes_[next_change_].offset <= frame; ++next_change_) {
            apply(changes_[next_change_].change);
        }
    }

    BlockEvents events_;
    std::unique_ptr<Timed[]> changes_;
    uint32_t change_count_ = 0;
    uint32_t next_change_ = 0;
    bool started_ = false;
};

}  // namespace plug
