#pragma once
// Key codes of the platform into the toolkit's keys.
#include <cstdint>

#include "toolkit/ui/event.h"

namespace ui {

// From a Linux (evdev) key code: the X11 key code − 8.
PhysicalKey physical_key_from_scancode(uint32_t scancode);

// From a set-1 scan code as Windows reports it, without the extended-key bit: it numbers the main
// block as evdev does, but the navigation keys share their codes with the keypad's, so their
// meaning (`named`) decides those, and `right_hand` tells the right Ctrl and Alt from the left.
PhysicalKey physical_key_from_windows_scancode(uint32_t scancode, NamedKey named, bool right_hand);

}  // namespace ui
