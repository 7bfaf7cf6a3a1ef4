/*
 * Maps an environment value to a renderer by exact, case-sensitive match; null is caught first
 * because a string_view cannot be built from it.
 */
#include "toolkit/ui/backend/renderer.h"

#include <cstdlib>
#include <string_view>

namespace ui {

Renderer parse_renderer(const char* value) {
    if (!value) return Renderer::Automatic;
    const std::string_view v(value);
    if (v == "software") return Renderer::Software;
    if (v == "gl") return Renderer::OpenGL;
    return Renderer::Automatic;
}

Renderer renderer_from_environment() { return parse_renderer(std::getenv("VORLIX_RENDERER")); }

}  // namespace ui
