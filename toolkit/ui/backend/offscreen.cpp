/*
 * Draws a user interface without a window and returns the picture, through OpenGL on a surfaceless
 * EGL context or through a canvas on the CPU. Both renderers sit behind Impl, and create picks one
 * for the life of the object. A plain render draws a whole frame into a target of its own. A
 * retained one records the frame in the damage tracker, makes sure the kept image has the right
 * size, paints the changed regions into it and reads it back; that order matters, because painting
 * replays the last recorded frame.
 */
#include "toolkit/ui/backend/offscreen.h"

#ifndef _WIN32
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <cmath>

#include "toolkit/ui/backend/gl_frame.h"
#include "toolkit/ui/backend/nanovg_canvas.h"
#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/damage.h"
#include "toolkit/ui/text.h"

namespace ui {

// One renderer's frame: clear, draw through the canvas, read the picture back. And the image kept
// between retained frames, painted region by region.
struct OffscreenRenderer::Impl {
    virtual ~Impl() = default;
    virtual Renderer kind() const = 0;
    virtual Image frame(int width, int height, Size logical, float scale, const std::function<void(Canvas&)>& draw, Color clear) = 0;
    // Makes the kept image `width` × `height`; true when it is new (it holds nothing yet).
    virtual bool keep(int width, int height) = 0;
    // Replays the frame recorded last in `damage`, so record and keep both come first.
    virtual void paint(const std::vector<PixelRect>& regions, float scale) = 0;
    virtual Image kept() = 0;

    DamageTracker damage;
    std::vector<PixelRect> last_damage;
};

namespace {

// Separate canvases, so a whole frame drawn in between leaves the retained picture untouched.
struct SoftwareFrames final : OffscreenRenderer::Impl {
    SoftwareCanvas target;
    SoftwareCanvas retained;

    Renderer kind() const override { return Renderer::Software; }
    Image frame(int width, int height, Size logical, float scale, const std::function<void(Canvas&)>& draw, Color clear) override {
        target.resize(width, height);
        target.clear(clear);
        target.begin_frame(logical, scale);
        draw(target.canvas());
        target.end_frame();
        return target.image();
    }
    bool keep(int width, int height) override {
        if (retained.width() == width && retained.height() == height) return false;
        retained.resize(width, height);
        return true;
    }
    void paint(const std::vector<PixelRect>& regions, float scale) override { paint_regions(retained, damage, regions, scale); }
    Image kept() override { return retained.image(); }
};

#ifndef _WIN32
// One NanoVG canvas serves both framebuffers; whichever is bound receives the drawing.
struct GlFrames final : OffscreenRenderer::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::unique_ptr<NanoVGCanvas> canvas;
    GlFramebuffer target;
    GlFramebuffer retained;

    Renderer kind() const override { return Renderer::OpenGL; }

    // The context has no surface, so drawing goes to framebuffer objects. Each operation calls
    // this first, since another context may have become current on the thread in the meantime.
    bool make_current() { return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE; }

    // May stop at any step: the destructor copes with a half-opened object, and create either
    // reports the error or falls back to the CPU.
    Result<Ok> open() {
        auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_display) return Error{"EGL has no eglGetPlatformDisplayEXT"};
        display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) return Error{"no surfaceless EGL display"};
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) return Error{"eglInitialize failed"};
        // EGL starts out with OpenGL ES, so this must come before the context is created.
        if (!eglBindAPI(EGL_OPENGL_API)) return Error{"EGL cannot bind the OpenGL API"};
        const EGLint config_attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Without a matching config the context is requested with none, which some EGL
        // implementations accept; the others fail at eglCreateContext.
        if (!eglChooseConfig(display, config_attrs, &config, 1, &count) || count < 1) config = nullptr;
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT) return Error{"cannot create an OpenGL context on EGL"};
        if (!make_current()) return Error{"cannot make the EGL context current"};
        // Needs the context to be current already, as NanoVG creates its GL objects here.
        canvas = std::make_unique<NanoVGCanvas>();
        if (!canvas->valid()) return Error{"cannot create a NanoVG context"};
        return Ok{};
    }

    // The bound framebuffer's picture, top row first, in straight alpha.
    static Image read(int w, int h) {
        Image img;
        img.width = w;
        img.height = h;
        img.rgba.resize(size_t(w) * size_t(h) * 4);
        std::vector<uint8_t> raw(img.rgba.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        const size_t stride = size_t(w) * 4;
        for (int y = 0; y < h; ++y) {
            // OpenGL's rows run bottom up; the framebuffer holds premultiplied colour.
            const uint8_t* src = &raw[size_t(h - 1 - y) * stride];
            uint8_t* dst = &img.rgba[size_t(y) * stride];
            for (int x = 0; x < w; ++x) {
                uint8_t a = src[x * 4 + 3];
                for (int c = 0; c < 3; ++c) {
                    int v = src[x * 4 + c];
                    // Divides the alpha back out, rounding to nearest: value 64 at alpha 128 gives
                    // (16320 + 64) / 128 = 128. The minimum holds values above their alpha at 255,
                    // and full transparency becomes black instead of a division by zero.
                    dst[x * 4 + c] = a == 0 ? 0 : uint8_t(std::min(255, (v * 255 + a / 2) / a));
                }
                dst[x * 4 + 3] = a;
            }
        }
        return img;
    }

    Image frame(int w, int h, Size logical, float scale, const std::function<void(Canvas&)>& draw, Color clear) override {
        make_current();
        if (!target.resize(w, h)) return {};
        target.bind();
        // NanoVG's OpenGL back end leaves the viewport to its caller.
        glViewport(0, 0, w, h);
        // Premultiplied, to match what NanoVG blends on top and what read expects.
        glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        canvas->begin_frame(logical, scale);
        draw(*canvas);
        canvas->end_frame();
        glFinish();
        return read(w, h);
    }
    bool keep(int width, int height) override {
        make_current();
        if (retained.valid() && retained.width() == width && retained.height() == height) return false;
        // Also false when the framebuffer cannot be made; paint and kept check valid() themselves.
        return retained.resize(width, height);
    }
    void paint(const std::vector<PixelRect>& regions, float scale) override {
        make_current();
        if (!retained.valid()) return;
        retained.bind();
        paint_regions(*canvas, damage, regions, scale, retained.width(), retained.height());
        // paint_retained can end here without reading anything back, so the drawing is waited for.
        glFinish();
    }
    Image kept() override {
        make_current();
        if (!retained.valid()) return {};
        retained.bind();
        return read(retained.width(), retained.height());
    }

    ~GlFrames() override {
        // Without a context no GL object was ever made.
        if (context == EGL_NO_CONTEXT) return;
        make_current();
        // Members are destroyed only after this body, when the context is gone, so everything that
        // calls OpenGL is released here while it is current.
        canvas.reset();
        target.release();
        retained.release();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        // The display is shared by every renderer in the process: it stays initialised.
    }
};
#endif

}  // namespace

Result<std::unique_ptr<OffscreenRenderer>> OffscreenRenderer::create(Renderer renderer) {
    std::unique_ptr<Impl> impl;
    // Software skips OpenGL altogether, OpenGL insists on it and returns its error, and any other
    // value tries it and falls back to the CPU.
    if (renderer != Renderer::Software) {
#ifndef _WIN32
        auto gl = std::make_unique<GlFrames>();
        auto opened = gl->open();
        if (opened.ok()) {
            impl = std::move(gl);
        } else if (renderer == Renderer::OpenGL) {
            return Error{opened.error()};
        }
#else
        if (renderer == Renderer::OpenGL) return Error{"no offscreen OpenGL on Windows"};
#endif
    }
    if (!impl) {
        auto software = std::make_unique<SoftwareFrames>();
        if (!software->target.valid()) return Error{"cannot create a NanoVG context on the CPU"};
        impl = std::move(software);
    }
    std::unique_ptr<OffscreenRenderer> r(new OffscreenRenderer());
    r->impl_ = std::move(impl);
    return r;
}

OffscreenRenderer::~OffscreenRenderer() = default;

Renderer OffscreenRenderer::renderer() const { return impl_->kind(); }

Image OffscreenRenderer::render(Size logical, float scale, const std::function<void(Canvas&)>& draw, Color clear) {
    // Rounded to whole pixels and at least 1, so an empty window still gives an image.
    const int w = std::max(1, int(std::lround(logical.width * scale)));
    const int h = std::max(1, int(std::lround(logical.height * scale)));
    // What the drawing measures, it measures at the frame's scale.
    ScopedTextScale text_scale(scale);
    // The logical size is worked out again from the rounded pixels: 100.3 at scale 1.5 becomes 150
    // pixels, and the canvas is told 100, so size times scale matches the image.
    return impl_->frame(w, h, {float(w) / scale, float(h) / scale}, scale, draw, clear);
}

Image OffscreenRenderer::render(Driver& ui, float scale, Color clear) {
    ui.set_scale(scale);
    return render(ui.window_size(), scale, [&](Canvas& c) { ui.draw(c); }, clear);
}

void OffscreenRenderer::paint_retained(Driver& ui, float scale, bool whole) {
    Impl& d = *impl_;
    ui.set_scale(scale);
    // Has to precede record, which works out the damage.
    if (whole) d.damage.invalidate();
    d.last_damage = d.damage.record(ui.window_size(), scale, [&](Canvas& c) { ui.draw(c); });
    const PixelRect target = d.damage.target();
    // Nothing to paint into; the kept image stays as it was.
    if (target.empty()) return;
    // A new image holds nothing, so all of it is painted whatever the tracker found, and
    // last_damage() reports the same.
    if (d.keep(target.width, target.height)) d.last_damage = {target};
    ScopedTextScale text_scale(scale);
    d.paint(d.last_damage, scale);
}

Image OffscreenRenderer::render_retained(Driver& ui, float scale, bool whole) {
    // When nothing changed, the picture returned is the one kept from before.
    paint_retained(ui, scale, whole);
    return impl_->kept();
}

// Refers to the renderer's own list, which the next retained paint overwrites; render leaves it
// alone.
const std::vector<PixelRect>& OffscreenRenderer::last_damage() const { return impl_->last_damage; }

}  // namespace ui
