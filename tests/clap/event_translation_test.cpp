// The CLAP adapter's event translation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/clap/event_translation.h"

namespace {

using plug::EventType;
using plug::clap_adapter::translate_note_event;
using plug::clap_adapter::translate_param_event;

// Time defaults to 7, which the loop below expects back as the timing. The note id is -1, and the
// size is that of the whole struct, so each event is well formed until a test alters it.
clap_event_note_t clap_note(uint16_t type, int16_t key, double velocity, int16_t channel = 0, uint32_t time = 7) {
    return {{sizeof(clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, type, 0}, -1, 0, channel, key, velocity};
}

clap_event_midi_t midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time = 7) {
    return {{sizeof(clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0}, 0, {status, data1, data2}};
}

// One event and what it should become. Where taken is false the fields after it are not looked at.
// The header pointer refers to an event in the test's own locals, which must outlive the table.
struct NoteCase {
    const char* what;
    clap_event_header_t* header;
    bool taken;
    EventType type;
    int16_t note;
    uint8_t controller;
    uint8_t channel;
    float value;
};

TEST(EventTranslation, NotesMidiAndControllersBecomeTimedEvents) {
    auto on = clap_note(CLAP_EVENT_NOTE_ON, 60, 0.5, 3);
    auto on_zero = clap_note(CLAP_EVENT_NOTE_ON, 61, 0.0);
    auto off_any = clap_note(CLAP_EVENT_NOTE_OFF, -1, 0.25);
    auto choke = clap_note(CLAP_EVENT_NOTE_CHOKE, 62, 0.0, 15);
    auto choke_any = clap_note(CLAP_EVENT_NOTE_CHOKE, -1, 0.0);
    auto loud = clap_note(CLAP_EVENT_NOTE_ON, 60, 1.7);
    auto nan_velocity = clap_note(CLAP_EVENT_NOTE_ON, 60, std::nan(""));
    auto key_too_high = clap_note(CLAP_EVENT_NOTE_ON, 128, 0.5);
    auto end = clap_note(CLAP_EVENT_NOTE_END, 60, 0.5);
    // The high half of the status byte is the kind of message and the low half the channel: 0x92
    // is a note on for channel 2. Velocity 127 / 127 gives 1.
    auto midi_on = midi(0x92, 64, 127);
    // In MIDI a note on with velocity 0 means note off, whereas the CLAP note on with velocity 0
    // above remains a note on.
    auto midi_on_zero = midi(0x90, 64, 0);
    auto midi_off = midi(0x80, 64, 64);
    auto cc_pedal = midi(0xB5, 64, 127);
    auto cc_mod = midi(0xB0, 1, 0);
    auto pressure = midi(0xD0, 127, 0);
    // A bend has 14 bits, the low seven first: 0x00, 0x40 is 64 * 128 = 8192, the centre, and
    // 0x7F, 0x7F is 16383. There are 8191 steps above the centre and 8192 below, so each side is
    // scaled by its own count for the ends to land on 0 and 1.
    auto bend_centre = midi(0xE0, 0x00, 0x40);
    auto bend_top = midi(0xE0, 0x7F, 0x7F);
    auto bend_bottom = midi(0xE0, 0x00, 0x00);
    auto bend_above_centre = midi(0xE0, 0x01, 0x40);
    auto bend_below_centre = midi(0xE0, 0x7F, 0x3F);
    auto poly_pressure = midi(0xA0, 60, 100);
    auto program = midi(0xC0, 5, 0);
    auto other_space = clap_note(CLAP_EVENT_NOTE_ON, 60, 0.5);
    // Only the space differs from an acceptable note on; type numbers in another space have other
    // meanings, so the event must be refused.
    other_space.header.space_id = 1;
    auto short_event = clap_note(CLAP_EVENT_NOTE_ON, 60, 0.5);
    // The memory is complete but the stated size covers the header alone, so the translation has
    // to refuse the event before reading a key or velocity.
    short_event.header.size = sizeof(clap_event_header_t);

    const NoteCase cases[] = {
        {"note on", &on.header, true, EventType::NoteOn, 60, 0, 3, 0.5f},
        {"note on velocity 0 stays a note on", &on_zero.header, true, EventType::NoteOn, 61, 0, 0, 0.0f},
        {"note off of every note", &off_any.header, true, EventType::NoteOff, plug::kAnyNote, 0, 0, 0.25f},
        {"choke", &choke.header, true, EventType::Choke, 62, 0, 15, 0.0f},
        {"choke of every note", &choke_any.header, true, EventType::Choke, plug::kAnyNote, 0, 0, 0.0f},
        {"velocity clamped", &loud.header, true, EventType::NoteOn, 60, 0, 0, 1.0f},
        {"NaN velocity as 0", &nan_velocity.header, true, EventType::NoteOn, 60, 0, 0, 0.0f},
        {"key above 127", &key_too_high.header, false, EventType::NoteOn, 0, 0, 0, 0.0f},
        {"note end goes to hosts only", &end.header, false, EventType::NoteOn, 0, 0, 0, 0.0f},
        {"MIDI note on", &midi_on.header, true, EventType::NoteOn, 64, 0, 2, 1.0f},
        {"MIDI note on velocity 0", &midi_on_zero.header, true, EventType::NoteOff, 64, 0, 0, 0.0f},
        {"MIDI note off", &midi_off.header, true, EventType::NoteOff, 64, 0, 0, 64.0f / 127.0f},
        {"sustain pedal", &cc_pedal.header, true, EventType::Controller, plug::kAnyNote, 64, 5, 1.0f},
        {"mod wheel at 0", &cc_mod.header, true, EventType::Controller, plug::kAnyNote, 1, 0, 0.0f},
        {"channel pressure", &pressure.header, true, EventType::ChannelPressure, plug::kAnyNote, 0, 0, 1.0f},
        {"pitch bend centre", &bend_centre.header, true, EventType::PitchBend, plug::kAnyNote, 0, 0, 0.5f},
        {"pitch bend one step up", &bend_above_centre.header, true, EventType::PitchBend, plug::kAnyNote, 0, 0,
         0.5f + 0.5f / 8191.0f},
        {"pitch bend one step down", &bend_below_centre.header, true, EventType::PitchBend, plug::kAnyNote, 0, 0,
         0.5f - 0.5f / 8192.0f},
        {"pitch bend top", &bend_top.header, true, EventType::PitchBend, plug::kAnyNote, 0, 0, 1.0f},
        {"pitch bend bottom", &bend_bottom.header, true, EventType::PitchBend, plug::kAnyNote, 0, 0, 0.0f},
        {"poly pressure", &poly_pressure.header, false, EventType::NoteOn, 0, 0, 0, 0.0f},
        {"program change", &program.header, false, EventType::NoteOn, 0, 0, 0, 0.0f},
        {"another event space", &other_space.header, false, EventType::NoteOn, 0, 0, 0, 0.0f},
        {"event shorter than its type", &short_event.header, false, EventType::NoteOn, 0, 0, 0, 0.0f},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto event = translate_note_event(*c.header);
        ASSERT_EQ(event.has_value(), c.taken);
        if (!event) continue;
        EXPECT_EQ(event->type, c.type);
        EXPECT_EQ(event->timing, 7u);
        EXPECT_EQ(event->note, c.note);
        EXPECT_EQ(event->controller, c.controller);
        EXPECT_EQ(event->channel, c.channel);
        EXPECT_FLOAT_EQ(event->value, c.value);
    }
    // The centre is no bend at all, not a hair above it.
    EXPECT_EQ(translate_note_event(bend_centre.header)->value, 0.5f);
}

TEST(EventTranslation, ParameterValuesAndModulationAreParamEventsOnly) {
    // The four -1 fields leave note, port, channel and key open, so the event concerns the
    // parameter as a whole.
    clap_event_param_value_t value{
        {sizeof value, 3, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0}, 42, nullptr, -1, -1, -1, -1, 0.75};
    clap_event_param_mod_t mod{
        {sizeof mod, 3, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0}, 43, nullptr, -1, -1, -1, -1, -0.25};
    auto non_finite = value;
    non_finite.value = std::numeric_limits<double>::infinity();

    EXPECT_FALSE(translate_note_event(value.header));
    const auto as_value = translate_param_event(value.header);
    ASSERT_TRUE(as_value);
    EXPECT_EQ(as_value->param_id, 42u);
    EXPECT_EQ(as_value->value, 0.75);
    EXPECT_FALSE(as_value->modulation);

    const auto as_mod = translate_param_event(mod.header);
    ASSERT_TRUE(as_mod);
    EXPECT_EQ(as_mod->param_id, 43u);
    // 0.75 and -0.25 are exact in binary, so plain equality holds. The negative offset must come
    // through unclamped, unlike a velocity.
    EXPECT_EQ(as_mod->value, -0.25);
    EXPECT_TRUE(as_mod->modulation);

    // Infinity is refused outright here, while a NaN velocity in a note becomes 0 and is still
    // taken.
    EXPECT_FALSE(translate_param_event(non_finite.header));
    auto note = clap_note(CLAP_EVENT_NOTE_ON, 60, 0.5);
    EXPECT_FALSE(translate_param_event(note.header));
}

}  // namespace
