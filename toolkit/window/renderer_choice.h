#pragma once
// The automatic choice between OpenGL and the CPU renderer (see window.h), made once per display
// for the process: trying OpenGL costs a window and a context each time (tens of milliseconds,
// hundreds on the first open, where OpenGL is rasterised on the CPU), and the answer does not
// change while the process lives. GUI thread.
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The display the next window opens on: $DISPLAY's value on Linux (what pugl connects to), empty
// on Windows.
std::string display_name();

// Why the CPU renderer draws on `display`, where the automatic choice found OpenGL wanting;
// nothing until then.
std::optional<std::string> software_reason(const std::string& display);
void remember_software(const std::string& display, const std::string& reason);

// Linux: what rasterises OpenGL on the CPU on the connection's default screen, found without a
// window or a context: the server offers no direct rendering, or Mesa names a renderer on the CPU
// (llvmpipe, softpipe, swrast; GLX_MESA_query_renderer). Empty where OpenGL draws on a graphics
// device or it cannot tell, and on Windows.
std::string cpu_opengl_renderer(void* display);

// Whether an OpenGL renderer's name (GL_RENDERER) is one of Mesa's rasterisers on the CPU.
bool cpu_rasteriser(std::string_view renderer);

}  // namespace ui
