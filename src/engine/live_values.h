#pragma once
// A fixed-length array of floats that the audio thread rewrites after each block and the editor
// reads; every element is one atomic 32-bit value.
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

namespace vorlix {

class LiveValues {
public:
    explicit LiveValues(size_t size) : size_(size), values_(std::make_unique<std::atomic<float>[]>(size)) {
        for (size_t i = 0; i < size_; ++i) values_[i].store(0.0f, std::memory_order_relaxed);
    }

    size_t size() const { return size_; }
    float load(size_t i) const { return i < size_ ? values_[i].load(std::memory_order_relaxed) : 0.0f; }

    // Element k takes values[k]; elements beyond the given values take 0.
    void store(std::span<const float> values) {
        for (size_t i = 0; i < size_; ++i) {
            values_[i].store(i < values.size() ? values[i] : 0.0f, std::memory_order_relaxed);
        }
    }

private:
    size_t size_;
    std::unique_ptr<std::atomic<float>[]> values_;
};

}  // namespace vorlix
