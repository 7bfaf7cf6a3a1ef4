#pragma once
// A host's scale and size requests, sane and absurd, in the order a test makes them of one editor
// that starts at scale 1 and 1120 × 800: whether each is applied, and the physical size the editor
// reports (and its window has) afterwards. The same for the CLAP gui and the VST3 view.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorlix::testing {

struct SizeRequest {
    bool is_scale = false;
    double scale = 0.0;                    // for a scale
    uint32_t width = 0, height = 0;        // for a size
    uint32_t adjusted_w = 0, adjusted_h = 0;  // for a size: the nearest size the editor takes
    bool applied = false;
    uint32_t after_w = 0, after_h = 0;

    std::string describe() const {
        return is_scale ? "scale " + std::to_string(scale)
                        : "size " + std::to_string(width) + " x " + std::to_string(height);
    }
};

inline SizeRequest scale_request(double scale, bool applied, uint32_t after_w, uint32_t after_h) {
    return {true, scale, 0, 0, 0, 0, applied, after_w, after_h};
}
inline SizeRequest size_request(uint32_t w, uint32_t h, uint32_t adjusted_w, uint32_t adjusted_h, bool applied,
                                uint32_t after_w, uint32_t after_h) {
    return {false, 0.0, w, h, adjusted_w, adjusted_h, applied, after_w, after_h};
}

// Scales outside 0.25 to 4 and sides outside 2 to 8,192 pixels are refused and change nothing; a
// scale keeps the logical size as far as the physical one stays within the sides' bounds.
inline std::vector<SizeRequest> size_requests() {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    return {
        scale_request(0.0, false, 1120, 800),
        scale_request(-1.0, false, 1120, 800),
        scale_request(nan, false, 1120, 800),
        scale_request(inf, false, 1120, 800),
        scale_request(0.1, false, 1120, 800),
        scale_request(4.1, false, 1120, 800),
        scale_request(30.0, false, 1120, 800),
        scale_request(100.0, false, 1120, 800),
        scale_request(1e9, false, 1120, 800),
        scale_request(0.25, true, 280, 200),
        scale_request(4.0, true, 4480, 3200),
        size_request(0, 0, 2, 2, false, 4480, 3200),
        size_request(1, 1, 2, 2, false, 4480, 3200),
        size_request(8193, 100, 8192, 100, false, 4480, 3200),
        size_request(40000, 30000, 8192, 8192, false, 4480, 3200),
        size_request(8192, 8192, 8192, 8192, true, 8192, 8192),
        scale_request(1.0, true, 2048, 2048),
        // 8,192 at a quarter is 32,768 logical pixels: at 2 the window stays at the largest.
        scale_request(0.25, true, 512, 512),
        size_request(8192, 8192, 8192, 8192, true, 8192, 8192),
        scale_request(2.0, true, 8192, 8192),
        scale_request(1.0, true, 4096, 4096),
        size_request(2, 2, 2, 2, true, 2, 2),
        scale_request(0.25, true, 2, 2),
        size_request(1500, 1000, 1500, 1000, true, 1500, 1000),
        scale_request(1.0, true, 6000, 4000),
        size_request(1120, 800, 1120, 800, true, 1120, 800),
    };
}

}  // namespace vorlix::testing
