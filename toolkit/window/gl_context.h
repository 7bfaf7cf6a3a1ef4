#pragma once
// The OpenGL context current on the calling thread, as a handle to compare (GLX's or WGL's); 0
// without one. A window draws only while its own context is current: a host that draws with
// OpenGL may have its own current instead, whose objects have the same small names.
#include <cstdint>

namespace ui {

uintptr_t current_gl_context();

}  // namespace ui
