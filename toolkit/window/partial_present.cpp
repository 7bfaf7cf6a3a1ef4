/*
 * Wraps the GLX function that copies back-buffer regions. `create` checks the connection, the
 * extension and the function pointer in turn and returns null at the first one lacking, so callers
 * must handle null.
 */
#include "toolkit/window/partial_present.h"

#ifndef _WIN32
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>
#endif

namespace ui {

#ifdef _WIN32
std::unique_ptr<PartialPresent> PartialPresent::create(void*, uintptr_t) { return nullptr; }
#else
namespace {

class GlxCopySubBuffer final : public PartialPresent {
public:
    GlxCopySubBuffer(Display* display, GLXDrawable window, PFNGLXCOPYSUBBUFFERMESAPROC copy)
        : display_(display), window_(window), copy_(copy) {}
    // With a height of 100, a rect at y 10 and 20 high has its bottom at 30, so GLX gets y 70.
    void copy(const PixelRect& r, int height) override {
        // GLX counts rows from the bottom.
        copy_(display_, window_, r.x, height - r.bottom(), r.width, r.height);
    }

private:
    Display* display_;
    GLXDrawable window_;
    PFNGLXCOPYSUBBUFFERMESAPROC copy_;
};

}  // namespace

std::unique_ptr<PartialPresent> PartialPresent::create(void* native_display, uintptr_t window) {
    auto* display = static_cast<Display*>(native_display);
    if (!display || !window) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return nullptr;
    // glXGetProcAddress may return a pointer even for an unsupported function, so the extension is
    // checked first.
    auto copy = reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    if (!copy) return nullptr;
    return std::make_unique<GlxCopySubBuffer>(display, GLXDrawable(window), copy);
}
#endif

}  // namespace ui
