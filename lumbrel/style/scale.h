#pragma once
// One UI scale per view build, derived from the window's size. Spacings named ui_px_N grow with
// it; every other size is fixed logical pixels. GUI thread.
#include <string>

namespace lumbrel {

inline constexpr float kBaseWidth = 1120.0f;
inline constexpr float kBaseHeight = 800.0f;
inline constexpr float kMaxWindowScale = 1.75f;

// The scale of the build in progress on this thread; 1.0 outside a build.
float& current_ui_scale();

// Sets the scale for its lifetime and restores the previous one.
class ScopedUiScale {
public:
    explicit ScopedUiScale(float scale) : previous_(current_ui_scale()) { current_ui_scale() = scale; }
    ~ScopedUiScale() { current_ui_scale() = previous_; }
    ScopedUiScale(const ScopedUiScale&) = delete;
    ScopedUiScale& operator=(const ScopedUiScale&) = delete;

private:
    float previous_;
};

// A window smaller than the base lays out at 1.0; a larger one grows with the smaller ratio, up
// to 1.75. Degenerate inputs give 1.0.
float zoom_for_size(float width, float height, float base_width, float base_height);

// round(ui_scale × N), halves away from zero.
float ui_px_16();
float ui_px_12();
float ui_px_10();
float ui_px_8();
float ui_px_6();
float ui_px_4();

// "{}%" of round(value × 100): 0.75 reads "75%".
std::string fmt_percent(float value);
// `x` with exactly `decimals` decimals; exact halves round to even on every platform.
std::string fmt_fixed(double x, int decimals);

}  // namespace lumbrel
