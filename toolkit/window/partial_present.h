#pragma once
// Shows parts of an OpenGL window's back buffer without swapping it (GLX_MESA_copy_sub_buffer,
// which Mesa's drivers offer): a frame that changed a few regions sends only those to the X
// server. Elsewhere, or without the extension, it is not available and frames are swapped whole.
#include <cstdint>
#include <memory>

#include "toolkit/ui/geometry.h"

namespace ui {

class PartialPresent {
public:
    // For the OpenGL window `window` of the X connection `display`; asks the current context.
    static std::unique_ptr<PartialPresent> create(void* display, uintptr_t window);
    virtual ~PartialPresent() = default;
    // Copies `rect` (physical pixels, y down) of the back buffer of a window `height` pixels high
    // to the window.
    virtual void copy(const PixelRect& rect, int height) = 0;
};

}  // namespace ui
