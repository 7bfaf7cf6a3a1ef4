#pragma once
// The frame both presenter tests show: a box on a background, drawn on the CPU.
#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/ui.h"

namespace present_test {

inline constexpr int kWidth = 160, kHeight = 100;

// The box covers (20, 10) to (60, 40).
inline void draw_box(ui::SoftwareCanvas& frame, ui::Color background, ui::Color box) {
    frame.resize(kWidth, kHeight);
    frame.clear(background);
    frame.begin_frame({float(kWidth), float(kHeight)}, 1.0f);
    frame.canvas().fill_rect({20, 10, 40, 30}, box);
    frame.end_frame();
}

}  // namespace present_test
