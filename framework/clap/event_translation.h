#pragma once
// Translating the host's CLAP events into the framework's timed events. Audio thread: nothing here
// allocates.
#include <cstdint>
#include <optional>

#include "framework/clap/clap_api.h"
#include "framework/plugin.h"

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

}  // namespace plug::clap_adapter
