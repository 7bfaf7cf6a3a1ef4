#pragma once
// Which NanoVG renderer draws: OpenGL 2, or the CPU renderer (cpu_nanovg.h) where no OpenGL 2
// context can be had.
#include <cstdint>

namespace ui {

enum class Renderer : uint8_t {
    Automatic,  // OpenGL where a context can be had, else the CPU
    OpenGL,
    Software,
};

// The renderer VORLIX_RENDERER asks for: "software" or "gl"; unset, empty or anything else:
// Automatic.
Renderer renderer_from_environment();
// The same for a value of that variable (null: unset).
Renderer parse_renderer(const char* value);

}  // namespace ui
