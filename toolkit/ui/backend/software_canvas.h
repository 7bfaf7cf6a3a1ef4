#pragma once
// A NanoVG canvas drawn on the CPU (cpu_nanovg.h) into a pixel buffer of its own: what a window
// presents where no OpenGL context can be had, and what offscreen rendering reads back.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/ui/backend/nanovg_canvas.h"
#include "toolkit/ui/backend/png.h"
#include "toolkit/ui/color.h"
#include "toolkit/ui/damage.h"

namespace ui {

class SoftwareCanvas {
public:
    // Antialiased, with stencilled strokes, as the OpenGL canvas.
    SoftwareCanvas();
    // With NanoVG's creation flags (kNvgAntialias, kNvgStencilStrokes).
    explicit SoftwareCanvas(int nvg_flags);
    bool valid() const { return canvas_.valid(); }

    // Sizes the buffer in physical pixels. A new size leaves it transparent black.
    void resize(int width, int height);
    // Fills the whole buffer with `c`, or only `region` of it (clipped to the buffer): where a
    // frame redraws a region over the rest kept from the frame before.
    void clear(Color c);
    void clear(Color c, PixelRect region);

    // Draw between these: the canvas's logical size `logical` maps onto the whole buffer. With
    // `only`, the frame touches no pixel outside that region, and those inside come out as in a
    // frame drawn whole.
    NanoVGCanvas& canvas() { return canvas_; }
    void begin_frame(Size logical, float scale);
    void begin_frame(Size logical, float scale, PixelRect only);
    void end_frame();

    int width() const { return width_; }
    int height() const { return height_; }
    // 0xAARRGGBB words, premultiplied alpha, width() words a row, top row first.
    const uint32_t* pixels() const { return pixels_.data(); }
    int stride_bytes() const { return width_ * 4; }
    // The picture with straight alpha, as Image holds it.
    Image image() const;

private:
    NanoVGCanvas canvas_;
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
};

// Paints `regions` of the frame that `frame` recorded last over what `target` holds: each region
// cleared to black and drawn with the commands that reach it, no pixel outside it touched, so a
// frame painted only where it changed equals one painted whole.
void paint_regions(SoftwareCanvas& target, const DamageTracker& frame, const std::vector<PixelRect>& regions, float scale);

}  // namespace ui
