/*
 * Looks the colour up in a fixed table ordered by source index; the bounds test makes 13 and above
 * take entry 0 instead of reading past the end.
 */
#include "lumbrel/modulation/source_colours.h"

#include <array>

namespace lumbrel {

ui::Color source_colour(uint8_t source) {
    static constexpr std::array<ui::Color, 13> kColours = {
        ui::rgb(255, 138, 61),  ui::rgb(34, 201, 220),  ui::rgb(203, 99, 182), ui::rgb(94, 206, 109),
        ui::rgb(106, 157, 234), ui::rgb(77, 187, 187),  ui::rgb(230, 196, 74), ui::rgb(169, 139, 232),
        ui::rgb(232, 105, 122), ui::rgb(176, 182, 190), ui::rgb(199, 210, 107), ui::rgb(127, 214, 176),
        ui::rgb(63, 168, 134),
    };
    return kColours[source < kColours.size() ? source : 0];
}

}  // namespace lumbrel
