#pragma once
// Frames painted only where they changed, on OpenGL: into a framebuffer that keeps the last frame
// (offscreen, or a window that cannot keep it in its back buffer), or into the back buffer.
#include <vector>

#include "toolkit/ui/damage.h"

namespace ui {

class NanoVGCanvas;

// An RGBA colour buffer with a depth-stencil buffer (NanoVG fills through the stencil). The
// OpenGL context it was made in must be current for every call, destruction included.
class GlFramebuffer {
public:
    GlFramebuffer() = default;
    ~GlFramebuffer() { release(); }
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;

    // Makes it `width` × `height` (a new one holds nothing); false when the context has no
    // framebuffer objects or cannot make one that size.
    bool resize(int width, int height);
    bool valid() const { return fbo_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Makes it the target of drawing and reading.
    void bind() const;
    // Copies the whole image into the framebuffer `target` (0: the window's own) and binds that.
    void copy_to(unsigned target) const;
    void release();
    // Forgets the framebuffer without a call to OpenGL, for a context that can no longer be made
    // current: its objects go with it.
    void abandon();

private:
    unsigned fbo_ = 0;
    unsigned color_ = 0;
    unsigned depth_stencil_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Paints `regions` of the frame that `frame` recorded last into the bound framebuffer, `width` ×
// `height` physical pixels: each region is cleared and drawn with the commands that reach it,
// through the same viewport as a whole frame, the scissor test confining the work to the region.
// Every pixel of a region thus comes out as in a whole frame, and a frame painted only where it
// changed equals one painted whole.
void paint_regions(NanoVGCanvas& canvas, const DamageTracker& frame, const std::vector<PixelRect>& regions, float scale,
                   int width, int height);

}  // namespace ui
