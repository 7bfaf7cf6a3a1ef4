#pragma once
// One colour per modulation source, shared by chips, rings, badges, bars and highlights.
#include <cstdint>

#include "toolkit/ui/color.h"

namespace lumbrel {

// By ModSource index; anything else gives the Env 1 colour.
ui::Color source_colour(uint8_t source);

}  // namespace lumbrel
