#pragma once
// NanoVG as DGL builds it (C API in the global namespace, GL2 back end).
#include "src/nanovg/nanovg.h"

extern "C" {
void nvgDeleteGL2(NVGcontext* ctx);
}

namespace DGL_NAMESPACE {
NVGcontext* nvgCreateGL(int flags);
}

namespace ui {
inline constexpr int kNvgAntialias = 1 << 0;
inline constexpr int kNvgStencilStrokes = 1 << 1;
}  // namespace ui
