#pragma once
// Window events as the toolkit delivers them, in logical window coordinates.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "toolkit/ui/geometry.h"

namespace ui {

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward, Other };

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool logo = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// Keys that have a name rather than a character.
enum class NamedKey : uint8_t {
    None,
    Enter, Escape, Tab, Backspace, Delete, Insert, Space,
    ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Home, End, PageUp, PageDown,
    Shift, Control, Alt, Super, CapsLock,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Key positions as on a US keyboard, whatever the active layout prints on them.
enum class PhysicalKey : uint8_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Backquote, Comma, Period, Slash,
    Space, Enter, Escape, Tab, Backspace, Delete,
    ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Home, End, PageUp, PageDown,
    ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, SuperLeft, SuperRight,
};

// Up to 15 bytes of UTF-8, kept inline so events never allocate.
class SmallText {
public:
    SmallText() = default;
    SmallText(std::string_view s) {
        size_ = uint8_t(s.size() < data_.size() ? s.size() : data_.size() - 1);
        for (size_t i = 0; i < size_; ++i) data_[i] = s[i];
    }
    std::string_view view() const { return {data_.data(), size_}; }
    bool empty() const { return size_ == 0; }
    friend bool operator==(const SmallText& a, const SmallText& b) { return a.view() == b.view(); }

private:
    std::array<char, 16> data_{};
    uint8_t size_ = 0;
};

struct KeyInfo {
    NamedKey named = NamedKey::None;
    char32_t character = 0;  // the key's own character, unshifted; 0 for named keys
    PhysicalKey physical = PhysicalKey::Unknown;
    Modifiers modifiers;
    bool repeat = false;
    SmallText text;  // the text the press types, if any
    friend bool operator==(const KeyInfo&, const KeyInfo&) = default;
};

struct CursorMoved { Point position; friend bool operator==(const CursorMoved&, const CursorMoved&) = default; };
struct CursorEntered { friend bool operator==(const CursorEntered&, const CursorEntered&) = default; };
struct CursorLeft { friend bool operator==(const CursorLeft&, const CursorLeft&) = default; };
struct ButtonPressed { MouseButton button; friend bool operator==(const ButtonPressed&, const ButtonPressed&) = default; };
struct ButtonReleased { MouseButton button; friend bool operator==(const ButtonReleased&, const ButtonReleased&) = default; };
// Positive y scrolls up (content moves down), positive x scrolls right.
struct WheelScrolled {
    enum class Unit : uint8_t { Lines, Pixels } unit = Unit::Lines;
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const WheelScrolled&, const WheelScrolled&) = default;
};
struct KeyPressed { KeyInfo key; friend bool operator==(const KeyPressed&, const KeyPressed&) = default; };
struct KeyReleased { KeyInfo key; friend bool operator==(const KeyReleased&, const KeyReleased&) = default; };
struct ModifiersChanged { Modifiers modifiers; friend bool operator==(const ModifiersChanged&, const ModifiersChanged&) = default; };
struct WindowMoved { Point position; friend bool operator==(const WindowMoved&, const WindowMoved&) = default; };
struct WindowResized { Size size; friend bool operator==(const WindowResized&, const WindowResized&) = default; };
struct WindowFocusLost { friend bool operator==(const WindowFocusLost&, const WindowFocusLost&) = default; };

using Event = std::variant<CursorMoved, CursorEntered, CursorLeft, ButtonPressed, ButtonReleased, WheelScrolled,
                           KeyPressed, KeyReleased, ModifiersChanged, WindowMoved, WindowResized, WindowFocusLost>;

// Whether `event`, still queued, can be dropped because `next` follows it: widgets read cursor
// positions, not steps, so of consecutive cursor moves only the last matters. (An endless drag
// that warps the cursor back after each move even needs this: moves queued before a warp are all
// relative to the same anchor.)
inline bool superseded_by(const Event& event, const Event& next) {
    return std::holds_alternative<CursorMoved>(event) && std::holds_alternative<CursorMoved>(next);
}

// Whether a widget took the event; captured events reach no lower layer.
enum class Status : uint8_t { Ignored, Captured };

// The mouse cursor as widgets see it: at a point, or unavailable (outside the window, or hidden
// behind an open menu or an interactive upper layer).
class Cursor {
public:
    static Cursor unavailable() { return {}; }
    static Cursor at(Point p) { Cursor c; c.available_ = true; c.position_ = p; return c; }

    bool available() const { return available_; }
    std::optional<Point> position() const { return available_ ? std::optional<Point>(position_) : std::nullopt; }
    bool is_over(const Rect& r) const { return available_ && r.contains(position_); }
    // The position relative to `r`'s origin when the cursor is over `r`.
    std::optional<Point> position_in(const Rect& r) const {
        if (!is_over(r)) return std::nullopt;
        return Point{position_.x - r.x, position_.y - r.y};
    }
    friend bool operator==(const Cursor&, const Cursor&) = default;

private:
    bool available_ = false;
    Point position_;
};

// The mouse cursor shapes. `None` means "no opinion": an outer widget or the default decides.
enum class CursorKind : uint8_t {
    None, Default, Pointer, Grab, Grabbing, Crosshair, ResizeHorizontal, ResizeVertical, Text, Hidden,
};

}  // namespace ui
