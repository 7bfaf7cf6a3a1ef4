#pragma once
// Rendering without a window, with either NanoVG renderer: OpenGL on EGL's surfaceless platform
// (Mesa's llvmpipe where there is no GPU; Linux only) into a framebuffer of the asked size, or the
// CPU renderer into a pixel buffer.
#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui/backend/png.h"
#include "toolkit/ui/backend/renderer.h"
#include "toolkit/ui/canvas.h"
#include "toolkit/ui/result.h"
#include "toolkit/ui/runtime.h"

namespace ui {

class OffscreenRenderer {
public:
    // OpenGL fails with a message when no EGL display or OpenGL context can be had; Automatic
    // falls back to the CPU then.
    static Result<std::unique_ptr<OffscreenRenderer>> create(Renderer renderer = Renderer::OpenGL);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws at `logical` size times `scale` physical pixels; `draw` gets the canvas in logical
    // coordinates. The background is cleared to `clear` first.
    Image render(Size logical, float scale, const std::function<void(Canvas&)>& draw, Color clear = Color::black());
    // Draws a runtime's current view.
    Image render(Driver& ui, float scale, Color clear = Color::black());
    // Draws a runtime's current view as a window does: into an image kept between calls, painting
    // only where the drawing differs from the last call's (whole at the first call, at a new size
    // or scale, and when `whole`), over a black background; then reads the whole image.
    Image render_retained(Driver& ui, float scale, bool whole = false);
    // The same without reading the image back (as a window shows it: for measuring).
    void paint_retained(Driver& ui, float scale, bool whole = false);
    // The regions the last render_retained painted.
    const std::vector<PixelRect>& last_damage() const;

    // OpenGL or Software.
    Renderer renderer() const;

    struct Impl;  // one per renderer, in offscreen.cpp

private:
    OffscreenRenderer() = default;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
