#pragma once
// Colours, gradients and the box style of quads (background, border, shadow).
#include <array>
#include <cstdint>
#include <numbers>
#include <optional>

#include "toolkit/ui/geometry.h"

namespace ui {

// Straight (not premultiplied) RGBA, each channel 0..1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;

    Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    Color scale_alpha(float factor) const { return {r, g, b, a * factor}; }
    static constexpr Color transparent() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
};

// Channels 0..255, alpha 0..1.
constexpr Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }
constexpr Color rgba(int r, int g, int b, float a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

struct ColorStop {
    float offset = 0.0f;
    Color color;
    friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

// A linear gradient of up to eight stops. `angle` is the direction it runs towards, in radians
// clockwise from 12 o'clock: pi runs from the top edge to the bottom edge, pi/2 from left to right.
class Gradient {
public:
    static constexpr int kMaxStops = 8;

    Gradient() = default;
    explicit Gradient(float angle) : angle_(angle) {}

    // Keeps the stops sorted by offset; a stop whose offset is not a finite number in 0..1, or a
    // ninth stop, is dropped.
    Gradient& add_stop(float offset, Color color);

    float angle() const { return angle_; }
    int stop_count() const { return count_; }
    const ColorStop& stop(int i) const { return stops_[size_t(i)]; }
    // The colour at `offset`, interpolated between the stops and held beyond the ends.
    Color sample(float offset) const;
    // Start and end points of the gradient line over `bounds`.
    void endpoints(const Rect& bounds, Point& start, Point& end) const;

    friend bool operator==(const Gradient& a, const Gradient& b);

private:
    float angle_ = 0.0f;
    std::array<ColorStop, kMaxStops> stops_{};
    int count_ = 0;
};

inline Gradient vertical(std::initializer_list<ColorStop> stops) {
    Gradient g(std::numbers::pi_v<float>);
    for (const auto& s : stops) g.add_stop(s.offset, s.color);
    return g;
}
inline Gradient horizontal(std::initializer_list<ColorStop> stops) {
    Gradient g(std::numbers::pi_v<float> / 2);
    for (const auto& s : stops) g.add_stop(s.offset, s.color);
    return g;
}

// Nothing, a colour or a gradient.
struct Background {
    enum class Kind : uint8_t { None, Solid, Linear } kind = Kind::None;
    Color color;
    Gradient gradient;

    Background() = default;
    Background(Color c) : kind(Kind::Solid), color(c) {}
    Background(const Gradient& g) : kind(Kind::Linear), gradient(g) {}
    bool is_none() const { return kind == Kind::None; }
    friend bool operator==(const Background&, const Background&) = default;
};

struct Radius {
    float top_left = 0.0f;
    float top_right = 0.0f;
    float bottom_right = 0.0f;
    float bottom_left = 0.0f;
    friend bool operator==(const Radius&, const Radius&) = default;

    static Radius all(float r) { return {r, r, r, r}; }
    bool is_zero() const { return top_left == 0 && top_right == 0 && bottom_right == 0 && bottom_left == 0; }
};

struct Border {
    Color color = Color::transparent();
    float width = 0.0f;
    Radius radius;
    friend bool operator==(const Border&, const Border&) = default;
};

struct Shadow {
    Color color = Color::transparent();
    Point offset;
    float blur = 0.0f;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// A filled rectangle with rounded corners, a border drawn inside its bounds and a drop shadow.
struct Quad {
    Rect bounds;
    Background background;
    Border border;
    Shadow shadow;
    friend bool operator==(const Quad&, const Quad&) = default;
};

}  // namespace ui
