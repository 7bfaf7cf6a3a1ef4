/*
 * Asks WGL or GLX for the thread's current context and returns the handle as an integer.
 */
#include "toolkit/window/gl_context.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <GL/glx.h>
#endif

namespace ui {

#ifdef _WIN32
uintptr_t current_gl_context() { return reinterpret_cast<uintptr_t>(wglGetCurrentContext()); }
#else
uintptr_t current_gl_context() { return reinterpret_cast<uintptr_t>(glXGetCurrentContext()); }
#endif

}  // namespace ui
