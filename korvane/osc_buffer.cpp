#include "korvane/osc_buffer.h"

namespace korvane {

OscBuffer::OscBuffer() : samples_(std::make_unique<std::atomic<float>[]>(kSize)) {
    for (uint32_t i = 0; i < kSize; ++i) samples_[i].store(0.0f, std::memory_order_relaxed);
}

std::shared_ptr<OscBuffer> create_osc_buffer() { return std::make_shared<OscBuffer>(); }

void OscBuffer::push(float x) {
    const uint32_t i = write_pos_;
    if (!pending_trigger_ && last_sample_ <= 0.0f && x > kTriggerLevel) pending_trigger_ = i;
    last_sample_ = x;
    samples_[i].store(x, std::memory_order_relaxed);

    const uint32_t n = i + 1;
    const uint32_t start = display_start_.load(std::memory_order_relaxed);
    if (pending_trigger_ && ((n - *pending_trigger_) & kWindow) != 0) {
        // The 1024 samples from the edge are complete.
        display_start_.store(*pending_trigger_, std::memory_order_release);
        pending_trigger_.reset();
    } else if (((n - start) % kSize) == 0) {
        // The next write would land on the window's first sample: show the newest 1024 instead,
        // which end at i. The window thus moves 1024 samples at a time and is never written into.
        display_start_.store((i + kWindow + 1) % kSize, std::memory_order_release);
    }
    write_pos_ = n % kSize;
}

std::array<float, OscBuffer::kWindow> OscBuffer::snapshot() const {
    std::array<float, kWindow> out;
    const uint32_t start = display_start_.load(std::memory_order_acquire);
    for (uint32_t k = 0; k < kWindow; ++k) out[k] = samples_[(start + k) % kSize].load(std::memory_order_relaxed);
    return out;
}

}  // namespace korvane
