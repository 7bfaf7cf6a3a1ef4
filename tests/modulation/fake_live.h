#pragma once
// Live values as the audio side would publish them, fixed for a test.
#include <vector>

#include "lumbrel/modulation/live_floats.h"

namespace lumbrel::test_support {

class FixedLive final : public LiveFloats {
public:
    explicit FixedLive(std::vector<float> values) : values_(std::move(values)) {}
    size_t size() const override { return values_.size(); }
    float load(size_t i) const override { return i < values_.size() ? values_[i] : 0.0f; }

private:
    std::vector<float> values_;
};

}  // namespace lumbrel::test_support
