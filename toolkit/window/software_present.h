#pragma once
// Showing a frame drawn on the CPU (ui::SoftwareCanvas) in a native window that has no OpenGL
// context: through a shared memory image (XShm) on X11, falling back to XPutImage where the server
// cannot share memory (a remote display), in the window's own pixel format; through
// SetDIBitsToDevice on Windows.
#include <cstdint>
#include <memory>

#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/result.h"

namespace ui {

class SoftwarePresenter {
public:
    // Linux: `display` is the X11 Display* the window belongs to (the presenter uses it on the
    // calling thread only), `window` its Window id; `shared_memory` false never tries XShm.
    // Windows: `display` is unused (null), `window` the HWND.
    // Frames are converted where the window's pixels are not 0xRRGGBB words (a TrueColor visual of
    // 16 or 30 bits); fails with a message where the window has no TrueColor visual of 16 or 32
    // bits a pixel. GUI thread.
    static Result<std::unique_ptr<SoftwarePresenter>> create(void* display, uintptr_t window, bool shared_memory = true);
    ~SoftwarePresenter();
    SoftwarePresenter(const SoftwarePresenter&) = delete;
    SoftwarePresenter& operator=(const SoftwarePresenter&) = delete;

    // Copies `region` (clipped to the picture) of a `width` x `height` picture of 0xAARRGGBB
    // words with premultiplied alpha, `stride_bytes` apart (SoftwareCanvas::pixels()), to the same
    // place in the window. Returns once the window system has the pixels: the buffer may be drawn
    // into again at once. An error (the window is gone) is returned, never left for the host's X
    // error handler. GUI thread.
    Result<Ok> present(const uint32_t* pixels, int width, int height, int stride_bytes, PixelRect region);

    // Linux: whether frames go through shared memory; false on Windows.
    bool shared_memory() const;

    struct Impl;

private:
    explicit SoftwarePresenter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
