#pragma once
// The scope ring: the audio thread pushes one mono sample per frame, the editor copies 1024
// samples starting at the latest rising edge (or the newest 1024 when no edge comes). Writer and
// readers never wait for each other.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvane {

class OscBuffer {
public:
    static constexpr uint32_t kSize = 2048;
    static constexpr uint32_t kWindow = 1024;
    static constexpr float kTriggerLevel = 0.01f;

    OscBuffer();

    // Audio thread (the one writer), once per frame.
    void push(float x);
    // Any thread: the 1024 samples from the display start on.
    std::array<float, kWindow> snapshot() const;
    uint32_t display_start() const { return display_start_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<std::atomic<float>[]> samples_;
    std::atomic<uint32_t> display_start_{0};
    // Writer only.
    uint32_t write_pos_ = 0;
    std::optional<uint32_t> pending_trigger_;
    float last_sample_ = 0.0f;
};

std::shared_ptr<OscBuffer> create_osc_buffer();
inline void push_scope_sample(OscBuffer& buffer, float x) { buffer.push(x); }
inline std::array<float, OscBuffer::kWindow> snapshot_scope(const OscBuffer& buffer) { return buffer.snapshot(); }

}  // namespace korvane
