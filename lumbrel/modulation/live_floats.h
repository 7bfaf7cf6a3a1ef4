#pragma once
// The values the audio side publishes after each block (source levels, summed modulation per
// destination), as the modulation views read them: whole 32-bit floats by index. The GUI library
// does not know the engine's arrays, so the editor hands them over through `live_floats`.
#include <cstddef>
#include <memory>
#include <utility>

namespace lumbrel {

class LiveFloats {
public:
    virtual ~LiveFloats() = default;
    virtual size_t size() const = 0;
    // 0 beyond the end. Any thread may be writing meanwhile: each element is read whole.
    virtual float load(size_t index) const = 0;
};

namespace detail {
template <class Array>
class SharedLiveFloats final : public LiveFloats {
public:
    explicit SharedLiveFloats(std::shared_ptr<Array> array) : array_(std::move(array)) {}
    size_t size() const override { return array_->size(); }
    float load(size_t index) const override { return index < array_->size() ? array_->load(index) : 0.0f; }

private:
    std::shared_ptr<Array> array_;
};
}  // namespace detail

// Adapts a shared array with `size()` and `load(i)` (the engine's live values); null stays null.
template <class Array>
std::shared_ptr<const LiveFloats> live_floats(std::shared_ptr<Array> array) {
    if (!array) return nullptr;
    return std::make_shared<detail::SharedLiveFloats<Array>>(std::move(array));
}

}  // namespace lumbrel
