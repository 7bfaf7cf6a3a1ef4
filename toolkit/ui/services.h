#pragma once
// What the window shell lends widgets and the application: the clipboard and control of the
// system cursor.
#include <string>
#include <string_view>
#include <optional>

#include "toolkit/ui/geometry.h"
#include "toolkit/ui/result.h"

namespace ui {

// The clipboard's own error texts: every clipboard fails with one of these, which the editor
// shows to the user inside its copy and paste messages.
inline constexpr std::string_view kClipboardEmptyError =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
inline constexpr std::string_view kClipboardOccupiedError =
    "The native clipboard is not accessible due to being held by another party.";
inline constexpr std::string_view kClipboardConversionError =
    "The image or the text that was about the be transferred to/from the clipboard could not be converted to the "
    "appropriate format.";
inline constexpr std::string_view kClipboardNotSupportedError =
    "The selected clipboard is not supported with the current system configuration.";
inline constexpr std::string_view kClipboardPlaceTextFailure = "Could not place the specified text to the clipboard";
// Any other failure, with the platform's description.
inline std::string unknown_clipboard_error(std::string_view description) {
    return "Unknown error while interacting with the clipboard: " + std::string(description);
}

// The system clipboard, plain text only (UTF-8). GUI thread; an operation may block briefly while
// another program holds the clipboard. Errors are the texts above.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual Result<std::string> read() = 0;
    // Replaces the content with `text` as plain Unicode text.
    virtual Result<Ok> write(std::string_view text) = 0;
};

// For when there is no window: every operation fails.
class NoClipboard final : public Clipboard {
public:
    Result<std::string> read() override { return Error{std::string(kClipboardNotSupportedError)}; }
    Result<Ok> write(std::string_view) override { return Error{std::string(kClipboardNotSupportedError)}; }
};

// A clipboard in memory (tests, offscreen runs): empty until written; each operation can be made
// to fail with a given error text.
class MemoryClipboard final : public Clipboard {
public:
    Result<std::string> read() override {
        ++reads;
        if (read_error) return Error{*read_error};
        if (!text) return Error{std::string(kClipboardEmptyError)};
        return *text;
    }
    Result<Ok> write(std::string_view t) override {
        ++writes;
        if (write_error) return Error{*write_error};
        text = std::string(t);
        return Ok{};
    }

    std::optional<std::string> text;
    std::optional<std::string> read_error;
    std::optional<std::string> write_error;
    int reads = 0;
    int writes = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The system cursor for endless drags: read and move its screen position, hide and show it.
// Hides and shows are counted: the cursor is visible again after as many shows as hides.
class CursorControl {
public:
    virtual ~CursorControl() = default;
    // Nothing when the position cannot be read.
    virtual std::optional<ScreenPoint> position() = 0;
    virtual void set_position(ScreenPoint p) = 0;
    virtual void hide() = 0;
    virtual void show() = 0;
};

// The cursor control of the window being served on this thread (one that does nothing when none
// is). Widget states reach it from their destructors, where no shell is at hand.
CursorControl& current_cursor_control();

// Makes `control` the current one for its lifetime.
class ScopedCursorControl {
public:
    explicit ScopedCursorControl(CursorControl* control);
    ~ScopedCursorControl();
    ScopedCursorControl(const ScopedCursorControl&) = delete;
    ScopedCursorControl& operator=(const ScopedCursorControl&) = delete;

private:
    CursorControl* previous_;
};

}  // namespace ui
