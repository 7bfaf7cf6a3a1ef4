#pragma once
// Rendering without a window: an OpenGL context on EGL's surfaceless platform (Mesa's llvmpipe
// where there is no GPU), a framebuffer of the asked size and a NanoVG canvas on it.
#include <memory>
#include <string>

#include "params/result.h"
#include "ui/backend/png.h"
#include "ui/canvas.h"
#include "ui/runtime.h"

namespace ui {

class NanoVGCanvas;

class OffscreenRenderer {
public:
    // Fails with a message when no EGL display or OpenGL context can be had.
    static plug::Result<std::unique_ptr<OffscreenRenderer>> create();
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws at `logical` size times `scale` physical pixels; `draw` gets the canvas in logical
    // coordinates. The background is cleared to `clear` first.
    Image render(Size logical, float scale, const std::function<void(Canvas&)>& draw, Color clear = Color::black());
    // Draws a runtime's current view.
    Image render(Driver& ui, float scale, Color clear = Color::black());

private:
    OffscreenRenderer() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
