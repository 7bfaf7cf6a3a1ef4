#pragma once
// The 150 built-in sounds: Init (number 0) and the 149 factory sounds, constant data with their
// names, types and character tags. Read-only; callable from any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "src/presets/sound.h"

namespace vorlix::presets {

// The number of a built-in sound: 0 Init, 1..149 the bank in list order.
enum class FactoryPreset : uint8_t { Init = 0 };
inline constexpr int kFactoryPresetCount = 150;
// The byte that stands for "no factory sound" (a pasted sound).
inline constexpr uint8_t kNoFactoryPreset = 255;

// Keeps 1..149; every other number is Init.
constexpr FactoryPreset factory_preset(int raw) {
    return raw >= 1 && raw < kFactoryPresetCount ? FactoryPreset(raw) : FactoryPreset::Init;
}

enum class PresetCategory : uint8_t {
    Init,
    Bass,
    Lead,
    Keys,
    Pluck,
    Bell,
    Percussion,
    Strings,
    Brass,
    Vocal,
    Pad,
    Drone,
    FX,
};
inline constexpr int kPresetCategoryCount = 13;
// The browser's "any type".
inline constexpr uint8_t kAnyCategory = 255;

// Character tags, one bit each.
enum PresetCharacter : uint16_t {
    kBright = 1u << 0,
    kDark = 1u << 1,
    kShort = 1u << 2,
    kSustained = 1u << 3,
    kEvolving = 1u << 4,
    kWide = 1u << 5,
    kInharmonic = 1u << 6,
};
inline constexpr int kPresetCharacterCount = 7;

// "Init", "Bass", ... "FX".
std::string_view preset_category_word(PresetCategory category);
// "Bright", "Dark", ... "Inharmonic", by bit number.
std::string_view preset_character_word(int bit);

// The stored sound, exactly as stored.
SoundSnapshot factory_bank_entry(FactoryPreset preset);
// The stored sound with the default expression routings: the form every sound is loaded in.
SoundSnapshot factory_sound(FactoryPreset preset);
std::string_view factory_preset_name(FactoryPreset preset);
PresetCategory factory_preset_category(FactoryPreset preset);
// The tags computed from the stored sound (without the added routings).
uint16_t factory_preset_character(FactoryPreset preset);
// The tags of any sound by the bank's rules.
uint16_t sound_character(const SoundSnapshot& sound);

}  // namespace vorlix::presets
