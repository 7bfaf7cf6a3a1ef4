/*
 * Places a menu under its box, else above it, else shortened on the side with more room, below on
 * a tie.
 */
#include "toolkit/ui/widgets/pick_list.h"

namespace ui {

Rect place_menu(const Rect& box, float menu_height, Size window) {
    const float below = window.height - box.bottom();
    const float above = box.y;
    if (menu_height <= below) return {box.x, box.bottom(), box.width, menu_height};
    if (menu_height <= above) return {box.x, box.y - menu_height, box.width, menu_height};
    // Window 100 high, box from 30 to 50, menu 60: 50 below beats 30 above, so the height becomes
    // 50.
    if (below >= above) return {box.x, box.bottom(), box.width, std::max(0.0f, below)};
    return {box.x, 0.0f, box.width, std::max(0.0f, above)};
}

}  // namespace ui
