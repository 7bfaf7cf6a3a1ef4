/*
 * Converts parameter values between their plain range and 0..1, for floats with an optional power
 * curve and for integers in whole steps. Both directions clamp, so out-of-range input lands on an
 * end.
 */
#pragma once
// Plain <-> normalised mappings of parameter ranges. Pure functions, any thread.
#include <algorithm>
#include <cmath>

namespace plug {

struct FloatRange {
    enum class Mapping { Linear, Skewed };

    Mapping mapping = Mapping::Linear;
    float min = 0.0f;
    float max = 1.0f;
    float factor = 1.0f;  // skew exponent; below 1 gives the low end more travel

    static constexpr FloatRange linear(float min, float max) { return {Mapping::Linear, min, max, 1.0f}; }
    static constexpr FloatRange skewed(float min, float max, float factor) {
        return {Mapping::Skewed, min, max, factor};
    }

    float clamp(float plain) const { return std::clamp(plain, min, max); }

    // `max` must exceed `min`, as the span is the divisor. Over 0..100 with factor 0.5, plain 25
    // gives 0.25, then 0.5; `unnormalize` squares 0.5 back to 0.25 and returns 25.
    float normalize(float plain) const {
        const float n = (clamp(plain) - min) / (max - min);
        return mapping == Mapping::Skewed ? std::pow(n, factor) : n;
    }

    float unnormalize(float normalized) const {
        float n = std::clamp(normalized, 0.0f, 1.0f);
        if (mapping == Mapping::Skewed) n = std::pow(n, 1.0f / factor);
        return clamp(min + n * (max - min));
    }
};

struct IntRange {
    int min = 0;
    int max = 1;

    int clamp(int plain) const { return std::clamp(plain, min, max); }
    int steps() const { return max - min; }
    float normalize(int plain) const { return max == min ? 0.0f : float(clamp(plain) - min) / float(max - min); }
    int unnormalize(float normalized) const {
        // `std::clamp` lets NaN through and `lround` has no defined result for it, so NaN reads as
        // `min`.
        const float n = std::isnan(normalized) ? 0.0f : std::clamp(normalized, 0.0f, 1.0f);
        return clamp(min + int(std::lround(double(n) * double(max - min))));
    }
};

}  // namespace plug
