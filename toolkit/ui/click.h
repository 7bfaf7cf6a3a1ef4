#pragma once
// Time and click classification.
#include <chrono>
#include <optional>

#include "toolkit/ui/event.h"

namespace ui {

// Milliseconds on a monotonic clock.
using Millis = double;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Millis now() const = 0;
};

class SteadyClock final : public Clock {
public:
    Millis now() const override;
};

// A clock that tests move by hand.
class ManualClock final : public Clock {
public:
    Millis now() const override { return now_; }
    void advance(Millis ms) { now_ += ms; }
    void set(Millis ms) { now_ = ms; }

private:
    Millis now_ = 1000.0;
};

// One press of a mouse button, classified against the previous one: a press of the same button
// within 300 ms and closer than 6 px to a single (or triple) click is a double click, and one that
// close to a double click is a triple click.
class Click {
public:
    enum class Kind : uint8_t { Single, Double, Triple };
    static constexpr Millis kMaxInterval = 300.0;
    static constexpr float kMaxDistance = 6.0f;

    static Click classify(Point position, MouseButton button, Millis time, const std::optional<Click>& previous);

    Kind kind() const { return kind_; }
    Point position() const { return position_; }
    MouseButton button() const { return button_; }
    Millis time() const { return time_; }
    bool is_double() const { return kind_ == Kind::Double; }

private:
    Point position_;
    MouseButton button_ = MouseButton::Left;
    Millis time_ = 0.0;
    Kind kind_ = Kind::Single;
};

}  // namespace ui
