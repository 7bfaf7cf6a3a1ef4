#pragma once
// How far apart two pictures are, pixel by pixel: for tests that compare the two NanoVG
// renderers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "toolkit/ui/backend/png.h"

namespace ui::testing {

struct ImageDifference {
    double mean = 0.0;  // the mean absolute difference over every channel, in steps of 1/255
    int differing = 0;  // pixels with a channel further apart than the tolerance
    int largest = 0;    // the largest difference of a channel
    double differing_share = 0.0;
};

// Pictures of different sizes differ entirely. `map`, when given, gets a grey picture of each
// pixel's largest difference (times 8).
inline ImageDifference image_difference(const Image& a, const Image& b, int tolerance = 16, Image* map = nullptr) {
    ImageDifference d;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
        d.mean = 255.0;
        d.differing_share = 1.0;
        d.largest = 255;
        return d;
    }
    if (map) {
        map->width = a.width;
        map->height = a.height;
        map->rgba.assign(a.rgba.size(), 255);
    }
    uint64_t total = 0;
    for (size_t p = 0; p < a.rgba.size(); p += 4) {
        int largest = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int diff = std::abs(int(a.rgba[p + c]) - int(b.rgba[p + c]));
            total += uint64_t(diff);
            largest = std::max(largest, diff);
        }
        d.largest = std::max(d.largest, largest);
        d.differing += largest > tolerance;
        if (map) map->rgba[p] = map->rgba[p + 1] = map->rgba[p + 2] = uint8_t(std::min(255, largest * 8));
    }
    const double pixels = double(a.rgba.size() / 4);
    if (pixels > 0) {
        d.mean = double(total) / (pixels * 4);
        d.differing_share = double(d.differing) / pixels;
    }
    return d;
}

}  // namespace ui::testing
