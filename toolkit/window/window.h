#pragma once
// The window shell: a DGL window embedded in a host's window (an X11 window here, a HWND on
// Windows) with its OpenGL context and a NanoVG canvas. It turns the platform's events into the
// toolkit's, in logical pixels (physical pixels divided by the scale), feeds them to a Driver one
// at a time, draws when the driver asks, sets the mouse cursor the driver wants (with the hidden
// and grab shapes DGL lacks), and lends widgets the clipboard and the cursor control.
//
// The window never takes the host down: it is made, and the clipboard read, under a trap for the
// window system's errors (see x11_error_trap.h), and a failure is an error result. Where no
// OpenGL 2 context can be had it draws on the CPU (ui/backend/software_canvas.h) and copies the
// picture in (software_present.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/ui/backend/renderer.h"
#include "toolkit/ui/result.h"
#include "toolkit/ui/runtime.h"
#include "toolkit/ui/services.h"

namespace ui {

class EmbeddedWindow {
public:
    // Opens a window of `physical` size inside `parent`. GUI thread. It draws with OpenGL 2 where
    // a context on a graphics driver can be had, else with the CPU renderer into a plain window
    // (also where OpenGL itself is rasterised on the CPU, e.g. llvmpipe); that choice is made once
    // per display for the process (renderer_choice.h). VORLIX_RENDERER "gl" or "software" allows
    // only that one; it fails when neither can draw.
    static Result<std::unique_ptr<EmbeddedWindow>> open(uintptr_t parent, uint32_t width, uint32_t height,
                                                              float scale, Driver& driver);
    ~EmbeddedWindow();
    EmbeddedWindow(const EmbeddedWindow&) = delete;
    EmbeddedWindow& operator=(const EmbeddedWindow&) = delete;

    // Handles pending platform events and draws if needed. Call at the host's timer rate.
    void idle();
    // Hands an event to the driver as if it came from the platform (e.g. a tick).
    void post(const Event& event);

    // False, changing nothing, for an empty size or a window the host has destroyed.
    bool set_physical_size(uint32_t width, uint32_t height);
    uint32_t physical_width() const;
    uint32_t physical_height() const;
    void set_scale(float scale);
    float scale() const;
    void set_visible(bool visible);
    uintptr_t native_handle() const;
    // Linux: the descriptor of the window's X11 connection, readable when input arrives; -1 on
    // Windows.
    int input_fd() const;

    Clipboard& clipboard();
    CursorControl& cursor_control();
    // The cursor shape last applied to the window.
    CursorKind applied_cursor() const;
    int frames_drawn() const;
    // OpenGL or Software.
    Renderer renderer() const;
    // Why the window draws in software although OpenGL was tried first; empty otherwise.
    const std::string& fallback_reason() const;

    // While it lives, the window system's errors on the window's own connection are caught instead
    // of reaching the host's error handler (X11; nothing on Windows). Held around calls such as
    // `idle` that the host makes into the window.
    class ErrorScope {
    public:
        explicit ErrorScope(EmbeddedWindow& window);
        ~ErrorScope();
        ErrorScope(const ErrorScope&) = delete;
        ErrorScope& operator=(const ErrorScope&) = delete;
        // The first error caught so far, described; nothing when there was none.
        std::optional<std::string> take_error();

    private:
        struct Trap;
        std::unique_ptr<Trap> trap_;
    };

    struct Impl;

private:
    explicit EmbeddedWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
