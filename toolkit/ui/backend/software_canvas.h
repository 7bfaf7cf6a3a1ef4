#pragma once
// A NanoVG canvas drawn on the CPU (cpu_nanovg.h) into a pixel buffer of its own: what a window
// presents where no OpenGL context can be had, and what offscreen rendering reads back.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/backend/nanovg_canvas.h"
#include "ui/backend/png.h"
#include "ui/color.h"

namespace ui {

// A rectangle of physical pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    // The part inside a picture of width x height pixels.
    PixelRect inside(int picture_width, int picture_height) const {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + std::max(width, 0), picture_width), y1 = std::min(y + std::max(height, 0), picture_height);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
};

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

    // Draw between these: the canvas's logical size `logical` maps onto the whole buffer.
    NanoVGCanvas& canvas() { return canvas_; }
    void begin_frame(Size logical, float scale);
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

}  // namespace ui
