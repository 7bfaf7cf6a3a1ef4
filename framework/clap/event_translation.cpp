/*
 * Turns single CLAP events into the framework's note and parameter events, one call per event and
 * without state. Both translators check the event space, then choose by type, and a cast helper
 * checks the size before any field of the payload is read. Notes arrive as CLAP note events or as
 * raw MIDI bytes and end in the same NoteEvent. Whatever is not taken comes back as nullopt.
 */
#include "framework/clap/event_translation.h"

#include <algorithm>
#include <cmath>

namespace plug::clap_adapter {
namespace {

template <class T>
const T* as_event(const clap_event_header_t& header) {
    // The header states the size that was sent: a shorter event would be read past its end, a
    // longer one still starts with T's fields.
    return header.size >= sizeof(T) ? reinterpret_cast<const T*>(&header) : nullptr;
}

float unit_value(double value) {
    // Tested before the clamp, which would let NaN through; infinities become 0 too, not 1.
    if (!std::isfinite(value)) return 0.0f;
    return float(std::clamp(value, 0.0, 1.0));
}

// CLAP's wildcard channel -1 lands on 0, like any other value out of range.
uint8_t channel_of(int16_t channel) { return channel >= 0 && channel < 16 ? uint8_t(channel) : 0; }

std::optional<NoteEvent> from_clap_note(const clap_event_header_t& header, EventType type) {
    const auto* note = as_event<clap_event_note_t>(header);
    if (!note || note->key < -1 || note->key > 127) return std::nullopt;
    NoteEvent event;
    event.timing = header.time;
    event.type = type;
    event.channel = channel_of(note->channel);
    event.note = note->key;  // -1 stays kAnyNote
    event.value = unit_value(note->velocity);
    return event;
}

std::optional<NoteEvent> from_midi(const clap_event_header_t& header) {
    const auto* midi = as_event<clap_event_midi_t>(header);
    if (!midi) return std::nullopt;
    // The high half of the status byte is the message kind, the low half the channel: 0x93 is a
    // note-on for channel 3.
    const uint8_t status = midi->data[0] & 0xF0;
    const uint8_t data1 = midi->data[1] & 0x7F;
    const uint8_t data2 = midi->data[2] & 0x7F;
    NoteEvent event;
    event.timing = header.time;
    event.channel = midi->data[0] & 0x0F;
    switch (status) {
        case 0x90:
            // MIDI sends a note-off as a note-on of velocity 0.
            event.type = data2 == 0 ? EventType::NoteOff : EventType::NoteOn;
            event.note = data1;
            event.value = float(data2) / 127.0f;
            return event;
        case 0x80:
            event.type = EventType::NoteOff;
            event.note = data1;
            event.value = float(data2) / 127.0f;
            return event;
        case 0xB0:
            event.type = EventType::Controller;
            event.controller = data1;
            event.value = float(data2) / 127.0f;
            return event;
        case 0xD0:
            event.type = EventType::ChannelPressure;
            event.value = float(data1) / 127.0f;
            return event;
        case 0xE0:
            event.type = EventType::PitchBend;
            // Two 7-bit halves make 14 bits, the low half first: bytes 0 and 64 give 64 * 128 =
            // 8192, the centre of 0..16383.
            event.value = midi_pitch_bend_value((uint32_t(data2) << 7) | data1);
            return event;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<NoteEvent> translate_note_event(const clap_event_header_t& header) {
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID) return std::nullopt;
    switch (header.type) {
        case CLAP_EVENT_NOTE_ON: return from_clap_note(header, EventType::NoteOn);
        case CLAP_EVENT_NOTE_OFF: return from_clap_note(header, EventType::NoteOff);
        case CLAP_EVENT_NOTE_CHOKE: return from_clap_note(header, EventType::Choke);
        case CLAP_EVENT_MIDI: return from_midi(header);
        default: return std::nullopt;
    }
}

std::optional<ParamEvent> translate_param_event(const clap_event_header_t& header) {
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID) return std::nullopt;
    if (header.type == CLAP_EVENT_PARAM_VALUE) {
        const auto* event = as_event<clap_event_param_value_t>(header);
        // Not clamped here: stepped parameters count in steps, so a value of 5 can be valid.
        if (!event || !std::isfinite(event->value)) return std::nullopt;
        return ParamEvent{event->param_id, event->value, false};
    }
    if (header.type == CLAP_EVENT_PARAM_MOD) {
        const auto* event = as_event<clap_event_param_mod_t>(header);
        if (!event || !std::isfinite(event->amount)) return std::nullopt;
        return ParamEvent{event->param_id, event->amount, true};
    }
    return std::nullopt;
}

}  // namespace plug::clap_adapter
