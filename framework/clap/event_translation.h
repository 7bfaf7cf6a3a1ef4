#pragma once
// Translating the host's CLAP events into the framework's timed events, and the per-block event
// buffer. Audio thread: nothing here allocates after construction.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "clap/clap_api.h"
#include "plugin.h"

namespace plug::clap_adapter {

// A note, MIDI note, controller, pressure or bend event as the plug-in sees it; nothing for
// events it does not take (parameter, transport, expression, SysEx, MIDI 2, other event spaces,
// malformed sizes).
std::optional<NoteEvent> translate_note_event(const clap_event_header_t& header);

// A parameter value or modulation event: the CLAP id and the value as the host sent it.
struct ParamEvent {
    clap_id param_id = CLAP_INVALID_ID;
    double value = 0.0;
    bool modulation = false;  // value is a modulation amount (PARAM_MOD), not a value
};
std::optional<ParamEvent> translate_param_event(const clap_event_header_t& header);

// The events of the block being processed, in time order, plus the events that lay at or past the
// end of the previous blocks, which are carried into the next one with their offsets moved back.
// Fixed capacity: events beyond it are dropped and counted.
class BlockEvents {
public:
    static constexpr uint32_t kCapacity = 4096;

    BlockEvents();

    // Forgets every pending and carried event.
    void clear();
    // Starts a block: the carried events become the first of the block.
    void begin_block();
    // False (and the event is dropped) when the buffer is full.
    bool add(const NoteEvent& event);
    // Puts the block's events in time order (equal offsets keep their arrival order) and sets aside
    // those at or past `frames` for the next block.
    void finish_block(uint32_t frames);
    // The next `length` frames' events, with offsets relative to `start`. Segments are taken in order
    // and together cover the block.
    std::span<const NoteEvent> next_segment(uint32_t start, uint32_t length);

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

}  // namespace plug::clap_adapter
