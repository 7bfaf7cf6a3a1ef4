#pragma once
// What the window shell lends widgets: the clipboard and control of the system cursor.
#include <string>
#include <string_view>
#include <optional>

#include "params/result.h"
#include "ui/geometry.h"

namespace ui {

// The system clipboard, plain text only. GUI thread.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual plug::Result<std::string> read() = 0;
    virtual plug::Result<plug::Ok> write(std::string_view text) = 0;
};

// For when there is no window: every operation fails with a message.
class NoClipboard final : public Clipboard {
public:
    plug::Result<std::string> read() override { return plug::Error{"no clipboard is available"}; }
    plug::Result<plug::Ok> write(std::string_view) override { return plug::Error{"no clipboard is available"}; }
};

// A clipboard in memory (tests, offscreen runs).
class MemoryClipboard final : public Clipboard {
public:
    plug::Result<std::string> read() override { return text_; }
    plug::Result<plug::Ok> write(std::string_view t) override { text_ = std::string(t); return plug::Ok{}; }

private:
    std::string text_;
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
