/*
 * Serves the built-in sounds by number and derives their type and character tags. All lookups pass
 * the number through factory_preset first, so an out-of-range value reads as Init. The sounds are
 * built once, on first use, and only read afterwards. The tags come from the stored form, while
 * factory_sound returns the form with the default expression routings added.
 */
#include "src/presets/factory_bank.h"

#include <array>
#include <vector>

#include "korvane/params/matrix.h"
#include "korvane/presets/preset_text.h"
#include "src/params/enums.h"
#include "src/params/factory_names.h"
#include "src/presets/factory_sounds.h"

namespace vorlix::presets {
namespace {

using korvane::params::ModDest;
using korvane::params::ModSource;

// A function-local static is initialized once even when several threads arrive together, and the
// reference stays valid for the rest of the program.
const std::vector<NamedSound>& bank() {
    static const std::vector<NamedSound> sounds = stored_factory_sounds();
    return sounds;
}

// The first number of each type in bank order, and its type.
struct CategoryStart {
    int first;
    PresetCategory category;
};
// The starts must rise, because factory_preset_category keeps the last one not above the number.
// Bank order differs from the enum: Percussion comes before Bass here.
constexpr std::array<CategoryStart, kPresetCategoryCount> kCategoryStarts = {{
    {0, PresetCategory::Init},       {1, PresetCategory::Percussion}, {21, PresetCategory::Bass},
    {36, PresetCategory::Lead},      {51, PresetCategory::Keys},      {61, PresetCategory::Pluck},
    {73, PresetCategory::Bell},      {82, PresetCategory::Strings},   {90, PresetCategory::Brass},
    {97, PresetCategory::Vocal},     {111, PresetCategory::Pad},      {126, PresetCategory::Drone},
    {137, PresetCategory::FX},
}};

const SoundSnapshot& stored_sound(FactoryPreset preset) { return bank()[size_t(factory_preset(int(preset)))].sound; }

bool is_lfo(uint8_t source) { return source == uint8_t(ModSource::Lfo1) || source == uint8_t(ModSource::Lfo2); }

}  // namespace

std::string_view preset_category_word(PresetCategory category) {
    static constexpr std::array<std::string_view, kPresetCategoryCount> kWords = {
        "Init", "Bass", "Lead", "Keys", "Pluck", "Bell", "Percussion", "Strings", "Brass", "Vocal", "Pad", "Drone", "FX"};
    // A value outside the enum reads as "Init" rather than indexing past the table.
    const size_t index = size_t(category);
    return index < kWords.size() ? kWords[index] : kWords[0];
}

std::string_view preset_character_word(int bit) {
    static constexpr std::array<std::string_view, kPresetCharacterCount> kWords = {
        "Bright", "Dark", "Short", "Sustained", "Evolving", "Wide", "Inharmonic"};
    return bit >= 0 && bit < kPresetCharacterCount ? kWords[size_t(bit)] : std::string_view();
}

SoundSnapshot factory_bank_entry(FactoryPreset preset) { return stored_sound(preset); }

SoundSnapshot factory_sound(FactoryPreset preset) {
    SoundSnapshot sound = factory_bank_entry(preset);
    // The mask mode decides where the default aftertouch routing goes, so it is taken from the
    // stored sound before routes are added.
    const auto mask = sound.mask_mode == 1 ? params::MaskMode::Random : params::MaskMode::Burst;
    sound.routes = add_default_expression_routings(sound.routes, mask);
    return sound;
}

std::string_view factory_preset_name(FactoryPreset preset) {
    return kFactoryPresetNames[size_t(factory_preset(int(preset)))];
}

PresetCategory factory_preset_category(FactoryPreset preset) {
    const int number = int(factory_preset(int(preset)));
    PresetCategory category = PresetCategory::Init;
    // For number 40 the starts 0, 1, 21 and 36 all pass and 51 does not, which leaves Lead.
    for (const CategoryStart& start : kCategoryStarts) {
        if (number >= start.first) category = start.category;
    }
    return category;
}

// The browser asks for every sound's character on each rebuild: read the stored sound in place.
uint16_t factory_preset_character(FactoryPreset preset) { return sound_character(stored_sound(preset)); }

uint16_t sound_character(const SoundSnapshot& s) {
    constexpr uint8_t kHighpass = 1;
    constexpr uint8_t kRect = 0;
    // Stays 0 when no formant is on, which makes the brightness 0 and so Dark for any window but
    // Rect outside highpass mode.
    float highest = 0.0f;
    for (const FormantSnapshot& f : s.formants) {
        if (f.on && f.freq > highest) highest = f.freq;
    }
    // Two cycles at 700 count the same as one at 1400.
    const float brightness = highest * s.cycles;
    // Fund mode 0 needs an octave of at least -3 and mode 1 a rate of at least 20; any other mode
    // is never pitched.
    const bool pitched = (s.fund_mode == 0 && s.key_octave >= -3) || (s.fund_mode == 1 && s.rate >= 20.0f);

    uint16_t tags = 0;
    if (s.filter_mode == kHighpass || (brightness >= 4000.0f && s.filter_cutoff >= 6000.0f)) tags |= kBright;
    if (s.filter_mode != kHighpass &&
        (s.filter_cutoff <= 1500.0f || (brightness <= 1000.0f && s.window != kRect))) {
        tags |= kDark;
    }
    if (s.amp_env.sustain <= 0.05f && s.amp_env.release < 1.0f) tags |= kShort;
    if (pitched && s.amp_env.sustain >= 0.8f && s.amp_env.release >= 0.4f) tags |= kSustained;
    bool lfo_moves_sound = false;
    for (const ModRoute& r : s.routes) {
        // Destinations numbered up to and including Amp do not count, so an LFO tremolo alone is
        // not Evolving.
        if (is_lfo(r.src) && r.dst > uint8_t(ModDest::Amp)) lfo_moves_sound = true;
    }
    if (lfo_moves_sound || s.amp_env.attack >= 0.3f) tags |= kEvolving;
    if (s.fx.reverb_mix >= 0.4f || s.fx.chorus_mix >= 0.35f || s.detune >= 0.6f || s.pan_spread >= 0.5f) tags |= kWide;
    return tags;
}


}  // namespace vorlix::presets
