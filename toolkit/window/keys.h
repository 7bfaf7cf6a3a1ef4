#pragma once
// Key codes of the platform into the toolkit's keys.
#include <cstdint>

#include "ui/event.h"

namespace ui {

// From a key scan code: X11 key code − 8 on Linux (evdev), the set-1 scan code on Windows; both
// number the main block alike.
PhysicalKey physical_key_from_scancode(uint32_t scancode);

}  // namespace ui
