/*
 * Turns key presses and releases into packed note events, with the octave and each key's held note
 * kept in the caller's ComputerKeyboard; a release sends something only after a press of the same
 * key.
 */
#include "src/engine/computer_keyboard.h"

#include <algorithm>

namespace vorlix {

std::optional<int> computer_key_slot(char32_t key) {
    const auto& keys = ComputerKeyboard::kKeys;
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) return std::nullopt;
    return int(it - keys.begin());
}

std::optional<PackedNoteEvent> keyboard_key_down(ComputerKeyboard& keyboard, char32_t key) {
    if (key == 'x') {
        keyboard.octave = uint8_t(std::min(8, keyboard.octave + 1));
        return std::nullopt;
    }
    if (key == 'z') {
        keyboard.octave = uint8_t(std::max(0, keyboard.octave - 1));
        return std::nullopt;
    }
    const auto slot = computer_key_slot(key);
    if (!slot) return std::nullopt;
    auto& s = keyboard.slots[size_t(*slot)];
    // Key repeat sends further downs while a key is held; they must not start the note again.
    if (s.pressed) return std::nullopt;
    s.pressed = true;
    // Octave 4 and slot 0 give 60.
    s.note = uint8_t(std::min(127, keyboard.octave * 12 + *slot + 12));
    return pack_note_on(s.note, keyboard.velocity);
}

std::optional<PackedNoteEvent> keyboard_key_up(ComputerKeyboard& keyboard, char32_t key) {
    const auto slot = computer_key_slot(key);
    if (!slot) return std::nullopt;
    auto& s = keyboard.slots[size_t(*slot)];
    if (!s.pressed) return std::nullopt;
    s.pressed = false;
    // Uses the stored note, so an octave change during the hold still ends the right one.
    return pack_note_off(s.note);
}

}  // namespace vorlix
