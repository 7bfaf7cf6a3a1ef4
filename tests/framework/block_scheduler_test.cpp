// The block scheduler both adapters process through: the per-block event buffer that sorts and
// carries events, and the cutting of a block at parameter changes' offsets into capped pieces.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/block_scheduler.h"

namespace {

using plug::BlockEvents;
using plug::NoteEvent;

// Sets only the two fields the tests look at; the rest of the event keeps its default values.
NoteEvent at(uint32_t timing, int16_t note) {
    NoteEvent event;
    event.timing = timing;
    event.note = note;
    return event;
}

// Takes one segment out of the buffer and flattens it to pairs, so a whole segment compares in one
// expectation. Taking a segment moves the buffer on, so the calls within a block go forward in
// time. The timings that come out count from `start`, not from the start of the block.
std::vector<std::pair<uint32_t, int16_t>> drain(BlockEvents& events, uint32_t start, uint32_t length) {
    std::vector<std::pair<uint32_t, int16_t>> out;
    for (const NoteEvent& event : events.next_segment(start, length)) out.emplace_back(event.timing, event.note);
    return out;
}

using Timeline = std::vector<std::pair<uint32_t, int16_t>>;

// The notes are numbered in arrival order, which makes a sort that swaps equal offsets visible: at
// 10, note 2 must stay ahead of note 5, and at 50, note 1 ahead of note 3.
TEST(BlockEvents, SortsByTimeKeepingArrivalOrderOfEqualOffsets) {
    BlockEvents events;
    events.begin_block();
    for (auto [t, n] : Timeline{{50, 1}, {10, 2}, {50, 3}, {0, 4}, {10, 5}}) events.add(at(t, n));
    events.finish_block(64);
    EXPECT_EQ(drain(events, 0, 64), (Timeline{{0, 4}, {10, 2}, {10, 5}, {50, 1}, {50, 3}}));
}

// The end of a block is exclusive: offset 64 of a 64-frame block is frame 0 of the next one.
// Carrying subtracts the block's length, so 64 becomes 0 and 100 becomes 36.
TEST(BlockEvents, EventsAtOrPastTheEndAreCarriedIntoTheNextBlock) {
    BlockEvents events;
    events.begin_block();
    for (auto [t, n] : Timeline{{10, 1}, {64, 2}, {100, 3}}) events.add(at(t, n));
    events.finish_block(64);
    EXPECT_EQ(drain(events, 0, 64), (Timeline{{10, 1}}));
    EXPECT_EQ(events.carried(), 2u);

    // Carried events merge with the new block's, in time order; one lies past this block too.
    events.begin_block();
    events.add(at(0, 4));
    events.add(at(20, 5));
    events.finish_block(32);
    // Note 2, carried to offset 0, arrived before note 4 and so precedes it there. Note 3 now
    // stands at 36, still beyond these 32 frames, and stays in the buffer.
    EXPECT_EQ(drain(events, 0, 32), (Timeline{{0, 2}, {0, 4}, {20, 5}}));
    EXPECT_EQ(events.carried(), 1u);

    events.begin_block();
    events.finish_block(32);
    // The second carry takes off another 32 frames, 36 - 32 = 4, even though nothing new was added
    // to this block.
    EXPECT_EQ(drain(events, 0, 32), (Timeline{{4, 3}}));
}

// With no frames, even offset 0 is at the end, so both events wait. Each empty block subtracts 0,
// which is why they keep offsets 0 and 5 through two of them and come out unshifted in the first
// block with frames.
TEST(BlockEvents, ZeroFrameBlocksCarryEverything) {
    BlockEvents events;
    events.begin_block();
    events.add(at(0, 1));
    events.add(at(5, 2));
    events.finish_block(0);
    EXPECT_TRUE(drain(events, 0, 0).empty());
    events.begin_block();
    events.finish_block(0);
    EXPECT_EQ(events.carried(), 2u);
    events.begin_block();
    events.finish_block(8);
    EXPECT_EQ(drain(events, 0, 8), (Timeline{{0, 1}, {5, 2}}));
}

// Segments are half-open: 99 is the last frame of the first one, while 100 opens the second and is
// reported as 0. In the third, 250 - 200 gives 50.
TEST(BlockEvents, SegmentsSplitABlockWithOffsetsFromTheirStart) {
    BlockEvents events;
    events.begin_block();
    for (auto [t, n] : Timeline{{0, 1}, {99, 2}, {100, 3}, {250, 4}}) events.add(at(t, n));
    events.finish_block(300);
    EXPECT_EQ(drain(events, 0, 100), (Timeline{{0, 1}, {99, 2}}));
    EXPECT_EQ(drain(events, 100, 100), (Timeline{{0, 3}}));
    EXPECT_EQ(drain(events, 200, 100), (Timeline{{50, 4}}));
}

TEST(BlockEvents, DropsAndCountsEventsBeyondItsCapacity) {
    BlockEvents events;
    events.begin_block();
    // The modulo keeps the offsets inside the 16 frames finished below, so nothing is carried and
    // the full capacity comes out as one segment.
    for (uint32_t i = 0; i < BlockEvents::kCapacity; ++i) ASSERT_TRUE(events.add(at(i % 16, 1)));
    // A full buffer refuses the newcomer instead of pushing out an event it already holds, and the
    // refusal shows both in the return value and in the dropped count.
    EXPECT_FALSE(events.add(at(0, 2)));
    EXPECT_EQ(events.dropped(), 1u);
    events.finish_block(16);
    EXPECT_EQ(events.next_segment(0, 16).size(), BlockEvents::kCapacity);
}

TEST(BlockEvents, LateEventsGoToTheStartOfTheSegmentTakingThem) {
    BlockEvents events;
    events.begin_block();
    for (auto [t, n] : Timeline{{5, 1}, {20, 2}}) events.add(at(t, n));
    events.finish_block(32);
    // A caller that skips frames 4..9 still gets the event at 5, at the next segment's first frame.
    EXPECT_TRUE(drain(events, 0, 4).empty());
    // An event before the segment's start cannot have a negative offset, so 5 is held to 0 instead
    // of becoming 5 - 10; the event at 20 lands at 20 - 10 = 10 as usual.
    EXPECT_EQ(drain(events, 10, 22), (Timeline{{0, 1}, {10, 2}}));
}

// ---- BlockScheduler

// The scheduler over changes that are plain numbers; what it did, in order, as text: "change N"
// as a change is applied, "START+LENGTH [OFFSET:NOTE ...]" for a piece and its events, "|" between
// blocks.
using Scheduler = plug::BlockScheduler<int>;

// The input of one scheduler block. Offsets count from the block's first frame and may lie past
// `frames`; `max_piece` is the cap handed to the run.
struct Block {
    uint32_t frames;
    uint32_t max_piece;
    std::vector<std::pair<uint32_t, int>> changes;  // offset, change
    Timeline events;                                // offset, note
};

// Plays one block in the order the scheduler needs: begin, then changes and events, then run. The
// trace is appended to, so several blocks can share one. It returns nothing because a failing
// ASSERT leaves the function with a plain return.
void run_block(Scheduler& scheduler, const Block& block, std::vector<std::string>& trace) {
    scheduler.begin_block();
    for (const auto& [offset, change] : block.changes) ASSERT_TRUE(scheduler.add_change(offset, change));
    for (const auto& [offset, note] : block.events) ASSERT_TRUE(scheduler.add_event(at(offset, note)));
    scheduler.run(
        block.frames, block.max_piece, [&](int change) { trace.push_back("change " + std::to_string(change)); },
        [&](uint32_t start, uint32_t length, plug::EventQueue& queue) {
            std::string piece = std::to_string(start) + "+" + std::to_string(length) + " [";
            // Peeking gives null once the piece has no events left, which ends the loop. The pop
            // belongs to the loop's step, after the event has been read; without it the same event
            // would come back forever. The separator starts empty and becomes a space after the
            // first event.
            for (const char* space = ""; const NoteEvent* event = queue.peek(); queue.pop(), space = " ") {
                piece += space + std::to_string(event->timing) + ":" + std::to_string(event->note);
            }
            trace.push_back(piece + "]");
        });
}

TEST(BlockScheduler, CutsBlocksAtChangesIntoCappedPiecesWithTheirEvents) {
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        std::vector<std::string> want;
    };
    // In the capped case, 200 frames with a cap of 64 and a change at 70 give 0+64, then a short
    // 64+6 that stops at the change, then 70+64, 134+64 and the remaining 198+2. The event at 130
    // falls in the piece from 70 and reads 130 - 70 = 60. Each change is applied before the piece
    // that starts at its offset.
    const Case cases[] = {
        {"a block without frames applies its changes, renders nothing, and its events wait",
         {{0, 64, {{0, 1}, {5, 2}}, {{0, 1}, {5, 2}}}, {16, 64, {}, {}}},
         {"change 1", "change 2", "|", "0+16 [0:1 5:2]"}},
        {"changes at the first and the last frame", {{32, 64, {{0, 1}, {31, 2}}, {{0, 6}, {31, 7}}}},
         {"change 1", "0+31 [0:6]", "change 2", "31+1 [0:7]"}},
        {"a change past the end applies after the last piece", {{32, 64, {{40, 1}}, {}}}, {"0+32 []", "change 1"}},
        {"events at or past the end are carried, at their offset in the next block",
         {{32, 64, {}, {{31, 1}, {32, 2}, {40, 3}}}, {16, 64, {}, {{0, 4}}}},
         {"0+32 [31:1]", "|", "0+16 [0:2 0:4 8:3]"}},
        {"a block longer than the cap, with a change and events",
         {{200, 64, {{70, 1}}, {{10, 1}, {130, 2}, {199, 3}}}},
         {"0+64 [10:1]", "64+6 []", "change 1", "70+64 [60:2]", "134+64 []", "198+2 [1:3]"}},
        {"changes out of order apply in time order, equal offsets in arrival order",
         {{16, 64, {{8, 1}, {0, 2}, {8, 3}}, {{8, 5}}}},
         {"change 2", "0+8 []", "change 1", "change 3", "8+8 [0:5]"}},
        {"a cap of zero still moves on, one frame at a time", {{3, 0, {}, {}}}, {"0+1 []", "1+1 []", "2+1 []"}},
        {"a cap above the largest piece is held to it", {{10000, 1u << 20, {}, {}}}, {"0+8192 []", "8192+1808 []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One scheduler lives through the blocks of a case, so events carried between them show
        // up, but a new one per case keeps leftovers out of the next.
        Scheduler scheduler;
        std::vector<std::string> trace;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            if (b > 0) trace.push_back("|");
            run_block(scheduler, c.blocks[b], trace);
        }
        EXPECT_EQ(trace, c.want);
    }
}

// Changes are added late one first, so the early apply has to pick by time: it takes the change at
// 0 and leaves the one at 4. The run must then not apply change 1 again, or the caller's own value
// would be overwritten by it.
TEST(BlockScheduler, TheCallerCanApplyItsOwnValuesBetweenTheBlockStartAndTheFirstPiece) {
    Scheduler scheduler;
    std::vector<std::string> trace;
    const auto apply = [&](int change) { trace.push_back("change " + std::to_string(change)); };
    scheduler.begin_block();
    scheduler.add_change(4, 2);
    scheduler.add_change(0, 1);
    scheduler.apply_block_start(apply);
    trace.push_back("own");
    scheduler.run(8, 64, apply, [&](uint32_t start, uint32_t length, plug::EventQueue&) {
        trace.push_back(std::to_string(start) + "+" + std::to_string(length));
    });
    EXPECT_EQ(trace, (std::vector<std::string>{"change 1", "own", "0+4", "change 2", "4+4"}));
}

TEST(BlockScheduler, RefusesChangesBeyondItsCapacityAndForgetsTheBlockOnTheNext) {
    Scheduler scheduler;
    scheduler.begin_block();
    // Offsets stay below the 8 frames run later, so many changes share an offset and the count,
    // not the position, is what fills the list.
    for (uint32_t i = 0; i < Scheduler::kMaxChanges; ++i) ASSERT_TRUE(scheduler.add_change(i % 8, int(i)));
    EXPECT_FALSE(scheduler.add_change(0, -1)) << "the caller applies this one itself";
    uint32_t applied = 0;
    scheduler.run(8, 64, [&](int) { ++applied; }, [](uint32_t, uint32_t, plug::EventQueue&) {});
    // Equality shows two things: none of the accepted changes was lost, and the refused one was
    // not kept.
    EXPECT_EQ(applied, Scheduler::kMaxChanges);

    scheduler.begin_block();
    EXPECT_TRUE(scheduler.add_change(0, 1));
    applied = 0;
    scheduler.run(8, 64, [&](int) { ++applied; }, [](uint32_t, uint32_t, plug::EventQueue&) {});
    // If starting a block did not clear the list, the changes of the block before would be applied
    // a second time and this count would be far above 1.
    EXPECT_EQ(applied, 1u);
}

}  // namespace
