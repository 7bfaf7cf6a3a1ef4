#pragma once
// Notes from the computer keyboard (standalone only): 18 keys from a to ' play semitones 0..17
// above the octave's C, z and x move the octave. Editor thread.
#include <array>
#include <cstdint>
#include <optional>

#include "src/engine/note_input.h"

namespace vorlix {

struct ComputerKeyboard {
    struct Slot {
        bool pressed = false;
        uint8_t note = 0;  // the note the press started
    };
    static constexpr int kKeyCount = 18;
    // The characters of the 18 note keys, semitone 0 first.
    static constexpr std::array<char32_t, kKeyCount> kKeys{'a', 'w', 's', 'e', 'd', 'f', 't', 'g', 'y',
                                                           'h', 'u', 'j', 'k', 'o', 'l', 'p', ';', '\''};

    std::array<Slot, kKeyCount> slots{};
    float velocity = 0.7f;
    uint8_t octave = 4;  // 0..8
};

// The slot of a note key, or nothing.
std::optional<int> computer_key_slot(char32_t key);
// A note-on for a mapped key not yet pressed; z and x move the octave and play nothing.
std::optional<PackedNoteEvent> keyboard_key_down(ComputerKeyboard& keyboard, char32_t key);
// A note-off for the note a pressed key started.
std::optional<PackedNoteEvent> keyboard_key_up(ComputerKeyboard& keyboard, char32_t key);

}  // namespace vorlix
