/*
 * Manages an off-screen OpenGL framebuffer, repaints chosen rectangles of a frame into whatever
 * framebuffer is bound, and copies the off-screen colour to another framebuffer. The framebuffer
 * calls go through one table of function pointers, which resize checks before it creates anything,
 * so a non-zero fbo_ means the table is usable. A frame that uses it goes resize, bind,
 * paint_regions, then copy_to. All of this except abandon needs the owning context to be current.
 */
#include "toolkit/ui/backend/gl_frame.h"

#ifdef _WIN32
#include <windows.h>
#else
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "toolkit/ui/backend/nanovg_canvas.h"
#include "toolkit/ui/backend/nanovg_scissor.h"

namespace ui {
namespace {

// The framebuffer-object entry points: exported by libGL on Linux, asked of the current context
// on Windows (opengl32 exports OpenGL 1.1 only). Null where the context has none.
struct FramebufferApi {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;

    // One missing entry point rules out the whole set, so the other methods need no null checks of
    // their own.
    bool complete() const {
        return gen_framebuffers && delete_framebuffers && bind_framebuffer && framebuffer_renderbuffer &&
               check_framebuffer_status && gen_renderbuffers && delete_renderbuffers && bind_renderbuffer &&
               renderbuffer_storage && blit_framebuffer;
    }
};

// Filled on the first call and kept for the life of the process. On Windows the lookup asks the
// current context, so one must be current at that first call.
const FramebufferApi& api() {
    static const FramebufferApi a = [] {
        FramebufferApi f;
#ifdef _WIN32
        // The core name is tried first, then the EXT one, so a context that offers only the
        // extension can still fill the table.
        auto get = [](const char* name, const char* ext) {
            PROC p = wglGetProcAddress(name);
            return p ? p : wglGetProcAddress(ext);
        };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
        f.gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers", "glGenFramebuffersEXT"));
        f.delete_framebuffers =
            reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers", "glDeleteFramebuffersEXT"));
        f.bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer", "glBindFramebufferEXT"));
        f.framebuffer_renderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(
            get("glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT"));
        f.check_framebuffer_status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(
            get("glCheckFramebufferStatus", "glCheckFramebufferStatusEXT"));
        f.gen_renderbuffers =
            reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers", "glGenRenderbuffersEXT"));
        f.delete_renderbuffers =
            reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers", "glDeleteRenderbuffersEXT"));
        f.bind_renderbuffer =
            reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer", "glBindRenderbufferEXT"));
        f.renderbuffer_storage =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage", "glRenderbufferStorageEXT"));
        f.blit_framebuffer =
            reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer", "glBlitFramebufferEXT"));
#pragma GCC diagnostic pop
#else
        f.gen_framebuffers = glGenFramebuffers;
        f.delete_framebuffers = glDeleteFramebuffers;
        f.bind_framebuffer = glBindFramebuffer;
        f.framebuffer_renderbuffer = glFramebufferRenderbuffer;
        f.check_framebuffer_status = glCheckFramebufferStatus;
        f.gen_renderbuffers = glGenRenderbuffers;
        f.delete_renderbuffers = glDeleteRenderbuffers;
        f.bind_renderbuffer = glBindRenderbuffer;
        f.renderbuffer_storage = glRenderbufferStorage;
        f.blit_framebuffer = glBlitFramebuffer;
#endif
        return f;
    }();
    return a;
}

}  // namespace

// Returns true with storage of exactly this size, or false with no framebuffer held. A size change
// discards the old pixels, and the new ones are undefined until painted. When the size is
// unchanged nothing is bound, so call bind before drawing.
bool GlFramebuffer::resize(int width, int height) {
    if (fbo_ && width == width_ && height == height_) return true;
    release();
    const FramebufferApi& gl = api();
    if (!gl.complete() || width <= 0 || height <= 0) return false;
    gl.gen_framebuffers(1, &fbo_);
    gl.bind_framebuffer(GL_FRAMEBUFFER, fbo_);
    gl.gen_renderbuffers(1, &color_);
    gl.bind_renderbuffer(GL_RENDERBUFFER, color_);
    gl.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    gl.gen_renderbuffers(1, &depth_stencil_);
    gl.bind_renderbuffer(GL_RENDERBUFFER, depth_stencil_);
    // One packed buffer serves both depth and stencil; NanoVG's fills count windings in the
    // stencil part.
    gl.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil_);
    width_ = width;
    height_ = height;
    // The fields are already set here, so release can delete the three objects and zero the sizes.
    if (gl.check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release();
        return false;
    }
    return true;
}

void GlFramebuffer::bind() const {
    if (fbo_) api().bind_framebuffer(GL_FRAMEBUFFER, fbo_);
}

// Copies pixel for pixel and leaves `target` bound for both reading and drawing. A blit obeys the
// scissor test, so that must be off for the whole image to arrive.
void GlFramebuffer::copy_to(unsigned target) const {
    if (!fbo_) return;
    const FramebufferApi& gl = api();
    gl.bind_framebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl.bind_framebuffer(GL_DRAW_FRAMEBUFFER, target);
    gl.blit_framebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.bind_framebuffer(GL_FRAMEBUFFER, target);
}

// Deletes the objects after binding framebuffer 0; a second call does nothing.
void GlFramebuffer::release() {
    if (!fbo_) return;
    const FramebufferApi& gl = api();
    gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
    gl.delete_framebuffers(1, &fbo_);
    gl.delete_renderbuffers(1, &color_);
    gl.delete_renderbuffers(1, &depth_stencil_);
    abandon();
}

// Forgets the names without calling OpenGL, which suits a context that is already gone. The next
// resize then starts afresh.
void GlFramebuffer::abandon() {
    fbo_ = color_ = depth_stencil_ = 0;
    width_ = height_ = 0;
}

// Each region is cleared and replayed as a NanoVG frame of its own, with the scissor confining
// both. `scale` is pixels per canvas unit and must not be zero.
void paint_regions(NanoVGCanvas& canvas, const DamageTracker& frame, const std::vector<PixelRect>& regions, float scale,
                   int width, int height) {
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    {
        // NanoVG's OpenGL back end turns the scissor test off when it flushes, which would let
        // later regions draw outside their rectangles. The guard's scope spans the loop and closes
        // before the glDisable below.
        const KeepScissorTest keep;
        for (const PixelRect& region : regions) {
            // Clipped first, since glScissor rejects negative sizes. With height 600, a region at
            // y 100 and 50 high ends at 150, so its scissor starts at row 450.
            const PixelRect r = region.intersection({0, 0, width, height});
            if (r.empty()) continue;
            // OpenGL counts rows from the bottom.
            glScissor(r.x, height - r.bottom(), r.width, r.height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            // The canvas spans the full target, not the region, so coordinates stay the same for
            // each pass: 1500 pixels at scale 1.5 are 1000 units.
            canvas.begin_frame({float(width) / scale, float(height) / scale}, scale);
            frame.replay(canvas, r);
            canvas.end_frame();
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace ui
