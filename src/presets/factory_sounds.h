#pragma once
// The stored sounds of the bank in bank order, with their names.
#include <string_view>
#include <vector>

#include "src/presets/sound.h"

namespace vorlix::presets {

struct NamedSound {
    std::string_view name;
    SoundSnapshot sound;
};

// All 150, Init first. Built on each call; the bank keeps one copy.
std::vector<NamedSound> stored_factory_sounds();

}  // namespace vorlix::presets
