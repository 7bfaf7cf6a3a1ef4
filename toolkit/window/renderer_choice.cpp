/*
 * Keeps a process-wide map from display name to the reason for drawing on the CPU there, and
 * supplies the probes that can find such a reason. The probes do not write to the map: a caller
 * passes the result to `remember_software`, and `software_reason` then returns it.
 */
#include "toolkit/window/renderer_choice.h"

#include <map>
#include <mutex>

#ifndef _WIN32
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>
#endif

namespace ui {

namespace {

struct Choices {
    std::mutex mutex;
    std::map<std::string, std::string> software;  // display → why the CPU renderer draws there
};
// Built on first use, so it does not depend on the order of static initialisation. Callers lock
// the mutex themselves.
Choices& choices() {
    static Choices c;
    return c;
}

}  // namespace

bool cpu_rasteriser(std::string_view renderer) {
    // Looks for a part of the name, case-sensitively, since drivers add details: "llvmpipe (LLVM)"
    // matches.
    for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(cpu) != std::string_view::npos) return true;
    return false;
}

std::optional<std::string> software_reason(const std::string& display) {
    std::lock_guard lock(choices().mutex);
    const auto found = choices().software.find(display);
    if (found == choices().software.end()) return std::nullopt;
    // Returned as a copy, so the caller needs no lock to read it.
    return found->second;
}

void remember_software(const std::string& display, const std::string& reason) {
    std::lock_guard lock(choices().mutex);
    choices().software[display] = reason;
}

#ifdef _WIN32

std::string display_name() { return {}; }
std::string cpu_opengl_renderer(void*) { return {}; }

#else

std::string display_name() {
    // Reads the name only and opens no connection.
    const char* name = XDisplayName(nullptr);
    return name ? name : "";
}

std::string cpu_opengl_renderer(void* native_display) {
    auto* display = static_cast<Display*>(native_display);
    if (!display) return {};
    auto has = [&](const char* extension) {
        int opcode = 0, event = 0, error = 0;
        return XQueryExtension(display, extension, &opcode, &event, &error) != False;
    };
    // Asked of the X server before any GLX call is made.
    if (!has("GLX")) return {};
    // Without direct rendering (DRI) nor NVIDIA's own GLX, Mesa rasterises on the CPU: known without
    // loading its driver, which takes longer than the CPU renderer's first frame.
    if (!has("DRI3") && !has("DRI2") && !has("NV-GLX")) return "no direct rendering on this display";
    const int screen = DefaultScreen(display);
    const char* extensions = glXQueryExtensionsString(display, screen);
    if (!extensions || !std::strstr(extensions, "GLX_MESA_query_renderer")) return {};
    const auto query = reinterpret_cast<PFNGLXQUERYRENDERERSTRINGMESAPROC>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXQueryRendererStringMESA")));
    const char* renderer = query ? query(display, screen, 0, GLX_RENDERER_DEVICE_ID_MESA) : nullptr;
    // Empty when the function is absent, it gives no name, or the name is not a CPU rasteriser's.
    return renderer && cpu_rasteriser(renderer) ? std::string(renderer) : std::string();
}

#endif

}  // namespace ui
