#pragma once
// NanoVG drawing on the CPU: a renderer of NanoVG's back-end interface that reproduces what its
// OpenGL 2 back end draws (the stencil-and-cover fills, the fringe antialiasing, the stencilled
// strokes, the fragment shader's paints and scissor), into a pixel buffer the caller owns. For
// machines where no OpenGL 2 context can be had; one drawing API, one look.
#include <cstdint>

struct NVGcontext;

namespace ui {

// A NanoVG context whose renderer draws on the CPU into a caller's pixel buffer, with the
// embedded fonts registered. `flags` as nvgCreateGL's (kNvgAntialias, kNvgStencilStrokes).
// Null when it cannot be made.
NVGcontext* cpu_nvg_create(int flags);
void cpu_nvg_delete(NVGcontext* vg);

// Where the next frames draw: 32-bit words 0xAARRGGBB in native byte order (B, G, R, A bytes on
// x86: what an X11 ZPixmap of depth 24 or 32 and a Windows top-down 32-bit DIB take), with
// premultiplied alpha, `stride_bytes` apart. Drawing blends over what the buffer holds; nothing
// clears it. The buffer must stay valid until the frame is ended (nvgEndFrame draws).
// nvgBeginFrame's size maps onto the whole buffer.
void cpu_nvg_set_target(NVGcontext* vg, uint32_t* pixels, int width, int height, int stride_bytes);
// Until the next target, the frames touch no pixel outside this rectangle of the target, as
// OpenGL's scissor test confines them; the pixels inside come out as without it.
void cpu_nvg_set_clip(NVGcontext* vg, int x, int y, int width, int height);

}  // namespace ui
