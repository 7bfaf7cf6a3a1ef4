#pragma once
// The default expression routings (velocity, mod wheel, aftertouch) that every stored factory
// sound gains when it is loaded, and the routes of the Init sound that the modulation slots take as
// their defaults.
#include <array>

#include "korvane/params/matrix.h"
#include "src/params/enums.h"

namespace vorlix::presets {

using ModRoutes = std::array<korvane::params::ModRoute, korvane::params::kModSlotCount>;

// Puts the routings that the stored routes lack into their free slots (destination None), lowest
// slot first; a routing with no free slot left is skipped. Every test looks at the routes as given.
ModRoutes add_default_expression_routings(const ModRoutes& stored, params::MaskMode mask_mode);

// The routes of the stored Init sound.
ModRoutes stored_init_routes();

// The routes of Init as it loads: the stored routes with the default expression routings.
ModRoutes init_sound_routes();

}  // namespace vorlix::presets
