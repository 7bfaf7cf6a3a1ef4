#pragma once
// Per-sample smoothing of a float parameter towards its target. Audio thread only.
#include <cmath>
#include <cstdint>

namespace plug {

enum class SmoothingStyle { None, Linear, Logarithmic };

struct Smoothing {
    SmoothingStyle style = SmoothingStyle::None;
    float ms = 0.0f;

    static constexpr Smoothing none() { return {}; }
    static constexpr Smoothing linear(float ms) { return {SmoothingStyle::Linear, ms}; }
    static constexpr Smoothing logarithmic(float ms) { return {SmoothingStyle::Logarithmic, ms}; }
};

class Smoother {
public:
    explicit Smoother(Smoothing style = {}) : style_(style) {}

    // Not during processing.
    void set_sample_rate(float sample_rate) {
        const double steps = double(style_.ms) * 0.001 * double(sample_rate);
        total_steps_ = steps >= 1.0 && std::isfinite(steps) ? int32_t(std::lround(std::min(steps, 1e8))) : 0;
    }

    void reset(float value) {
        current_ = value;
        target_ = value;
        steps_left_ = 0;
    }

    // One step towards `target`; a new target restarts the ramp from the current value.
    float next(float target) {
        if (style_.style == SmoothingStyle::None || total_steps_ == 0) {
            reset(target);
            return current_;
        }
        if (target != target_) retarget(target);
        if (steps_left_ > 0) {
            --steps_left_;
            if (steps_left_ == 0) {
                current_ = target_;
            } else if (log_) {
                current_ *= step_;
            } else {
                current_ += step_;
            }
        }
        return current_;
    }

    float current() const { return current_; }
    // No ramp under way: while the target stays the same, `next` keeps returning `current`.
    bool at_rest() const { return steps_left_ == 0; }

private:
    void retarget(float target) {
        target_ = target;
        steps_left_ = total_steps_;
        // A logarithmic ramp needs both ends on the same side of zero; otherwise it falls back to linear.
        log_ = style_.style == SmoothingStyle::Logarithmic && current_ * target_ > 0.0f;
        if (log_) {
            step_ = float(std::pow(double(target_) / double(current_), 1.0 / double(total_steps_)));
        } else {
            step_ = (target_ - current_) / float(total_steps_);
        }
    }

    Smoothing style_;
    int32_t total_steps_ = 0;
    int32_t steps_left_ = 0;
    float current_ = 0.0f;
    float target_ = 0.0f;
    float step_ = 0.0f;
    bool log_ = false;
};

}  // namespace plug
